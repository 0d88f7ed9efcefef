/*
 * Estimates the drawn width of text by walking its UTF-8 code points, counting wide ones as 1.0
 * and all others as 0.6, then scaling by height and width factor. Attribute entities and
 * definitions apply this estimate to their value and default value. The file also unpacks the
 * attribute flag byte and defines the attribute constructors.
 */
#include "draftkit/entities/text_entities.h"

#include <utility>

namespace draftkit {

DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(MText);
DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(AttributeEntity);
DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(AttributeDefinition);

namespace {

// Classes a code point as wide by the listed ranges; anything outside them, U+FFFD from bad input
// included, counts narrow.
bool is_wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6);
}

// Decodes one code point at `i` and advances past it; a malformed sequence yields U+FFFD and
// consumes one byte so the walk always makes progress.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  // Example: for "é" (C3 A9) the lead byte gives len 2 and c = 0x03, the continuation byte adds
  // 0x29, and the result is 0xE9.
  const auto b0 = static_cast<unsigned char>(s[i]);
  int len = 0;
  char32_t c = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    c = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // A sequence cut off by the end of the text is rejected before its continuation bytes are read,
  // so s[i + k] never runs past the end.
  if (s.size() - i < static_cast<std::size_t>(len)) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (b & 0x3F);
  }
  i += static_cast<std::size_t>(len);
  return c;
}

}  // namespace

// Bit values 32 and 64 have no field and are dropped.
AttributeFlags AttributeFlags::from_bits(std::uint8_t bits) {
  AttributeFlags f;
  f.invisible = (bits & 1) != 0;
  f.constant = (bits & 2) != 0;
  f.verify = (bits & 4) != 0;
  f.preset = (bits & 8) != 0;
  f.bit16 = (bits & 16) != 0;
  f.bit128 = (bits & 128) != 0;
  return f;
}

double estimate_text_width(std::string_view text, double height, double width_factor) {
  double units = 0.0;
  std::size_t i = 0;
  while (i < text.size()) units += is_wide(next_code_point(text, i)) ? 1.0 : 0.6;
  // Units stay 0 only for empty text, since each code point adds at least 0.6. The early return
  // keeps empty text at 0 even when height is infinite.
  if (units == 0.0) return 0.0;
  return units * height * width_factor;
}

AttributeEntity::AttributeEntity(std::string tag_text, std::string value_text)
    : tag(std::move(tag_text)), value(std::move(value_text)) {}

double AttributeEntity::estimated_width() const {
  return estimate_text_width(value, height, width_factor);
}

AttributeDefinition::AttributeDefinition(std::string tag_text, std::string prompt_text,
                                         std::string default_text)
    : tag(std::move(tag_text)),
      prompt(std::move(prompt_text)),
      default_value(std::move(default_text)) {}

double AttributeDefinition::estimated_width() const {
  return estimate_text_width(default_value, height, width_factor);
}

}  // namespace draftkit
