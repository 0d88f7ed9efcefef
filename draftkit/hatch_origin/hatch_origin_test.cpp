/*
 * Tests the hatch pattern origin. They check which point in the ACAD record is read as the origin,
 * and how writing replaces it or appends it. They also check that setting the origin shifts the
 * pattern lines only by the change, and that non-finite input or an overflowing move leaves the
 * hatch unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "draftkit/entities/hatch_entities.h"

namespace draftkit {
namespace {

XDataValue origin_point(double x, double y) { return XDataValue::Point{{x, y, 0}}; }

// The "OTHER" record comes first and holds a point of its own. A lookup that took the first
// record's point would return (7, 7), so the tests show the record is chosen by name. The ACAD
// record is always at index 1.
Hatch hatch_with_acad(std::vector<XDataValue> values) {
  Hatch hatch;
  hatch.common.extras_mut().xdata.add_record({"OTHER", {origin_point(7, 7)}});
  hatch.common.extras_mut().xdata.add_record({"ACAD", std::move(values)});
  return hatch;
}

TEST(HatchPatternOrigin, OnlyAPointOutsideBracesCounts) {
  Hatch hatch = hatch_with_acad({XDataValue::ControlString{"{"}, origin_point(9, 9),
                                 XDataValue::ControlString{"}"}, origin_point(1, 1)});
  // The braced (9, 9) sits at depth 1 and is skipped; (1, 1) is the first point at depth 0.
  EXPECT_EQ(hatch.stored_pattern_origin(), (Vector2{1, 1}));
  EXPECT_TRUE(hatch.record_pattern_origin(4, 5));
  const auto& values = hatch.common.extras().xdata.records[1].values;
  // The size stays at 4 because the origin at index 3 is replaced in place, not appended.
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[1], origin_point(9, 9));
  EXPECT_EQ(values[3], origin_point(4, 5));

  // A stray closing brace does not take the depth below zero.
  EXPECT_EQ(hatch_with_acad({XDataValue::ControlString{"}"}, origin_point(2, 2)}).stored_pattern_origin(),
            (Vector2{2, 2}));
  // Without a point at depth 0 the point is appended at the end.
  Hatch inside = hatch_with_acad({XDataValue::ControlString{"{"}, origin_point(9, 9)});
  // The "{" is never closed, so (9, 9) stays at depth 1 and no origin is found.
  EXPECT_EQ(inside.stored_pattern_origin(), std::nullopt);
  EXPECT_TRUE(inside.record_pattern_origin(3, 4));
  EXPECT_EQ(inside.common.extras().xdata.records[1].values.back(), origin_point(3, 4));
  // Three values: "{", the braced (9, 9) and the appended (3, 4).
  EXPECT_EQ(inside.common.extras().xdata.records[1].values.size(), 3u);
}

TEST(HatchPatternOrigin, SettingMovesTheLinesOnce) {
  Hatch hatch;
  hatch.pattern_lines.resize(2);
  hatch.pattern_lines[0].base_point = {1, 0};
  EXPECT_EQ(hatch.stored_pattern_origin(), std::nullopt);
  EXPECT_TRUE(hatch.set_pattern_origin(2, 3));
  EXPECT_EQ(hatch.pattern_lines[0].base_point, (Vector2{3, 3}));
  EXPECT_EQ(hatch.pattern_lines[1].base_point, (Vector2{2, 3}));
  // The hatch had no ACAD record, so exactly one new record is created and it holds only the
  // origin.
  ASSERT_EQ(hatch.common.extras().xdata.records.size(), 1u);
  EXPECT_EQ(hatch.common.extras().xdata.records[0].values, std::vector<XDataValue>{origin_point(2, 3)});
  // The stored origin is now (2, 3), so the step is (0, 0) and the lines do not move a second
  // time.
  EXPECT_TRUE(hatch.set_pattern_origin(2, 3));
  EXPECT_EQ(hatch.pattern_lines[0].base_point, (Vector2{3, 3}));
}

TEST(HatchPatternOrigin, NonFiniteValuesChangeNothing) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  Hatch hatch;
  hatch.pattern_lines.resize(1);
  EXPECT_FALSE(hatch.set_pattern_origin(kInf, 0));
  EXPECT_FALSE(hatch.record_pattern_origin(0, kNan));
  // Both calls were rejected before extras_mut, so no extras were created.
  EXPECT_FALSE(hatch.common.has_extras());
  hatch.pattern_lines[0].base_point = {1.7e308, 0};
  // The step from (0, 0) is (1.7e308, 0). Adding it to 1.7e308 gives infinity, so the call fails
  // before any line is moved.
  EXPECT_FALSE(hatch.set_pattern_origin(1.7e308, 0));  // the line would overflow
  EXPECT_EQ(hatch.pattern_lines[0].base_point, (Vector2{1.7e308, 0}));
  EXPECT_FALSE(hatch.common.has_extras());

  // A stored origin that is not finite reads as none, and setting measures from (0, 0).
  Hatch nan_origin = hatch_with_acad({origin_point(kNan, 1)});
  nan_origin.pattern_lines.resize(1);
  EXPECT_EQ(nan_origin.stored_pattern_origin(), std::nullopt);
  // The NaN origin reads as none, so the step from (0, 0) is (1, 1). The base point goes from (0,
  // 0) to (1, 1), and the NaN point is replaced in place.
  EXPECT_TRUE(nan_origin.set_pattern_origin(1, 1));
  EXPECT_EQ(nan_origin.pattern_lines[0].base_point, (Vector2{1, 1}));
  EXPECT_EQ(nan_origin.stored_pattern_origin(), (Vector2{1, 1}));
}

}  // namespace
}  // namespace draftkit
