// Real drawings cut at half: the failsafe read keeps what the first half holds and says with coded
// diagnostics when records were lost; the strict read fails or succeeds, never crashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "draftkit/document/read_outcome.h"
#include "draftkit/io/dwg/dwg_reader.h"
#include "draftkit/testing/corpus_test_support.h"

namespace draftkit::dwg {
namespace {

namespace fs = std::filesystem;

// The smallest corpus drawing of each release from AC1012 on (the container layouts).
std::map<std::string, fs::path> one_drawing_per_release() {
  std::map<std::string, std::pair<std::uintmax_t, fs::path>> smallest;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(draftkit::test::corpus_dir(), ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec || !it->is_regular_file(ec)) continue;
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (ext != ".dwg") continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string tag(6, '\0');
    if (!in.read(tag.data(), 6)) continue;
    if (tag < "AC1012" || tag > "AC1032" || tag.rfind("AC10", 0) != 0) continue;
    const std::uintmax_t size = it->file_size(ec);
    auto found = smallest.find(tag);
    if (found == smallest.end() || size < found->second.first) smallest[tag] = {size, it->path()};
  }
  std::map<std::string, fs::path> out;
  for (const auto& [tag, entry] : smallest) out[tag] = entry.second;
  return out;
}

TEST(CutDrawings, FailsafeReadOfTheFirstHalfReportsWhatWasLost) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "no corpus";
  const auto drawings = one_drawing_per_release();
  ASSERT_FALSE(drawings.empty());
  for (const auto& [tag, path] : drawings) {
    SCOPED_TRACE(tag + " " + path.filename().string());
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    auto whole = DwgReader(bytes, {}, true).read();
    ASSERT_TRUE(whole.has_value()) << whole.error().message();
    bytes.resize(bytes.size() / 2);

    (void)DwgReader(bytes, {}, false).read();
    auto cut = DwgReader(bytes, {}, true).read();
    ASSERT_TRUE(cut.has_value()) << cut.error().message();
    // Whatever the second half held that the first cannot give is reported.
    const auto records = [](const ReadOutcome& o) {
      return o.stats.entity_count + o.stats.object_count + o.stats.table_record_count;
    };
    if (records(*cut) < records(*whole)) {
      EXPECT_FALSE(cut->stats.diagnostics.empty())
          << records(*cut) << " of " << records(*whole) << " records";
    }
    for (const ReadDiagnostic& d : cut->stats.diagnostics) EXPECT_FALSE(d.code.empty());
  }
}

}  // namespace
}  // namespace draftkit::dwg
