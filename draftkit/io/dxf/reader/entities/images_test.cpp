/*
 * Tests the IMAGE, WIPEOUT, underlay and OLE2FRAME readers and the hex step they use. Small
 * wrappers feed dxf_text records through test::read_one. A case table runs the same pairs through
 * the image and wipeout readers to pin down where they differ. The corpus test reads each drawing
 * twice, once with a raw scan using append_hex_bytes and once through the reader, and compares the
 * decoded data frame by frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "draftkit/io/dxf/reader/entities/entities_test_support.h"
#include "draftkit/io/dxf/reader/entities/placed.h"
#include "draftkit/testing/corpus_test_support.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;

RasterImage read_image(std::string text) {
  return test::read_one(std::move(text), [](SectionReader& r) { return read_image_entity(r); });
}
Wipeout read_wipeout(std::string text) {
  return test::read_one(std::move(text), [](SectionReader& r) { return read_wipeout_entity(r); });
}
Underlay read_underlay(std::string text, std::string_view name = "PDFUNDERLAY") {
  return test::read_one(std::move(text), [name](SectionReader& r) { return read_underlay_entity(r, name); });
}
// next_name, when given, receives the name of the group-0 record that ended the entity.
Ole2Frame read_frame(std::string text, std::string* next_name = nullptr) {
  return test::read_one(
      std::move(text), [](SectionReader& r) { return read_ole2frame_entity(r); }, next_name);
}

TEST(ImageEntity, ClipVertexCountReplacesTheDefaultCorners) {
  const std::string vertices = dxf_text({{14, "1"}, {24, "2"}, {14, "3"}, {24, "4"}});
  const RasterImage counted = read_image(dxf_text({{91, "2"}}) + vertices);
  EXPECT_EQ(counted.clip_boundary, (std::vector<Vector2>{{1, 2}, {3, 4}}));
  // Without a 91 the vertices append to the starting corners (-0.5, -0.5) and (0.5, 0.5), and the
  // 24 before any 14 rewrites the second corner's Y to 9.
  const RasterImage appended = read_image(dxf_text({{24, "9"}}) + vertices);
  EXPECT_EQ(appended.clip_boundary, (std::vector<Vector2>{{-0.5, -0.5}, {0.5, 9}, {1, 2}, {3, 4}}));
  EXPECT_EQ(appended.width, 1.0);
}

TEST(ImageEntity, ImageAndWipeoutDifferInClampsAndHandles) {
  struct Case {
    std::vector<std::pair<int, std::string>> pairs;
    std::function<bool(const RasterImage&)> image;
    std::function<bool(const Wipeout&)> wipeout;
  };
  // Each case goes to both readers; only a wipeout clamps 281-283, skips the zero handle and reads
  // 90 as its class version.
  const Case cases[] = {
      {{{281, "300"}},
       [](const RasterImage& i) { return i.brightness == 44; },
       [](const Wipeout& w) { return w.brightness == 100; }},
      {{{283, "-5"}},
       [](const RasterImage& i) { return i.fade == 251; },
       [](const Wipeout& w) { return w.fade == 0; }},
      {{{70, "31"}, {71, "3"}},
       [](const RasterImage& i) { return i.display_flags == 15 && i.clip_boundary_type == 1; },
       [](const Wipeout& w) { return w.display_flags == 15 && w.clip_boundary_type == 1; }},
      {{{71, "2"}, {280, "0"}, {290, "1"}},
       [](const RasterImage& i) { return i.clip_boundary_type == 2 && i.clip_mode == 1; },
       [](const Wipeout& w) { return w.clipping_enabled == 0 && w.clip_mode == 1; }},
      {{{10, "3"}, {30, "4"}, {11, "2"}, {21, "0"}},
       [](const RasterImage& i) { return i.insertion_point == Vector3{} && i.u_vector == Vector3{2, 0, 0}; },
       [](const Wipeout& w) { return w.insertion_point == Vector3{} && w.u_vector == Vector3{2, 0, 0}; }},
      {{{340, "0"}, {360, " 1F"}},
       [](const RasterImage& i) { return i.definition_handle == Handle(0) && !i.definition_reactor_handle; },
       [](const Wipeout& w) { return !w.definition_handle && w.definition_reactor_handle == Handle(0x1F); }},
      {{{90, "3"}, {13, "640"}, {23, "480"}},
       [](const RasterImage& i) { return i.class_version == 0 && i.width == 640 && i.height == 480; },
       [](const Wipeout& w) { return w.class_version == 3 && w.width == 640; }},
  };
  for (const Case& c : cases) {
    const std::string text = test::dxf_text(c.pairs);
    EXPECT_TRUE(c.image(read_image(text))) << text;
    EXPECT_TRUE(c.wipeout(read_wipeout(text))) << text;
  }
}

TEST(UnderlayEntity, KindFlagsAndPlacement) {
  EXPECT_EQ(read_underlay("", "DWFUNDERLAY").kind, kUnderlayDwf);
  EXPECT_EQ(read_underlay("", "DGNUNDERLAY").kind, kUnderlayDgn);
  // Names match case-sensitively, so lowercase falls back to PDF.
  EXPECT_EQ(read_underlay("", "dgnunderlay").kind, kUnderlayPdf);

  // 280 = 19 keeps bit 16 set, 281 = 300 keeps its low byte 44, a lone 230 leaves the normal at
  // unit Z, and the last 11 without a 21 gives Y 0.
  const Underlay u = read_underlay(dxf_text({{280, "19"},
                                             {281, "300"},
                                             {370, "-2"},
                                             {230, "-1"},
                                             {50, "90"},
                                             {11, "1"},
                                             {21, "2"},
                                             {11, "3"},
                                             {340, "0"},
                                             {10, "5"},
                                             {20, "6"}}));
  EXPECT_EQ(u.flags, 19);
  EXPECT_EQ(u.clip_inside, 1);
  EXPECT_EQ(u.contrast, 44);
  EXPECT_EQ(u.common.line_weight, LineWeight::by_block());
  EXPECT_EQ(u.normal, Vector3::unit_z());
  EXPECT_DOUBLE_EQ(u.rotation, std::numbers::pi / 2);
  EXPECT_EQ(u.clip_boundary, (std::vector<Vector2>{{1, 2}, {3, 0}}));
  EXPECT_EQ(u.insertion_point, (Vector3{5, 6, 0}));

  const Underlay clear = read_underlay(dxf_text({{280, "35"}, {370, "25"}}));
  EXPECT_EQ(clear.flags, 3);
  EXPECT_EQ(clear.clip_inside, 0);
  EXPECT_EQ(clear.common.line_weight, LineWeight::width(25));
}

// The bytes the frame's data decodes from, as the decoder keeps them when they hold no compound
// file and no frame header.
Ole2FrameData frame_data_of(std::vector<std::uint8_t> bytes) { return decode_ole2frame_data(bytes); }

TEST(Ole2FrameEntity, ChunksAreKeptOrDroppedWhole) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::uint8_t> bytes;
  };
  // Steps take two characters: "+A0B" reads "+A" then "0B". "-A" and "++" fail their only step,
  // and the non-ASCII pair fails the second step. " 0F " is trimmed first, and an empty chunk adds
  // nothing.
  const Case cases[] = {
      {"two chunks", {"0A0B", "0c"}, {0x0A, 0x0B, 0x0C}},
      {"bad digit drops its chunk only", {"0A", "0B0G", "0C"}, {0x0A, 0x0C}},
      {"plus and a digit", {"+A0B"}, {0x0A, 0x0B}},
      {"minus, double plus", {"-A", "++", "0D"}, {0x0D}},
      {"odd length", {"0A0", "0E"}, {0x0E}},
      {"outside ASCII", {"0A\xC3\xA9", " 0F "}, {0x0F}},
      {"empty chunk", {"", "10"}, {0x10}},
      {"no chunks", {}, {}},
  };
  for (const Case& c : cases) {
    std::string text = dxf_text({{90, "99"}});
    // Each chunk is written as its own 310 line, spaces and non-ASCII bytes as given; the 90 = 99
    // length and the closing 1 are taken and ignored.
    for (const std::string& chunk : c.chunks) text += "310\n" + chunk + "\n";
    text += dxf_text({{1, "OLE"}});
    const Ole2Frame frame = read_frame(text);
    ASSERT_TRUE(frame.decoded) << c.name;
    EXPECT_EQ(*frame.decoded, frame_data_of(c.bytes)) << c.name;
    EXPECT_TRUE(frame.binary_data.empty()) << c.name;
  }
}

TEST(Ole2FrameEntity, FrameSettings) {
  std::string next;
  const Ole2Frame frame = read_frame(
      dxf_text({{3, "Paint"}, {20, "7"}, {71, "5"}, {72, "2"}, {73, "300"}, {70, "3"}, {8, "L"}, {0, "LINE"}}), &next);
  EXPECT_EQ(next, "LINE");
  EXPECT_EQ(frame.ole_type, "Paint");
  EXPECT_EQ(frame.upper_left, (Vector3{1, 7, 0}));
  EXPECT_EQ(frame.object_type, 2);
  EXPECT_EQ(frame.tile_mode, 1);
  EXPECT_TRUE(frame.paper_space);
  EXPECT_EQ(frame.trailing_byte, 255);
  EXPECT_EQ(frame.version, 3);
  EXPECT_EQ(frame.common.layer, "L");

  // 71 = 3 is kept, 73 = -4 clamps to 0, and 72 = 0 clears both tile mode and paper space.
  const Ole2Frame other = read_frame(dxf_text({{71, "3"}, {73, "-4"}, {72, "0"}}));
  EXPECT_EQ(other.object_type, 3);
  EXPECT_EQ(other.trailing_byte, 0);
  EXPECT_EQ(other.tile_mode, 0);
  EXPECT_FALSE(other.paper_space);
}

TEST(Ole2FrameEntity, HexStepNeverReadsPastTheText) {
  EXPECT_EQ(next_hex_byte("AB", 0), 0xAB);
  EXPECT_EQ(next_hex_byte("+f", 0), 0x0F);
  // From 2 in "ABC" one character is left and 3 is past the end of "AB", so both give nullopt.
  // "A+" fails because its '+' is not at the front.
  EXPECT_FALSE(next_hex_byte("ABC", 2));
  EXPECT_FALSE(next_hex_byte("AB", 3));
  EXPECT_FALSE(next_hex_byte("A+", 0));
}

// Every OLE2FRAME of the corpus's drawings, read by the reader where it stands in the file, holds
// what its 310 data decodes to; at least one holds a compound file.
TEST(Ole2FrameEntity, CorpusFramesDecodeThroughTheReader) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus not available";
  std::size_t frames = 0;
  std::size_t with_file = 0;
  for (const auto& path : draftkit::test::corpus_files({".dxf"})) {
    std::string bytes = draftkit::test::read_file_text(path);
    if (bytes.find("OLE2FRAME") == std::string::npos) continue;
    // The data as written, chunk by chunk, in record order.
    std::vector<std::vector<std::uint8_t>> expected;
    {
      auto scan = open_dxf_stream(bytes);
      ASSERT_TRUE(scan) << path;
      bool in_frame = false;
      for (auto next = scan->read_pair(); next && *next; next = scan->read_pair()) {
        const DxfCodePair& pair = **next;
        if (pair.raw_code() == 0) {
          in_frame = pair.text() == "OLE2FRAME";
          if (in_frame) expected.emplace_back();
        } else if (in_frame && pair.raw_code() == 310) {
          append_hex_bytes(pair.text(), expected.back());
        }
      }
    }
    auto stream = open_dxf_stream(std::move(bytes));
    ASSERT_TRUE(stream) << path;
    // The section reader shares the stream; each time the loop meets an OLE2FRAME name record, the
    // reader takes over that frame's pairs.
    SectionReader reader(*stream);
    std::size_t index = 0;
    for (auto next = stream->read_pair(); next && *next; next = stream->read_pair()) {
      if ((*next)->raw_code() != 0 || (*next)->text() != "OLE2FRAME") continue;
      auto frame = read_ole2frame_entity(reader);
      ASSERT_TRUE(frame) << path;
      ASSERT_LT(index, expected.size()) << path;
      ASSERT_TRUE(frame->decoded) << path;
      EXPECT_EQ(*frame->decoded, decode_ole2frame_data(expected[index])) << path << " frame " << index;
      // A decoded payload with a root is a frame holding a compound file.
      with_file += frame->decoded->payload.root ? 1 : 0;
      ++index;
    }
    EXPECT_EQ(index, expected.size()) << path;
    frames += index;
  }
  // Skip rather than fail when no frame was found, since with_file would then be 0.
  if (frames == 0) GTEST_SKIP() << "no OLE2FRAME in the corpus";
  EXPECT_GT(with_file, 0u);
}

}  // namespace
}  // namespace draftkit::dxf
