// Every DWG drawing of the shared corpus: no context-data record fails to decode, and every
// object left unknown keeps its raw bytes. Prints, per class DXF name, how many objects stay
// unknown (the list shrinks as the class readers grow).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "draftkit/io/dwg/builder/context_data_reader.h"
#include "draftkit/io/dwg/dwg_reader.h"
#include "draftkit/tables/unicode_case.h"
#include "draftkit/testing/corpus_test_support.h"

namespace draftkit::dwg {
namespace {

TEST(ClassNamedObjectsCorpus, ContextRecordsDecodeAndUnknownObjectsKeepTheirBytes) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus absent";
  std::map<std::string, std::size_t> unknown_by_name;
  std::size_t files = 0;
  std::size_t contexts = 0;
  for (const auto& path : draftkit::test::corpus_files({".dwg"})) {
    std::vector<std::uint8_t> bytes = draftkit::test::read_file_bytes(path);
    const std::string release(bytes.begin(), bytes.begin() + std::min<std::size_t>(6, bytes.size()));
    if (release < "AC1012" || release > "AC1032") continue;
    ++files;
    SCOPED_TRACE(std::filesystem::relative(path, draftkit::test::corpus_dir()).generic_string());
    DwgReader reader(std::move(bytes), {}, true);
    auto outcome = reader.read();
    ASSERT_TRUE(outcome.has_value());
    const CadDocument& document = outcome->document;

    std::map<std::string, std::string> context_classes;  // class number -> DXF name
    for (const DxfClass& c : document.classes) {
      const std::string name = unicode_upper(c.dxf_name);
      if (is_object_context_data_name(name)) {
        context_classes[std::to_string(c.class_number)] = c.dxf_name;
      }
    }
    for (const ReadDiagnostic& d : outcome->stats.diagnostics) {
      if (d.code != "record-decode-failed" || !d.record_type) continue;
      EXPECT_FALSE(context_classes.contains(*d.record_type)) << d.message;
    }
    for (const auto& [handle, object] : document.objects) {
      if (const auto* context = object_as<Box<ObjectContextDataObject>>(object)) {
        (void)context;
        ++contexts;
      }
      const auto* unknown = object_as<UnknownObject>(object);
      if (unknown == nullptr) continue;
      EXPECT_TRUE(unknown->raw_data.has_value()) << unknown->name;
      ++unknown_by_name[unknown->name];
    }
  }
  EXPECT_GT(files, 0u);
  std::printf("context-data objects over %zu drawings: %zu\nunknown objects per class name:\n",
              files, contexts);
  for (const auto& [name, count] : unknown_by_name) std::printf("  %s %zu\n", name.c_str(), count);
}

}  // namespace
}  // namespace draftkit::dwg
