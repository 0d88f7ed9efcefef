/*
 * Table-driven test of parse_template. Each case gives section bytes and a release, plus either
 * the expected MEASUREMENT or the exact InvalidFormat message. The cases cover both description
 * widths, a zero-length description and every failure path.
 */
#include "draftkit/io/dwg/dwg_template.h"

#include <gtest/gtest.h>

#include <vector>

namespace draftkit::dwg {
namespace {

TEST(TemplateSection, ReadsMeasurementAfterTheDescription) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    DxfVersion release;
    // Empty means the case must fail with `message`.
    std::optional<std::int16_t> value;
    std::string message;
  };
  // In "AC1021 units" the same seven bytes that pass as "AC1018" fail, because three UTF-16 units
  // need 2 + 6 + 2 = 10 bytes. "value 0xFFFF" shows the rejected value printed as the signed -1.
  const std::vector<Case> cases = {
      // Description length 3: 3 bytes before AC1021 (value at 5), 3 units from AC1021 (at 8).
      {"AC1018", {3, 0, 'a', 'b', 'c', 1, 0}, DxfVersion::AC1018, 1, ""},
      {"AC1021", {3, 0, 'a', 0, 'b', 0, 'c', 0, 1, 0}, DxfVersion::AC1021, 1, ""},
      {"no description", {0, 0, 0, 0}, DxfVersion::AC1032, 0, ""},
      {"one byte", {3}, DxfVersion::AC1018, std::nullopt,
       "Invalid file format: Truncated Template length"},
      {"negative length", {0xFF, 0xFF, 0, 0}, DxfVersion::AC1018, std::nullopt,
       "Invalid file format: Negative Template description length"},
      // Two bytes beyond the value are required as well.
      {"short payload", {3, 0, 'a', 'b', 'c', 1}, DxfVersion::AC1018, std::nullopt,
       "Invalid file format: Truncated Template payload"},
      {"AC1021 units", {3, 0, 'a', 'b', 'c', 1, 0}, DxfVersion::AC1021, std::nullopt,
       "Invalid file format: Truncated Template payload"},
      {"value 2", {0, 0, 2, 0}, DxfVersion::AC1015, std::nullopt,
       "Invalid file format: Invalid MEASUREMENT value: 2"},
      {"value 0xFFFF", {0, 0, 0xFF, 0xFF}, DxfVersion::AC1015, std::nullopt,
       "Invalid file format: Invalid MEASUREMENT value: -1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = parse_template(c.bytes, c.release);
    if (c.value) {
      // ASSERT ends the case here, so a failed parse prints its message instead of going on to
      // dereference an error result.
      ASSERT_TRUE(got.has_value()) << got.error().message();
      EXPECT_EQ(*got, *c.value);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().kind(), DxfErrorKind::InvalidFormat);
      EXPECT_EQ(got.error().message(), c.message);
    }
  }
}

}  // namespace
}  // namespace draftkit::dwg
