// Real drawings whose solid histories keep their sweep profiles as DWG bits: read as DXF with the
// DWG decoder installed (as the program does), every such profile decodes into an entity.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/embedded_entities.h"
#include "draftkit/io/dxf/reader/dxf_reader.h"
#include "draftkit/io/dxf/reader/xdata_recorder.h"
#include "draftkit/testing/corpus_test_support.h"

namespace drawscan {
namespace {

TEST(SolidHistoryCorpus, SweepProfilesOfDxfDrawingsDecode) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "no corpus";
  draftkit::dwg::object_reader::entities::install_dwg_embedded_entity_decoder();
  std::size_t profiles = 0;
  for (const char* name : {"example_2007.dxf", "example_2010.dxf"}) {
    const auto path = draftkit::test::corpus_dir() / "libredwg/test/test-data" / name;
    if (!std::filesystem::exists(path)) continue;
    auto stream = draftkit::dxf::open_dxf_stream(draftkit::test::read_file_text(path));
    ASSERT_TRUE(stream.has_value()) << path;
    auto document = draftkit::dxf::DxfReader(std::move(*stream), {}).read();
    ASSERT_TRUE(document.has_value()) << path << ": " << document.error().message();
    for (const auto& [handle, object] : document->objects) {
      const auto* record = draftkit::object_as<draftkit::DynamicBlockObject>(object);
      const auto* node =
          record ? std::get_if<draftkit::SolidHistoryNode>(&record->data.value) : nullptr;
      const auto* sweep = node ? std::get_if<draftkit::SolidHistoryNode::Sweep>(&node->kind) : nullptr;
      if (sweep == nullptr) continue;
      for (const draftkit::SolidHistoryEntity& profile : sweep->sweep.entities) {
        if (profile.type_code == 0) continue;
        ++profiles;
        ASSERT_TRUE(profile.entity.has_value()) << path << " node " << handle.value;
        EXPECT_FALSE(std::holds_alternative<draftkit::EmbeddedEntity::Raw>(profile.entity->value))
            << path << " node " << handle.value << " type " << profile.type_code;
      }
    }
  }
  if (profiles == 0) GTEST_SKIP() << "no sweep profiles in the corpus";
}

}  // namespace
}  // namespace drawscan
