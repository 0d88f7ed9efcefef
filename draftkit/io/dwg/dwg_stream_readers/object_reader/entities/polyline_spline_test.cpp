/*
 * Tests the LWPOLYLINE and SPLINE body readers through `round_trip` across the releases in
 * `kAllReleases`, with both raw and relative point encodings. The tests cover every optional
 * polyline part, counts that are damaged or exceed the data, the rules that pick the spline
 * scenario, and bodies cut short by `expect_every_cut_latches`. `write_points` produces the same
 * three points in whichever encoding the reader will expect.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/polyline_spline.h"

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entity_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::entities {
namespace {

using namespace dwg::test;  // NOLINT

// Points (1, 2), (3, 2), (3, 5): raw as RD pairs, relative as RD then DD against the previous.
void write_points(Body& b, bool raw) {
  if (raw) {
    b.rd2({1, 2}).rd2({3, 2}).rd2({3, 5});
  } else {
    // Each `dd(value, previous)` codes one coordinate against the previous point: x 3 against 1, y
    // 2 against 2, then x 3 against 3 and y 5 against 2.
    b.rd(1).rd(2).dd(3, 1).dd(2, 2).dd(3, 3).dd(5, 2);
  }
}

TEST(LwPolylineReader, EveryOptionalPartOfEveryFamily) {
  for (const Release rel : kAllReleases) {
    for (const bool raw_points : {false, true}) {
      const bool raw = raw_points || rel.family <= DwgVersion::AC12;
      auto p = round_trip(
          rel, kTypeLwpolyline,
          [&](Body& b) {
            // 0x043F sets all six low optional bits plus vertex ids (0x400). The reader takes
            // constant width 0.5, elevation 2, thickness 0.25 and the normal, in that order.
            b.bs(0x043F).bd(0.5).bd(2).bd(0.25).bd3({0, 0, -1});
            // 3 points, then 2 bulges, 3 ids and 1 width pair.
            b.bl(3).bl(2).bl(3).bl(1);
            write_points(b, raw);
            // With two bulges, the third vertex keeps a bulge of 0.
            b.bd(1).bd(-0.5);
            b.bl(10).bl(11).bl(12);
            // One width pair, so only the first vertex gets widths 0.1 and 0.2.
            b.bd(0.1).bd(0.2);
          },
          [&](DwgMergedReader& r) { return read_lwpolyline(r, rel.family, raw_points); });
      DwgLwPolylineData expected;
      expected.flags = 0x043F;
      expected.constant_width = 0.5;
      expected.elevation = 2;
      expected.thickness = 0.25;
      expected.normal = {0, 0, -1};
      expected.vertices = {{1, 2, 1, 0.1, 0.2, 10}, {3, 2, -0.5, 0, 0, 11}, {3, 5, 0, 0, 0, 12}};
      EXPECT_EQ(p, expected) << rel.release.name() << (raw_points ? " raw" : "");
    }
  }
}

TEST(LwPolylineReader, FlagsCodedAsTheConstant256ReadNothingOptional) {
  auto p = round_trip(
      kAc1018, kTypeLwpolyline,
      [](Body& b) {
        // 256 is 0x100, which has no optional bit, so only the count and one point follow. A
        // single point is an RD pair even in relative mode.
        b.bs(256).bl(1).rd2({4, 4});
      },
      [](DwgMergedReader& r) { return read_lwpolyline(r, DwgVersion::AC18, false); });
  EXPECT_EQ(p.flags, 256);
  EXPECT_EQ(p.normal, Vector3::unit_z());
  EXPECT_EQ(p.vertices, (std::vector<LwPolylineVertex>{{4, 4, 0, 0, 0, 0}}));
}

TEST(LwPolylineReader, DamagedCountsLeaveTheVertexListEmpty) {
  struct Case {
    const char* what;
    void (*write)(Body&);
    std::string message_start;
  };
  // The first case has 0 points but 1 bulge. The second claims 1000 points at 4 bits each. The
  // third has two width pairs with no width data, so the summed check at 2·4 + 128 + 4 = 140 bits
  // fails; only the message prefix is matched because the number in it is that total.
  const Case cases[] = {
      {"more bulges than points", [](Body& b) { b.bs(0x10).bl(0).bl(1).bd(1); },
       "Parse error: LWPOLYLINE optional array exceeds vertex count"},
      {"point count beyond the data",
       [](Body& b) {
         b.bs(0).bl(1000).rd2({1, 1});
       },
       "Parse error: Invalid DWG count 1000: needs 4 main bits per item"},
      {"widths beyond the data",
       [](Body& b) { b.bs(0x20).bl(2).bl(2).rd(0).rd(0).dd(0, 0).dd(0, 0); },
       "Parse error: Invalid DWG count "},
  };
  for (const Case& c : cases) {
    const BuiltRecord rec =
        entity_record(DwgVersion::AC18, DxfVersion::AC1018, kTypeLwpolyline, 0x2A, {}, c.write);
    OpenedEntity e = open_entity(rec, kAc1018);
    const DwgLwPolylineData p = read_lwpolyline(e.record.reader, DwgVersion::AC18, false);
    EXPECT_TRUE(p.vertices.empty()) << c.what;
    const auto status = e.record.reader.check_error();
    // `check_error` holding no value means an error was latched, which is what every case needs.
    ASSERT_FALSE(status.has_value()) << c.what;
    const std::string message = status.error().message();
    EXPECT_TRUE(message.starts_with(c.message_start)) << c.what << ": " << message;
  }
  // Vertex ids are read whenever their flag is set, in an AC1015 drawing too.
  auto p = round_trip(
      kAc1015, kTypeLwpolyline,
      [](Body& b) { b.bs(0x400).bl(2).bl(2).rd(0).rd(0).dd(1, 0).dd(0, 0).bl(5).bl(6); },
      [](DwgMergedReader& r) { return read_lwpolyline(r, DwgVersion::AC15, false); });
  EXPECT_EQ(p.vertices.at(1).vertex_id, 6);
  EXPECT_EQ(p.vertices.at(1).x, 1);
}

TEST(SplineReader, ControlAndFitLayouts) {
  for (const Release rel : kAllReleases) {
    SCOPED_TRACE(rel.release.name());
    const bool from27 = rel.release >= DxfVersion::AC1027;
    // Control points with weights.
    auto s = round_trip(
        rel, kTypeSpline,
        [&](Body& b) {
          b.bl(1);
          // From AC1027, flags 0 with knot parameter 15 keep scenario 1.
          if (from27) b.bl(0).bl(15);
          // Degree 3, rational and closed but not periodic, two tolerances, 4 knots, 2 control
          // points, weighted.
          b.bl(3).b(true).b(true).b(false).bd(1e-7).bd(1e-6).bl(4).bl(2).b(true);
          b.bd(0).bd(0).bd(1).bd(1);
          // Each control point is followed by its weight, which gives weights 1 and 0.5.
          b.bd3({0, 0, 0}).bd(1).bd3({1, 1, 0}).bd(0.5);
        },
        [&](DwgMergedReader& r) { return read_spline(r, rel.release); });
    EXPECT_EQ(s.scenario, 1);
    EXPECT_EQ(s.degree, 3);
    EXPECT_EQ(s.knot_parameter, from27 ? 15 : 0);
    EXPECT_TRUE(s.rational);
    EXPECT_TRUE(s.closed);
    EXPECT_EQ(s.knots, (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(s.control_points, (std::vector<Vector3>{{0, 0, 0}, {1, 1, 0}}));
    EXPECT_EQ(s.weights, (std::vector<double>{1, 0.5}));
    // Unweighted: no weights at all.
    s = round_trip(
        rel, kTypeSpline,
        [&](Body& b) {
          b.bl(1);
          if (from27) b.bl(0).bl(0);
          b.bl(1).b(false).b(false).b(false).bd(0).bd(0).bl(0).bl(1).b(false).bd3({2, 2, 2});
        },
        [&](DwgMergedReader& r) { return read_spline(r, rel.release); });
    EXPECT_TRUE(s.weights.empty());
    EXPECT_EQ(s.control_points.size(), 1u);

    // Fit points: scenario 2 (from AC1027 chosen by the flags).
    s = round_trip(
        rel, kTypeSpline,
        [&](Body& b) {
          b.bl(2);
          // 0x8 selects the fit layout and 0x4 closes it. That is why `closed` is expected only
          // from AC1027.
          if (from27) b.bl(0x8 | 0x4).bl(0);
          b.bl(3).bd(0.001).bd3({1, 0, 0}).bd3({0, 1, 0}).bl(2).bd3({0, 0, 0}).bd3({5, 5, 0});
        },
        [&](DwgMergedReader& r) { return read_spline(r, rel.release); });
    EXPECT_EQ(s.scenario, 2);
    EXPECT_EQ(s.fit_tolerance, 0.001);
    EXPECT_EQ(s.begin_tangent, (Vector3{1, 0, 0}));
    EXPECT_EQ(s.fit_points, (std::vector<Vector3>{{0, 0, 0}, {5, 5, 0}}));
    EXPECT_EQ(s.closed, from27);
    EXPECT_FALSE(s.rational);
  }
}

TEST(SplineReader, ScenarioRules) {
  // Before AC1027 any scenario but 1 is the fit layout, stored as read.
  for (const std::uint32_t scenario : {0u, 3u}) {
    auto s = round_trip(
        kAc1018, kTypeSpline, [&](Body& b) { b.bl(scenario).bl(2).bd(0).bd3({}).bd3({}).bl(0); },
        [](DwgMergedReader& r) { return read_spline(r, DxfVersion::AC1018); });
    EXPECT_EQ(s.scenario, static_cast<std::int32_t>(scenario));
  }
  // From AC1027 the flags decide: 0x8 without knot parameter 15 is the fit layout.
  auto s = round_trip(
      kAc1032, kTypeSpline,
      [](Body& b) { b.bl(1).bl(0x8).bl(0).bl(2).bd(0).bd3({}).bd3({}).bl(0); },
      [](DwgMergedReader& r) { return read_spline(r, DxfVersion::AC1032); });
  EXPECT_EQ(s.scenario, 2);
  s = round_trip(
      kAc1032, kTypeSpline,
      [](Body& b) {
        // The leading 2 is overridden the other way: knot parameter 15 gives scenario 1, so the
        // control layout follows.
        b.bl(2).bl(0x8).bl(15).bl(2).b(false).b(false).b(false).bd(0).bd(0).bl(0).bl(0).b(false);
      },
      [](DwgMergedReader& r) { return read_spline(r, DxfVersion::AC1032); });
  EXPECT_EQ(s.scenario, 1);
}

TEST(PolylineSplineReaders, TruncatedBodiesLatchAMessage) {
  for (const Release rel : {kAc1014, kAc1018, kAc1032}) {
    // The same bodies as the round-trip tests, for releases on both sides of the raw-point family
    // and of the AC1027 spline layout.
    expect_every_cut_latches(
        rel, kTypeLwpolyline,
        [&](Body& b) {
          b.bs(0x043F).bd(0.5).bd(2).bd(0.25).bd3({0, 0, -1}).bl(3).bl(2).bl(3).bl(1);
          // `raw_points` is false below, so the family alone picks the encoding, just as in the
          // reader.
          write_points(b, rel.family <= DwgVersion::AC12);
          b.bd(1).bd(-0.5).bl(10).bl(11).bl(12).bd(0.1).bd(0.2);
        },
        [&](DwgMergedReader& r) { return read_lwpolyline(r, rel.family, false); });
    expect_every_cut_latches(
        rel, kTypeSpline,
        [&](Body& b) {
          b.bl(1);
          if (b.release() >= DxfVersion::AC1027) b.bl(0).bl(15);
          b.bl(3).b(true).b(true).b(false).bd(1e-7).bd(1e-6).bl(4).bl(2).b(true);
          b.bd(0).bd(0).bd(1).bd(1).bd3({0, 0, 0}).bd(1).bd3({1, 1, 0}).bd(0.5);
        },
        [&](DwgMergedReader& r) { return read_spline(r, rel.release); });
  }
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::entities
