// Every DWG drawing of the shared corpus: each dynamic-block and solid-history record decodes,
// none fails and none stays an unknown object.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "draftkit/document/read_outcome.h"
#include "draftkit/io/dwg/dwg_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/dynamic_block_readers.h"
#include "draftkit/tables/unicode_case.h"
#include "draftkit/testing/corpus_test_support.h"

namespace draftkit::dwg {
namespace {

namespace dynblock = object_reader::dynamic_block;

// True for a name one of the two readers decodes: over no bytes at all they still answer a
// (zero) record for their own names and none for any other.
bool is_dynamic_block_record_name(const std::string& upper) {
  const auto none = std::make_shared<const std::vector<std::uint8_t>>();
  DwgMergedReader empty = DwgMergedReader::over_bytes(none, DwgVersion::AC18, DxfVersion::AC1018);
  if (dynblock::read_dynamic_block_data(empty, upper)) return true;
  DwgMergedReader other = DwgMergedReader::over_bytes(none, DwgVersion::AC18, DxfVersion::AC1018);
  return dynblock::read_solid_history_data(other, upper, DwgVersion::AC18, DxfVersion::AC1018)
      .has_value();
}

TEST(DynamicBlockCorpus, EveryRecordDecodes) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus absent";
  std::map<std::string, std::size_t> decoded_by_name;
  for (const auto& path : draftkit::test::corpus_files({".dwg"})) {
    std::vector<std::uint8_t> bytes = draftkit::test::read_file_bytes(path);
    const std::string release(bytes.begin(), bytes.begin() + std::min<std::size_t>(6, bytes.size()));
    if (release < "AC1012" || release > "AC1032") continue;
    SCOPED_TRACE(std::filesystem::relative(path, draftkit::test::corpus_dir()).generic_string());
    DwgReader reader(std::move(bytes), {}, true);
    auto outcome = reader.read();
    ASSERT_TRUE(outcome.has_value());
    const CadDocument& document = outcome->document;
    std::map<std::string, std::string> ours;  // class number -> upper-case DXF name
    for (const DxfClass& c : document.classes) {
      const std::string name = unicode_upper(c.dxf_name);
      if (is_dynamic_block_record_name(name)) ours[std::to_string(c.class_number)] = name;
    }
    for (const ReadDiagnostic& d : outcome->stats.diagnostics) {
      if (!d.record_type || !ours.contains(*d.record_type)) continue;
      ADD_FAILURE() << d.code << ": " << d.message;
    }
    for (const auto& [handle, object] : document.objects) {
      if (const auto* unknown = object_as<UnknownObject>(object)) {
        EXPECT_FALSE(is_dynamic_block_record_name(unicode_upper(unknown->name))) << unknown->name;
      } else if (const auto* dynamic = object_as<DynamicBlockObject>(object)) {
        ++decoded_by_name[dynamic->dxf_name];
      }
    }
  }
  std::printf("dynamic-block and solid-history objects per class name:\n");
  for (const auto& [name, count] : decoded_by_name) std::printf("  %s %zu\n", name.c_str(), count);
}

}  // namespace
}  // namespace draftkit::dwg
