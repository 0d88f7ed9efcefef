/*
 * Implements the name lookups and value filters of the remaining object records, and builds the
 * raw fallback record from DXF pairs. Underlay kinds are chosen by exact name; data-object kinds
 * are chosen ignoring ASCII case. Handle and owner texts are read as hexadecimal handles, and
 * every other pair is kept in order.
 */
#include "draftkit/objects/other_objects.h"

#include <array>
#include <charconv>

#include "draftkit/objects/dictionary.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit {

// Defined here rather than defaulted in the struct, since MaterialTexture is complete at this
// point. Comparing children then recurses through nested tables.
bool operator==(const MaterialTextureTable& a, const MaterialTextureTable& b) {
  return a.name == b.name && a.children == b.children && a.end_flag == b.end_flag;
}

std::uint8_t ImageDefinition::resolution_units_from(std::int64_t value) noexcept {
  // For example, 2 is kept and 3 becomes 0.
  return (value == 0 || value == 2 || value == 5) ? static_cast<std::uint8_t>(value) : 0;
}

std::optional<std::uint8_t> UnderlayDefinition::kind_from_name(
    std::string_view object_name) noexcept {
  // Matches exactly and is case-sensitive, unlike DataObjectKind::from_name.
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
  // Entries follow the order of Value, and each holds a default-built alternative, so the kind
  // found carries empty data. For example, IDBUFFER gives index 6.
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
    // Returns at the first case-insensitive match, so "layer_index" also selects LayerIndex.
    if (ascii_iequals(object_name, entry.name)) return DataObjectKind{entry.value};
  }
  return std::nullopt;
}

namespace {
// A hexadecimal handle as DXF writes it: trimmed, an optional "+", 1 to 16 hexadecimal digits.
std::optional<Handle> read_hex_handle(std::string_view text) {
  // Trims ASCII blanks at both ends before anything else, so " 1A\r" reads as 0x1A.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Rejects empty text, including a lone "+". More than 16 digits cannot fit in 64 bits.
  if (text.empty() || text.size() > 16) return std::nullopt;
  std::uint64_t value = 0;
  // Base 16 accepts either case and no sign, so a second "+" or a "-" fails. "+1a" gives 0x1A.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // Trailing characters are rejected: "1Ag" reads as nothing, not as 0x1A.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return Handle{value};
}
}  // namespace

UnknownObject UnknownObject::from_dxf_pairs(std::string name, const RawPairs& pairs) {
  UnknownObject object;
  object.name = std::move(name);
  bool owner_seen = false;
  RawPairs kept;
  for (const RawPair& pair : pairs) {
    // Group 0 names the object and is never kept.
    if (pair.code == 0) continue;
    // Each readable group 5 overwrites the handle, so the last one wins. An unreadable one is
    // dropped all the same.
    if (pair.code == 5) {
      if (const auto handle = read_hex_handle(pair.text)) object.handle = *handle;
      continue;
    }
    // Only the first readable 330 becomes the owner. An unreadable 330, or any 330 after the
    // owner, falls through and is kept.
    if (pair.code == 330 && !owner_seen) {
      if (const auto owner = read_hex_handle(pair.text)) {
        object.owner = *owner;
        owner_seen = true;
        continue;
      }
    }
    kept.push_back(pair);
  }
  // With nothing left, raw_pairs stays absent rather than becoming an empty list.
  if (!kept.empty()) object.raw_pairs = std::move(kept);
  return object;
}

}  // namespace draftkit
