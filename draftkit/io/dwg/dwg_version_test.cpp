/*
 * Checks the text-to-family mapping, the DxfVersion mapping and its error, formatting through fmt,
 * and ordered comparison of families.
 */
#include "draftkit/io/dwg/dwg_version.h"

#include <gtest/gtest.h>

namespace draftkit::dwg {
namespace {

TEST(DwgVersionTest, ReleaseTextsMapToFamilies) {
  struct Case {
    std::string_view text;
    std::optional<DwgVersion> family;
  };
  // The last six cases fail for different reasons. A trailing space makes seven characters and 16
  // is no known number. Lower case and the AB prefix fail the prefix test, and the final two are
  // too short.
  const Case cases[] = {
      {"AC1009", DwgVersion::AC9},  {"AC1012", DwgVersion::AC12}, {"AC1014", DwgVersion::AC12},
      {"AC1015", DwgVersion::AC15}, {"AC1018", DwgVersion::AC18}, {"AC1021", DwgVersion::AC21},
      {"AC1024", DwgVersion::AC24}, {"AC1027", DwgVersion::AC24}, {"AD1027", DwgVersion::AC24},
      {"AC1032", DwgVersion::AC24}, {"AC1027 ", std::nullopt},    {"AC1016", std::nullopt},
      {"ac1015", std::nullopt},     {"AC102", std::nullopt},      {"AB1015", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DwgVersion::from_version_string(c.text), c.family) << c.text;
}

TEST(DwgVersionTest, FromDxfVersion) {
  EXPECT_EQ(DwgVersion::from_dxf_version(DxfVersion::AC1014), DwgVersion::AC12);
  EXPECT_EQ(DwgVersion::from_dxf_version(DxfVersion::AC1032), DwgVersion::AC24);
  EXPECT_EQ(DwgVersion::from_dxf_version(DxfVersion::AC1009), DwgVersion::AC9);
  const auto unknown = DwgVersion::from_dxf_version(DxfVersion::Unknown);
  ASSERT_FALSE(unknown);
  // UnsupportedVersion messages quote the version text after a fixed prefix.
  EXPECT_EQ(unknown.error().message(), "Unsupported CAD version: \"Unknown\"");
}

TEST(DwgVersionTest, DisplayIgnoresWidthAndFamiliesCompareByOrder) {
  EXPECT_EQ(fmt::format("{:>10}", DwgVersion(DwgVersion::AC15)), "AC15");
  EXPECT_EQ(fmt::format("{}|{:*<8}", DwgVersion(DwgVersion::AC9), DwgVersion(DwgVersion::AC24)),
            "AC9|AC24");
  // The Value enumerators on the right convert implicitly through the non-explicit constructor.
  EXPECT_LT(DwgVersion(DwgVersion::AC15), DwgVersion::AC18);
  EXPECT_GE(DwgVersion(DwgVersion::AC24), DwgVersion::AC18);
}

}  // namespace
}  // namespace draftkit::dwg
