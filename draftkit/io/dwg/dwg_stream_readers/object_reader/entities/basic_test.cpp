/*
 * Tests each basic body reader over every release in kAllReleases. round_trip takes a release, a
 * type code, a lambda that writes the body fields and a lambda that runs the reader, and its
 * result is compared to an expected struct. The writing lambdas branch on the family exactly as
 * the readers do. Old families get full 3BD values, and later ones get the packed layouts with
 * their leading bits and codes. The last test cuts bodies at every point and checks one cut by
 * hand for its latched message and zero-filled corners.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/basic.h"

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entity_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::entities {
namespace {

using namespace dwg::test;  // NOLINT

// True for families up to AC12, which the readers treat as the full-3BD layouts. The body writers
// branch on it the same way.
bool r14(const Body& b) {
  return b.family() <= DwgVersion::AC12;
}

// Checks both layouts of read_line and, after AC12, the z-zero variant.
TEST(BasicEntityReaders, LineOfEveryFamily) {
  const DwgLineData expected{{1.0, 2.0, 3.0}, {4.0, 2.0, 6.0}, 0.5, {0.0, 1.0, 0.0}};
  const DwgLineData flat{{1.0, 2.0, 0.0}, {1.0, 5.0, 0.0}, 0.0, Vector3::unit_z()};
  for (const Release rel : kAllReleases) {
    auto line = round_trip(
        rel, kTypeLine,
        [](Body& b) {
          if (r14(b)) {
            b.bd3({1, 2, 3}).bd3({4, 2, 6});
          } else {
            // Values go in the order read_line consumes them: the z-zero bit, then start and end
            // for x, y and z in turn. Each end is given with its start value, e.g. end x 4 after
            // start x 1.
            b.b(false).rd(1).dd(4, 1).rd(2).dd(2, 2).rd(3).dd(6, 3);
          }
          b.bt(0.5).be({0, 1, 0});
        },
        [&](DwgMergedReader& r) { return read_line(r, rel.family); });
    EXPECT_EQ(line, expected) << rel.release.name();
    // The z-zero bit exists only in the packed layout, so old families stop here.
    if (rel.family <= DwgVersion::AC12) continue;
    // z values zero: only x and y pairs, then thickness and extrusion.
    line = round_trip(
        rel, kTypeLine,
        [](Body& b) { b.b(true).rd(1).dd(1, 1).rd(2).dd(5, 2).bt(0).be(Vector3::unit_z()); },
        [&](DwgMergedReader& r) { return read_line(r, rel.family); });
    // Both z values compare as 0.0 although none were written.
    EXPECT_EQ(line, flat) << rel.release.name();
  }
}

// Covers the readers that take no family, run over every release to show their layout is the same
// in each.
TEST(BasicEntityReaders, SimpleKindsOfEveryFamily) {
  for (const Release rel : kAllReleases) {
    SCOPED_TRACE(rel.release.name());
    EXPECT_EQ(round_trip(
                  rel, kTypePoint,
                  [](Body& b) {
                    b.bd3({1, 2, 3}).bt(0.25).be({1, 0, 0}).bd(0.5);
                  },
                  [](DwgMergedReader& r) { return read_point(r); }),
              (DwgPointData{{1, 2, 3}, 0.25, {1, 0, 0}, 0.5}));
    EXPECT_EQ(round_trip(
                  rel, kTypeCircle,
                  [](Body& b) {
                    b.bd3({1, 2, 0}).bd(3).bt(0).be({0, 0, 1});
                  },
                  [](DwgMergedReader& r) { return read_circle(r); }),
              (DwgCircleData{{1, 2, 0}, 3, 0, {0, 0, 1}}));
    EXPECT_EQ(round_trip(
                  rel, kTypeArc,
                  [](Body& b) {
                    b.bd3({1, 2, 0}).bd(3).bt(2).be({0, 0, -1}).bd(0.5).bd(1.5);
                  },
                  [](DwgMergedReader& r) { return read_arc(r); }),
              (DwgArcData{{1, 2, 0}, 3, 2, {0, 0, -1}, 0.5, 1.5}));
    // Ellipse extrusion is a plain 3BD in every release.
    EXPECT_EQ(round_trip(
                  rel, kTypeEllipse,
                  [](Body& b) {
                    b.bd3({1, 1, 0}).bd3({4, 0, 0}).bd3({0, 0, 1}).bd(0.5).bd(0).bd(6.25);
                  },
                  [](DwgMergedReader& r) { return read_ellipse(r); }),
              (DwgEllipseData{{1, 1, 0}, {4, 0, 0}, {0, 0, 1}, 0.5, 0, 6.25}));
    EXPECT_EQ(
        round_trip(
            rel, kTypeShape,
            [](Body& b) {
              // The value 4 sits between the oblique angle and the shape number, matching
              // read_shape's plain bit-double thickness.
              b.bd3({1, 2, 3}).bd(2).bd(0.5).bd(1).bd(0.1).bd(4).bs(300).bd3({0, 0, 1}).h(0x77);
            },
            [](DwgMergedReader& r) { return read_shape(r); }),
        (DwgShapeData{{1, 2, 3}, 2, 0.5, 1, 0.1, 4, 300, {0, 0, 1}, Handle(0x77)}));
    EXPECT_EQ(round_trip(
                  rel, kTypeSolid,
                  [](Body& b) {
                    // Thickness comes before elevation and the four 2D corners, in the order
                    // read_solid reads them.
                    b.bt(1).bd(2).rd2({0, 0}).rd2({1, 0}).rd2({0, 1}).rd2({1, 1}).be({0, 0, 1});
                  },
                  [](DwgMergedReader& r) { return read_solid(r); }),
              (DwgSolidData{1, 2, {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}}, {0, 0, 1}}));
    EXPECT_EQ(round_trip(
                  rel, kTypeVertex3d,
                  [](Body& b) {
                    b.rc(0x20).bd3({1, 2, 3});
                  },
                  [](DwgMergedReader& r) { return read_vertex3d(r); }),
              (DwgVertex3dData{0x20, {1, 2, 3}}));
    // A stored 0xFFFD comes back as -3 because the indices are signed 16-bit.
    EXPECT_EQ(round_trip(
                  rel, kTypeVertexPfaceFace, [](Body& b) { b.bs(1).bs(2).bs(0xFFFD).bs(0); },
                  [](DwgMergedReader& r) { return read_pface_face(r); }),
              (DwgPfaceFaceData{{1, 2, -3, 0}}));
  }
}

TEST(BasicEntityReaders, Face3dLayouts) {
  // The old layout writes all four corners in full, so the same expected face serves both layouts.
  // Flags 5 is present in both.
  const DwgFace3dData expected{{{{0, 0, 1}, {2, 0, 1}, {2, 3, 1}, {2, 3, 1}}}, 5};
  for (const Release rel : kAllReleases) {
    auto face = round_trip(
        rel, kType3dFace,
        [](Body& b) {
          if (r14(b)) {
            b.bd3({0, 0, 1}).bd3({2, 0, 1}).bd3({2, 3, 1}).bd3({2, 3, 1}).bs(5);
            return;
          }
          // Both leading bits are clear, so the flags field is present and the first corner has
          // its z.
          b.b(false).b(false).rd(0).rd(0).rd(1);
          // Corners two to four each give x, y and z with the previous corner's value. For
          // example, corner two (2,0,1) is given against corner one (0,0,1).
          b.dd(2, 0).dd(0, 0).dd(1, 1);
          b.dd(2, 2).dd(3, 0).dd(1, 1);
          b.dd(2, 2).dd(3, 3).dd(1, 1);
          b.bs(5);
        },
        [&](DwgMergedReader& r) { return read_face3d(r, rel.family); });
    EXPECT_EQ(face, expected) << rel.release.name();
    if (rel.family <= DwgVersion::AC12) continue;
    // No flags and z values zero: no flags field, the first z is 0.0.
    face = round_trip(
        rel, kType3dFace,
        [](Body& b) {
          // Both bits are set, so the first corner has only x and y. Every later corner still
          // carries three values, with its z against the previous z of 0, and no flags field
          // follows.
          b.b(true).b(true).rd(1).rd(1).dd(2, 1).dd(1, 1).dd(0, 0);
          b.dd(2, 2).dd(2, 1).dd(0, 0).dd(1, 2).dd(2, 2).dd(0, 0);
        },
        [&](DwgMergedReader& r) { return read_face3d(r, rel.family); });
    // The expected flags value is 0, the value left when the field is absent.
    EXPECT_EQ(face, (DwgFace3dData{{{{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}}}, 0}))
        << rel.release.name();
  }
}

// Covers the four scale codes of the packed layout, the plain three-double layout of old families,
// and then MINSERT.
TEST(BasicEntityReaders, InsertScaleCodes) {
  struct Case {
    const char* what;
    void (*scale)(Body&);
    double x, y, z;
  };
  // Each case gives the scale fields for one code and the x, y and z it must produce. Code 01
  // fixes x at 1.0, and code 11 writes nothing after the code.
  const Case cases[] = {
      {"code 00", [](Body& b) { b.bb(0).rd(2).dd(3, 2).dd(2, 2); }, 2, 3, 2},
      {"code 01", [](Body& b) { b.bb(1).dd(1, 1).dd(4, 1); }, 1, 1, 4},
      {"code 10", [](Body& b) { b.bb(2).rd(0.5); }, 0.5, 0.5, 0.5},
      {"code 11", [](Body& b) { b.bb(3); }, 1, 1, 1},
  };
  for (const Release rel : kAllReleases) {
    for (const Case& c : cases) {
      // Old families have no scale code, so only the first case runs for them, writing its three
      // scales as plain doubles.
      if (rel.family <= DwgVersion::AC12 && c.scale != cases[0].scale) continue;
      auto ins = round_trip(
          rel, kTypeInsert,
          [&](Body& b) {
            b.bd3({1, 2, 3});
            if (r14(b)) {
              b.bd(c.x).bd(c.y).bd(c.z);
            } else {
              c.scale(b);
            }
            // Rotation 0.75, the extrusion, the attributes bit and handle 0x1F follow the scales
            // in every family.
            b.bd(0.75).bd3({0, 0, 1}).b(true).h(0x1F);
          },
          [&](DwgMergedReader& r) { return read_insert(r, rel.family); });
      EXPECT_EQ(ins, (DwgInsertData{{1, 2, 3}, c.x, c.y, c.z, 0.75, {0, 0, 1}, true, Handle(0x1F)}))
          << rel.release.name() << " " << c.what;
    }
    auto m = round_trip(
        rel, kTypeMinsert,
        [](Body& b) {
          b.bd3({0, 0, 0});
          if (r14(b)) {
            b.bd(1).bd(1).bd(1);
          } else {
            // Scale code 3 writes no scale values and yields 1.0 for all three.
            b.bb(3);
          }
          // After the insert fields come the grid counts 3 and 0xFFFF, then the spacings 10 and
          // 20.
          b.bd(0).bd3({0, 0, 1}).b(false).h(0x1F).bs(3).bs(0xFFFF).bd(10).bd(20);
        },
        [&](DwgMergedReader& r) { return read_minsert(r, rel.family); });
    EXPECT_EQ(m.column_count, 3);
    // 0xFFFF stored as the row count reads back as -1 because the field is signed 16-bit.
    EXPECT_EQ(m.row_count, -1);
    EXPECT_EQ(m.column_spacing, 10);
    EXPECT_EQ(m.row_spacing, 20);
    EXPECT_EQ(m.insert.block_header_handle, Handle(0x1F));
  }
}

// Checks fields that appear only from AC18 or AC24. Where a release lacks them, the expected value
// is 0, the struct default.
TEST(BasicEntityReaders, VerticesAndPolylineHeaders) {
  for (const Release rel : kAllReleases) {
    SCOPED_TRACE(rel.release.name());
    const bool from18 = rel.family >= DwgVersion::AC18;
    const bool from24 = rel.family >= DwgVersion::AC24;
    auto v = round_trip(
        rel, kTypeVertex2d,
        [](Body& b) {
          b.rc(1).bd3({1, 2, 0}).bd(0.5).bd(0.25).bd(1);
          if (b.family() >= DwgVersion::AC24) b.bl(42);
          b.bd(0.125);
        },
        [&](DwgMergedReader& r) { return read_vertex2d(r, rel.family); });
    EXPECT_EQ(v, (DwgVertex2dData{1, {1, 2, 0}, 0.5, 0.25, 1, 0.125, from24 ? 42 : 0}));
    // A negative start width stands for both widths; the bulge follows at once.
    v = round_trip(
        rel, kTypeVertex2d,
        [](Body& b) {
          // A start width of -2.5 is followed directly by 0.5, which must land in the bulge, not
          // in the end width.
          b.rc(0).bd3({0, 0, 0}).bd(-2.5).bd(0.5);
          if (b.family() >= DwgVersion::AC24) b.bl(0);
          b.bd(0);
        },
        [&](DwgMergedReader& r) { return read_vertex2d(r, rel.family); });
    // Both widths take the absolute value of the stored start width.
    EXPECT_EQ(v.start_width, 2.5);
    EXPECT_EQ(v.end_width, 2.5);
    EXPECT_EQ(v.bulge, 0.5);

    auto p2 = round_trip(
        rel, kTypePolyline2d,
        [](Body& b) {
          b.bs(1).bs(6).bd(0.5).bd(0.75).bt(0).bd(3).be({0, 0, 1});
          if (b.family() >= DwgVersion::AC18) b.bl(12);
        },
        [&](DwgMergedReader& r) { return read_polyline2d(r, rel.family); });
    EXPECT_EQ(p2, (DwgPolyline2dData{1, 6, 0.5, 0.75, 0, 3, {0, 0, 1}, from18 ? 12 : 0}));
    auto p3 = round_trip(
        rel, kTypePolyline3d,
        [](Body& b) {
          b.rc(2).rc(1);
          if (b.family() >= DwgVersion::AC18) b.bl(7);
        },
        [&](DwgMergedReader& r) { return read_polyline3d(r, rel.family); });
    EXPECT_EQ(p3, (DwgPolyline3dData{2, 1, from18 ? 7 : 0}));
    auto pf = round_trip(
        rel, kTypePolylinePface,
        [](Body& b) {
          b.bs(8).bs(6);
          if (b.family() >= DwgVersion::AC18) b.bl(14);
        },
        [&](DwgMergedReader& r) { return read_polyface_mesh(r, rel.family); });
    EXPECT_EQ(pf, (DwgPolyfaceMeshData{8, 6, from18 ? 14 : 0}));
    auto pm = round_trip(
        rel, kTypePolylineMesh,
        [](Body& b) {
          b.bs(16).bs(5).bs(3).bs(4).bs(6).bs(8);
          if (b.family() >= DwgVersion::AC18) b.bl(12);
        },
        [&](DwgMergedReader& r) { return read_polygon_mesh(r, rel.family); });
    EXPECT_EQ(pm, (DwgPolygonMeshData{16, 5, 3, 4, 6, 8, from18 ? 12 : 0}));
  }
}

// Cuts each body at every point and requires a latched message, over three releases that cover
// both the old and the packed layouts.
TEST(BasicEntityReaders, TruncatedBodiesLatchAMessage) {
  for (const Release rel : {kAc1014, kAc1018, kAc1032}) {
    expect_every_cut_latches(
        rel, kType3dFace,
        [](Body& b) {
          if (r14(b)) {
            b.bd3({0, 0, 1}).bd3({2, 0, 1}).bd3({2, 3, 1}).bd3({2, 3, 1}).bs(5);
          } else {
            b.b(false).b(false).rd(0).rd(0).rd(1).dd(2, 0).dd(0, 0).dd(1, 1);
            b.dd(2, 2).dd(3, 0).dd(1, 1).dd(2, 2).dd(3, 3).dd(1, 1).bs(5);
          }
        },
        [&](DwgMergedReader& r) { return read_face3d(r, rel.family); });
    expect_every_cut_latches(
        rel, kTypeInsert,
        [](Body& b) {
          b.bd3({1, 2, 3});
          if (r14(b)) {
            b.bd(2).bd(2).bd(2);
          } else {
            b.bb(0).rd(2).dd(3, 2).dd(2, 2);
          }
          b.bd(0.75).bd3({0, 0, 1}).b(true);
        },
        [&](DwgMergedReader& r) { return read_insert(r, rel.family); });
  }
  // A face cut after its first corner: later corners read as 0.0, and the first message stays.
  const BuiltRecord rec = entity_record(
      DwgVersion::AC18, DxfVersion::AC1018, kType3dFace, 0x2A, {},
      [](Body& b) { b.b(false).b(false).rd(1).rd(2).rd(3).dd(4, 1).dd(2, 2).dd(3, 3); });
  OpenedEntity e = open_entity(rec, kAc1018);
  // The bit position on opening, taken as the start of the face body.
  const std::int64_t start = e.record.reader.main().position_in_bits();
  // Ends the data after the two leading bits and the first corner's three 64-bit raw doubles, i.e.
  // 2 + 3 * 64 = 194 bits past start. The read of the second corner's x is then the first to fail.
  e.record.reader.set_main_data_end(start + 2 + 3 * 64);
  const DwgFace3dData face = read_face3d(e.record.reader, DwgVersion::AC18);
  // The first corner lies wholly inside the data and survives the cut.
  EXPECT_EQ(face.corners[0], (Vector3{1, 2, 3}));
  EXPECT_EQ(face.corners[2], (Vector3{}));
  // The message names the bit where the data ended and the 2 bits the failed read asked for.
  EXPECT_EQ(first_message(e.record.reader),
            fmt::format("Parse error: Truncated DWG stream at bit {}: requested 2 bits, 0 remain",
                        start + 2 + 3 * 64));
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::entities
