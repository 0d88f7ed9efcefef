/*
 * Tests decode_embedded_entity and its callers, using hand-built bit strings and bits produced by
 * the embedded-entity writer. The helpers encoded and decoded default to the AC24 family and the
 * AC1032 release. raw_of gives the raw part of a result, or null. The cases cover the split
 * between none and raw, and trimming of raw bytes. They also cover centre conversion for arcs,
 * curves and regions that must come back from their own encoding, and the padding rule that
 * decides whether a region stays decoded. The last cases check exact bit consumption from a record
 * and the installed decoder's family fallback.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/embedded.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/bits_test_support.h"
#include "draftkit/io/dwg/dwg_stream_writers/embedded_entity_writer.h"

namespace draftkit::dwg::object_reader::entities {
namespace {

using Bytes = std::vector<std::uint8_t>;

// LINE (1, 0, 0) - (0, 0, 0), normal (0, 0, 1): nine BD of 1.0 or 0.0 in 18 bits.
const Bytes kLineBits{0x6A, 0xAA, 0x40};

// A failed encoding fails the test but still returns an empty encoding, so later checks report
// mismatches instead of crashing.
EncodedEntity encoded(const EmbeddedEntity& entity, DwgVersion family, DxfVersion release) {
  auto out = encode_embedded_entity(entity, family, release);
  EXPECT_TRUE(out.has_value());
  return out ? *out : EncodedEntity{};
}

std::optional<EmbeddedEntity> decoded(std::uint32_t type, std::uint64_t bits, Bytes bytes,
                                      DwgVersion family = DwgVersion::AC24,
                                      DxfVersion release = DxfVersion::AC1032) {
  return decode_embedded_entity(type, bits, std::move(bytes), family, release);
}

// Gives null for none and for every decoded kind, so a non-null pointer means the raw fallback.
const EmbeddedEntity::Raw* raw_of(const std::optional<EmbeddedEntity>& e) {
  return e ? std::get_if<EmbeddedEntity::Raw>(&e->value) : nullptr;
}

TEST(EmbeddedEntities, UnusableInputGivesNothing) {
  // Zero bits, then zero type: both give none, not raw.
  EXPECT_FALSE(decoded(17, 0, kLineBits));
  EXPECT_FALSE(decoded(0, 18, kLineBits));
  EXPECT_FALSE(decoded(19, 25, kLineBits));  // 25 bits need four bytes
}

TEST(EmbeddedEntities, LineDecodesOnlyWithAllItsBits) {
  const auto line = decoded(19, 18, kLineBits);
  ASSERT_TRUE(line);
  const Line& l = std::get<Line>(line->value);
  EXPECT_EQ(l.start, Vector3(1, 0, 0));
  EXPECT_EQ(l.end, Vector3(0, 0, 0));
  EXPECT_EQ(l.normal, Vector3(0, 0, 1));

  // Declared as 17 bits the last BD reads past the limit: the bits stay raw, cut to 3 bytes.
  const auto short_line = decoded(19, 17, Bytes{0x6A, 0xAA, 0x40, 0x77});
  const auto* raw = raw_of(short_line);
  ASSERT_NE(raw, nullptr);
  // The fourth input byte is dropped by trimming to bytes_for(17) = 3.
  EXPECT_EQ(raw->bytes, kLineBits);
  EXPECT_EQ(raw->bit_count, 17u);
  EXPECT_EQ(raw->type_code, 19u);

  // A type without a decoder keeps its bits byte for byte.
  const auto solid = decoded(38, 20, Bytes{1, 2, 3});
  ASSERT_NE(raw_of(solid), nullptr);
  EXPECT_EQ(raw_of(solid)->bytes, (Bytes{1, 2, 3}));
  EXPECT_EQ(raw_of(solid)->type_code, 38u);
}

TEST(EmbeddedEntities, ArcCentresAndRayDirections) {
  struct Case {
    Vector3 normal;
    Vector3 stored;
  };
  // With normal (0, 0, 1) the stored centre equals the world centre; with (0, 0, -1) x and z
  // change sign.
  for (const Case& c : {Case{{0, 0, 1}, {1, 2, 3}}, Case{{0, 0, -1}, {-1, 2, -3}}}) {
    SCOPED_TRACE(c.normal.z);
    test::Bits bits;
    // Centre (1, 2, 3) in world coordinates, radius, normal, angles 0 and 3, as the writer
    // writes them (1.0 and 0.0 in their short codes).
    bits.b("01").bd(2).bd(3).bd(2.5).b("10").b("10");
    // The normal's z is 1.0 in its short code, or -1 written in full.
    if (c.normal.z > 0) {
      bits.b("01");
    } else {
      bits.bd(-1);
    }
    bits.b("10").bd(3);
    const auto arc = decoded(17, bits.size_in_bits(), bits.vector());
    ASSERT_TRUE(arc);
    const Arc& a = std::get<Arc>(arc->value);
    EXPECT_EQ(a.center, c.stored);
    EXPECT_EQ(a.radius, 2.5);
    EXPECT_EQ(a.end_angle, 3.0);
    // Encoding puts the world centre back.
    const EncodedEntity again = encoded(*arc, DwgVersion::AC24, DxfVersion::AC1032);
    // Byte-for-byte equality shows that the writer turns the object centre back into the world one
    // and picks the same short codes.
    EXPECT_EQ(again.bytes, bits.vector());
    EXPECT_EQ(again.bit_count, bits.size_in_bits());
  }

  struct RayCase {
    Vector3 direction;
    Vector3 expected;
  };
  // The expected values show the decoded direction is scaled to unit length, (3, 0, 4) to (0.6, 0,
  // 0.8), and that a zero direction stays zero instead of failing.
  for (const RayCase& c : {RayCase{{3, 0, 4}, {0.6, 0, 0.8}}, RayCase{{0, 0, 0}, {0, 0, 0}}}) {
    test::Bits bits;
    // The base point is three zero short codes.
    bits.b("10").b("10").b("10");
    for (double v : {c.direction.x, c.direction.y, c.direction.z}) {
      // Zero components use the short code and the others full doubles, matching what the writer
      // would emit.
      if (v == 0.0) {
        bits.b("10");
      } else {
        bits.bd(v);
      }
    }
    const auto ray = decoded(40, bits.size_in_bits(), bits.vector());
    ASSERT_TRUE(ray);
    EXPECT_EQ(std::get<Ray>(ray->value).direction, c.expected);
  }
}

TEST(EmbeddedEntities, CurvesComeBackFromTheirOwnEncoding) {
  Spline control;
  control.degree = 2;
  control.control_points = {{0, 0, 0}, {1, 2, 0}, {3, 1, 0}};
  control.weights = {1.0, 0.5, 1.0};
  control.knots = {0, 0, 0, 1, 1, 1};
  control.rational = true;
  Spline fit;
  fit.fit_points = {{0, 0, 0}, {4, 4, 0}};
  fit.fit_tolerance = 0.25;
  fit.start_tangent = {1, 0, 0};
  fit.spline_flags = 8;  // fit data from AC1027 on
  LwPolyline polyline;
  polyline.vertices = {{{0, 0}, 0.5, 0, 0, 0}, {{10, 0}, 0, 1, 2, 0}, {{10, 5}, 0, 0, 0, 7}};
  polyline.closed = true;
  polyline.elevation = 3;
  // Each release is paired with its own family, so encoding and decoding agree on the layout.
  for (DxfVersion release : {DxfVersion::AC1018, DxfVersion::AC1032}) {
    const DwgVersion family = release == DxfVersion::AC1018 ? DwgVersion::AC18 : DwgVersion::AC24;
    SCOPED_TRACE(release.name());
    for (const EmbeddedEntity& entity :
         {EmbeddedEntity{control}, EmbeddedEntity{fit}, EmbeddedEntity{polyline}}) {
      const EncodedEntity bits = encoded(entity, family, release);
      // Decoding with the writer's own type code and bit count must give back the same kind.
      const auto back = decoded(bits.type_code, bits.bit_count, bits.bytes, family, release);
      ASSERT_TRUE(back);
      ASSERT_EQ(back->value.index(), entity.value.index());
      if (const auto* s = std::get_if<Spline>(&back->value)) {
        const Spline& in = std::get<Spline>(entity.value);
        EXPECT_EQ(s->control_points, in.control_points);
        EXPECT_EQ(s->weights, in.weights);
        EXPECT_EQ(s->knots, in.knots);
        EXPECT_EQ(s->fit_points, in.fit_points);
        EXPECT_EQ(s->start_tangent, in.start_tangent);
      } else {
        const LwPolyline& p = std::get<LwPolyline>(back->value);
        ASSERT_EQ(p.vertices.size(), 3u);
        EXPECT_EQ(p.vertices[1].location, Vector2(10, 0));
        EXPECT_EQ(p.vertices[0].bulge, 0.5);
        EXPECT_EQ(p.vertices[1].end_width, 2.0);
        EXPECT_EQ(p.vertices[2].vertex_id, 7);
        EXPECT_TRUE(p.closed);
        EXPECT_EQ(p.elevation, 3.0);
      }
    }
  }
}

// A region with SAT text and a point of reference, encoded in the AC1015 layout (where text
// stays text); 134 bits, so its last byte has padding.
EncodedEntity region_bits() {
  Region region;
  region.acis.sat = "solid data\n";
  region.center = {1, 0, 0};
  return encoded(EmbeddedEntity{region}, DwgVersion::AC15, DxfVersion::AC1015);
}

TEST(EmbeddedEntities, RegionsStayDecodedOnlyWhenTheyEncodeBack) {
  const EncodedEntity bits = region_bits();
  // Without padding bits, the whole-byte and set-bit cases below would test nothing.
  ASSERT_NE(bits.bit_count % 8, 0u) << "the case needs padding bits";
  // Rounds up to whole bytes: 134 bits become 136.
  const std::uint64_t padded = (bits.bit_count + 7) / 8 * 8;

  const auto exact = decoded(37, bits.bit_count, bits.bytes, DwgVersion::AC15, DxfVersion::AC1015);
  ASSERT_TRUE(exact);
  ASSERT_TRUE(std::holds_alternative<Region>(exact->value));
  EXPECT_EQ(std::get<Region>(exact->value).acis.sat, "solid data\n");
  EXPECT_EQ(std::get<Region>(exact->value).center, Vector3(1, 0, 0));

  // Declaring the padded length still passes encodes_back, because the extra bits are zero.
  const auto whole_bytes = decoded(37, padded, bits.bytes, DwgVersion::AC15, DxfVersion::AC1015);
  ASSERT_TRUE(whole_bytes);
  EXPECT_TRUE(std::holds_alternative<Region>(whole_bytes->value));

  Bytes dirty = bits.bytes;
  // Setting the lowest bit puts a one in the padding, which encodes_back rejects, so the result is
  // raw.
  dirty.back() = static_cast<std::uint8_t>(dirty.back() | 1);
  const auto with_one = decoded(37, padded, dirty, DwgVersion::AC15, DxfVersion::AC1015);
  EXPECT_NE(raw_of(with_one), nullptr);

  // The family must be the release's: AC24 bits stated as AC1018 stay raw.
  const auto mismatched = decoded(37, bits.bit_count, bits.bytes, DwgVersion::AC24, DxfVersion::AC1018);
  ASSERT_NE(raw_of(mismatched), nullptr);
  // The raw fallback keeps the input bytes unchanged.
  EXPECT_EQ(raw_of(mismatched)->bytes, bits.bytes);
}

TEST(EmbeddedEntities, RegionWithASecondBlockAndWiresComesBack) {
  Region region;
  region.acis.sat = "outer\n";
  AcisData nested;
  // The nested SAT text holds non-ASCII bytes, which must come back unchanged in both releases.
  nested.sat = "inner \xC3\xA9\n";
  region.acis.modeler_data = Box<AcisData>(nested);
  Wire wire;
  wire.color = Color::index(3);
  wire.points = {{1, 2, 3}};
  wire.transform_present = true;
  wire.shear = true;
  region.acis.wires = {wire};
  // AC1015 keeps text as text, as region_bits notes, and AC1032 is the later layout.
  for (DxfVersion release : {DxfVersion::AC1015, DxfVersion::AC1032}) {
    SCOPED_TRACE(release.name());
    const DwgVersion family = *DwgVersion::from_dxf_version(release);
    const EncodedEntity bits = encoded(EmbeddedEntity{region}, family, release);
    // A region stays decoded only when it re-encodes to the same bits, so getting a Region here
    // also checks the writer.
    const auto back = decoded(37, bits.bit_count, bits.bytes, family, release);
    ASSERT_TRUE(back);
    const Region* r = std::get_if<Region>(&back->value);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->acis.modeler_data);
    EXPECT_EQ((*r->acis.modeler_data)->sat, "inner \xC3\xA9\n");
    ASSERT_EQ(r->acis.wires.size(), 1u);
    EXPECT_EQ(r->acis.wires[0].points, wire.points);
    EXPECT_TRUE(r->acis.wires[0].shear);
  }
}

TEST(EmbeddedEntities, ReadFromARecordTakesExactlyItsBits) {
  test::Bits bits;
  // One leading bit, the 18 bits read as the line, and two trailing bits.
  bits.b("1").b("011010101010101001").b("11");
  auto r = DwgMergedReader::over_bytes(bits.shared(), DwgVersion::AC24, DxfVersion::AC1032);
  r.read_bit();
  const auto line = read_embedded_entity(r, 19, 18, DwgVersion::AC24, DxfVersion::AC1032);
  ASSERT_TRUE(line);
  EXPECT_EQ(std::get<Line>(line->value).start, Vector3(1, 0, 0));
  // The reader stops after 1 + 18 bits, leaving the trailing two unread.
  EXPECT_EQ(r.main().position_in_bits(), 19);

  // Only two bits remain, so 64 is refused with a latched message naming the count.
  EXPECT_FALSE(read_embedded_entity(r, 19, 64, DwgVersion::AC24, DxfVersion::AC1032));
  EXPECT_NE(r.main().error_message().find("Invalid DWG count 64"), std::string::npos);
}

TEST(EmbeddedEntities, InstalledDecoderDerivesTheFamily) {
  const EmbeddedEntityDecoder decoder = dwg_embedded_entity_decoder();
  // The unknown release falls back to the AC24 family, which still decodes a line.
  const auto line = decoder(19, 18, kLineBits, DxfVersion::Unknown);
  ASSERT_TRUE(line);
  EXPECT_TRUE(std::holds_alternative<Line>(line->value));
  // A region of the unknown release cannot be checked and stays raw.
  const EncodedEntity bits = region_bits();
  // The same bits decode as a Region once the release is AC1015, whose family matches them.
  EXPECT_NE(raw_of(decoder(37, bits.bit_count, bits.bytes, DxfVersion::Unknown)), nullptr);
  EXPECT_TRUE(std::holds_alternative<Region>(
      decoder(37, bits.bit_count, bits.bytes, DxfVersion::AC1015)->value));
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::entities
