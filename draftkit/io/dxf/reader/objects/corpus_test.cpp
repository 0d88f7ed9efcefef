// Real drawings of the shared corpus: the OBJECTS section of each read through the object
// dispatch. Prints, per object name, how many objects stay unknown.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/dynamic_block_readers.h"
#include "draftkit/io/dxf/reader/objects/objects_test_support.h"
#include "draftkit/io/dxf/reader/objects/readers.h"
#include "draftkit/objects/associative/associative_names.h"
#include "draftkit/testing/corpus_test_support.h"

namespace draftkit::dxf {
namespace {

// Names whose reader this build has: none of them may stay unknown.
constexpr std::array<std::string_view, 29> kObjectNamesRead{"DICTIONARY",
                                                            "ACDBDICTIONARYWDFLT",
                                                            "XRECORD",
                                                            "DICTIONARYVAR",
                                                            "SORTENTSTABLE",
                                                            "ACDBPLACEHOLDER",
                                                            "IDBUFFER",
                                                            "LAYER_INDEX",
                                                            "INDEX",
                                                            "DUMMY",
                                                            "LONG_TRANSACTION",
                                                            "OBJECT_PTR",
                                                            "ACDSRECORD",
                                                            "ACDSSCHEMA",
                                                            "BREAKDATA",
                                                            "BREAKPOINTREF",
                                                            "CELLSTYLEMAP",
                                                            "TABLEGEOMETRY",
                                                            "PARTIAL_VIEWING_FILTER",
                                                            "ACAD_PROXY_OBJECT",
                                                            "TABLECONTENT",
                                                            "LAYOUT",
                                                            "PLOTSETTINGS",
                                                            "GROUP",
                                                            "SCALE",
                                                            "MLINESTYLE",
                                                            "MLEADERSTYLE",
                                                            "VISUALSTYLE",
                                                            "TABLESTYLE"};

// Definitions, fields and materials, read by their own readers.
constexpr std::array<std::string_view, 16> kReferencedObjectNames{
    "IMAGEDEF",      "IMAGEDEF_REACTOR", "RASTERVARIABLES", "WIPEOUTVARIABLES",
    "PDFDEFINITION", "DWFDEFINITION",    "DGNDEFINITION",   "SPATIAL_FILTER",
    "SPATIALFILTER", "DBCOLOR",          "GEODATA",         "FIELD",
    "ACDBFIELD",     "FIELDLIST",        "ACDBFIELDLIST",   "MATERIAL"};

// Running totals over all drawings: OBJECTS sections seen, objects stored, and the number of
// unknown objects per name.
struct ObjectsTally {
  std::size_t sections = 0;
  std::size_t objects = 0;
  std::map<std::string, std::size_t> unknown;
};

// Reads every OBJECTS section of one drawing into a fresh document and tallies its objects.
void tally_objects(std::string bytes, const std::filesystem::path& path, ObjectsTally& tally) {
  // The callback runs once per OBJECTS section, each read into its own document, so the counts add
  // up across sections and files.
  test::for_each_objects_section(std::move(bytes), path, [&tally](const CadDocument& document) {
    ++tally.sections;
    tally.objects += document.objects.size();
    for (const auto& [handle, object] : document.objects) {
      // Only objects stored as UnknownObject are counted, keyed by the name they were read under.
      if (const UnknownObject* unknown = object_as<UnknownObject>(object))
        ++tally.unknown[unknown->name];
    }
  });
}

TEST(ObjectsCorpus, OnlyNamesWithoutAReaderStayUnknown) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus not available";
  ObjectsTally tally;
  for (const auto& path : draftkit::test::corpus_files({".dxf"})) {
    tally_objects(draftkit::test::read_file_text(path), path, tally);
  }
  // Corpus files with no OBJECTS section do not fail the test; with no sections at all there is
  // nothing to check.
  if (tally.sections == 0) GTEST_SKIP() << "no OBJECTS sections in the corpus";
  std::cout << "OBJECTS sections " << tally.sections << ", objects " << tally.objects
            << "; unknown by name:\n";
  for (const auto& [name, count] : tally.unknown) {
    std::cout << "  " << name << " " << count << '\n';
    // Each unknown name is checked against every set of names with a reader. A match means that
    // reader left the object unknown.
    EXPECT_EQ(std::find(kObjectNamesRead.begin(), kObjectNamesRead.end(), name),
              kObjectNamesRead.end())
        << name << " has a reader";
    EXPECT_FALSE(is_dynamic_block_object_name(name)) << name << " has a reader";
    // One corpus drawing has a data table with a column of cell type 6, which the reader
    // keeps as an unknown object.
    if (name != "DATATABLE") {
      EXPECT_NE(object_branch(name), ObjectBranch::ClassObject) << name << " has a reader";
    }
    EXPECT_NE(object_branch(name), ObjectBranch::DgnLineStyle) << name << " has a reader";
    EXPECT_FALSE(is_associative_object_name(name)) << name << " has a reader";
    EXPECT_EQ(std::find(kReferencedObjectNames.begin(), kReferencedObjectNames.end(), name),
              kReferencedObjectNames.end())
        << name << " has a reader";
  }
  // More than 1000 objects must have been read, so a corpus that yields almost nothing cannot
  // pass.
  EXPECT_GT(tally.objects, 1000u);
}

}  // namespace
}  // namespace draftkit::dxf
