/*
 * Builds the text forms of DxfError. message() gives the display text that the fmt formatter also
 * uses, and debug_string() names the variant together with its payload. Both dispatch on the
 * payload variant through an Overloaded set of lambdas. Free text that must be shown quoted goes
 * through quote_escaped, which walks the UTF-8 with ICU and escapes what cannot be read.
 */
#include "draftkit/error/dxf_error.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <type_traits>

namespace draftkit {

namespace {

// Merges lambdas into one callable for std::visit; the deduction guide below lets the braced list
// deduce the lambda types.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Controls, format characters, private use, unassigned code points and every separator but the
// plain blank cannot be read in a message, so they are written as escapes.
bool is_printable(UChar32 c) {
  // The blank is accepted before the category test because it is itself a space separator and
  // would otherwise be escaped.
  if (c == U' ') return true;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE:
    case U_UNASSIGNED:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return false;
    default:
      return true;
  }
}

}  // namespace

std::string quote_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  // U8_NEXT works with int32_t indices, so the length is capped at INT32_MAX.
  const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  std::int32_t i = 0;
  while (i < length) {
    // Remembered so a printable character is copied as its original bytes, not re-encoded.
    const std::int32_t start = i;
    UChar32 c = 0;
    // Advances i past one code point; an ill-formed sequence sets c negative.
    U8_NEXT(bytes, i, length, c);
    switch (c) {
      case U'"':
        out += "\\\"";
        // continue skips the printable test, so these six never reach the generic escape.
        continue;
      case U'\\':
        out += "\\\\";
        continue;
      case U'\t':
        out += "\\t";
        continue;
      case U'\n':
        out += "\\n";
        continue;
      case U'\r':
        out += "\\r";
        continue;
      case 0:
        out += "\\0";
        continue;
      default:
        break;
    }
    if (c < 0) {
      // A byte that is not UTF-8 cannot be shown as it is; it reads as the replacement character.
      out += "\uFFFD";
    } else if (is_printable(c)) {
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    } else {
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    }
  }
  out.push_back('"');
  return out;
}

std::string DxfError::message() const {
  return std::visit(
      Overloaded{
          [](const Io& e) { return "IO error: " + e.message; },
          [](const UnsupportedVersion& e) {
            // Only this variant's text is quoted; the other texts are appended as they are.
            return "Unsupported CAD version: " + quote_escaped(e.text);
          },
          [](const Compression& e) { return "Compression error: " + e.text; },
          [](const Parse& e) { return "Parse error: " + e.text; },
          [](const InvalidDxfCode& e) { return fmt::format("Invalid DXF code: {}", e.code); },
          [](const InvalidHandle& e) {
            // Uppercase hex without padding: handle 255 shows as 0xFF, and 0 as 0x0.
            return fmt::format("Invalid handle: 0x{:X}", e.handle.value);
          },
          [](const ObjectNotFound& e) {
            return fmt::format("Object not found: handle 0x{:X}", e.handle.value);
          },
          [](const InvalidEntityType& e) { return "Invalid entity type: " + e.text; },
          [](const ChecksumMismatch& e) {
            return fmt::format("CRC checksum mismatch: expected 0x{:X}, got 0x{:X}", e.expected,
                               e.actual);
          },
          [](const InvalidHeader& e) { return "Invalid file header: " + e.text; },
          [](const InvalidFormat& e) { return "Invalid file format: " + e.text; },
          [](const InvalidSentinel& e) { return "Invalid sentinel: " + e.text; },
          [](const Decompression& e) { return "Decompression error: " + e.text; },
          [](const Decryption& e) { return "Decryption error: " + e.text; },
          [](const Encoding& e) { return "Encoding error: " + e.text; },
          [](const NotImplemented& e) { return "Not implemented: " + e.text; },
          [](const Custom& e) { return e.text; },
      },
      payload_);
}

std::string DxfError::debug_string() const {
  // Indexed by payload_.index(), so the order must match Payload, and adding a variant needs a
  // name here.
  static constexpr std::string_view kNames[] = {
      "Io",
      "UnsupportedVersion",
      "Compression",
      "Parse",
      "InvalidDxfCode",
      "InvalidHandle",
      "ObjectNotFound",
      "InvalidEntityType",
      "ChecksumMismatch",
      "InvalidHeader",
      "InvalidFormat",
      "InvalidSentinel",
      "Decompression",
      "Decryption",
      "Encoding",
      "NotImplemented",
      "Custom",
  };
  const std::string_view name = kNames[payload_.index()];
  return std::visit(
      Overloaded{
          [&](const Io& e) { return fmt::format("{}({})", name, quote_escaped(e.message)); },
          [&](const InvalidDxfCode& e) { return fmt::format("{}({})", name, e.code); },
          [&](const InvalidHandle& e) { return fmt::format("{}(0x{:X})", name, e.handle.value); },
          [&](const ObjectNotFound& e) { return fmt::format("{}(0x{:X})", name, e.handle.value); },
          [&](const ChecksumMismatch& e) {
            // Here the checksums stay decimal, unlike message(), which prints them in hex.
            return fmt::format("{} {{ expected: {}, actual: {} }}", name, e.expected, e.actual);
          },
          [&](const auto& e) { return fmt::format("{}({})", name, quote_escaped(e.text)); },
      },
      payload_);
}

}  // namespace draftkit
