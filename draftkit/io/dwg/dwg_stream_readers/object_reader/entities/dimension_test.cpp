/*
 * Tests the dimension readers by writing each dimension kind's body for every release and checking
 * the decoded struct as a whole. write_common and expected_common work as a pair. The first writes
 * the shared dimension fields in stream order, behind the same family gates the reader uses. The
 * second builds the struct those bits must produce, so a change to one needs the same change to
 * the other. Each kind then appends its own points and values after the common part. A second test
 * cuts a linear dimension body short and expects every cut to latch a message.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/dimension.h"

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entity_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::entities {
namespace {

using namespace dwg::test;  // NOLINT

// Writes the common fields in read order: from AC24 a leading class-version byte, then extrusion,
// text midpoint, elevation, flags byte, user text, text rotation, horizontal direction, insert
// scale and insert rotation, then the AC15 and AC21 groups, and last the clone insertion point and
// the two handles.
void write_common(Body& b) {
  if (b.family() >= DwgVersion::AC24) b.rc(1);
  b.bd3({0, 0, 1}).rd2({5, 6}).bd(0.5).rc(0x20).t("<> mm").bd(0.1).bd(0.2).bd3({1, 1, 1}).bd(0.3);
  // From AC15 on: attachment point 5, line spacing style 2, spacing factor 1.5 and actual
  // measurement 42, matched one for one in expected_common.
  if (b.family() >= DwgVersion::AC15) b.bs(5).bs(2).bd(1.5).bd(42);
  // From AC21 on three bits are written; the false middle one corresponds to the field that
  // expected_common leaves at its default.
  if (b.family() >= DwgVersion::AC21) b.b(true).b(false).b(true);
  b.rd2({7, 8}).h(0x21).h(0x22);
}

DwgCommonDimensionData expected_common(DwgVersion family) {
  DwgCommonDimensionData d;
  d.user_text = "<> mm";
  d.extrusion = {0, 0, 1};
  d.text_midpoint = {5, 6};
  d.elevation = 0.5;
  d.flags = 0x20;
  d.text_rotation = 0.1;
  d.horizontal_direction = 0.2;
  d.insert_scale = {1, 1, 1};
  d.insert_rotation = 0.3;
  if (family >= DwgVersion::AC15) {
    d.attachment_point = 5;
    d.line_spacing_style = 2;
    d.line_spacing_factor = 1.5;
    d.actual_measurement = 42;
  }
  if (family >= DwgVersion::AC21) {
    d.extra_flag = true;
    d.flip_arrow_2 = true;
  }
  // Only AC24 and later write the class-version byte, so earlier families expect 0.
  d.class_version = family >= DwgVersion::AC24 ? 1 : 0;
  d.clone_insertion_point = {7, 8};
  d.dimension_style_handle = Handle(0x21);
  d.anonymous_block_handle = Handle(0x22);
  return d;
}

// Distinct points along the x axis, so a reader that swaps two point fields fails the comparison.
constexpr Vector3 p1{1, 0, 0}, p2{2, 0, 0}, p3{3, 0, 0}, p4{4, 0, 0}, p5{5, 0, 0}, p6{6, 0, 0};

TEST(DimensionReaders, EveryKindOfEveryFamily) {
  // The release's family decides which gated common fields appear, and the trace names the release
  // when a case fails.
  for (const Release rel : kAllReleases) {
    SCOPED_TRACE(rel.release.name());
    const DwgVersion f = rel.family;
    const DwgCommonDimensionData c = expected_common(f);
    EXPECT_EQ(round_trip(
                  rel, kTypeDimensionOrdinate,
                  [](Body& b) {
                    write_common(b);
                    // Flag byte 1 after the three points reads as x_type true.
                    b.bd3(p1).bd3(p2).bd3(p3).rc(1);
                  },
                  [&](DwgMergedReader& r) { return read_dimension_ordinate(r, f); }),
              (DwgDimensionOrdinateData{c, p1, p2, p3, true}));
    EXPECT_EQ(round_trip(
                  rel, kTypeDimensionOrdinate,
                  [](Body& b) {
                    write_common(b);
                    // Byte 2 reads as false, so the reader does not treat any nonzero byte as
                    // true.
                    b.bd3(p1).bd3(p2).bd3(p3).rc(2);
                  },
                  [&](DwgMergedReader& r) { return read_dimension_ordinate(r, f); })
                  .x_type,
              false);
    EXPECT_EQ(round_trip(
                  rel, kTypeDimensionLinear,
                  [](Body& b) {
                    write_common(b);
                    // The linear kind adds two doubles after its points; 0.25 and 1.5 land in the
                    // last two struct fields in that order.
                    b.bd3(p1).bd3(p2).bd3(p3).bd(0.25).bd(1.5);
                  },
                  [&](DwgMergedReader& r) { return read_dimension_linear(r, f); }),
              (DwgDimensionLinearData{c, p1, p2, p3, 0.25, 1.5}));
    EXPECT_EQ(round_trip(
                  rel, kTypeDimensionAligned,
                  [](Body& b) {
                    write_common(b);
                    b.bd3(p1).bd3(p2).bd3(p3).bd(0.25);
                  },
                  [&](DwgMergedReader& r) { return read_dimension_aligned(r, f); }),
              (DwgDimensionAlignedData{c, p1, p2, p3, 0.25}));
    EXPECT_EQ(round_trip(
                  rel, kTypeDimensionAng3Pt,
                  [](Body& b) {
                    write_common(b);
                    b.bd3(p1).bd3(p2).bd3(p3).bd3(p4);
                  },
                  [&](DwgMergedReader& r) { return read_dimension_angular_3pt(r, f); }),
              (DwgDimensionAngular3ptData{c, p1, p2, p3, p4}));
    EXPECT_EQ(round_trip(
                  rel, kTypeDimensionAng2Ln,
                  [](Body& b) {
                    write_common(b);
                    // The two-line angular kind starts with a raw 2D point before its four 3D
                    // points.
                    b.rd2({9, 9}).bd3(p1).bd3(p2).bd3(p3).bd3(p4);
                  },
                  [&](DwgMergedReader& r) { return read_dimension_angular_2ln(r, f); }),
              (DwgDimensionAngular2lnData{c, {9, 9}, p1, p2, p3, p4}));
    for (const std::uint16_t type : {25, 26}) {  // radius and diameter share the layout
      // The reader lambda takes no type code, so both codes must decode the same body identically.
      EXPECT_EQ(round_trip(
                    rel, type,
                    [](Body& b) {
                      write_common(b);
                      b.bd3(p1).bd3(p2).bd(3.5);
                    },
                    [&](DwgMergedReader& r) { return read_dimension_radius(r, f); }),
                (DwgDimensionRadiusData{c, p1, p2, 3.5}));
    }
    EXPECT_EQ(
        round_trip(
            rel, 0xFFEE,
            [](Body& b) {
              write_common(b);
              // The arc kind interleaves groups: four points, a bit, two doubles, a bit and two
              // more points, which the expected struct nests in the same order.
              b.bd3(p1).bd3(p2).bd3(p3).bd3(p4).b(true).bd(0.5).bd(1).b(false).bd3(p5).bd3(p6);
            },
            [&](DwgMergedReader& r) { return read_dimension_arc(r, f); }),
        (DwgDimensionArcData{c, {{p1, p2, p3, p4}}, true, {{0.5, 1}}, false, {{p5, p6}}}));
    EXPECT_EQ(round_trip(
                  rel, 0xFFED,
                  [](Body& b) {
                    write_common(b);
                    b.bd3(p1).bd3(p2).bd(2.5).bd3(p3).bd3(p4);
                  },
                  [&](DwgMergedReader& r) { return read_dimension_large_radial(r, f); }),
              (DwgDimensionLargeRadialData{c, {{p1, p2}}, 2.5, {{p3, p4}}}));
  }
}

// Covers three releases on the linear kind only, handing expect_every_cut_latches the same writer
// and reader as the full test.
TEST(DimensionReaders, TruncatedBodiesLatchAMessage) {
  for (const Release rel : {kAc1014, kAc1018, kAc1024}) {
    expect_every_cut_latches(
        rel, kTypeDimensionLinear,
        [](Body& b) {
          write_common(b);
          b.bd3(p1).bd3(p2).bd3(p3).bd(0.25).bd(1.5);
        },
        [&](DwgMergedReader& r) { return read_dimension_linear(r, rel.family); });
  }
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::entities
