// Every real drawing of the shared corpus gets its file header and section maps read and its
// named sections assembled without error notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "draftkit/io/dwg/dwg_reader.h"
#include "draftkit/io/dwg/file_header_reader.h"
#include "draftkit/testing/corpus.h"

namespace draftkit::dwg {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CorpusSections, EveryDrawingAssemblesItsSections) {
  if (!draftkit::testing::corpus_available()) GTEST_SKIP() << "corpus absent";
  const std::vector<std::string> wanted = {"AcDb:Classes",     "AcDb:Header",
                                           "AcDb:Template",    "AcDb:Handles",
                                           "AcDb:AcDbObjects", "AcDb:AcDsPrototype_1b",
                                           "AcDb:SummaryInfo"};
  std::size_t files = 0;
  std::map<int, int> per_family;
  std::size_t sections = 0;
  for (const auto& entry : fs::recursive_directory_iterator(draftkit::testing::corpus_dir())) {
    if (!entry.is_regular_file()) continue;
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (ext != ".dwg") continue;
    auto bytes = read_file(entry.path());
    if (bytes.size() < 6) continue;
    const std::string release(bytes.begin(), bytes.begin() + 6);
    const auto family = DwgVersion::from_version_string(release);
    if (!family || *family == DwgVersion::AC9) continue;
    SCOPED_TRACE(entry.path().string());
    ++files;
    DwgReader reader(std::move(bytes), {}, true);
    DwgFileHeader header;
    header.version_text = release;
    header.version = *family;
    auto read = read_file_header(reader, header);
    ASSERT_TRUE(read.has_value()) << read.error().message();
    ++per_family[family->value()];
    for (const auto& name : wanted) {
      const bool present = header.section_locators.contains(name) ||
                           std::any_of(header.sections.begin(), header.sections.end(),
                                       [&](const DwgSectionInfo& s) { return s.name == name; });
      if (!present) continue;
      auto data = reader.get_section_buffer(name, header);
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
  // The corpus holds drawings of every paged and located family.
  for (auto f : {DwgVersion::AC12, DwgVersion::AC15, DwgVersion::AC18, DwgVersion::AC21,
                 DwgVersion::AC24}) {
    EXPECT_GT(per_family[f], 0) << DwgVersion(f).name();
  }
  std::printf("corpus: %zu drawings, %zu sections\n", files, sections);
}

}  // namespace
}  // namespace draftkit::dwg
