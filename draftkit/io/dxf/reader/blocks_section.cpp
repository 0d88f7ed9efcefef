#include "draftkit/io/dxf/reader/blocks_section.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/tables/records_common.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit::dxf {

namespace {

// What the BLOCK record gives its block record.
struct BlockHeader {
  std::string name;    // 2
  std::string second;  // 3
  std::string xref_path;
  std::string description;
  Handle handle;
  Handle owner;  // 330
  PointCodes base;
  std::int16_t flags = 0;
};

Result<BlockHeader> read_block_header(DxfStreamReader& stream) {
  BlockHeader header;
  for (;;) {
    auto pair = stream.read_pair();
    if (!pair) return std::unexpected(std::move(pair.error()));
    if (!*pair) return header;
    const DxfCodePair& p = **pair;
    if (p.raw_code() == 0) {
      stream.push_back(std::move(**pair));
      return header;
    }
    if (header.base.take(p, 10)) continue;
    switch (p.raw_code()) {
      case 2: header.name = std::string(p.text()); break;
      case 3: header.second = std::string(p.text()); break;
      case 1: header.xref_path = std::string(p.text()); break;
      case 4: header.description = std::string(p.text()); break;
      case 5:
        if (const auto h = parse_exact_hex(p.text())) header.handle = Handle{*h};
        break;
      case 330:
        if (const auto h = p.as_handle()) header.owner = Handle{*h};
        break;
      case 70:
        if (const auto v = table_value::i16(p)) header.flags = *v;
        break;
      default: break;
    }
  }
}

// The block's name by the 2 and 3 texts, mapping "$MODEL_SPACE" and "$PAPER_SPACE" onto the
// document's own records.
std::string block_name(const BlockHeader& header, const CadDocument& document) {
  std::string name = header.name.empty() ? header.second : header.name;
  std::string_view canonical;
  if (ascii_iequals(name, "$model_space")) canonical = "*Model_Space";
  if (ascii_iequals(name, "$paper_space")) canonical = "*Paper_Space";
  if (canonical.empty()) return name;
  if (ascii_iequals(header.second, canonical) && document.block_records.contains(header.second)) {
    return header.second;
  }
  if (document.block_records.contains(canonical)) return std::string(canonical);
  return name;
}

// The handles of the model-space and paper-space block records, with their names.
using LayoutRecords = std::vector<std::pair<Handle, std::string>>;

LayoutRecords layout_records(const CadDocument& document) {
  LayoutRecords layouts;
  for (const auto& [key, record] : document.block_records) {
    if (!record.handle.is_null() && (record.is_model_space() || record.is_paper_space())) {
      layouts.emplace_back(record.handle, record.name);
    }
  }
  return layouts;
}

// A BLOCK entry whose name no block record has, belonging to a layout's record, names that record:
// some writers give the model space's entry an anonymous name ("*U"), and taken as it stands it
// would leave the model space empty and its entities in a block nothing draws.
std::string layout_block_name(std::string name, const BlockHeader& header, const CadDocument& document,
                              const LayoutRecords& layouts, SectionReader& reader, ReadDiagnostics* notes) {
  if (header.owner.is_null() || document.block_records.contains(name)) return name;
  for (const auto& [handle, layout_name] : layouts) {
    if (handle != header.owner) continue;
    if (notes != nullptr) {
      push_read_diagnostic(*notes, ReadDiagnostic::at_file_byte(
                                       reader.stream(), "block-name-replaced", ReadStage::Sections,
                                       "BLOCK entry named '" + name + "' belongs to the block record " +
                                           layout_name + ", which keeps its name"));
    }
    return layout_name;
  }
  return name;
}

// Names the BLOCKS section keeps as unknown records even where the dispatch table has a reader.
bool kept_unknown_in_block(std::string_view name) {
  return name == "LIGHT" || name == "SURFACE" || name == "NURBSURFACE" || name == "PLANESURFACE" ||
         name == "SWEPTSURFACE" || name == "LOFTEDSURFACE" || name == "EXTRUDEDSURFACE" ||
         name == "REVOLVEDSURFACE" || is_custom_entity_name(name);
}

}  // namespace

Result<BlockEnd> read_endblk_entity(DxfStreamReader& stream) {
  BlockEnd end;
  for (;;) {
    auto pair = stream.read_pair();
    if (!pair) return std::unexpected(std::move(pair.error()));
    if (!*pair) return end;
    if ((*pair)->raw_code() == 0) {
      stream.push_back(std::move(**pair));
      return end;
    }
    if ((*pair)->raw_code() == 5) {
      if (const auto h = parse_exact_hex((*pair)->text())) end.common.handle = Handle{*h};
    } else if ((*pair)->raw_code() == 8) {
      end.common.layer = std::string((*pair)->text());
    }
  }
}

namespace {

Result<bool> read_definition(SectionReader& reader, CadDocument& document, const LayoutRecords& layouts,
                             ReadDiagnostics* notes) {
  DxfStreamReader& stream = reader.stream();
  auto header = read_block_header(stream);
  if (!header) return std::unexpected(std::move(header.error()));
  const std::string name =
      layout_block_name(block_name(*header, document), *header, document, layouts, reader, notes);

  std::vector<EntityType> entities;
  Handle end_handle;
  for (;;) {
    auto pair = stream.read_pair();
    if (!pair) return std::unexpected(std::move(pair.error()));
    if (!*pair) return false;  // cut off: nothing of the definition is kept
    if ((*pair)->raw_code() != 0) continue;
    const std::string record_name((*pair)->text());
    if (record_name == "ENDBLK") {
      auto end = read_endblk_entity(stream);
      if (!end) return std::unexpected(std::move(end.error()));
      end_handle = end->common.handle;
      break;
    }
    if (record_name == "SEQEND") {
      if (Result<void> ended = reader.read_sequence_end(); !ended) return std::unexpected(std::move(ended.error()));
      continue;
    }
    if (!kept_unknown_in_block(record_name)) {
      auto dispatched = reader.dispatch_entity(record_name, EntityScope::Block);
      if (!dispatched) return std::unexpected(std::move(dispatched.error()));
      if (dispatched->known) {
        if (dispatched->entity) entities.push_back(std::move(*dispatched->entity));
        continue;
      }
    }
    auto unknown = reader.read_unknown_entity(record_name);
    if (!unknown) return std::unexpected(std::move(unknown.error()));
    entities.emplace_back(std::move(*unknown));
  }

  // Handles are given out only now, so a dropped definition consumes none.
  std::vector<Handle> handles;
  handles.reserve(entities.size());
  for (EntityType& entity : entities) {
    if (entity.handle().is_null()) entity.set_handle(document.allocate_handle());
    const Handle handle = entity.handle();
    handles.push_back(handle);
    document.entity_index.insert_or_assign(handle, document.entities.size());
    document.entities.push_back(make_shared_entity(std::move(entity)));
  }

  if (!document.block_records.contains(name)) {
    BlockRecord created;
    created.name = name;
    created.handle = document.allocate_handle();
    document.block_records.insert_or_replace(std::move(created));
  }
  BlockRecord* record = document.block_records.get_mut(name);
  if (record == nullptr) return true;  // cannot happen: the record was just ensured
  // A BLOCKS section after ENTITIES must not drop the entities already listed in the model or a
  // paper space: their definition's entities are added after them. Other blocks are replaced.
  if ((record->is_model_space() || record->is_paper_space()) && !record->entities.empty()) {
    record->entities.insert(record->entities.end(), handles.begin(), handles.end());
  } else {
    record->entities = std::move(handles);
  }
  record->xref_path = std::move(header->xref_path);
  record->description = std::move(header->description);
  Vector3 base;
  header->base.apply_to(base);
  record->base_point = base;
  record->anonymous = (header->flags & 1) != 0;
  record->has_attributes = (header->flags & 2) != 0;
  record->is_xref = (header->flags & 4) != 0;
  record->is_xref_overlay = (header->flags & 8) != 0;
  record->block_begin = header->handle;
  record->block_end = end_handle;
  return true;
}

}  // namespace

Result<bool> read_block(SectionReader& reader, CadDocument& document, ReadDiagnostics* notes) {
  return read_definition(reader, document, layout_records(document), notes);
}

Result<void> read_blocks_section(SectionReader& reader, CadDocument& document, ReadDiagnostics* notes) {
  reader.set_version(document.version);
  // The layout records as the tables gave them, taken once for the whole section.
  const LayoutRecords layouts = layout_records(document);
  std::uint64_t completed = 0;
  const auto finish = [&](Result<void> result) {
    reader.add_records(completed);
    return result;
  };
  for (;;) {
    auto pair = reader.stream().read_pair();
    if (!pair) return finish(std::unexpected(std::move(pair.error())));
    if (!*pair) return finish({});
    if ((*pair)->raw_code() != 0) continue;
    if ((*pair)->text() == "ENDSEC") return finish({});
    if ((*pair)->text() != "BLOCK") continue;
    auto stored = read_definition(reader, document, layouts, notes);
    if (!stored) return finish(std::unexpected(std::move(stored.error())));
    if (*stored) ++completed;
  }
}

}  // namespace draftkit::dxf
