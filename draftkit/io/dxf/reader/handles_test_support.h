// Test helper: which records of a document hold which handles.
#pragma once

#include <cstdint>
#include <map>

#include "draftkit/document/cad_document.h"

namespace draftkit::dxf::test {

// How many records hold each handle: the symbol tables and their records, the BLOCK and ENDBLK
// handles of the block records, the indexed entities and the objects.
inline std::map<std::uint64_t, int> handle_holders(const CadDocument& doc) {
  std::map<std::uint64_t, int> holders;
  const auto hold = [&holders](Handle h) {
    if (!h.is_null()) ++holders[h.value];
  };
  const auto table = [&hold](const auto& t) {
    hold(t.handle);
    for (const auto& [key, record] : t) hold(record.handle);
  };
  table(doc.layers);
  table(doc.line_types);
  table(doc.text_styles);
  table(doc.block_records);
  table(doc.dim_styles);
  table(doc.app_ids);
  table(doc.views);
  table(doc.vports);
  table(doc.ucss);
  table(doc.vx_table);
  for (const auto& [key, record] : doc.block_records) {
    hold(record.block_begin);
    hold(record.block_end);
  }
  for (const auto& [h, position] : doc.entity_index) hold(h);
  for (const auto& [key, object] : doc.objects) hold(key);
  return holders;
}

}  // namespace draftkit::dxf::test
