// Real drawings of the shared corpus through the code-pair streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "draftkit/io/dxf/reader/xdata_recorder.h"
#include "draftkit/testing/corpus_test_support.h"

namespace draftkit::dxf {
namespace {

// Both extensions are collected; stream() decides text or binary from the leading bytes, not from
// the extension.
std::vector<std::filesystem::path> corpus_dxf_files() { return draftkit::test::corpus_files({".dxf", ".dxfb"}); }

struct StreamOutcome {
  std::size_t pairs = 0;
  bool saw_eof_marker = false;
  std::string error;
};

// Reads pairs up to the (0, EOF) marker, the end of the input or the first error.
StreamOutcome stream(std::string bytes) {
  StreamOutcome out;
  const bool binary = bytes.starts_with("AutoCAD Binary DXF");
  std::optional<XDataRecorder> s;
  if (binary) {
    // Opening can already fail on the binary header, which is reported like any stream error.
    auto reader = DxfBinaryReader::open(std::move(bytes));
    if (!reader) {
      out.error = reader.error().message();
      return out;
    }
    s.emplace(std::move(*reader));
  } else {
    s.emplace(DxfTextReader(std::move(bytes)));
  }
  for (;;) {
    auto pair = s->read_pair();
    if (!pair) {
      out.error = pair.error().message();
      return out;
    }
    // An empty pair means the input ended without error and without the EOF marker.
    if (!*pair) return out;
    ++out.pairs;
    // The EOF pair itself is counted among the pairs.
    if ((*pair)->raw_code() == 0 && (*pair)->text() == "EOF") {
      out.saw_eof_marker = true;
      return out;
    }
  }
}

TEST(CorpusStreams, EveryDrawingStreamsToItsEndMarker) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus not available";
  const auto files = corpus_dxf_files();
  if (files.empty()) GTEST_SKIP() << "no DXF files in the corpus";
  std::size_t binary = 0, total_pairs = 0;
  for (const auto& path : files) {
    std::string bytes = draftkit::test::read_file_text(path);
    binary += bytes.starts_with("AutoCAD Binary DXF") ? 1 : 0;
    const StreamOutcome out = stream(std::move(bytes));
    total_pairs += out.pairs;
    // Release 1.4 wrote "EXTENTS,1"-style records, not group pairs: the first line is no code.
    if (path.parent_path().filename() == "r1.4" || path.parent_path().filename() == "r1_4") {
      EXPECT_EQ(out.error, "Parse error: Invalid DXF code at line 1: 'EXTENTS,1'") << path;
      continue;
    }
    EXPECT_TRUE(out.error.empty()) << path << ": " << out.error;
    // Together with the empty-error check, every drawing outside release 1.4 must reach the (0,
    // EOF) pair.
    EXPECT_TRUE(out.saw_eof_marker || !out.error.empty()) << path << ": no EOF marker";
  }
  // The corpus must hold at least four binary drawings, so the binary reader is always exercised.
  EXPECT_GE(binary, 4u);
  RecordProperty("files", static_cast<int>(files.size()));
  // RecordProperty takes an int, so the total is clamped at INT32_MAX.
  RecordProperty("pairs", static_cast<int>(std::min<std::size_t>(total_pairs, INT32_MAX)));
}

}  // namespace
}  // namespace draftkit::dxf
