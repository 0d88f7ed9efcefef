#include "draftkit/io/dwg/summary_info.h"

#include <algorithm>
#include <variant>

namespace draftkit::dwg {
namespace {

void strip_trailing_nul(std::string& text) {
  while (!text.empty() && text.back() == '\0') text.pop_back();
}

bool starts_with_byte_order_mark(std::span<const std::uint8_t> b) {
  return (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) ||
         (b.size() >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)));
}

// Code-page bytes to text. Summary texts are plain code-page bytes: bytes that look like a
// byte-order mark are characters here, so the decoder's mark detection is kept away from them
// by decoding the first byte on its own.
std::string decode_narrow(std::span<const std::uint8_t> bytes, const dxf::LegacyEncoding& enc) {
  if (std::holds_alternative<dxf::StandardEncoding>(enc.value()) &&
      starts_with_byte_order_mark(bytes)) {
    return enc.decode(bytes.first(1)).text + enc.decode(bytes.subspan(1)).text;
  }
  return enc.decode(bytes).text;
}

}  // namespace

std::string read_summary_text(ByteCursor& cursor, bool wide,
                              const dxf::LegacyEncoding& encoding) {
  const std::size_t length = cursor.u16();
  if (!cursor.ok()) return {};
  const std::size_t take = std::min(wide ? 2 * length : length, cursor.remaining());
  const auto bytes = cursor.take(take);
  if (wide) {
    // An odd byte cut off by the end of the section is no character.
    std::string text = dxf::utf16le_to_utf8(bytes.first(take & ~std::size_t{1}), false);
    strip_trailing_nul(text);
    return text;
  }
  std::string text = decode_narrow(bytes, encoding);
  strip_trailing_nul(text);
  return dxf::decode_legacy_escapes_owned(std::move(text));
}

DwgSummaryInfo parse_summary_info(std::span<const std::uint8_t> bytes, bool wide,
                                  const dxf::LegacyEncoding& encoding) {
  ByteCursor cursor(bytes);
  DwgSummaryInfo info;
  for (std::string* field : {&info.title, &info.subject, &info.author, &info.keywords,
                             &info.comments, &info.last_saved_by, &info.revision_number,
                             &info.hyperlink_base}) {
    *field = read_summary_text(cursor, wide, encoding);
  }
  // Total editing time, creation and modification dates.
  if (cursor.remaining() >= 24) cursor.skip(24);
  if (cursor.remaining() >= 2) {
    const std::size_t count = std::min<std::size_t>(cursor.u16(), kMaxSummaryProperties);
    for (std::size_t k = 0; k < count; ++k) {
      std::string name = read_summary_text(cursor, wide, encoding);
      std::string value = read_summary_text(cursor, wide, encoding);
      if (name.empty() && value.empty()) break;
      info.custom_properties.emplace_back(std::move(name), std::move(value));
    }
  }
  return info;
}

}  // namespace draftkit::dwg
