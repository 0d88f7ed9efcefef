/*
 * Table-driven checks of the text-code decoders. Each case pairs an input with its expected output
 * and prints the input on failure. The cases cover unknown and non-ASCII characters after "%%",
 * surrogate and non-hex \U+ values, trailing escapes and empty input.
 */
#include "tarvik-drawscan/text_codes.h"

#include <gtest/gtest.h>

namespace drawscan {
namespace {

TEST(TextCodes, PercentCodes) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"\u00D8%%c50", "\u00D8\u230050"}, {"%%P", "\u00B1"},   {"10%%%", "10%"},
      {"A%%uB%%uC", "ABC"},              {"%%Q", "%%q"},      {"%%", ""},
      {"50%%d", "50\u00B0"},             {"5% off", "5% off"}, {"%%\u00E9x", "%%\u00E9x"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_percent_codes(c.in), c.out) << c.in;
}

TEST(TextCodes, MTextLines) {
  using Lines = std::vector<std::string>;
  const struct {
    const char* in;
    Lines out;
  } cases[] = {
      {"Line1\\PLine2", {"Line1", "Line2"}},
      {"\\fArial|b1;Bold{\\C1;red}", {"Boldred"}},
      {"1\\S1/2;", {"11/2"}},
      {"\\S3^4;", {"3/4"}},
      {"\\S1#2", {"1/2"}},
      {"\\U+00B0C", {"\u00B0C"}},
      {"\\U+D800x", {"x"}},
      {"\\U+zz", {""}},
      {"a\\~b", {"a b"}},
      {"\\\\server", {"\\server"}},
      {"\\Lunder\\l \\{x\\}", {"under {x}"}},
      {"a\nb\r", {"a", "b"}},
      {"\\Uabc", {"Uabc"}},
      {"%%d\\X%%c", {"\u00B0", "\u2300"}},
      {"trailing\\", {"trailing"}},
      {"\\H2.5", {""}},
      {"", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(mtext_plain_lines(c.in), c.out) << c.in;
}

TEST(TextCodes, VisibleText) {
  EXPECT_FALSE(has_visible_text(""));
  // U+3000 and U+00A0 count as space, so white space beyond ASCII still means there is no visible
  // text.
  EXPECT_FALSE(has_visible_text(" \t\u3000\u00A0"));
  EXPECT_TRUE(has_visible_text(" a "));
  // A lone 0xFF byte is not valid UTF-8. next_char gives it a code outside the space set, so it
  // counts as visible.
  EXPECT_TRUE(has_visible_text("\xFF"));
}

}  // namespace
}  // namespace drawscan
