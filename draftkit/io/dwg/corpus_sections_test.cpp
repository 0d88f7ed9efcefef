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
#include "draftkit/testing/corpus_test_support.h"

namespace draftkit::dwg {
namespace {

namespace fs = std::filesystem;

// Only the header and classes sections are checked against a fixed opening; other names have no
// entry and are not compared.
const std::map<std::string, std::vector<std::uint8_t>> kSentinels = {
    {"AcDb:Header",
     {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9, 0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33,
      0x5F}},
    {"AcDb:Classes",
     {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5, 0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6,
      0x8A}},
};

TEST(CorpusSections, EveryDrawingAssemblesItsSections) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus absent";
  const std::vector<std::string> wanted = {
      "AcDb:Classes",     "AcDb:Header",           "AcDb:Template",   "AcDb:Handles",
      "AcDb:AcDbObjects", "AcDb:AcDsPrototype_1b", "AcDb:SummaryInfo"};
  std::size_t files = 0;
  std::map<int, int> per_family;
  std::size_t sections = 0;
  for (const fs::path& path : draftkit::test::corpus_files({".dwg"})) {
    auto bytes = draftkit::test::read_file_bytes(path);
    // Fewer than six bytes cannot hold the release string.
    if (bytes.size() < 6) continue;
    const std::string release(bytes.begin(), bytes.begin() + 6);
    const auto family = DwgVersion::from_version_string(release);
    // Unrecognised releases and AC9 are skipped before `files` is counted, so they do not appear
    // in the totals.
    if (!family || *family == DwgVersion::AC9) continue;
    SCOPED_TRACE(path.string());
    ++files;
    DwgReader reader(std::move(bytes), {}, true);
    DwgFileHeader header;
    // The version is set on the header before read_file_header, which is given the header to fill.
    header.version_text = release;
    header.version = *family;
    auto read = read_file_header(reader, header);
    ASSERT_TRUE(read.has_value()) << read.error().message();
    // A family is counted only after its header was read successfully, since the assertion above
    // ends the test otherwise.
    ++per_family[family->value()];
    for (const auto& name : wanted) {
      // A section is tried if either the locators or the section list names it; absent ones are
      // skipped, so families without some sections still pass.
      const bool present = header.section_locators.contains(name) ||
                           std::any_of(header.sections.begin(), header.sections.end(),
                                       [&](const DwgSectionInfo& s) { return s.name == name; });
      if (!present) continue;
      auto data = reader.get_section_buffer(name, header);
      EXPECT_TRUE(data.has_value()) << name << ": " << data.error().message();
      if (data) {
        EXPECT_FALSE(data->empty()) << name;
        // The header and classes sections open with their fixed sentinels, which shows that the
        // pages were decoded and placed correctly.
        const auto it = kSentinels.find(name);
        if (it != kSentinels.end()) {
          // The size check runs first, so std::equal never reads past a buffer shorter than 16
          // bytes.
          EXPECT_TRUE(data->size() >= 16 &&
                      std::equal(it->second.begin(), it->second.end(), data->begin()))
              << name << " does not begin with its sentinel";
        }
      }
      // This counts every section attempted, including ones whose buffer failed.
      ++sections;
    }
    // Notifications are checked after every section of the drawing was requested, so an error
    // raised by any of them fails the test.
    for (const auto& n : reader.notifications) {
      EXPECT_NE(n.kind, NotificationType::Error) << n.message;
    }
  }
  // The corpus holds drawings of every paged and located family.
  for (auto f :
       {DwgVersion::AC12, DwgVersion::AC15, DwgVersion::AC18, DwgVersion::AC21, DwgVersion::AC24}) {
    // operator[] yields 0 for a family never seen, which fails here.
    EXPECT_GT(per_family[f], 0) << DwgVersion(f).name();
  }
  // The totals are printed even when all checks pass.
  std::printf("corpus: %zu drawings, %zu sections\n", files, sections);
}

}  // namespace
}  // namespace draftkit::dwg
