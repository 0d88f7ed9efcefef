/*
 * Tests the image, underlay, OLE2FRAME and proxy entity readers by writing bodies in each reader's
 * field order and checking the decoded values. round_trip covers the plain layouts. entity_record
 * and open_entity build whole records where a test needs the reader's latched message or control
 * of the trailing bits. read_proxy writes a proxy body shaped by a ProxyShape. registered_bytes
 * supplies data that the proxy reader decodes as a registered class when intact and not when
 * tampered.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/image_proxy.h"

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entity_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"
#include "draftkit/objects/proxy.h"

namespace draftkit::dwg::object_reader::entities {
namespace {

using namespace dwg::test;  // NOLINT

// Mirrors read_raster_image: the clip_mode bit only from AC24, two vertices with no count for
// boundary 1 (where vertices is ignored), and otherwise a count followed by vertices (k, 2k).
void write_image(Body& b, Release rel, std::uint16_t boundary, int vertices) {
  b.bl(1).bd3({1, 2, 0}).bd3({0.5, 0, 0}).bd3({0, 0.5, 0}).rd(640).rd(480);
  b.bs(7).b(true).rc(60).rc(40).rc(10);
  if (rel.family >= DwgVersion::AC24) b.b(true);
  b.bs(boundary);
  if (boundary == 1) {
    b.rd2({-0.5, -0.5}).rd2({639.5, 479.5});
  } else {
    b.bl(static_cast<std::uint32_t>(vertices));
    for (int k = 0; k < vertices; ++k) b.rd2({double(k), double(k * 2)});
  }
  b.h(0x70).h(0x71, 4);
}

TEST(RasterImageReader, ClipModeAndBoundaryFollowTheLayout) {
  struct Case {
    Release rel;
    std::uint16_t boundary;
    int vertices;
    std::size_t expected;
  };
  // Boundary 1 yields two vertices whatever vertices says; boundary 2 with four vertices and
  // boundary 0 with three give counted lists of four and three.
  for (const Case c : {Case{kAc1018, 1, 0, 2}, Case{kAc1024, 1, 0, 2}, Case{kAc1024, 2, 4, 4},
                       Case{kAc1015, 0, 3, 3}}) {
    const DwgRasterImageData d = round_trip(
        c.rel, kTypeImage, [&](Body& b) { write_image(b, c.rel, c.boundary, c.vertices); },
        [&](DwgMergedReader& r) { return read_raster_image(r, c.rel.family); });
    EXPECT_EQ(d.clip_mode, c.rel.family >= DwgVersion::AC24) << c.rel.release.name();
    EXPECT_EQ(d.clip_boundary_type, c.boundary);
    ASSERT_EQ(d.clip_vertices.size(), c.expected);
    if (c.boundary == 1) {
      EXPECT_EQ(d.clip_vertices[1], Vector2(639.5, 479.5));
    }
    EXPECT_EQ(d.width, 640.0);
    EXPECT_EQ(d.display_properties, 7);
    EXPECT_EQ(d.brightness, 60);
    EXPECT_EQ(d.fade, 10);
    EXPECT_EQ(d.image_definition_handle, Handle(0x70));
    EXPECT_EQ(d.image_definition_reactor_handle, Handle(0x71));
  }
  // The AC1024 counted layout with three vertices is also run through expect_every_cut_latches.
  expect_every_cut_latches(
      kAc1024, kTypeImage, [&](Body& b) { write_image(b, kAc1024, 2, 3); },
      [&](DwgMergedReader& r) { return read_raster_image(r, kAc1024.family); });
}

TEST(UnderlayReader, ReadsPlacementAndClipVertices) {
  const DwgUnderlayData d = round_trip(
      kAc1024, kTypePdfUnderlay,
      [](Body& b) {
        // Extrusion, insertion (5,6,0), rotation 0.5, scales 2, 3 and 1, flags 0x13, contrast 70
        // and fade 20.
        b.bd3({0, 0, 1}).bd3({5, 6, 0}).bd(0.5).bd(2).bd(3).bd(1).rc(0x13).rc(70).rc(20);
        b.h(0x90);
        // The clip count and vertices come after the handle, the order read_underlay uses.
        b.bl(2).rd2({0, 0}).rd2({4, 4});
      },
      [](DwgMergedReader& r) { return read_underlay(r); });
  EXPECT_EQ(d.insertion_point, Vector3(5, 6, 0));
  EXPECT_EQ(d.rotation, 0.5);
  EXPECT_EQ(d.scale_y, 3.0);
  EXPECT_EQ(d.flags, 0x13);
  EXPECT_EQ(d.contrast, 70);
  EXPECT_EQ(d.definition_handle, Handle(0x90));
  ASSERT_EQ(d.clip_vertices.size(), 2u);
  EXPECT_EQ(d.clip_vertices[1], Vector2(4, 4));
}

TEST(Ole2FrameReader, OlderLayoutHasNoModeAndNoTrailingByte) {
  // AC1014 lies before AC15 and AC1018 after it, so both sides of each family gate are exercised.
  for (const Release rel : {kAc1014, kAc1018}) {
    const DwgOle2FrameData d = round_trip(
        rel, kTypeOle2frame,
        [&](Body& b) {
          b.bs(2);
          if (rel.family >= DwgVersion::AC15) b.bs(1);
          // Data length 3, then its three bytes.
          b.bl(3).rc(1).rc(2).rc(3);
          if (rel.family >= DwgVersion::AC15) b.rc(0x80);
        },
        [&](DwgMergedReader& r) { return read_ole2frame(r, rel.family); });
    EXPECT_EQ(d.ole_version, 2);
    EXPECT_EQ(d.mode, rel.family >= DwgVersion::AC15 ? 1 : 0);
    EXPECT_EQ(d.trailing_byte, rel.family >= DwgVersion::AC15 ? 0x80 : 0);
  }
}

TEST(Ole2FrameReader, LengthBeyondTheMainStreamGivesEmptyData) {
  // A length of 4000 with only two bytes behind it fails the check of 8 main bits per item, so the
  // data decodes as if empty.
  const BuiltRecord rec = entity_record(kAc1018.family, kAc1018.release, kTypeOle2frame, 0x2A, {},
                                        [](Body& b) { b.bs(2).bs(1).bl(4000).rc(1).rc(2); });
  OpenedEntity e = open_entity(rec, kAc1018);
  const DwgOle2FrameData d = read_ole2frame(e.record.reader, kAc1018.family);
  EXPECT_EQ(d.data, decode_ole2frame_data({}));
  EXPECT_NE(first_message(e.record.reader).find("Invalid DWG count 4000: needs 8 main bits per item, "),
            std::string::npos);
}

// The package's own registered-class bytes with no properties; `tamper` changes a magic byte.
std::vector<std::uint8_t> registered_bytes(bool tamper) {
  std::vector<std::uint8_t> out(kRegisteredClassMagic.begin(), kRegisteredClassMagic.end());
  // Flipping bit 0x20 of one magic byte is enough to stop the registered-class decode.
  if (tamper) out[3] ^= 0x20;
  // Appends v with its low byte first.
  const auto u32 = [&out](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // A string is written as its u32 length followed by its bytes, with no terminator.
  const auto text = [&](std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  };
  out.push_back(kRegisteredClassFormatVersion);
  text("MYENTITY");
  text("MyEntityClass");
  out.push_back(0);
  u32(8);
  u32(1);
  out.push_back(0xAB);
  u32(0);
  return out;
}

struct ProxyShape {
  std::vector<std::uint8_t> data;
  int references = 2;
  int padding_bits = 0;  // handle-stream bits after the references
  int main_bits = 0;     // zero bits after the data, to place the record's end
};

// Writes class id 600, the class text from AC1018, versions 3 and 7 in the release's layout, the
// r14 bit from AC15, the data bytes, main_bits zero bits, the references and the handle padding.
// It then reads the record back with three graphics bytes.
ExtendedPayload read_proxy(Release rel, const ProxyShape& s, std::string* message = nullptr) {
  const BuiltRecord rec =
      entity_record(rel.family, rel.release, 498, 0x2A, {}, [&](Body& b) {
        b.bl(600);
        if (rel.release >= DxfVersion::AC1018) b.t("MyEntityClass");
        if (rel.release >= DxfVersion::AC1032) {
          b.bl(3).bl(7);
        } else {
          // (7 << 16) | 3 is 0x00070003, the same word that AC1032 composes from 3 and 7.
          b.bl((7u << 16) | 3u);
        }
        if (rel.family >= DwgVersion::AC15) b.b(true);
        b.main().write_bytes(s.data);
        for (int k = 0; k < s.main_bits; ++k) b.b(false);
        // Handles 0x100 + k, with codes cycling through 3, 4 and 5.
        for (int k = 0; k < s.references; ++k) b.h(0x100 + static_cast<std::uint64_t>(k), 3 + k % 3);
        for (int k = 0; k < s.padding_bits; ++k) b.handle_stream().write_bit(false);
      });
  OpenedEntity e = open_entity(rec, rel);
  // Three graphics bytes, hence a graphics.total_bits of 24.
  ExtendedPayload p = read_proxy_entity(e.record.reader, rel.family, rel.release, {1, 2, 3},
                                        Handle(0x2A));
  if (message) *message = first_message(e.record.reader);
  return p;
}

TEST(ProxyEntityReader, VersionWordOfEachLayout) {
  for (const Release rel : {kAc1015, kAc1024, kAc1032}) {
    const ExtendedPayload payload = read_proxy(rel, {{0x11, 0x22}, 2, 0});
    const auto* p = std::get_if<ProxyEntityPayload>(&payload);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->class_id, 600);
    EXPECT_EQ(p->version_word, 0x00070003) << rel.release.name();
    EXPECT_EQ(p->version, 3);
    EXPECT_EQ(p->maintenance_version, 7);
    EXPECT_EQ(p->class_text, rel.release >= DxfVersion::AC1018 ? "MyEntityClass" : "");
    EXPECT_TRUE(p->r14_format);
    EXPECT_EQ(p->graphics.total_bits, 24u);
    EXPECT_FALSE(p->graphics.bit_stream);
    EXPECT_EQ(p->type_code, 498u);
    ASSERT_EQ(p->references.size(), 2u);
    EXPECT_EQ(p->references[0].handle, Handle(0x100));
    // Codes 3 and 4, written for the first two references, are expected to map to these two kinds.
    EXPECT_EQ(p->references[0].kind, ProxyObjectReference::kHardOwner);
    EXPECT_EQ(p->references[1].kind, ProxyObjectReference::kSoftPointer);
  }
}

TEST(ProxyEntityReader, RegisteredClassDataNeedsTheWholeMagic) {
  // With the magic intact, the data decodes as a ClassEntityPayload that still carries its one
  // reference.
  const ExtendedPayload registered = read_proxy(kAc1032, {registered_bytes(false), 1, 0});
  const auto* c = std::get_if<ClassEntityPayload>(&registered);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->dxf_name, "MYENTITY");
  EXPECT_EQ(c->class_name, "MyEntityClass");
  ASSERT_EQ(c->references.size(), 1u);

  const std::vector<std::uint8_t> tampered = registered_bytes(true);
  const ExtendedPayload proxy = read_proxy(kAc1032, {tampered, 1, 0});
  const auto* p = std::get_if<ProxyEntityPayload>(&proxy);
  ASSERT_NE(p, nullptr);
  // With no main padding the data spans exactly the tampered bytes, so total_bits is their count
  // times 8.
  EXPECT_EQ(p->data.total_bits, tampered.size() * 8);
  EXPECT_EQ(p->data.data(), tampered);
}

TEST(ProxyEntityReader, SevenHandleBitsLeftEndTheReferences) {
  // The record ends on a byte, so seven trailing handle bits stay seven for one main padding
  // only; every other padding leaves at least eight, read as one more (null) reference.
  int ended_at_three = 0;
  for (int main_bits = 0; main_bits < 8; ++main_bits) {
    std::string message;
    const ExtendedPayload payload = read_proxy(kAc1032, {{0x5A}, 3, 7, main_bits}, &message);
    const auto* p = std::get_if<ProxyEntityPayload>(&payload);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(message, "(sound)");
    // Three references are written; leftover padding can add at most one null reference.
    ASSERT_GE(p->references.size(), 3u);
    ASSERT_LE(p->references.size(), 4u);
    if (p->references.size() == 3u) ++ended_at_three;
  }
  EXPECT_EQ(ended_at_three, 1);
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::entities
