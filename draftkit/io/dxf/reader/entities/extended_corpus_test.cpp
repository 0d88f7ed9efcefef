// Real drawings of the shared corpus: no record of an extended kind is left as an unknown entity.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "draftkit/io/dxf/reader/dxf_reader.h"
#include "draftkit/testing/corpus_test_support.h"

namespace draftkit::dxf {
namespace {

// These are the 35 table names plus the mixed-case "Format", which the reader upper-cases. An
// UnknownEntity carrying any of these names fails the test.
constexpr std::array<std::string_view, 36> kExtendedRecordNames{
    "LOAD", "JUMP", "RTEXT", "CAMERA", "FORMAT", "Format", "REPEAT", "ENDREP", "OLEFRAME", "POINTCLOUD",
    "POINTCLOUDEX", "XYGRIPENTITY", "SECTIONOBJECT", "ARCALIGNEDTEXT", "POSITIONMARKER", "ACDBPOINTCLOUD",
    "FLIPGRIPENTITY", "NAVISWORKSMODEL", "POLARGRIPENTITY", "ACDBPOINTCLOUDEX", "LINEARGRIPENTITY",
    "GEOPOSITIONMARKER", "ACAD_PROXY_ENTITY", "LAYOUTPRINTCONFIG", "XYPARAMETERENTITY", "COORDINATION_MODEL",
    "ROTATIONGRIPENTITY", "FLIPPARAMETERENTITY", "POINTPARAMETERENTITY", "VISIBILITYGRIPENTITY",
    "LINEARPARAMETERENTITY", "ROTATIONPARAMETERENTITY", "ALIGNMENTPARAMETERENTITY", "BASEPOINTPARAMETERENTITY",
    "VISIBILITYPARAMETERENTITY", "BLOCKANGULARCONSTRAINTPARAMETERENTITY"};

TEST(ExtendedEntitiesCorpus, NoExtendedRecordIsLeftUnknown) {
  // Without the corpus there is nothing to check, so the test is skipped rather than passed.
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus not present";
  std::size_t read = 0;
  for (const auto& path : draftkit::test::corpus_files({".dxf"})) {
    auto stream = open_dxf_stream(draftkit::test::read_file_text(path));
    // Files that fail to open or to read are skipped and not counted, so this test checks only the
    // records of drawings that read.
    if (!stream) continue;
    auto document = DxfReader(std::move(*stream)).read();
    if (!document) continue;
    ++read;
    for (const SharedEntity& entity : document->entities) {
      const auto* unknown = entity->get_if<UnknownEntity>();
      if (unknown == nullptr) continue;
      // find returns end() only when the unknown record's name is not an extended name, and that
      // is the passing case.
      EXPECT_EQ(std::find(kExtendedRecordNames.begin(), kExtendedRecordNames.end(), unknown->name),
                kExtendedRecordNames.end())
          << path << ": " << unknown->name;
    }
  }
  // At least one drawing must have been read, or the loop above would pass without checking
  // anything.
  EXPECT_GT(read, 0u);
}

}  // namespace
}  // namespace draftkit::dxf
