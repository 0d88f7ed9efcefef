// Visual styles: a few fixed shading settings plus an ordered list of typed properties in one of
// three shapes (24-entry legacy, 28-entry core, 58-entry full), and the round-trip restore that
// rebuilds the full list of an old-form style from its "ACAD_XREC_ROUNDTRIP" extension record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "draftkit/objects/dictionary.h"
#include "draftkit/types/color.h"
#include "draftkit/types/handle.h"

namespace draftkit {

// Alternatives in this fixed order: Int16, Int32, Double, Bool, Color, String.
using VisualStyleValue = std::variant<std::int16_t, std::int32_t, double, bool, Color, std::string>;

struct VisualStyleProperty {
  VisualStyleValue value;
  std::int16_t operation = 1;
  friend bool operator==(const VisualStyleProperty&, const VisualStyleProperty&) = default;
};

// ObjectType::VisualStyle.
struct VisualStyle {
  static constexpr std::size_t kLegacyCount = 24;
  static constexpr std::size_t kCoreCount = 28;
  static constexpr std::size_t kExtendedCount = 30;
  static constexpr std::size_t kFullCount = kCoreCount + kExtendedCount;

  std::optional<Handle> xdictionary;
  std::vector<Handle> reactors;
  std::string description;
  std::vector<VisualStyleProperty> properties;
  Handle handle;
  Handle owner;
  std::int32_t face_modifiers = 0;
  std::int32_t edge_model = 0;
  std::int32_t edge_style = 0;
  std::int16_t style_type = 0;
  std::int16_t face_lighting_model = 0;
  std::int16_t face_lighting_quality = 0;
  std::int16_t face_color_mode = 0;
  std::int16_t value_177 = 2;
  bool internal_flag = false;
  // (value, operation) pairs that a DXF object of the list form appends after its legacy
  // entries; kept as read.
  std::vector<VisualStyleProperty> appended_properties;

  // The 28-entry core shape built from the stored list and the fixed fields.
  std::vector<VisualStyleProperty> core_properties() const;
  // The 24-entry legacy shape: the stored list when it has 24 entries, else from the core shape.
  std::vector<VisualStyleProperty> legacy_properties() const;
  // The 30 extended entries: stored entries 28..57 when the list is long enough, else defaults.
  std::vector<VisualStyleProperty> extended_properties() const;
  // core_properties() followed by extended_properties().
  std::vector<VisualStyleProperty> full_properties() const;
};

// The key of a visual style's extension-dictionary entry that holds its round-trip record.
inline constexpr std::string_view kVisualStyleRoundtripKey = "ACAD_XREC_ROUNDTRIP";

// The 58-entry list that a round-trip record's entries give a legacy-shaped style, or none when
// the record stores nothing (no operation flag and no value; a colour index alone counts as
// nothing). Never fails; keys that do not parse are passed over.
std::optional<std::vector<VisualStyleProperty>> visual_style_roundtrip_properties(
    const VisualStyle& style, const std::vector<XRecordEntry>& record_entries);

}  // namespace draftkit
