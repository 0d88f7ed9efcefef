/*
 * Tests decode_ole2frame_data on frame headers built by hand, with and without a compound file
 * after them, and on the OLE2FRAME binary data found in corpus DXF drawings. frame_header writes
 * the layout that the decoder reads. expect_rebuilds checks that the header, the leading and
 * trailing records and the compound file's signature together account for every input byte, each
 * where it was read.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>

#include "draftkit/compound_file/compound_file_test_support.h"
#include "draftkit/compound_file/structured_storage.h"
#include "draftkit/io/dxf/reader/text_reader.h"
#include "draftkit/testing/corpus_test_support.h"

namespace draftkit {
namespace {

using test::ByteVector;

// Appends the double's eight bytes in little-endian order.
void put_double(ByteVector& b, double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// The word's two bytes, low byte first, then x, y and z of each corner; four corners give the 98
// bytes the decoder needs.
ByteVector frame_header(std::uint16_t word, std::initializer_list<Vector3> corners) {
  ByteVector b{static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8)};
  for (const Vector3& c : corners) {
    put_double(b, c.x);
    put_double(b, c.y);
    put_double(b, c.z);
  }
  return b;
}

using test::operator+;

// Everything the decoded data keeps, put back together, must be the input: the header fields
// where they were read, the records before and after the compound file, and the compound file
// itself where the payload says it lies.
void expect_rebuilds(const ByteVector& input, const Ole2FrameData& data, const std::string& what) {
  ByteVector prefix;
  if (data.header) {
    ASSERT_GE(input.size(), 98u) << what;
    EXPECT_TRUE(data.payload.leading.empty()) << what;
    EXPECT_EQ(input[0] | (input[1] << 8), data.header->header_word) << what;
    // One corner written after a dummy word yields that corner's 24 bytes from offset 2, which is
    // where the upper-left corner must lie in the input.
    const ByteVector corners = frame_header(0, {data.header->upper_left});
    EXPECT_TRUE(std::equal(corners.begin() + 2, corners.end(), input.begin() + 2)) << what;
    const ByteVector lower = frame_header(0, {data.header->lower_right});
    // The lower-right corner is the third one, so it starts at 2 + 2 × 24 = 50.
    EXPECT_TRUE(std::equal(lower.begin() + 2, lower.end(), input.begin() + 50)) << what;
    // With a header, the bytes before the compound file are the 98 header bytes followed by the
    // header's trailing records.
    prefix =
        ByteVector(input.begin(), input.begin() + 98) + BinaryRecord::join(data.header->trailing);
  } else {
    prefix = BinaryRecord::join(data.payload.leading);
  }
  const ByteVector tail = BinaryRecord::join(data.payload.trailing);
  ASSERT_LE(prefix.size() + tail.size(), input.size()) << what;
  EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), input.begin())) << what;
  // The trailing records must end the input, so they are compared from the back.
  EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), input.rbegin())) << what;
  if (data.payload.root) {
    const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // Whatever lies between the prefix and the tail must be at least one 512-byte sector and must
    // start with the compound-file signature.
    ASSERT_GE(input.size() - prefix.size() - tail.size(), 512u) << what;
    EXPECT_TRUE(
        std::equal(std::begin(signature), std::end(signature), input.begin() + prefix.size()))
        << what;
  } else {
    // Without a compound file, the prefix alone must account for the whole input.
    EXPECT_EQ(prefix.size(), input.size()) << what;
  }
}

// An axis-aligned 20 by 10 rectangle, with its corners listed clockwise from the upper left as the
// decoder expects.
const Vector3 kUpperLeft{0, 10, 0}, kUpperRight{20, 10, 0}, kLowerRight{20, 0, 0},
    kLowerLeft{0, 0, 0};

TEST(Ole2FrameData, ReadsTheFrameHeaderBeforeTheCompoundFile) {
  test::CompoundFileWriter writer;
  // The root is entry 0; its child becomes the one stream, whose index add returns.
  writer.entry(0).child = writer.add(test::CompoundFileWriter::stream("Data", {1, 2, 3}));
  const ByteVector file = writer.build();
  // The two bytes 7, 7 sit between the header and the compound file, so they must end up in the
  // header's trailing records.
  const ByteVector input =
      frame_header(0x5580, {kUpperLeft, kUpperRight, kLowerRight, kLowerLeft}) + ByteVector{7, 7} +
      file;
  const Ole2FrameData data = decode_ole2frame_data(input);
  ASSERT_TRUE(data.header);
  EXPECT_EQ(data.header->header_word, 0x5580);
  EXPECT_EQ(data.header->upper_left, kUpperLeft);
  EXPECT_EQ(data.header->lower_right, kLowerRight);
  EXPECT_EQ(BinaryRecord::join(data.header->trailing), (ByteVector{7, 7}));
  ASSERT_TRUE(data.payload.root);
  expect_rebuilds(input, data, "frame + file");
}

TEST(Ole2FrameData, AnInvalidHeaderStaysInTheLeadingRecords) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::initializer_list<Vector3> corners;
    bool valid;
  };
  // Tolerance is (max |a|,|b| + 1) × 1e-6. For y 10.000001 against 10 that is about 1.1e-5, so a
  // difference of 1e-6 passes. A difference of 0.1 fails, and so does x 0.5 against 0, whose
  // tolerance is 1.5e-6. The value 1e15 fails the magnitude check.
  const Case cases[] = {
      {"rectangle", {kUpperLeft, kUpperRight, kLowerRight, kLowerLeft}, true},
      {"within a millionth", {kUpperLeft, {20, 10.000001, 0}, kLowerRight, kLowerLeft}, true},
      {"corner 2 at y 10.1", {kUpperLeft, {20, 10.1, 0}, kLowerRight, kLowerLeft}, false},
      {"corner 4 off x", {kUpperLeft, kUpperRight, kLowerRight, {0.5, 0, 0}}, false},
      {"coordinate 1e15", {kUpperLeft, kUpperRight, kLowerRight, {0, 0, 1e15}}, false},
      {"NaN", {kUpperLeft, kUpperRight, {nan, 0, 0}, kLowerLeft}, false},
      {"infinity", {{0, 10, -INFINITY}, kUpperRight, kLowerRight, kLowerLeft}, false},
  };
  for (const Case& c : cases) {
    // No compound file: the header is read from the whole input.
    const ByteVector input = frame_header(2, c.corners) + ByteVector{1, 2, 3};
    const Ole2FrameData data = decode_ole2frame_data(input);
    EXPECT_EQ(data.header.has_value(), c.valid) << c.what;
    EXPECT_FALSE(data.payload.root) << c.what;
    expect_rebuilds(input, data, c.what);
  }
  // One byte short of a header, so no header is read and the bytes stay leading.
  const ByteVector short_input(97, 0);
  const Ole2FrameData short_data = decode_ole2frame_data(short_input);
  EXPECT_FALSE(short_data.header);
  expect_rebuilds(short_input, short_data, "97 bytes");
}

// The binary data (310 groups) of every OLE2FRAME in the corpus's DXF text drawings.
std::vector<ByteVector> corpus_ole_frames(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  std::vector<ByteVector> frames;
  // Files without any OLE2FRAME are skipped, and so are binary DXF files, because only the text
  // reader is used here.
  if (text.find("OLE2FRAME") == std::string::npos || text.starts_with("AutoCAD Binary DXF")) {
    return frames;
  }
  dxf::DxfTextReader reader(std::move(text));
  bool in_frame = false;
  for (;;) {
    auto pair = reader.read_pair();
    // The loop stops as soon as the reader returns no further pair.
    if (!pair || !*pair) break;
    const dxf::DxfCodePair& p = **pair;
    // Group code 0 starts an entity, which ends any earlier frame. 310 groups that follow an
    // OLE2FRAME start are appended to that frame's bytes.
    if (p.raw_code() == 0) {
      in_frame = p.text() == "OLE2FRAME";
      if (in_frame) frames.emplace_back();
    } else if (in_frame && p.raw_code() == 310) {
      const std::string_view hex = p.text();
      // Each two hex digits become one byte; an odd last digit is dropped.
      for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        frames.back().push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
      }
    }
  }
  return frames;
}

TEST(Ole2FrameData, CorpusFramesDecodeAndRebuild) {
  if (!test::corpus_available()) GTEST_SKIP() << "corpus not available";
  std::size_t frames = 0, with_file = 0;
  for (const auto& path : test::corpus_files({".dxf"})) {
    for (const ByteVector& bytes : corpus_ole_frames(path)) {
      ++frames;
      const Ole2FrameData data = decode_ole2frame_data(bytes);
      std::cout << path.lexically_relative(test::corpus_dir()).string() << ": " << bytes.size()
                << " bytes, frame header " << (data.header ? "yes" : "no") << ", compound file "
                << (data.payload.root ? "yes" : "no") << ", streams";
      // Indexed by the alternative the stream content holds, so these names follow that variant's
      // order.
      constexpr const char* kKinds[] = {"raw", "property set", "VBA directory", "VBA module"};
      if (data.payload.root) {
        for (const CompoundEntry& e :
             std::get<CompoundEntry::Storage>(data.payload.root->value).children) {
          if (const auto* s = std::get_if<CompoundEntry::Stream>(&e.value)) {
            // A leading 0x05 is printed as an escape, since the raw control byte would not show.
            std::cout << " ["
                      << (s->name.starts_with('\x05') ? "\\x05" + s->name.substr(1) : s->name)
                      << ": " << kKinds[s->content.value.index()] << "]";
          }
        }
      }
      std::cout << ", " << BinaryRecord::join(data.payload.trailing).size() << " bytes after it\n";
      with_file += data.payload.root ? 1 : 0;
      expect_rebuilds(bytes, data, path.string());
    }
  }
  // The test is skipped only when no frame was found at all; otherwise at least one frame must
  // carry a compound file.
  if (frames == 0) GTEST_SKIP() << "no OLE2FRAME data in the corpus";
  EXPECT_GT(with_file, 0u);
}

}  // namespace
}  // namespace draftkit
