/*
 * Turns round-trip data that older releases keep on solid hatches and multiline texts back into
 * gradient and background-fill settings. Each public pass first walks the document's entity list.
 * It reads extended data and, for hatches, the round-trip records under the extension dictionary,
 * using the file-local parsers, and collects what it finds with the entity's handle. A second loop
 * then looks each handle up through get_entity_mut and writes the settings. The collected gradient
 * names are views into the static tables or a literal, so they stay valid between the two loops.
 */
#include "draftkit/document/roundtrip_restores_legacy.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "draftkit/document/color_word.h"
#include "draftkit/document/object_access.h"
#include "draftkit/objects/dictionary.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit {

using document_detail::record_of;

namespace {

// The first extended-data record of the application `name` (ASCII case ignored).
const ExtendedDataRecord* application_data(const ExtendedData& data, std::string_view name) {
  for (const ExtendedDataRecord& record : data.records) {
    if (ascii_iequals(record.application_name, name)) return &record;
  }
  return nullptr;
}

// ---- Gradients.

// The first 16-bit integer of the application's first record; none when there is no record,
// it holds no values, or none of them is a 16-bit integer.
std::optional<std::int16_t> gradient_color(const ExtendedData& data, std::string_view name) {
  const ExtendedDataRecord* record = application_data(data, name);
  if (!record) return std::nullopt;
  for (const XDataValue& value : record->values) {
    // Values of other kinds are passed over, so a leading string does not hide the colour that
    // follows it.
    if (const auto* n = value.get_if<XDataValue::Integer16>()) return n->value;
  }
  return std::nullopt;
}

// Matched as a prefix with ASCII case ignored, so keys such as "acad_xrec_roundtrip_1" or
// "ACAD_XREC_ROUNDTRIP2" also qualify.
constexpr std::string_view kRoundTripPrefix = "ACAD_XREC_ROUNDTRIP";

// Searched in this order, so that "INVSPHERICAL" is not taken for "SPHERICAL".
constexpr std::array<std::string_view, 9> kGradientNames{
    "INVHEMISPHERICAL", "HEMISPHERICAL", "INVSPHERICAL", "SPHERICAL", "INVCURVED",
    "CURVED",           "INVCYLINDER",   "CYLINDER",     "LINEAR"};

// The names stored as numbers 123 to 131.
constexpr std::array<std::string_view, 9> kGradientNumbers{
    "LINEAR", "CYLINDER", "INVCYLINDER", "SPHERICAL", "HEMISPHERICAL",
    "CURVED", "INVSPHERICAL", "INVHEMISPHERICAL", "INVCURVED"};

// The gradient an extension record's data names: by text first, then by the number its first
// four bytes hold; "LINEAR" when it names neither.
std::string_view gradient_name(const std::vector<std::uint8_t>& data) {
  // Every byte keeps its position, but unprintable bytes stay spaces and so split names:
  // "INV\x01SPHERICAL" reads as "INV SPHERICAL" and matches only "SPHERICAL".
  std::string text(data.size(), ' ');
  for (std::size_t i = 0; i < data.size(); ++i) {
    const std::uint8_t b = data[i];
    if (b < 32 || b > 126) continue;
    // Lower-case letters are upper-cased so the search ignores case; "x invspherical y" finds
    // "INVSPHERICAL".
    text[i] = (b >= 'a' && b <= 'z') ? static_cast<char>(b - 'a' + 'A') : static_cast<char>(b);
  }
  // The first table name found anywhere in the text wins, wherever it sits in the data.
  for (std::string_view name : kGradientNames) {
    if (text.find(name) != std::string::npos) return name;
  }
  if (data.size() >= 4) {
    // Read little-endian, and only when no name appeared in the text: bytes 127, 0, 0, 0 give 127,
    // which maps to kGradientNumbers[4], "HEMISPHERICAL".
    const std::uint32_t number = static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
                                 (static_cast<std::uint32_t>(data[2]) << 16) |
                                 (static_cast<std::uint32_t>(data[3]) << 24);
    // Numbers outside 123 to 131, and data shorter than four bytes, fall through to the default.
    if (number >= 123 && number <= 131) return kGradientNumbers[number - 123];
  }
  return "LINEAR";
}

bool has_round_trip_prefix(std::string_view key) {
  // The size check rejects any key shorter than the prefix, such as "ACAD_XREC_ROUNDTRI".
  return key.size() >= kRoundTripPrefix.size() &&
         ascii_iequals(key.substr(0, kRoundTripPrefix.size()), kRoundTripPrefix);
}

// A stored colour number: its low byte as an index, 0 meaning by block.
Color gradient_entry_color(std::int16_t stored) {
  // Going through uint16 keeps the bit pattern of negative values. Only the low byte counts, so a
  // stored 0x100 gives index 0 and so by block.
  const auto index = static_cast<std::uint8_t>(static_cast<std::uint16_t>(stored) & 0xFF);
  return index == 0 ? Color::by_block() : Color::index(index);
}

// ---- Text backgrounds.

struct Background {
  // Each field keeps its default when the run has no usable value for its code.
  double scale = 1.0;
  Color color = Color::by_layer();
  std::uint32_t flags = 0;
  std::uint32_t transparency = 0;
};

std::optional<Background> read_background(const ExtendedData& data) {
  const ExtendedDataRecord* acad = application_data(data, "ACAD");
  // Only the first "ACAD" record is read, even when a later one holds the markers.
  if (!acad || acad->values.empty()) return std::nullopt;
  const std::vector<XDataValue>& values = acad->values;
  auto is_string = [&](std::size_t i, std::string_view text) {
    const auto* s = values[i].get_if<XDataValue::String>();
    return s != nullptr && s->value == text;
  };
  std::size_t i = 0;
  while (i < values.size() && !is_string(i, "ACAD_MTEXT_BBRT")) ++i;
  // Values before "ACAD_MTEXT_BBRT" are ignored, and without that marker there is no background.
  if (i == values.size()) return std::nullopt;
  ++i;
  Background background;
  // The walk stops at the end marker, at the end of the values, or when a code would have no value
  // after it. The end marker itself is optional.
  while (i < values.size() && !is_string(i, "ACAD_MTEXT_BERT") && values.size() - i >= 2) {
    const auto* code = values[i].get_if<XDataValue::Integer16>();
    // A value that is not a 16-bit code is stepped over singly, so a stray entry does not shift
    // the code/value pairing.
    if (!code) {
      ++i;
      continue;
    }
    const XDataValue& value = values[i + 1];
    i += 2;
    const auto* real = value.get_if<XDataValue::Real>();
    const auto* integer = value.get_if<XDataValue::Integer32>();
    // Each code takes only a value of the expected kind: a real for 46, a 32-bit integer for the
    // others. A repeated code overwrites the earlier value.
    switch (code->value) {
      case 46:
        if (real) background.scale = real->value;
        break;
      case 64:
        if (integer) background.color = decode_color_word(integer->value, false);
        break;
      case 91:
        if (integer) background.flags = static_cast<std::uint32_t>(integer->value);
        break;
      case 442:
        if (integer) background.transparency = static_cast<std::uint32_t>(integer->value);
        break;
      default:
        break;
    }
  }
  // Returned even when the flags are 0; the caller decides whether that counts.
  return background;
}

}  // namespace

void recover_roundtrip_gradients(CadDocument& document) {
  struct Restore {
    Handle hatch;
    std::int16_t color_1;
    std::int16_t color_2;
    std::string_view name;
  };
  std::vector<Restore> restores;
  for (const SharedEntity& slot : document.entities) {
    const Hatch* hatch = slot ? slot->get_if<Hatch>() : nullptr;
    // Hatches that already have a gradient, or that are not solid, are left alone.
    if (!hatch || hatch->gradient_enabled || !hatch->is_solid) continue;
    const std::optional<std::int16_t> color_1 = gradient_color(hatch->common.extras().xdata, "GradientColor1ACI");
    if (!color_1) continue;
    const std::optional<std::int16_t> color_2 = gradient_color(hatch->common.extras().xdata, "GradientColor2ACI");
    if (!color_2) continue;
    const std::optional<Handle>& xdictionary = hatch->common.extras().xdictionary_handle;
    // Both colours, and an extension dictionary that resolves to a Dictionary, are needed before
    // any entry is read.
    if (!xdictionary || document.objects.empty()) continue;
    const auto found = document.objects.find(*xdictionary);
    const Dictionary* dictionary = found == document.objects.end() ? nullptr : record_of<Dictionary>(found->second);
    if (!dictionary) continue;
    // Every entry with the prefix adds its own restore for the same hatch. The second loop applies
    // them in order, so the last one's name wins.
    for (const DictionaryEntry& entry : dictionary->entries) {
      if (!has_round_trip_prefix(entry.key)) continue;
      const auto record_it = document.objects.find(entry.handle);
      const XRecord* record = record_it == document.objects.end() ? nullptr : record_of<XRecord>(record_it->second);
      // An entry whose handle is not an XRecord still restores, with "LINEAR".
      restores.push_back({hatch->common.handle, *color_1, *color_2, record ? gradient_name(record->data) : "LINEAR"});
    }
  }
  for (const Restore& restore : restores) {
    EntityType* entity = document.get_entity_mut(restore.hatch);
    Hatch* hatch = entity ? entity->get_if<Hatch>() : nullptr;
    // Only the entity type is checked again here; the gradient and solid tests were made in the
    // first loop.
    if (!hatch) continue;
    hatch->gradient_enabled = true;
    const Color first = gradient_entry_color(restore.color_1);
    const Color second = gradient_entry_color(restore.color_2);
    // An equal low byte, such as stored 5 and 5, marks a single-colour gradient; 5 and 0x100 (low
    // byte 0) do not. The flag is only ever set here, never cleared.
    if ((static_cast<std::uint16_t>(restore.color_1) & 0xFF) == (static_cast<std::uint16_t>(restore.color_2) & 0xFF)) {
      hatch->gradient_single_color = true;
    }
    // The two colours become stops at 0.0 and 1.0.
    hatch->gradient_colors = {GradientColorEntry{0.0, first, {}, {}}, GradientColorEntry{1.0, second, {}, {}}};
    hatch->gradient_name = std::string(restore.name);
  }
}

void recover_mtext_bg_roundtrip(CadDocument& document) {
  std::vector<std::pair<Handle, Background>> found;
  for (const SharedEntity& slot : document.entities) {
    const MText* text = slot ? slot->get_if<MText>() : nullptr;
    // Texts that already have fill flags, or that carry no extended data, are skipped.
    if (!text || text->background_fill_flags != 0 || text->common.extras().xdata.empty()) continue;
    std::optional<Background> background = read_background(text->common.extras().xdata);
    // A run whose flags are 0 restores nothing, even when it sets other codes.
    if (background && background->flags != 0) found.emplace_back(text->common.handle, *background);
  }
  for (const auto& [handle, background] : found) {
    EntityType* entity = document.get_entity_mut(handle);
    MText* text = entity ? entity->get_if<MText>() : nullptr;
    if (!text) continue;
    // All four settings are written together, so codes missing from the run land as the Background
    // defaults.
    text->background_fill_flags = background.flags;
    text->background_color = background.color;
    text->background_scale = background.scale;
    text->background_transparency = background.transparency;
  }
}

}  // namespace draftkit
