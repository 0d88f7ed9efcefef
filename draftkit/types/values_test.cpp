/*
 * Unit tests for the value types in types.h: handle printing and hashing, line weights from stored
 * numbers and from 5-bit indices, and transparency from its stored 32-bit value. They also cover
 * release parsing and ordering, saturating numeric casts, the arbitrary-axis matrix, 4x4
 * transforms, and bounding boxes mapped out of an object coordinate system. Each test pins the
 * edge cases of one type.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_set>

#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "draftkit/types/types.h"

namespace draftkit {
namespace {

TEST(HandleTest, PrintsZeroXAndUpperCaseHex) {
  // Upper-case hex with no leading zeros, so 31 prints as 0x1F and zero as 0x0.
  EXPECT_EQ(Handle{31}.to_string(), "0x1F");
  EXPECT_EQ(Handle{0}.to_string(), "0x0");
  EXPECT_EQ(fmt::format("{}", Handle{0x2A5}), "0x2A5");
  // The largest handle prints all 16 hex digits.
  EXPECT_EQ(fmt::format("{}", Handle{std::numeric_limits<std::uint64_t>::max()}),
            "0xFFFFFFFFFFFFFFFF");
  // Duplicate handles collapse in both the std and the absl hash sets, so Handle must work with
  // both hash frameworks; each set keeps 2 of the 3 inserted values.
  std::unordered_set<Handle> set{Handle{1}, Handle{2}, Handle{1}};
  EXPECT_EQ(set.size(), 2u);
  absl::flat_hash_set<Handle> fast{Handle{1}, Handle{2}, Handle{1}};
  EXPECT_EQ(fast.size(), 2u);
  EXPECT_TRUE(fast.contains(Handle{2}));
  // A default-constructed handle is null, and ordering follows the number, so 2 sorts before 10.
  EXPECT_TRUE(Handle{}.is_null());
  EXPECT_LT(Handle{2}, Handle{10});
}

TEST(LineWeightTest, StoredNumberGivesKindAndKeepsTheNumber) {
  struct Case {
    std::int16_t n;
    LineWeightKind kind;
  };
  // Only -1, -2 and -3 name ByLayer, ByBlock and Default; every other number, including -4 and the
  // int16 minimum, is a plain value, and the stored number is kept either way.
  const Case cases[] = {{-1, LineWeightKind::ByLayer},  {-2, LineWeightKind::ByBlock},
                        {-3, LineWeightKind::Default},  {-4, LineWeightKind::Value},
                        {0, LineWeightKind::Value},     {25, LineWeightKind::Value},
                        {-32768, LineWeightKind::Value}};
  for (const Case& c : cases) {
    const LineWeight w = LineWeight::from_number(c.n);
    EXPECT_EQ(w.kind, c.kind) << c.n;
    EXPECT_EQ(w.value, c.n);
  }
}

// Every 5-bit index, and one past the field: the widths, then the special kinds with their
// stored numbers.
TEST(LineWeightTest, IndexGivesWidthOrSpecialKind) {
  // Indices 0 to 23 are widths; 24 to 27 and 31 give Default's number -3, 28 and 29 give ByLayer
  // (-1), and 30 gives ByBlock (-2).
  const std::int16_t expected[32] = {0,   5,   9,  13, 15, 18, 20,  25,  30,  35,  40,
                                     50,  53,  60, 70, 80, 90, 100, 106, 120, 140, 158,
                                     200, 211, -3, -3, -3, -3, -1,  -1,  -2,  -3};
  for (std::uint32_t k = 0; k < 32; ++k) {
    EXPECT_EQ(LineWeight::from_index(k), LineWeight::from_number(expected[k])) << k;
  }
  // 255 does not fit the 5-bit field, and it falls back to the default weight instead of failing.
  EXPECT_EQ(LineWeight::from_index(255), LineWeight::default_weight());
}

TEST(TransparencyTest, FromStoredValue) {
  struct Case {
    std::uint32_t v;
    Transparency expected;
  };
  // A high byte of 0x02 or 0x03 gives an amount of 255 minus the low byte (0xFF gives 0, 0x7F
  // gives 128), 0x01 gives by_block whatever the low byte, and 0, 0x04 and 0xFF give by_layer.
  const Case cases[] = {
      {0x020000FF, Transparency::amount(0)},   {0x02000000, Transparency::amount(255)},
      {0x0200007F, Transparency::amount(128)}, {0x03FFFF00, Transparency::amount(255)},
      {0x01000000, Transparency::by_block()},  {0x010000FF, Transparency::by_block()},
      {0, Transparency::by_layer()},           {0x04000000, Transparency::by_layer()},
      {0xFFFFFFFF, Transparency::by_layer()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Transparency::from_u32(c.v), c.expected) << std::hex << c.v;
  }
}

TEST(DxfVersionTest, ParseAcceptsExactReleaseTextsOnly) {
  EXPECT_EQ(DxfVersion::parse("AC1015"), DxfVersion::AC1015);
  // AD1009 is accepted as a second spelling of AC1009.
  EXPECT_EQ(DxfVersion::parse("AD1009"), DxfVersion::AC1009);
  EXPECT_EQ(DxfVersion::parse("AC1032"), DxfVersion::AC1032);
  // Matching is exact: other letter case, surrounding spaces, unlisted releases such as AC1010 and
  // AC1006, truncated text and wrong prefixes are all rejected.
  for (const char* text : {"ac1015", "AC1015 ", " AC1015", "AC1010", "AC1006", "AC10", "", "AE1015",
                           "AC2015", "AD1099"}) {
    EXPECT_EQ(DxfVersion::parse(text), std::nullopt) << '"' << text << '"';
  }
  // Seven bytes with an embedded NUL must not match, so parse has to compare the whole view and
  // not stop at the NUL as a C string would.
  EXPECT_EQ(DxfVersion::parse(std::string_view("AC10\0"
                                               "15",
                                               7)),
            std::nullopt);
}

TEST(DxfVersionTest, NamesOrderAndBytes) {
  EXPECT_EQ(DxfVersion(DxfVersion::AC1018).name(), "AC1018");
  // A default-constructed DxfVersion is Unknown and names itself so.
  EXPECT_EQ(DxfVersion().name(), "Unknown");
  EXPECT_EQ(fmt::format("{}", DxfVersion(DxfVersion::AC1032)), "AC1032");
  // A DxfVersion compares directly against a bare enum value, in release order.
  EXPECT_GE(DxfVersion(DxfVersion::AC1021), DxfVersion::AC1018);
  EXPECT_LT(DxfVersion(DxfVersion::AC1014), DxfVersion::AC1015);
  // AC1027 stores byte 8, an out-of-range byte such as 200 maps to Unknown, and bytes 0 through 9
  // round-trip.
  EXPECT_EQ(DxfVersion(DxfVersion::AC1027).byte(), 8);
  EXPECT_EQ(DxfVersion::from_byte(200), DxfVersion::Unknown);
  for (std::uint8_t b = 0; b <= 9; ++b) EXPECT_EQ(DxfVersion::from_byte(b).byte(), b);
}

TEST(NumericTest, FloatToIntegerSaturates) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // NaN becomes 0 and infinities the nearest limit, while finite values truncate toward zero (-2.9
  // gives -2) and are then clamped, so 2^31 gives INT32_MAX and -1.0 gives 0 for uint8.
  EXPECT_EQ(saturating_cast<std::int32_t>(kNan), 0);
  EXPECT_EQ(saturating_cast<std::int32_t>(kInf), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(saturating_cast<std::int32_t>(-kInf), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(saturating_cast<std::int32_t>(2147483648.0), 2147483647);
  EXPECT_EQ(saturating_cast<std::int32_t>(-2.9), -2);
  EXPECT_EQ(saturating_cast<std::uint8_t>(-1.0), 0);
  EXPECT_EQ(saturating_cast<std::uint8_t>(255.9), 255);
  // 9.3e18 is above INT64_MAX (about 9.22e18), so it clamps to the maximum.
  EXPECT_EQ(saturating_cast<std::int64_t>(9.3e18), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(saturating_cast<std::uint64_t>(1e30), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(saturating_cast<std::int16_t>(1e30f), 32767);
  // Integer sources clamp too: -40000 becomes the int16 minimum and a negative int64 becomes 0
  // unsigned.
  EXPECT_EQ(saturating_cast<std::int16_t>(-40000), -32768);
  EXPECT_EQ(saturating_cast<std::uint32_t>(std::int64_t{-5}), 0u);
  // Adding 5 to UINT64_MAX - 1 stops at the maximum instead of wrapping to 3.
  EXPECT_EQ(saturating_add<std::uint64_t>(std::numeric_limits<std::uint64_t>::max() - 1, 5),
            std::numeric_limits<std::uint64_t>::max());
}

// Compares each component with a 1e-12 tolerance, for results that carry rounding.
void expect_near(Vector3 a, Vector3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-12);
  EXPECT_NEAR(a.y, b.y, 1e-12);
  EXPECT_NEAR(a.z, b.z, 1e-12);
}

TEST(MatrixTest, ArbitraryAxis) {
  EXPECT_EQ(Matrix3::arbitrary_axis({0, 0, 1}), Matrix3::identity());
  // For n = -z, Ax = y x n is (-1, 0, 0), which gives the mirrored frame checked below.
  const Matrix3 down = Matrix3::arbitrary_axis({0, 0, -1});
  expect_near(down.column(0), {-1, 0, 0});
  expect_near(down.column(1), {0, 1, 0});
  expect_near(down.column(2), {0, 0, -1});
  // Just inside the 1/64 limit the world axis is y, so Ax = y x n points along +x...
  const Matrix3 near_z = Matrix3::arbitrary_axis({0.01, 0, 1});
  EXPECT_GT(near_z.column(0).x, 0.99);
  // ...just outside it is z, so Ax = z x n points along +y.
  const Matrix3 tilted = Matrix3::arbitrary_axis({0.02, 0, 1});
  EXPECT_GT(tilted.column(0).y, 0.99);
  // A zero normal gives an all-zero matrix, not NaNs; a NaN would fail the equality with 0.0.
  const Matrix3 zero = Matrix3::arbitrary_axis({0, 0, 0});
  for (double v : zero.m) EXPECT_EQ(v, 0.0);
}

TEST(MatrixTest, ProductAndTransforms) {
  const Matrix4 t = Matrix4::translation({1, 2, 3});
  const Matrix4 s = Matrix4::scaling({2, 2, 2});
  // b acts first: scale then move.
  expect_near((t * s).transform_point({1, 1, 1}), {3, 4, 5});
  expect_near((s * t).transform_point({1, 1, 1}), {4, 6, 8});
  // Directions ignore the translation, so only the scale applies.
  expect_near((t * s).transform_direction({1, 1, 1}), {2, 2, 2});
  // Normals come back normalized, so (0, 0, 5) becomes (0, 0, 1), and a zero normal stays zero.
  expect_near(s.transform_normal({0, 0, 5}), {0, 0, 1});
  EXPECT_EQ(s.transform_normal({0, 0, 0}), (Vector3{0, 0, 0}));
  Matrix4 w = Matrix4::identity();
  // m[15] is the homogeneous w: a w this close to zero is not divided by, so the point comes back
  // unchanged, while w = 2 halves each coordinate.
  w.m[15] = 1e-11;
  EXPECT_EQ(w.transform_point({1, 2, 3}), (Vector3{1, 2, 3}));
  w.m[15] = 2.0;
  EXPECT_EQ(w.transform_point({1, 2, 4}), (Vector3{0.5, 1, 2}));
  EXPECT_EQ(Matrix4::mul(Matrix4::identity(), t), t);
}

TEST(MatrixTest, PlaneNormalUsesInverseTranspose) {
  // z' = z + x takes the plane z = 0 to z = x: its normal tilts to (-1, 0, 1), which only the
  // inverse transpose gives (the plain linear part would give (0, 0, 1)).
  Matrix4 shear = Matrix4::identity();
  shear.m[8] = 1.0;
  const Vector3 n = shear.transform_plane_normal({0, 0, 1});
  expect_near(n, Vector3{-1, 0, 1}.normalized());
  // Even with z scaled to zero, which leaves the matrix without an inverse, the y plane normal
  // comes back as (0, 1, 0).
  expect_near(Matrix4::scaling({1, 1, 0}).transform_plane_normal({0, 1, 0}), {0, 1, 0});
}

TEST(BoundingBoxTest, OcsToWcs) {
  const BoundingBox3D box{{1, 2, 3}, {4, 5, 6}};
  // A +z normal, including one whose x is -0.0, leaves the box unchanged.
  EXPECT_EQ(box.ocs_to_wcs({0, 0, 1}), box);
  EXPECT_EQ(box.ocs_to_wcs({-0.0, 0, 1}), box);
  // For -z the mapping sends (x, y, z) to (-x, y, -z), so min and max trade places on x and z: x
  // spans -4 to -1 and z spans -6 to -3.
  const BoundingBox3D mirrored = box.ocs_to_wcs({0, 0, -1});
  expect_near(mirrored.min, {-4, 2, -6});
  expect_near(mirrored.max, {-1, 5, -3});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // With NaN as min.x, both mapped x bounds land on the other corner's -4, so the NaN does not
  // carry into the result.
  const BoundingBox3D with_nan = BoundingBox3D{{nan, 2, 3}, {4, 5, 6}}.ocs_to_wcs({0, 0, -1});
  expect_near(with_nan.min, {-4, 2, -6});
  expect_near(with_nan.max, {-4, 5, -3});
}

}  // namespace
}  // namespace draftkit
