// Every DWG drawing of the shared corpus: the root dictionary and the layouts come out as their
// kinds, each layout linked both ways to its block record, and no record of a kind with an
// object arm fails to decode. Prints the objects per kind over the whole corpus.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "draftkit/document/cad_document.h"
#include "draftkit/document/read_outcome.h"
#include "draftkit/io/dwg/dwg_reader.h"
#include "draftkit/io/dwg/dwg_type_codes.h"
#include "draftkit/testing/corpus_test_support.h"

namespace draftkit::dwg {
namespace {

namespace fs = std::filesystem;

// The type codes that have an arm of their own, as the diagnostics print them.
std::set<std::string> armed_type_codes() {
  std::set<std::string> out;
  for (const int code : {42, 72, 73, 75, 76, 79, 80, 81, 82, 105, 106, 499}) {
    out.insert(std::to_string(code));
  }
  for (int code = kTypeAcdbDictionaryWdflt; code <= kTypeObjectPtr; ++code) {
    out.insert(std::to_string(code));
  }
  return out;
}

// What keeps a layout from being linked both ways to its block record; empty when it is. Block
// headers before AC1015 store no layout handle, so there only the layout's own link is checked.
std::string layout_link_problem(const CadDocument& document, const Layout& layout,
                                bool headers_name_layouts) {
  for (const auto& [key, record] : document.block_records) {
    if (record.handle != layout.block_record) continue;
    if (!headers_name_layouts || record.layout == layout.handle) return {};
    return "block record names layout 0x" + fmt::format("{:X}", record.layout.value);
  }
  return "no block record";
}

TEST(ObjectArmsCorpus, RootDictionaryLayoutsAndNoFailedArmedRecord) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus absent";
  const std::set<std::string> armed = armed_type_codes();
  std::map<std::string, std::size_t> kinds;
  std::vector<std::string> link_problems;
  std::size_t files = 0;
  for (const fs::path& path : draftkit::test::corpus_files({".dwg"})) {
    std::vector<std::uint8_t> bytes = draftkit::test::read_file_bytes(path);
    const std::string release(bytes.begin(), bytes.begin() + std::min<std::size_t>(6, bytes.size()));
    if (release < "AC1012" || release > "AC1032") continue;
    ++files;
    const std::string name = fs::relative(path, draftkit::test::corpus_dir()).generic_string();
    SCOPED_TRACE(name);
    DwgReader reader(std::move(bytes), {}, true);
    auto outcome = reader.read();
    ASSERT_TRUE(outcome.has_value());
    const CadDocument& document = outcome->document;

    const Handle root = document.header.NAMED_OBJECTS_DICTIONARY_HANDLE;
    const auto it = document.objects.find(root);
    EXPECT_TRUE(it != document.objects.end() && object_as<Dictionary>(it->second) != nullptr)
        << "root dictionary 0x" << std::hex << root.value;
    for (const auto& [handle, object] : document.objects) {
      ++kinds[std::string(object_kind_name(object_kind(object)))];
      if (const auto* layout = object_as<Layout>(object)) {
        const std::string problem =
            layout_link_problem(document, *layout, release >= "AC1015");
        if (!problem.empty()) link_problems.push_back(name + ": " + layout->name + ": " + problem);
      }
    }
    const auto* malformed = draftkit::test::malformed_drawing(path);
    for (const ReadDiagnostic& d : outcome->stats.diagnostics) {
      if (d.code != "record-decode-failed" || !d.record_type) continue;
      if (malformed != nullptr && d.handle && malformed->holds_record(d.handle->value)) continue;
      EXPECT_FALSE(armed.contains(*d.record_type)) << d.message;
    }
  }
  EXPECT_GT(files, 0u);
  std::string summary;
  for (const auto& [kind, count] : kinds) summary += kind + " " + std::to_string(count) + "\n";
  std::printf("objects per kind over %zu drawings:\n%s", files, summary.c_str());
  for (const std::string& problem : link_problems) std::printf("layout link: %s\n", problem.c_str());
  EXPECT_TRUE(link_problems.empty()) << link_problems.size() << " layouts not linked both ways";
}

}  // namespace
}  // namespace draftkit::dwg
