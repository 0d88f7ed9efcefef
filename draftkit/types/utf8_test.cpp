/*
 * Table tests for the UTF-8 helpers. Each case pairs some bytes with whether they are well formed
 * and with the text utf8_lossy gives, where each maximal ill-formed subpart becomes one U+FFFD (EF
 * BF BD). A second table runs the byte-span overload of is_valid_utf8 over the same kinds of
 * input.
 */
#include "draftkit/types/utf8.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace draftkit {
namespace {

TEST(Utf8, ValidatesAndReplacesMaximalSubparts) {
  struct Case {
    std::string_view bytes;
    bool valid;
    std::string_view lossy;
  };
  // C0 AF gives two replacements because C0 can never start a sequence, so it and the continuation
  // byte after it are separate subparts, while E2 82 before x is one cut-short prefix and gives
  // only one.
  const Case cases[] = {
      {"plain ascii text", true, "plain ascii text"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a\xFF" "b", false, "a\xEF\xBF\xBD" "b"},
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},             // overlong: two subparts
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // > U+10FFFF
      {"\xE2\x82" "x", false, "\xEF\xBF\xBD" "x"},                     // truncated: one subpart
      {"\xF0\x9F\x98", false, "\xEF\xBF\xBD"},
      {"0123456789abcdef\xC3", false, "0123456789abcdef\xEF\xBF\xBD"},  // past the 8-byte scan
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(utf8_lossy(c.bytes), c.lossy) << c.bytes;
  }
  // Bytes 0xFC and 0x80 need two-byte forms (C3 BC and C2 80), while 0x7F stays one byte, so both
  // sides of the 0x80 boundary are checked.
  EXPECT_EQ(latin1_to_utf8("M\xFC\x7F\x80"), "M\xC3\xBC\x7F\xC2\x80");
}

// Binary readers hand over bytes rather than text.
TEST(Utf8, RejectsMalformedByteSequences) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    bool valid;
  };
  const Case cases[] = {
      {{'o', 'k'}, true},
      {{0xC3, 0xA9}, true},               // é
      {{0xF0, 0x9F, 0x98, 0x80}, true},   // U+1F600
      {{0xC0, 0xAF}, false},              // overlong
      {{0xED, 0xA0, 0x80}, false},        // surrogate
      {{0xF4, 0x90, 0x80, 0x80}, false},  // above U+10FFFF
      {{0xE2, 0x82}, false},              // cut short
      {{0x80}, false},                    // stray continuation
  };
  // These vectors go through the span overload, which views the same bytes as a string_view, so
  // both overloads must agree on every case.
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
}

}  // namespace
}  // namespace draftkit
