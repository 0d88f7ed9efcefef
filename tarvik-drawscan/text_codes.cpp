/*
 * Turns the drawing format's text control codes into plain UTF-8. decode_percent_codes rewrites
 * "%%" codes in place, mtext_plain_lines walks multi-line text escapes byte by byte, splitting
 * lines as it goes, and then passes each finished line through decode_percent_codes.
 * has_visible_text scans code points for anything outside a fixed white-space set. All three step
 * through the text with next_char, and bytes that do not start a valid sequence advance by one, so
 * a scan always moves forward.
 */
#include "tarvik-drawscan/text_codes.h"

#include <cstdint>

#include "draftkit/text/code_page.h"
#include "draftkit/types/ascii_case.h"

namespace drawscan {
namespace {

// Decodes one UTF-8 sequence at `i`; invalid bytes come back as themselves (one byte long), so
// text that is not valid UTF-8 passes through unchanged.
struct Utf8Char {
  char32_t code;
  std::size_t length;
};

// Needs i < s.size(). The lead byte's high bits give the length (110 two, 1110 three, 11110 four),
// and each continuation byte adds six bits: C2 B0 gives 0x02, then (0x02 << 6) | 0x30 = 0xB0,
// length 2. A bad lead byte, a sequence cut off by the end or a wrong continuation byte yields
// code 0xFFFFFFFF with length 1.
Utf8Char next_char(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t len = 0;
  char32_t code = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    code = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    code = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    code = b0 & 0x07;
  } else {
    return {0xFFFFFFFF, 1};
  }
  if (i + len > s.size()) return {0xFFFFFFFF, 1};
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return {0xFFFFFFFF, 1};
    code = (code << 6) | (b & 0x3F);
  }
  return {code, len};
}

// Besides the listed code points, U+2000 to U+200A count as space; any other value, including the
// 0xFFFFFFFF from next_char, does not.
bool is_unicode_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Returns -1 for a non-hex character, which the \U+ loop treats as spoiling the value.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Codes that carry a value up to a ';'. mtext_plain_lines drops the code and everything through
// that semicolon.
bool is_value_code(char c) {
  switch (c) {
    case 'f': case 'F': case 'H': case 'h': case 'W': case 'w': case 'Q': case 'q':
    case 'T': case 't': case 'C': case 'c': case 'A': case 'a': case 'p':
      return true;
    default:
      return false;
  }
}

// Codes with no value. mtext_plain_lines drops just the code character.
bool is_toggle_code(char c) {
  switch (c) {
    case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': case 'N': case 'n':
      return true;
    default:
      return false;
  }
}

}  // namespace

// The letter after "%%" is matched after lowering, so "%%P" gives U+00B1 and "%%Q" comes back as
// "%%q". The letters k, o and u vanish. A multi-byte character after "%%" is copied whole behind a
// kept "%%".
std::string decode_percent_codes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
      i += 2;
      if (i >= text.size()) break;  // a trailing "%%" is dropped
      const Utf8Char ch = next_char(text, i);
      // A one-byte length also covers a byte that is not valid UTF-8, which then falls to the
      // default branch.
      if (ch.length == 1) {
        const char c = draftkit::ascii_lower(text[i]);
        switch (c) {
          case '%': out.push_back('%'); break;
          case 'c': out += "\u2300"; break;
          case 'd': out += "\u00B0"; break;
          case 'p': out += "\u00B1"; break;
          case 'k': case 'o': case 'u': break;
          default:
            out += "%%";
            out.push_back(c);
        }
      } else {
        out += "%%";
        out.append(text.substr(i, ch.length));
      }
      i += ch.length;
      continue;
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

// Starts with one empty line, so the result is never empty and "" gives {""}. A newline, \P or \X
// opens a new line. Carriage returns and bare braces are dropped.
std::vector<std::string> mtext_plain_lines(std::string_view s) {
  std::vector<std::string> lines(1);
  std::size_t i = 0;
  // Moves past the next ';', or to the end when there is none.
  const auto skip_past_semicolon = [&] {
    const std::size_t semi = s.find(';', i);
    i = semi == std::string_view::npos ? s.size() : semi + 1;
  };
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\n') {
      lines.emplace_back();
      ++i;
      continue;
    }
    if (c == '\r' || c == '{' || c == '}') {
      ++i;
      continue;
    }
    if (c != '\\') {
      lines.back().push_back(c);
      ++i;
      continue;
    }
    ++i;  // the backslash
    // A trailing lone backslash is dropped.
    if (i >= s.size()) break;
    const char code = s[i];
    if (code == 'P' || code == 'X') {
      lines.emplace_back();
      ++i;
    } else if (code == 'S') {
      ++i;
      std::string& line = lines.back();
      while (i < s.size() && s[i] != ';') {
        line.push_back(s[i] == '^' || s[i] == '#' ? '/' : s[i]);
        ++i;
      }
      if (i < s.size()) ++i;  // the ';'
    } else if (code == 'U' && i + 1 < s.size() && s[i + 1] == '+') {
      i += 2;
      std::uint32_t value = 0;
      std::size_t digits = 0;
      bool valid = true;
      // Up to four characters are consumed whatever they are; a non-hex one spoils the value.
      while (digits < 4 && i < s.size()) {
        const Utf8Char ch = next_char(s, i);
        const int h = ch.length == 1 ? hex_value(s[i]) : -1;
        if (h < 0) valid = false; else value = value * 16 + static_cast<std::uint32_t>(h);
        i += ch.length;
        ++digits;
      }
      if (valid && digits > 0 && !(value >= 0xD800 && value <= 0xDFFF)) {
        draftkit::dxf::append_utf8(lines.back(), value);
      }
    } else if (code == '\\' || code == '{' || code == '}') {
      lines.back().push_back(code);
      ++i;
    } else if (code == '~') {
      lines.back().push_back(' ');
      ++i;
    } else if (is_value_code(code)) {
      ++i;
      skip_past_semicolon();
    } else if (is_toggle_code(code)) {
      ++i;
    } else {
      // Any other character stands for itself, without the backslash.
      const Utf8Char ch = next_char(s, i);
      lines.back().append(s.substr(i, ch.length));
      i += ch.length;
    }
  }
  // Percent codes are decoded only after the escapes are resolved, and line by line, so "\X"
  // between "%%d" and "%%c" separates them.
  for (std::string& line : lines) line = decode_percent_codes(line);
  return lines;
}

// Returns at the first code point outside is_unicode_space's set; empty text has none and gives
// false.
bool has_visible_text(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const Utf8Char ch = next_char(text, i);
    if (!is_unicode_space(ch.code)) return true;
    i += ch.length;
  }
  return false;
}

}  // namespace drawscan
