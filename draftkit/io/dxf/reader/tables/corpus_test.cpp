// Real drawings through the HEADER, TABLES and BLOCKS readers (the other sections are skipped).
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/blocks_section.h"
#include "draftkit/io/dxf/reader/header_section.h"
#include "draftkit/io/dxf/reader/tables/section.h"
#include "draftkit/io/dxf/reader/xdata_recorder.h"
#include "draftkit/testing/corpus_test_support.h"

namespace draftkit::dxf {
namespace {

Result<void> skip_to_endsec(DxfStreamReader& stream) {
  for (;;) {
    auto pair = stream.read_pair();
    if (!pair) return std::unexpected(std::move(pair.error()));
    if (!*pair || ((*pair)->raw_code() == 0 && (*pair)->text() == "ENDSEC")) return {};
  }
}

// A small section loop over the three sections these readers own.
Result<void> read_named_sections(XDataRecorder& stream, CadDocument& doc) {
  std::uint64_t records = 0;
  for (;;) {
    auto pair = stream.read_pair();
    if (!pair) return std::unexpected(std::move(pair.error()));
    if (!*pair) return {};
    if ((*pair)->raw_code() == 0 && (*pair)->text() == "EOF") return {};
    if ((*pair)->raw_code() != 0 || (*pair)->text() != "SECTION") continue;
    auto name_pair = stream.read_pair();
    if (!name_pair) return std::unexpected(std::move(name_pair.error()));
    if (!*name_pair) return {};
    const std::string name((*name_pair)->text());
    Result<void> read;
    if (name == "HEADER") {
      read = read_header_section(stream, doc.header, doc.version);
    } else if (name == "TABLES") {
      TablesTarget target = tables_target(doc, records);
      read = read_tables_section(stream, target);
    } else if (name == "BLOCKS") {
      SectionReader reader(stream);
      read = read_blocks_section(reader, doc);
    } else {
      read = skip_to_endsec(stream);
    }
    if (!read) return read;
  }
}

TEST(TablesCorpus, EveryDxfReadsItsHeaderTablesAndBlocks) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus not present";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(draftkit::test::corpus_dir())) {
    if (!entry.is_regular_file()) continue;
    std::string ext = entry.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".dxf") files.push_back(entry.path());
  }
  if (files.empty()) GTEST_SKIP() << "no DXF files in the corpus";
  std::size_t with_layers = 0;
  std::vector<std::string> failures;
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    auto stream = open_dxf_stream(bytes.str());
    if (!stream) continue;  // not a DXF the stream layer accepts; its own tests cover that
    // A file whose very first pair does not read is no DXF at all (some tools use the extension
    // for other formats); the stream tests cover that.
    if (auto first = stream->peek_code(); !first) continue;
    CadDocument doc = CadDocument::create();
    if (auto read = read_named_sections(*stream, doc); !read) {
      failures.push_back(path.filename().string() + ": " + read.error().message());
      continue;
    }
    if (doc.layers.contains("0")) ++with_layers;
  }
  EXPECT_TRUE(failures.empty()) << failures.size() << " failures, first: "
                                 << ::testing::PrintToString(failures);
  EXPECT_GT(with_layers, 0u);
  RecordProperty("files", static_cast<int>(files.size()));
  RecordProperty("failures", static_cast<int>(failures.size()));
}

}  // namespace
}  // namespace draftkit::dxf
