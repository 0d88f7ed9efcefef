// Real drawings whose solid histories keep their sweep profiles as DWG bits: read as DXF with the
// DWG decoder (as the program does), every such profile decodes into an entity.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dwg/driver/open_drawing.h"
#include "draftkit/testing/corpus_test_support.h"

namespace drawscan {
namespace {

TEST(SolidHistoryCorpus, SweepProfilesOfDxfDrawingsDecode) {
  // Skips rather than fails when no corpus is present on the machine.
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "no corpus";
  std::size_t profiles = 0;
  for (const char* name : {"example_2007.dxf", "example_2010.dxf"}) {
    const auto path = draftkit::test::corpus_dir() / "libredwg/test/test-data" / name;
    // A missing file is passed over silently, so only the files that exist add profiles.
    if (!std::filesystem::exists(path)) continue;
    auto outcome = draftkit::open_drawing(path.string());
    ASSERT_TRUE(outcome.has_value()) << path << ": " << outcome.error().message();
    for (const auto& [handle, object] : outcome->document.objects) {
      // Three conditional steps each yield null and skip the object: not a DynamicBlockObject,
      // data not a SolidHistoryNode, or a node kind other than Sweep.
      const auto* record = draftkit::object_as<draftkit::DynamicBlockObject>(object);
      const auto* node =
          record ? std::get_if<draftkit::SolidHistoryNode>(&record->data.value) : nullptr;
      const auto* sweep = node ? std::get_if<draftkit::SolidHistoryNode::Sweep>(&node->kind) : nullptr;
      if (sweep == nullptr) continue;
      for (const draftkit::SolidHistoryEntity& profile : sweep->sweep.entities) {
        // Entries with type code 0 are neither counted nor checked.
        if (profile.type_code == 0) continue;
        ++profiles;
        ASSERT_TRUE(profile.entity.has_value()) << path << " node " << handle.value;
        // An entity left as the Raw alternative fails the check.
        EXPECT_FALSE(std::holds_alternative<draftkit::EmbeddedEntity::Raw>(profile.entity->value))
            << path << " node " << handle.value << " type " << profile.type_code;
      }
    }
  }
  // With no profile found the test reports skipped, so a corpus without sweeps never passes
  // vacuously.
  if (profiles == 0) GTEST_SKIP() << "no sweep profiles in the corpus";
}

}  // namespace
}  // namespace drawscan
