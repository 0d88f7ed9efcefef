// Real drawings of the shared corpus: every context-data object is read by its reader, and its
// scale handle names a SCALE object of the same drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/objects/objects_test_support.h"
#include "draftkit/testing/corpus_test_support.h"

namespace draftkit::dxf {
namespace {

// Totals across every corpus file. contexts counts every context-data object, and linked counts
// those with a nonzero scale handle.
struct ContextTally {
  std::size_t contexts = 0;
  std::size_t linked = 0;
  std::vector<std::string> unknown;   // context names left unknown
  std::vector<std::string> unscaled;  // scale handles that name no SCALE
};

void tally_context_objects(std::string bytes, const std::filesystem::path& path, ContextTally& tally) {
  test::for_each_objects_section(std::move(bytes), path, [&](const CadDocument& document) {
    for (const auto& [handle, object] : document.objects) {
      if (const UnknownObject* unknown = object_as<UnknownObject>(object)) {
        // A class that context_data_for_class recognizes should have been read as context data, so
        // finding it as an UnknownObject is recorded as a failure.
        if (context_data_for_class(unknown->name)) tally.unknown.push_back(path.string() + ": " + unknown->name);
        continue;
      }
      const ObjectContextDataObject* context = object_as<ObjectContextDataObject>(object);
      if (context == nullptr) continue;
      ++tally.contexts;
      // A zero scale handle counts as unlinked and is not looked up.
      if (context->scale_handle.value == 0) continue;
      ++tally.linked;
      const auto scale = document.objects.find(context->scale_handle);
      // The handle must resolve in the same document to an object that is a Scale. The record
      // names the context object's own handle, not the scale handle.
      if (scale == document.objects.end() || object_as<Scale>(scale->second) == nullptr) {
        tally.unscaled.push_back(path.string() + ": " + std::to_string(handle.value));
      }
    }
  });
}

// Skips when the corpus is absent. The unresolved scales are printed before the final expectation,
// so a failure shows which objects caused it.
TEST(ContextDataCorpus, EveryContextObjectIsReadAndNamesAScaleOfItsDrawing) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus not available";
  ContextTally tally;
  for (const auto& path : draftkit::test::corpus_files({".dxf"})) {
    tally_context_objects(draftkit::test::read_file_text(path), path, tally);
  }
  std::cout << "context-data objects " << tally.contexts << ", linked to a scale " << tally.linked << '\n';
  for (const std::string& unscaled : tally.unscaled) std::cout << "  no SCALE: " << unscaled << '\n';
  // Each class left unknown produces its own failure message.
  for (const std::string& unknown : tally.unknown) ADD_FAILURE() << "left unknown: " << unknown;
  EXPECT_TRUE(tally.unscaled.empty());
}

}  // namespace
}  // namespace draftkit::dxf
