/*
 * Assembles a visual style's property list in core, legacy and full (core plus extended) form,
 * whatever length of list was read, and overlays values found in an XRecord. Missing entries come
 * from default tables. A legacy-length list is remapped onto core positions through kLegacyToCore,
 * and the six fixed record fields always override list values at their core indices.
 * visual_style_roundtrip_properties starts from full_properties, applies "Op" (operation) and
 * "Prop" (value and colour) key/value pairs, and returns nullopt when none of them changed
 * anything.
 */
#include "draftkit/objects/visual_style.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "draftkit/types/numeric.h"

namespace draftkit {

namespace {

using Value = VisualStyleValue;

// The helpers build the variant alternative by index (1 Int32, 2 Double, 3 Bool, 4 Color), with
// operation 1 unless told otherwise.
VisualStyleProperty prop(Value value, std::int16_t operation = 1) {
  return {std::move(value), operation};
}
VisualStyleProperty i32(std::int32_t v, std::int16_t op = 1) {
  return prop(Value{std::in_place_index<1>, v}, op);
}
VisualStyleProperty real(double v, std::int16_t op = 1) {
  return prop(Value{std::in_place_index<2>, v}, op);
}
VisualStyleProperty flag(bool v, std::int16_t op = 1) {
  return prop(Value{std::in_place_index<3>, v}, op);
}
VisualStyleProperty color(Color c, std::int16_t op = 1) {
  return prop(Value{std::in_place_index<4>, c}, op);
}

// kNoCore marks legacy positions with no core counterpart; for example, legacy 0 goes to core 4
// and legacy 19 to core 12.
constexpr int kNoCore = -1;
// Core index of each legacy entry; legacy 18 and 23 have none.
constexpr std::array<int, VisualStyle::kLegacyCount> kLegacyToCore{
    4,  5,  6,  9,  10, 11, 13,      14, 15, 16, 17, 18,
    19, 20, 21, 22, 23, 24, kNoCore, 12, 25, 26, 27, kNoCore};

// Core indices that always come from the record's fixed fields.
constexpr std::array<std::size_t, 6> kFieldIndices{0, 1, 2, 3, 7, 8};

// The order must match the core indices used by kLegacyToCore, kFieldIndices and the sign handling
// of core 4 and 5.
std::vector<VisualStyleProperty> core_defaults() {
  return {
      i32(0),                    // 0 face lighting model (field)
      i32(0),                    // 1 face lighting quality (field)
      i32(0),                    // 2 face colour mode (field)
      i32(0),                    // 3 face modifiers (field)
      real(0.6),                 // 4 face opacity
      real(30.0),                // 5 face specular level
      color(Color::index(7)),    // 6 face mono colour
      i32(0),                    // 7 edge model (field)
      i32(0),                    // 8 edge style (field)
      color(Color::by_layer()),  // 9 edge intersection colour
      color(Color::by_block()),  // 10 edge obscured colour
      i32(1),                    // 11 edge obscured line pattern
      i32(1),                    // 12 edge intersection line pattern
      real(1.0),                 // 13 edge crease angle
      i32(0),                    // 14 edge modifiers
      color(Color::by_layer()),  // 15 edge colour
      real(1.0),                 // 16 edge opacity
      i32(1),                    // 17 edge width
      i32(6),                    // 18 edge overhang
      i32(2),                    // 19 edge jitter
      color(Color::by_layer()),  // 20 edge silhouette colour
      i32(5),                    // 21 edge silhouette width
      i32(0),                    // 22 edge halo gap
      i32(0),                    // 23 edge isoline count
      flag(false),               // 24 edge hide precision
      i32(1),                    // 25 display settings
      real(0.0),                 // 26 brightness
      i32(0),                    // 27 shadow type
  };
}

// Entries 23 and 24 get operation 0, while every other default keeps operation 1.
std::vector<VisualStyleProperty> extended_defaults() {
  std::vector<VisualStyleProperty> ext;
  ext.reserve(VisualStyle::kExtendedCount);
  ext.push_back(flag(false));  // 0
  ext.push_back(flag(true));   // 1
  ext.push_back(flag(true));   // 2
  for (int i = 3; i <= 8; ++i) ext.push_back(flag(false));
  ext.push_back(i32(50));                       // 9
  ext.push_back(real(0.0));                     // 10
  ext.push_back(real(1.0));                     // 11
  ext.push_back(i32(0));                        // 12
  ext.push_back(color(Color::rgb(0, 0, 0)));    // 13
  ext.push_back(i32(50));                       // 14
  ext.push_back(i32(3));                        // 15
  ext.push_back(color(Color::rgb(0, 0, 255)));  // 16
  ext.push_back(flag(false));                   // 17
  for (int i = 18; i <= 20; ++i) ext.push_back(i32(50));
  ext.push_back(flag(false));                                                          // 21
  ext.push_back(i32(50));                                                              // 22
  ext.push_back(color(Color::by_layer(), 0));                                          // 23
  ext.push_back(real(1.0, 0));                                                         // 24
  ext.push_back(i32(2));                                                               // 25
  ext.push_back(prop(Value{std::in_place_index<5>, std::string("strokes_ogs.tif")}));  // 26
  ext.push_back(flag(false));                                                          // 27
  ext.push_back(real(1.0));                                                            // 28
  ext.push_back(real(1.0));                                                            // 29
  return ext;
}

// A stored Int16, Int32, Double or Bool read as a number.
std::optional<double> stored_number(const Value& value) {
  // Color and string values give nullopt, so callers leave them in their own kind.
  switch (value.index()) {
    case 0:
      return static_cast<double>(std::get<0>(value));
    case 1:
      return static_cast<double>(std::get<1>(value));
    case 2:
      return std::get<2>(value);
    case 3:
      return std::get<3>(value) ? 1.0 : 0.0;
    default:
      return std::nullopt;
  }
}

// Only the values are replaced, so the operation of each property at these indices survives.
void set_fields(const VisualStyle& style, std::vector<VisualStyleProperty>& core) {
  const std::array<std::int32_t, 6> values{style.face_lighting_model, style.face_lighting_quality,
                                           style.face_color_mode,     style.face_modifiers,
                                           style.edge_model,          style.edge_style};
  for (std::size_t i = 0; i < kFieldIndices.size(); ++i) {
    core[kFieldIndices[i]].value = Value{std::in_place_index<1>, values[i]};
  }
}

// A legacy entry moved onto its core index, converted to the kind of the core default there.
VisualStyleProperty convert_legacy(const VisualStyleProperty& stored,
                                   const VisualStyleProperty& fallback, std::size_t core_index) {
  // Non-numeric legacy values are moved unchanged, even if the core default there has another
  // kind.
  const auto number = stored_number(stored.value);
  if (!number) return stored;
  switch (fallback.value.index()) {
    case 1:
      // The saturating cast clamps values outside the Int32 range instead of wrapping them.
      return i32(saturating_cast<std::int32_t>(*number), stored.operation);
    case 2: {
      // Face opacity (core 4) and specular level (core 5) keep only their magnitude;
      // legacy_properties puts the sign back from face_modifiers.
      const bool magnitude_only = core_index == 4 || core_index == 5;
      return real(magnitude_only ? std::fabs(*number) : *number, stored.operation);
    }
    case 3:
      return flag(*number != 0.0, stored.operation);
    default:
      return stored;
  }
}

}  // namespace

std::vector<VisualStyleProperty> VisualStyle::core_properties() const {
  std::vector<VisualStyleProperty> core = core_defaults();
  set_fields(*this, core);
  const std::size_t n = properties.size();
  // A list of at least kCoreCount entries is copied by position, and any entries past that are
  // left for extended_properties.
  if (n >= kCoreCount) {
    for (std::size_t i = 0; i < kCoreCount; ++i) core[i] = properties[i];
  } else if (n == kLegacyCount) {
    for (std::size_t legacy = 0; legacy < kLegacyCount; ++legacy) {
      const int target = kLegacyToCore[legacy];
      if (target == kNoCore) continue;
      const auto index = static_cast<std::size_t>(target);
      core[index] = convert_legacy(properties[legacy], core[index], index);
    }
  } else {
    // Any other shorter length replaces the first n defaults by position and leaves the rest at
    // their defaults; an empty list gives pure defaults.
    for (std::size_t i = 0; i < n; ++i) core[i] = properties[i];
  }
  // The fixed fields win over whatever the list held; only their operation flags stay.
  set_fields(*this, core);
  return core;
}

std::vector<VisualStyleProperty> VisualStyle::legacy_properties() const {
  // A list read in legacy form is returned as it stands, without the sign or placeholder
  // adjustments below.
  if (properties.size() == kLegacyCount) return properties;
  const std::vector<VisualStyleProperty> core = core_properties();
  std::vector<VisualStyleProperty> legacy(kLegacyCount);
  for (std::size_t i = 0; i < kLegacyCount; ++i) {
    const int target = kLegacyToCore[i];
    // Legacy 18 and 23 stay default-constructed here and are filled after the loop.
    if (target != kNoCore) legacy[i] = core[static_cast<std::size_t>(target)];
  }
  // Opacity and specular level carry their sign in the face modifiers.
  for (std::size_t i = 0; i < 2; ++i) {
    if (auto* value = std::get_if<double>(&legacy[i].value)) {
      // Bit 0 of face_modifiers governs legacy 0 (opacity) and bit 1 governs legacy 1 (specular);
      // a set bit means positive. For example, modifiers 1 with 0.6 and 30 gives 0.6 and -30.
      const bool positive = (face_modifiers & (1 << i)) != 0;
      *value = positive ? std::fabs(*value) : -std::fabs(*value);
    }
  }
  // The two legacy positions without a core counterpart get fixed placeholders: an Int16 zero and
  // a real zero.
  legacy[18] = prop(Value{std::in_place_index<0>, std::int16_t{0}});
  legacy[23] = real(0.0);
  return legacy;
}

std::vector<VisualStyleProperty> VisualStyle::extended_properties() const {
  // A list of at least kFullCount entries supplies entries kCoreCount to kFullCount-1, and
  // anything beyond is ignored. A shorter list gets all extended defaults, even if it holds some
  // extended entries.
  if (properties.size() > kFullCount - 1) {
    return {properties.begin() + kCoreCount, properties.begin() + kFullCount};
  }
  return extended_defaults();
}

std::vector<VisualStyleProperty> VisualStyle::full_properties() const {
  std::vector<VisualStyleProperty> full = core_properties();
  std::vector<VisualStyleProperty> ext = extended_properties();
  // Extended entry k lands at index kCoreCount+k; the indices in record keys refer to this
  // combined order.
  full.insert(full.end(), std::make_move_iterator(ext.begin()), std::make_move_iterator(ext.end()));
  return full;
}

namespace {

// A value that reads as a number: real, 16- or 32-bit integer, unsigned byte or boolean.
std::optional<double> record_number(const XRecordValue& value) {
  if (const auto* v = std::get_if<double>(&value)) return *v;
  if (const auto* v = std::get_if<std::int16_t>(&value)) return static_cast<double>(*v);
  if (const auto* v = std::get_if<std::int32_t>(&value)) return static_cast<double>(*v);
  if (const auto* v = std::get_if<std::uint8_t>(&value)) return static_cast<double>(*v);
  if (const auto* v = std::get_if<bool>(&value)) return *v ? 1.0 : 0.0;
  return std::nullopt;
}

// from_chars on an unsigned type rejects a sign and reports overflow, and the end check rejects
// trailing characters, so each of these gives nullopt.
std::optional<std::uint64_t> parse_decimal(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 10);
  if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

bool all_digits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The index after an "Op" key prefix: not empty, not a lone sign, one leading "+" allowed, then
// only digits that fit in 64 bits.
std::optional<std::uint64_t> parse_op_index(std::string_view rest) {
  // One leading "+" is accepted, while "-5", "++5" or "5x" fail the digit check.
  if (rest.empty() || rest == "+" || rest == "-") return std::nullopt;
  if (rest.front() == '+') rest.remove_prefix(1);
  if (!all_digits(rest)) return std::nullopt;
  return parse_decimal(rest);
}

constexpr std::string_view kPropertyOp = "RTVSPropertyOp";
constexpr std::string_view kPost2010PropOp = "RTVSPost2010PropOp";
constexpr std::string_view kPost2010Prop = "RTVSPost2010Prop";

}  // namespace

std::optional<std::vector<VisualStyleProperty>> visual_style_roundtrip_properties(
    const VisualStyle& style, const std::vector<XRecordEntry>& record_entries) {
  std::vector<VisualStyleProperty> full = style.full_properties();
  std::optional<std::int16_t> pending_index;
  bool stored = false;

  // Each string entry is a possible key whose value is the next entry, so the last entry is never
  // read as a key.
  for (std::size_t i = 0; i + 1 < record_entries.size(); ++i) {
    const auto* key_text = std::get_if<std::string>(&record_entries[i].value);
    if (key_text == nullptr) continue;
    const std::string_view key = *key_text;
    const XRecordValue& value = record_entries[i + 1].value;

    // Op keys are tested first because "RTVSPost2010PropOp..." also starts with the Prop prefix.
    if (key.starts_with(kPropertyOp) || key.starts_with(kPost2010PropOp)) {
      const std::size_t prefix =
          key.starts_with(kPropertyOp) ? kPropertyOp.size() : kPost2010PropOp.size();
      const auto index = parse_op_index(key.substr(prefix));
      const auto* op = std::get_if<std::int16_t>(&value);
      // The pair changes only the operation, and only when the value is an Int16 and the index
      // lies below kFullCount; otherwise it is ignored.
      if (index && op && *index < VisualStyle::kFullCount) {
        full[static_cast<std::size_t>(*index)].operation = *op;
        stored = true;
      }
      continue;
    }
    if (!key.starts_with(kPost2010Prop)) continue;

    const std::string_view rest = key.substr(kPost2010Prop.size());
    // Leading digits give the index and the remainder is the suffix, e.g.
    // "RTVSPost2010Prop12ColorRGB" gives index 12 and suffix "ColorRGB".
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    const auto index = parse_decimal(rest.substr(0, digits));
    // A key with no digits gives an empty string to parse_decimal and is skipped.
    if (!index || *index >= VisualStyle::kFullCount) continue;
    VisualStyleProperty& entry = full[static_cast<std::size_t>(*index)];
    const std::string_view suffix = rest.substr(digits);
    const auto number = record_number(value);

    if (suffix.empty()) {
      // The value is stored by the kind the entry holds now; numbers only into numeric kinds.
      std::optional<Value> next;
      // The current kind of the entry picks the conversion; a record value of the wrong kind
      // leaves the entry untouched.
      switch (entry.value.index()) {
        case 1:
          if (number) next = Value{std::in_place_index<1>, saturating_cast<std::int32_t>(*number)};
          break;
        case 2:
          if (number) next = Value{std::in_place_index<2>, *number};
          break;
        case 3:
          if (number) next = Value{std::in_place_index<3>, *number != 0.0};
          break;
        case 5:
          if (const auto* text = std::get_if<std::string>(&value)) {
            next = Value{std::in_place_index<5>, *text};
          }
          break;
        default:
          break;  // Int16 and Color entries are not set this way
      }
      if (next) {
        entry.value = std::move(*next);
        stored = true;
      }
    } else if (suffix == "ColorIndex") {
      // The index is only remembered here; the next ColorRGB key consumes it, whatever entry that
      // key names.
      if (number) pending_index = saturating_cast<std::int16_t>(*number);
    } else if (suffix == "ColorRGB") {
      // A non-numeric RGB value is skipped and leaves any pending index in place.
      if (!number) continue;
      // Without a pending index, the colour becomes by layer.
      Color result = Color::by_layer();
      if (pending_index) {
        const auto p = static_cast<std::uint16_t>(*pending_index);
        const auto rgb = static_cast<std::uint64_t>(saturating_cast<std::int64_t>(*number));
        // Index 0, 256 or 257, or an RGB with any bit above the low 24, takes the colour from the
        // index. Otherwise the low three bytes give red, green and blue, e.g. 0x00FF00 gives
        // rgb(0, 255, 0).
        if (p == 0 || p == 256 || p == 257 || (rgb & 0xFF000000u) != 0) {
          result = Color::from_index(*pending_index);
        } else {
          result = Color::rgb(static_cast<std::uint8_t>(rgb >> 16),
                              static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb));
        }
      }
      // The Color is stored even if the entry held another kind before.
      entry.value = Value{std::in_place_index<4>, result};
      pending_index.reset();
      stored = true;
    }
  }
  // nullopt tells the caller that no recognised key changed anything.
  if (!stored) return std::nullopt;
  return full;
}

}  // namespace draftkit
