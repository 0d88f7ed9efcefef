#include "draftkit/io/dwg/driver/open_drawing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "draftkit/testing/corpus_test_support.h"

namespace draftkit {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(OpenDrawing, FormatByNameAndByContent) {
  struct Case {
    std::string_view text;
    DrawingFormat by_name;
    DrawingFormat by_content;
  };
  for (const Case& c : {Case{"plan.dxf", DrawingFormat::Dxf, DrawingFormat::Dxf},
                        Case{"PLAN.DxF", DrawingFormat::Dxf, DrawingFormat::Dxf},
                        Case{"AC1032.dwg", DrawingFormat::Dwg, DrawingFormat::Dwg},
                        Case{"AC1009", DrawingFormat::Dwg, DrawingFormat::Dwg},
                        Case{"AC10x2", DrawingFormat::Dwg, DrawingFormat::Dxf},
                        Case{"AC101", DrawingFormat::Dwg, DrawingFormat::Dxf},
                        Case{".dxf", DrawingFormat::Dxf, DrawingFormat::Dxf}}) {
    EXPECT_EQ(drawing_format_of_path(c.text), c.by_name) << c.text;
    EXPECT_EQ(drawing_format_of_bytes(bytes_of(c.text)), c.by_content) << c.text;
  }
}

// The system's own error, told apart from the readers' I/O errors by its code.
TEST(OpenDrawing, UnreadableFileGivesTheSystemsError) {
  for (const char* path : {"/nonexistent/plan.dxf", "/nonexistent/plan.dwg"}) {
    const auto outcome = open_drawing(std::string_view(path));
    ASSERT_FALSE(outcome.has_value()) << path;
    const auto* io = outcome.error().get_if<DxfError::Io>();
    ASSERT_NE(io, nullptr) << path;
    EXPECT_EQ(io->code.value(), ENOENT) << path;
  }
  // Too short for a release: the reader's own error, without a code.
  const auto short_dwg = open_drawing(bytes_of("AC1032"));
  ASSERT_FALSE(short_dwg.has_value());
  const auto* io = short_dwg.error().get_if<DxfError::Io>();
  EXPECT_TRUE(io == nullptr || !io->code);
}

// The path and the bytes of one drawing read alike, and a DWG read gives the same document on
// any number of threads.
TEST(OpenDrawing, PathAndBytesReadAlike) {
  const auto sample = test::source_dir() / "examples/sample.dxf";
  auto by_path = open_drawing(sample.string());
  ASSERT_TRUE(by_path.has_value()) << by_path.error().message();
  auto by_bytes = open_drawing(test::read_file_bytes(sample));
  ASSERT_TRUE(by_bytes.has_value()) << by_bytes.error().message();
  EXPECT_GT(by_path->stats.entity_count, 0u);
  EXPECT_EQ(by_path->stats.entity_count, by_bytes->stats.entity_count);
  EXPECT_EQ(by_path->stats.object_count, by_bytes->stats.object_count);

  if (!test::corpus_available()) GTEST_SKIP() << "no corpus";
  const auto drawings = test::corpus_files({".dwg"});
  ASSERT_FALSE(drawings.empty());
  OpenOptions options;
  options.lenient = true;
  std::vector<ReadStats> stats;
  for (const std::size_t threads : {1, 3}) {
    options.threads = threads;
    auto outcome = open_drawing(drawings.front().string(), options);
    ASSERT_TRUE(outcome.has_value()) << drawings.front();
    stats.push_back(outcome->stats);
  }
  EXPECT_EQ(stats[0].entity_count, stats[1].entity_count);
  EXPECT_EQ(stats[0].object_count, stats[1].object_count);
  EXPECT_EQ(stats[0].diagnostics.size(), stats[1].diagnostics.size());
}

// DXF reads decode the curves their round-trip records keep as DWG bits with the DWG decoder
// unless told otherwise.
TEST(OpenDrawing, DefaultDecoderIsTheDwgOne) {
  const EmbeddedEntityDecoder decoder = OpenOptions{}.embedded_decoder;
  ASSERT_TRUE(decoder);
  // LINE (1, 0, 0) - (0, 0, 0) in 18 bits.
  const std::vector<std::uint8_t> line{0x6A, 0xAA, 0x40};
  const auto decoded = decoder(19, 18, line, DxfVersion::AC1032);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(std::holds_alternative<Line>(decoded->value));
}

}  // namespace
}  // namespace draftkit
