#include "draftkit/objects/other_objects.h"

#include <array>

#include "draftkit/objects/dictionary.h"

namespace draftkit {

bool operator==(const MaterialTextureTable& a, const MaterialTextureTable& b) {
  return a.name == b.name && a.children == b.children && a.end_flag == b.end_flag;
}

std::uint8_t ImageDefinition::resolution_units_from(std::int64_t value) noexcept {
  return (value == 0 || value == 2 || value == 5) ? static_cast<std::uint8_t>(value) : 0;
}

std::optional<std::uint8_t> UnderlayDefinition::kind_from_name(
    std::string_view object_name) noexcept {
  if (object_name == "PDFDEFINITION") return kPdf;
  if (object_name == "DWFDEFINITION") return kDwf;
  if (object_name == "DGNDEFINITION") return kDgn;
  return std::nullopt;
}

std::optional<DataObjectKind> DataObjectKind::from_name(std::string_view object_name) {
  struct Entry {
    std::string_view name;
    Value value;
  };
  const std::array<Entry, 13> table{{
      {"BREAKPOINTREF", BreakPointRef{}},
      {"BREAKDATA", BreakData{}},
      {"CELLSTYLEMAP", CellStyleMap{}},
      {"ACDSRECORD", AcDsRecord{}},
      {"ACDSSCHEMA", AcDsSchema{}},
      {"DUMMY", Dummy{}},
      {"IDBUFFER", IdBuffer{}},
      {"INDEX", Index{}},
      {"LAYER_INDEX", LayerIndex{}},
      {"LONG_TRANSACTION", LongTransaction{}},
      {"OBJECT_PTR", ObjectPtr{}},
      {"PARTIAL_VIEWING_FILTER", PartialViewingFilter{}},
      {"TABLEGEOMETRY", TableGeometry{}},
  }};
  for (const Entry& entry : table) {
    if (equals_ascii_ignore_case(object_name, entry.name)) return DataObjectKind{entry.value};
  }
  return std::nullopt;
}

}  // namespace draftkit
