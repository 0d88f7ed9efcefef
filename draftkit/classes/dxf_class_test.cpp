/*
 * Checks the class table through its public calls: the values create() fills in, the full default
 * table that update_defaults() adds to an empty collection, how declared classes survive
 * update_defaults(), the numbering and count-only updates of add_or_update(), and push_raw()
 * keeping given numbers. Many lookups use a letter case other than the stored name's to exercise
 * the upper-cased index.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "draftkit/classes/dxf_class.h"

namespace draftkit {
namespace {

TEST(DxfClass, CreateGivesAnObjectClassWithTheDefaultApplication) {
  const DxfClass cls = DxfClass::create("XRECORD", "AcDbXrecord");
  EXPECT_EQ(cls.dxf_name, "XRECORD");
  EXPECT_EQ(cls.class_name, "AcDbXrecord");
  EXPECT_EQ(cls.application_name, "ObjectDBX Classes");
  EXPECT_EQ(cls.item_class_id, 499);
  EXPECT_EQ(cls.class_number, 0);
  EXPECT_EQ(cls.instance_count, 0);
  EXPECT_FALSE(cls.was_a_proxy || cls.is_an_entity);
}

TEST(DxfClassCollection, UpdateDefaultsOnEmptyGivesTheFullTable) {
  DxfClassCollection classes;
  classes.update_defaults();
  ASSERT_EQ(classes.len(), 260u);

  int odbx = 0, zero_flags = 0, entities = 0;
  for (std::size_t i = 0; i < classes.len(); ++i) {
    const DxfClass& cls = classes.classes()[i];
    // On an empty collection each default is numbered by its position, 500 + i, so the numbers run
    // from 500 to 759.
    EXPECT_EQ(cls.class_number, static_cast<int16_t>(500 + i)) << cls.dxf_name;
    EXPECT_EQ(cls.item_class_id, cls.is_an_entity ? 498 : 499) << cls.dxf_name;
    EXPECT_FALSE(cls.class_name.empty()) << cls.dxf_name;
    // Each lookup must land on this very element, which holds only if no two defaults share an
    // upper-cased name.
    EXPECT_EQ(classes.get(cls.dxf_name), &cls) << "names are unique";
    odbx += cls.application_name == "ObjectDBX Classes";
    zero_flags += cls.proxy_flags == 0;
    entities += cls.is_an_entity;
  }
  EXPECT_EQ(odbx, 199);
  EXPECT_EQ(zero_flags, 219);
  EXPECT_EQ(entities, 51);
  EXPECT_EQ(classes.classes().front().dxf_name, "MESH");
  EXPECT_EQ(classes.classes().back().dxf_name, "MLINESTYLE");
  // MLINESTYLE is the last of 260 rows, so 500 + 259.
  EXPECT_EQ(classes.get("MLINESTYLE")->class_number, 759);

  struct Row {
    const char* dxf_name;
    const char* class_name;
    const char* application;
    int16_t flags;
    bool entity;
  };
  // A sample of rows with differing applications, flags and entity kinds, including the mixed-case
  // names Wall, McDbContainer2 and Format, which must still be found through the upper-cased
  // index.
  const Row rows[] = {
      {"MESH", "AcDbSubDMesh", "AcDbSubDMesh|Description: AutoCAD subD mesh", 4095, true},
      {"ACAD_TABLE", "AcDbTable", "ObjectDBX Classes", 1025, true},
      {"IMAGE", "AcDbRasterImage", "ISM", 127, true},
      {"LIGHT", "AcDbLight", "SCENEOE", 1153, true},
      {"MULTILEADER", "AcDbMLeader", "ACDB_MLEADER_CLASS", 1025, true},
      {"LOFTEDSURFACE", "AcDbLoftedSurface", "ObjectDBX Classes", 0, true},
      {"ACDBASSOCDEPENDENCY", "AcDbAssocDependency", "ObjectDBX Classes", 0, false},
      {"CSACDOCUMENTOPTIONS", "CDocDataContainer", "\"DERU003_CSAPP\"", 4095, false},
      {"RAPIDRTRENDERENVIRONMENT", "AcDbIBLBackground", "SCENEOE", 0, false},
      {"ACDBPOINTCLOUDDEF_EX", "AcDbPointCloudDefEx", "AcDbPointCloudObj", 1024, false},
      {"ACAD_PROXY_ENTITY_WRAPPER", "AcDbProxyEntityWrapper", "ObjectDBX Classes", 0, true},
      {"XREFPANELOBJECT", "ExAcXREFPanelObject", "EXAC_ESW", 0, false},
      {"Wall", "PtDbWall", "NanoSPDS", 0, true},
      {"McDbContainer2", "McDbContainer2", "NanoSPDS", 0, false},
      {"XRECORD", "AcDbXrecord", "ObjectDBX Classes", 0, false},
      {"MLEADERSTYLE", "AcDbMLeaderStyle", "ACDB_MLEADERSTYLE_CLASS", 4095, false},
      {"Format", "mcsDbObjectFormat", "NanoSPDS", 0, true},
      {"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", "ISM", 1, false},
      {"SPATIAL_FILTER", "AcDbSpatialFilter", "ObjectDBX Classes", 1, false},
  };
  for (const Row& row : rows) {
    const DxfClass* cls = classes.get(row.dxf_name);
    ASSERT_NE(cls, nullptr) << row.dxf_name;
    EXPECT_EQ(cls->dxf_name, row.dxf_name);  // the table's own letter case is kept
    EXPECT_EQ(cls->class_name, row.class_name) << row.dxf_name;
    EXPECT_EQ(cls->application_name, row.application) << row.dxf_name;
    EXPECT_EQ(cls->proxy_flags, row.flags) << row.dxf_name;
    EXPECT_EQ(cls->is_an_entity, row.entity) << row.dxf_name;
  }

  struct Versioned {
    const char* dxf_name;
    uint32_t dwg_version;
    uint32_t maintenance_version;
  };
  // The first five rows carry nonzero DWG and maintenance versions; the last two check that these
  // other classes keep 0.
  const Versioned versions[] = {
      {"ACDBASSOCNETWORK", 27, 45},
      {"ACDBASSOCVARIABLE", 27, 45},
      {"ACDBASSOC2DCONSTRAINTGROUP", 27, 45},
      {"ACDBASSOCGEOMDEPENDENCY", 27, 29},
      {"ACDBASSOCVALUEDEPENDENCY", 27, 29},
      {"ACDBASSOCDEPENDENCY", 0, 0},
      {"ACAD_TABLE", 0, 0},
  };
  for (const Versioned& v : versions) {
    EXPECT_EQ(classes.get(v.dxf_name)->dwg_version, v.dwg_version) << v.dxf_name;
    EXPECT_EQ(classes.get(v.dxf_name)->maintenance_version, v.maintenance_version) << v.dxf_name;
  }
}

TEST(DxfClassCollection, UpdateDefaultsKeepsDeclaredClasses) {
  DxfClassCollection classes;
  // A lower-case name is stored as given; the index still files it under MULTILEADER.
  DxfClass declared = DxfClass::create("multileader", "FromTheFile");
  declared.instance_count = 9;
  classes.add_or_update(declared);
  // The collection is empty, so the new class gets 500 + 0.
  ASSERT_EQ(classes.get("MULTILEADER")->class_number, 500);

  classes.update_defaults();
  // update_defaults() skips MULTILEADER because its upper-cased name is already indexed, so the
  // declared class stands in for the default and the total stays 260.
  ASSERT_EQ(classes.len(), 260u);  // MULTILEADER not added twice
  const DxfClass* kept = classes.get("MultiLeader");
  EXPECT_EQ(kept->class_name, "FromTheFile");
  EXPECT_EQ(kept->instance_count, 9);
  EXPECT_EQ(kept->class_number, 500);
  // The defaults take 500 + count at their turn: MESH is second, OLE2FRAME follows the skip.
  EXPECT_EQ(classes.get("MESH")->class_number, 501);
  EXPECT_EQ(classes.get("LIGHT")->class_number, 512);
  EXPECT_EQ(classes.get("OLE2FRAME")->class_number, 513);
  // The last default still lands on 759, since 259 classes precede it either way.
  EXPECT_EQ(classes.get("MLINESTYLE")->class_number, 759);

  classes.update_defaults();  // running again changes nothing
  EXPECT_EQ(classes.len(), 260u);
}

TEST(DxfClassCollection, AddOrUpdateNumbersNewClassesAndOnlyUpdatesCounts) {
  DxfClassCollection classes;
  DxfClass numbered = DxfClass::create("CUSTOM_A", "A");
  numbered.class_number = 612;
  classes.add_or_update(numbered);

  struct Case {
    const char* name;
    int16_t given;
    int16_t expected;
  };
  // CUSTOM_A already holds a place, so the first renumbered class gets 500 + 1 and each later one
  // adds one. 499 and -5 are below 500 and renumbered; 500 itself is kept.
  const Case cases[] = {
      {"CUSTOM_B", 0, 501}, {"CUSTOM_C", 499, 502}, {"CUSTOM_D", -5, 503}, {"CUSTOM_E", 500, 500}};
  for (const Case& c : cases) {
    DxfClass cls = DxfClass::create(c.name, c.name);
    cls.class_number = c.given;
    classes.add_or_update(cls);
    EXPECT_EQ(classes.get(c.name)->class_number, c.expected) << c.name;
  }
  EXPECT_EQ(classes.get("custom_a")->class_number, 612);

  DxfClass update = DxfClass::create("Custom_A", "Other");
  update.instance_count = 42;
  update.class_number = 700;
  update.proxy_flags = 1;
  update.is_an_entity = true;
  // The name is known in another case, so only instance_count changes; the differing class name,
  // number, flags and entity flag are dropped and no class is added.
  classes.add_or_update(update);
  EXPECT_EQ(classes.len(), 5u);
  const DxfClass* stored = classes.get("CUSTOM_A");
  EXPECT_EQ(stored->instance_count, 42);
  EXPECT_EQ(stored->class_name, "A");
  EXPECT_EQ(stored->dxf_name, "CUSTOM_A");
  EXPECT_EQ(stored->class_number, 612);
  EXPECT_EQ(stored->proxy_flags, 0);
  EXPECT_FALSE(stored->is_an_entity);
  EXPECT_TRUE(classes.contains("custom_e"));
  EXPECT_FALSE(classes.contains("CUSTOM_F"));
}

TEST(DxfClassCollection, PushRawKeepsFileNumbers) {
  DxfClassCollection classes;
  DxfClass cls = DxfClass::create("ACDBPLACEHOLDER", "AcDbPlaceHolder");
  cls.class_number = 517;
  classes.push_raw(cls);
  // ACDBPLACEHOLDER counts as declared, so the defaults fill the list up to 260 and MESH gets 500
  // + 1.
  classes.update_defaults();
  EXPECT_EQ(classes.len(), 260u);
  EXPECT_EQ(classes.get("ACDBPLACEHOLDER")->class_number, 517);
  EXPECT_EQ(classes.get("MESH")->class_number, 501);

  DxfClass renamed = DxfClass::create("AcDbPlaceHolder", "AcDbPlaceHolder2");
  renamed.class_number = 800;
  // push_raw does not merge: the list grows to 261 and the index now points at the newer class.
  classes.push_raw(renamed);
  EXPECT_EQ(classes.len(), 261u);
  EXPECT_EQ(classes.get("acdbplaceholder")->class_number, 800);
}

}  // namespace
}  // namespace draftkit
