// Every real drawing of the shared corpus gets its file header and section maps read and its
// named sections assembled without error notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "draftkit/io/dwg/dwg_reader.h"
#include "draftkit/io/dwg/file_header_ac15.h"
#include "draftkit/io/dwg/file_header_ac18.h"
#include "draftkit/io/dwg/file_header_ac21.h"
#include "draftkit/testing/corpus.h"

namespace draftkit::dwg {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Result<DwgFileHeader> read_header(DwgReader& reader, std::string_view release) {
  DwgFileHeader header;
  header.version_text = std::string(release);
  const std::string_view n = release.substr(4);
  Result<void> r;
  if (n == "12" || n == "14" || n == "15") {
    r = read_ac15_file_header(reader, header);
  } else if (n == "21") {
    r = read_common_header_fields(reader, header);
    if (r) r = read_ac21_header(reader, header);
  } else {
    r = read_common_header_fields(reader, header);
    if (r) r = read_ac18_maps(reader, header);
  }
  if (!r) return std::unexpected(r.error());
  return header;
}

TEST(CorpusSections, EveryDrawingAssemblesItsSections) {
  if (!draftkit::testing::corpus_available()) GTEST_SKIP() << "corpus absent";
  const std::vector<std::string> wanted = {"AcDb:Classes",     "AcDb:Header",
                                           "AcDb:Template",    "AcDb:Handles",
                                           "AcDb:AcDbObjects", "AcDb:AcDsPrototype_1b",
                                           "AcDb:SummaryInfo"};
  std::size_t files = 0;
  std::size_t sections = 0;
  for (const auto& entry : fs::recursive_directory_iterator(draftkit::testing::corpus_dir())) {
    if (!entry.is_regular_file()) continue;
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (ext != ".dwg") continue;
    auto bytes = read_file(entry.path());
    if (bytes.size() < 6) continue;
    const std::string release(bytes.begin(), bytes.begin() + 6);
    static const std::vector<std::string> families = {"AC1012", "AC1014", "AC1015", "AC1018",
                                                      "AC1021", "AC1024", "AC1027", "AC1032"};
    if (std::find(families.begin(), families.end(), release) == families.end()) continue;
    SCOPED_TRACE(entry.path().string());
    ++files;
    DwgReader reader(std::move(bytes), {}, true);
    auto header = read_header(reader, release);
    ASSERT_TRUE(header.has_value()) << header.error().message();
    for (const auto& name : wanted) {
      const bool present = header->section_locators.contains(name) ||
                           std::any_of(header->sections.begin(), header->sections.end(),
                                       [&](const DwgSectionInfo& s) { return s.name == name; });
      if (!present) continue;
      auto data = reader.get_section_buffer(name, *header);
      EXPECT_TRUE(data.has_value()) << name << ": " << data.error().message();
      if (data) {
        EXPECT_FALSE(data->empty()) << name;
      }
      ++sections;
    }
    for (const auto& n : reader.notifications) {
      EXPECT_NE(n.kind, NotificationType::Error) << n.message;
    }
  }
  RecordProperty("files", static_cast<int>(files));
  std::printf("corpus: %zu drawings, %zu sections\n", files, sections);
}

}  // namespace
}  // namespace draftkit::dwg
