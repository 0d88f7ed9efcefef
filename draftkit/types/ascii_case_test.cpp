#include "draftkit/types/ascii_case.h"

#include <gtest/gtest.h>

namespace draftkit {
namespace {

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {"*Model_Space", "*MODEL_SPACE", true},
      {"ByLayer", "bylayer", true},
      {"", "", true},
      {"ACAD", "ACAD ", false},  // sizes differ
      {"@", "`", false},         // neighbours of the letter ranges stay apart
      {"[", "{", false},
      {"\xC3\xA4", "\xC3\x84", false},  // "ä" / "Ä": non-ASCII bytes compare exactly
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ascii_iequals(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(ascii_iequals(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
  EXPECT_EQ(to_ascii_upper("stra\xC3\x9F" "e-1"), "STRA\xC3\x9F" "E-1");
  EXPECT_EQ(to_ascii_lower("ANSI_1252"), "ansi_1252");
}

}  // namespace
}  // namespace draftkit
