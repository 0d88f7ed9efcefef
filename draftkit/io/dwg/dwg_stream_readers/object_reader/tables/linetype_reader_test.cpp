#include <array>

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_test_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/tables/table_readers.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::tables {
namespace {

using namespace dwg::test;  // NOLINT

struct Dash {
  std::uint16_t shape_number;
  std::uint16_t flags;
};

// An LTYPE body with `dashes`, the strings area `area` (written as given) and one shape-file
// handle per dash (0x100 + index). The entry flags say "xref dependent" in every release.
BodyWriter linetype_body(std::vector<Dash> dashes, std::vector<std::uint8_t> area) {
  return [=](Body& b) {
    b.t("DASHED");
    if (b.family() <= DwgVersion::AC18) {
      b.b(false).bs(0).b(true);
    } else {
      b.bs(256);
    }
    b.t("Dashes").bd(0.75).rc('A').rc(static_cast<std::uint8_t>(dashes.size()));
    for (const Dash& d : dashes) {
      b.bd(0.5).bs(d.shape_number).rd(0.1).rd(-0.1).bd(2.0).bd(0.25).bs(d.flags);
    }
    for (const std::uint8_t byte : area) b.rc(byte);
    b.h(0x77);
    for (std::size_t k = 0; k < dashes.size(); ++k) b.h(0x100 + k);
  };
}

DwgLinetypeData read_back(Release rel, std::vector<Dash> dashes, std::vector<std::uint8_t> area) {
  return object_round_trip(rel, kTypeLtype, linetype_body(std::move(dashes), std::move(area)),
                           [&](DwgMergedReader& r) { return read_linetype(r, rel.family); });
}

std::vector<std::uint8_t> area_of(std::size_t size,
                                  std::initializer_list<std::pair<std::size_t, std::string>> at,
                                  bool wide) {
  std::vector<std::uint8_t> area(size, 0);
  for (const auto& [offset, text] : at) {
    std::size_t p = offset;
    for (const char c : text) {
      area[p++] = static_cast<std::uint8_t>(c);
      if (wide) area[p++] = 0;
    }
  }
  return area;
}

TEST(LinetypeReader, StringsAreaPerRelease) {
  // Before AC1021 the 256-byte area is always there, dashes or not; from AC1021 only when a
  // dash draws text. The round trip checks that exactly the written bits were consumed.
  for (const Release rel : kAllReleases) {
    SCOPED_TRACE(rel.release.name());
    const bool legacy = rel.family <= DwgVersion::AC18;
    const auto none = read_back(
        rel, {}, legacy ? std::vector<std::uint8_t>(256, 0) : std::vector<std::uint8_t>{});
    EXPECT_EQ(none.name, "DASHED");
    EXPECT_TRUE(none.xref_dependent);
    EXPECT_EQ(none.description, "Dashes");
    EXPECT_EQ(none.pattern_length, 0.75);
    EXPECT_EQ(none.alignment, 'A');
    EXPECT_TRUE(none.dashes.empty());
    EXPECT_TRUE(none.shape_files.empty());
    EXPECT_EQ(none.xref_block, Handle(0x77));

    // A shape-only dash needs no area from AC1021 and keeps its shape number.
    const auto shape = read_back(
        rel, {{42, 4}}, legacy ? std::vector<std::uint8_t>(256, 0) : std::vector<std::uint8_t>{});
    ASSERT_EQ(shape.dashes.size(), 1u);
    EXPECT_EQ(shape.dashes[0].shape_number, 42);
    EXPECT_EQ(shape.dashes[0].text, "");
    EXPECT_EQ(shape.dashes[0].x_offset, 0.1);
    EXPECT_EQ(shape.dashes[0].y_offset, -0.1);
    EXPECT_EQ(shape.shape_files, std::vector<Handle>{Handle(0x100)});
  }
}

TEST(LinetypeReader, LegacyTextOffsets) {
  const auto area = area_of(256, {{0, "GAS"}, {10, "HW"}, {253, "XYZ"}}, false);
  const auto d = read_back(kAc1018, {{0, 2}, {10, 2}, {10, 2}, {253, 2}, {300, 2}, {10, 4}}, area);
  ASSERT_EQ(d.dashes.size(), 6u);
  EXPECT_EQ(d.dashes[0].text, "GAS");
  EXPECT_EQ(d.dashes[1].text, "HW");
  EXPECT_EQ(d.dashes[2].text, "HW");   // two dashes may share one text
  EXPECT_EQ(d.dashes[3].text, "XYZ");  // no zero byte: cut at the area's end
  EXPECT_EQ(d.dashes[4].text, "Z");    // offsets past the area read from its last byte
  EXPECT_EQ(d.dashes[4].shape_number, 300);
  EXPECT_EQ(d.dashes[5].text, "");  // shape only
  EXPECT_EQ(d.shape_files.size(), 6u);
  EXPECT_EQ(d.shape_files.back(), Handle(0x105));
}

TEST(LinetypeReader, WideTextOffsets) {
  const auto area = area_of(512, {{0, "Gas"}, {101, "OK"}, {508, "AB"}}, true);
  for (const Release rel : {kAc1021, kAc1032}) {
    const auto d = read_back(rel, {{0, 2}, {101, 2}, {508, 2}, {510, 2}, {511, 2}, {0, 6}}, area);
    ASSERT_EQ(d.dashes.size(), 6u);
    EXPECT_EQ(d.dashes[0].text, "Gas");
    EXPECT_EQ(d.dashes[1].text, "OK");  // an odd offset is used as it is
    EXPECT_EQ(d.dashes[2].text, "AB");  // the unit at 510 is the last one
    EXPECT_EQ(d.dashes[3].text, "B");
    EXPECT_EQ(d.dashes[4].text, "");
    EXPECT_EQ(d.dashes[5].text, "Gas");  // text and shape flags together
  }
}

TEST(LinetypeReader, ShortAreaLatchesAndEndsTexts) {
  // The data ends inside the area: texts end there and the record holds a message.
  const auto [d, message] = object_read_with_message(
      kAc1015, kTypeLtype,
      [](Body& b) {
        b.t("CUT").b(false).bs(0).b(false).t("").bd(1).rc(0).rc(1);
        b.bd(0.5).bs(0).rd(0).rd(0).bd(1).bd(0).bs(2);
        b.rc('A').rc('B');
      },
      [](DwgMergedReader& r) { return read_linetype(r, DwgVersion::AC15); });
  ASSERT_EQ(d.dashes.size(), 1u);
  EXPECT_EQ(d.dashes[0].text, "AB");
  EXPECT_NE(message, "(sound)");
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::tables
