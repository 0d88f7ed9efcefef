// View representations, data links and tables, section objects and view styles.
#include <gtest/gtest.h>

#include <string>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_test_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/class_object_readers.h"

namespace draftkit::dwg::object_reader::objects {
namespace {

using namespace dwg::test;  // NOLINT
using SectionData = ClassObjectData;

// Object type passed to every round trip in this file.
constexpr std::uint16_t kSectionClassType = 502;

// Writes a body with write, reads it back as the named class object for the release's family and
// DXF version, and expects it to hold T. On a failed read or a different alternative it returns a
// default T, so the later checks fail instead of std::get throwing.
template <class T>
T read_section_kind(Release rel, std::string_view name, const BodyWriter& write) {
  const auto out = object_round_trip(rel, kSectionClassType, write, [&](DwgMergedReader& r) {
    return read_class_object_data(r, name, rel.family, rel.release);
  });
  EXPECT_TRUE(out && std::holds_alternative<T>(out->value)) << name;
  return out && std::holds_alternative<T>(out->value) ? std::get<T>(out->value) : T{};
}

// Works like read_section_kind but keeps the optional and hands back the reader's message text,
// for cases that must fail or must report a problem.
std::optional<ClassObjectData> read_section_with_message(Release rel, std::string_view name,
                                                 const BodyWriter& write, std::string& message) {
  auto [out, text] = object_read_with_message(rel, kSectionClassType, write, [&](DwgMergedReader& r) {
    return read_class_object_data(r, name, rel.family, rel.release);
  });
  message = text;
  return out;
}

// A view representation up to its sketches, with the given sketch writer.
void write_view_rep_head(Body& b) {
  // In read order: ints_1 gets 1 to 5, then the name "rep", int_6, int_7, text_2, long_1, flag_1,
  // int_8 and long_2.
  b.bl(1).bl(2).bl(3).bl(4).bl(5).t("rep").bl(6).bl(7).t("t2").bll(8).b(true).bl(9).bll(10);
  // Stamp head: int 11, then shorts 12 and 13.
  b.bl(11).bs(12).bs(13);
  // Stamp bytes 1 to 8 are put together lowest first, which gives the raw_value 0x0807060504030201
  // checked below.
  for (std::uint8_t k = 1; k <= 8; ++k) b.rc(k);
  b.rc(14);
  // Sixteen reals holding 0 to 15, so reals[15] reads back as 15.
  for (int k = 0; k < 16; ++k) b.bd(k);
  // int_9, long_3, int_10 and int_11; each test then writes the sketch count.
  b.bl(15).bll(16).bl(17).bl(18);
}

TEST(ViewRepReaders, SketchesPathsAndOptionalParts) {
  const auto rep = read_section_kind<SectionData::ViewRep>(kAc1032, "ACDBVIEWREP", [](Body& b) {
    write_view_rep_head(b);
    // Three sketches follow.
    b.bl(3);
    // Sketch 1: ints 1 and 2, one reference (handle 0x10 with its flag set), int_3 of 3 and flag_1
    // set.
    b.bl(1).bl(2).bl(1).h(0x10).b(true).bl(3).b(true).bl(7).b(false);  // kind 7: no geometry
    // Sketch 2 has no references and kind 19, so it becomes a Line from (1,2,3) to (4,5,6),
    // followed by flag_2 set.
    b.bl(1).bl(2).bl(0).bl(3).b(false).bl(19).bd3({1, 2, 3}).bd3({4, 5, 6}).b(true);
    // Sketch 3 has kind 42, a spline: two flags, short 4 and real 0.5.
    b.bl(1).bl(2).bl(0).bl(3).b(false).bl(42).b(true).b(false).bs(4).bd(0.5);
    // Spline groups: two reals 1 and 2, an empty second group, then one point (7,8,9).
    b.bl(2).bl(0).bl(0).bd(1).bd(2).bl(0).bl(0).bl(0).bl(1).bl(0).bl(0).bd3({7, 8, 9});
    // flag_2 of the spline sketch, which is read after its geometry.
    b.b(true);
    // Handles 0x20 to 0x26 fill the seven entries of handles_1.
    for (std::uint64_t k = 0; k < 7; ++k) b.h(0x20 + k);
    // Raw doubles raw_1 and raw_2, real_17, handle_8, flag_2, short_1 of 5, handle_9 and
    // handle_10.
    b.rd(1.5).rd(2.5).bd(3.5).h(0x30).b(true).bs(5).h(0x31).h(0x32);
    // Two object paths: a stored 2 means three handles, and a stored 0 still means one.
    b.bl(2).t("p1").bs(2).h(0x40).h(0x41).h(0x42).t("p2").bs(0).h(0x43);
    b.bl(0);  // int_12 0: no optional handle
    // flag_3, handle_11, then the ints and longs, ending with long_5 of 6.
    b.b(true).h(0x50).bl(1).bl(2).bll(3).bl(4).bl(5).bll(6);
    b.b(false).h(0x51);  // no block path: the last handle follows the bit
  });
  EXPECT_EQ(rep.name, "rep");
  EXPECT_EQ(rep.stamp.raw_value, 0x0807060504030201u);
  EXPECT_EQ(rep.reals[15], 15.0);
  ASSERT_EQ(rep.sketches.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<ViewRepSketchGeometry::None>(rep.sketches[0].geometry.value));
  EXPECT_EQ(rep.sketches[0].references.size(), 1u);
  EXPECT_FALSE(rep.sketches[0].flag_2);
  const auto& line = std::get<ViewRepSketchGeometry::Line>(rep.sketches[1].geometry.value);
  EXPECT_EQ(line.kind, 19);
  EXPECT_EQ(line.point_2, (Vector3{4, 5, 6}));
  const auto& spline = std::get<ViewRepSketchGeometry::Spline>(rep.sketches[2].geometry.value);
  EXPECT_EQ(spline.values_1, (std::vector<double>{1, 2}));
  EXPECT_TRUE(spline.values_2.empty());
  EXPECT_EQ(spline.points, (std::vector<Vector3>{{7, 8, 9}}));
  EXPECT_EQ(rep.handles_1[6], Handle(0x26));
  EXPECT_EQ(rep.raw_2, 2.5);
  ASSERT_EQ(rep.object_paths.size(), 2u);
  EXPECT_EQ(rep.object_paths[0].handles.size(), 3u);
  EXPECT_EQ(rep.object_paths[1].handles, (std::vector<Handle>{Handle(0x43)}));
  EXPECT_FALSE(rep.optional_handle);
  EXPECT_EQ(rep.long_5, 6u);
  EXPECT_FALSE(rep.block_path);
  EXPECT_EQ(rep.handle_12, Handle(0x51));

  // AC1024 variant with no sketches and no object paths that takes both optional branches.
  const auto with_path = read_section_kind<SectionData::ViewRep>(kAc1024, "ACDBVIEWREP", [](Body& b) {
    write_view_rep_head(b);
    b.bl(0);
    for (std::uint64_t k = 0; k < 7; ++k) b.h(0x20 + k);
    b.rd(0).rd(0).bd(0).h(0x30).b(false).bs(0).h(0x31).h(0x32).bl(0);
    // int_12 is 4, which is nonzero, so handle 0x60 is read as optional_handle.
    b.bl(4).h(0x60);
    b.b(false).h(0x50).bl(0).bl(0).bll(0).bl(0).bl(0).bll(0);
    // The block path bit is set: name "blk", value 3, one entry of bytes 1 and 2 with handle 0x61,
    // then handle_12 0x62.
    b.b(true).t("blk").bl(3).bl(1).rc(1).rc(2).h(0x61).h(0x62);
  });
  EXPECT_EQ(with_path.optional_handle, Handle(0x60));
  ASSERT_TRUE(with_path.block_path);
  EXPECT_EQ(with_path.block_path->name, "blk");
  ASSERT_EQ(with_path.block_path->entries.size(), 1u);
  EXPECT_EQ(with_path.block_path->entries[0].byte_2, 2);
  EXPECT_EQ(with_path.block_path->entries[0].handle, Handle(0x61));
  EXPECT_EQ(with_path.handle_12, Handle(0x62));
}

TEST(ViewRepReaders, SmallRecords) {
  // Orientation definitions have no body, so an empty writer must still read back.
  read_section_kind<SectionData::ViewRepOrientationDef>(kAc1032, "ACDBVIEWREPORIENTATIONDEF", [](Body&) {});
  const auto source =
      read_section_kind<SectionData::ViewRepModelSpaceSource>(kAc1032, "ACDBVIEWREPMODELSPACESOURCE", [](Body& b) {
        b.b(true);
        for (std::uint32_t k = 1; k <= 6; ++k) b.bl(k);
        for (int k = 0; k < 16; ++k) b.bd(k);
        b.bl(7).bl(8);
        // This handle goes into the main stream, to match read_main_handle rather than the
        // ordinary handle reads.
        b.main().write_handle(5, 0x70);
        // Stamp: int 1, shorts 2 and 3, then eight zero bytes.
        b.bl(1).bs(2).bs(3);
        for (int k = 0; k < 8; ++k) b.rc(0);
        b.h(0x71).h(0x72).bl(9).bl(10).h(0x73);
      });
  EXPECT_EQ(source.main_handle, Handle(0x70));
  EXPECT_EQ(source.stamp.short_2, 3);
  EXPECT_EQ(source.handle_3, Handle(0x73));
  const auto set = read_section_kind<SectionData::ModelSpaceViewSelectionSet>(
      kAc1027, "ACDBSYMODELSPACEVIEWSELSET", [](Body& b) { b.bl(1).bl(2).h(0x10).h(0x11); });
  EXPECT_EQ(set.handles, (std::vector<Handle>{Handle(0x10), Handle(0x11)}));
}

TEST(DataTableReaders, ColumnsByType) {
  const auto table = read_section_kind<SectionData::DataTable>(kAc1024, "DATATABLE", [](Body& b) {
    // Flags 1, five columns, two rows and the name "tbl"; each column is then a type, a name and
    // two cells.
    b.bs(1).bl(5).bl(2).t("tbl");
    b.bl(1).t("int").bl(7).main().write_2bits(2);  // BL code 10: 0
    b.bl(2).t("real").main().write_2bits(1);       // BD code 01: 1.0
    b.bd(2.5);
    b.bl(3).t("text").t("a").t("b");
    b.bl(4).t("point").bd3({1, 2, 3}).bd3({4, 5, 6});
    // Type 5 takes the reader's default branch and reads handles.
    b.bl(5).t("handle").h(0x10).h(0x11);
  });
  EXPECT_EQ(table.flags, 1);
  EXPECT_EQ(table.row_count, 2);
  EXPECT_EQ(table.name, "tbl");
  ASSERT_EQ(table.columns.size(), 5u);
  EXPECT_EQ(table.columns[0].values[0].int_value, 7);
  EXPECT_EQ(table.columns[0].values[1].int_value, 0);
  EXPECT_EQ(table.columns[1].values[0].real_value, 1.0);
  EXPECT_EQ(table.columns[2].values[1].text_value, "b");
  // A text cell leaves int_value at 0 because only the field for the column's type is filled.
  EXPECT_EQ(table.columns[2].values[1].int_value, 0);
  EXPECT_TRUE(table.columns[3].values[0].text_value.empty());
  EXPECT_EQ(table.columns[3].values[1].point_value, (Vector3{4, 5, 6}));
  EXPECT_EQ(table.columns[4].values[1].handle_value, Handle(0x11));
  // validate is expected to accept the table as read.
  EXPECT_TRUE(DataTable::validate(table).has_value());

  // Zero rows give zero cells, yet all three column headers are still read, each with no values.
  const auto empty_rows = read_section_kind<SectionData::DataTable>(kAc1024, "DATATABLE", [](Body& b) {
    b.bs(0).bl(3).bl(0).t("");
    for (std::uint32_t k = 1; k <= 3; ++k) b.bl(k).t("c");
  });
  ASSERT_EQ(empty_rows.columns.size(), 3u);
  for (const DataTableColumn& column : empty_rows.columns) EXPECT_TRUE(column.values.empty());

  // Types 0 and 6 fall outside 1 to 5, so each body must give no object.
  for (const std::uint32_t bad : {0u, 6u}) {
    std::string message;
    EXPECT_FALSE(read_section_with_message(kAc1024, "DATATABLE",
                                   [bad](Body& b) { b.bs(0).bl(1).bl(1).t("").bl(bad).t("c").bl(1); },
                                   message))
        << bad;
  }
  const auto link = read_section_kind<SectionData::DataLink>(kAc1021, "DATALINK", [](Body& b) {
    // Four texts, three ints and eight shorts fill the fixed arrays; then come int_4, text_5, one
    // custom entry and the trailing handle.
    b.t("1").t("2").t("3").t("4").bl(1).bl(2).bl(3);
    for (std::uint16_t k = 0; k < 8; ++k) b.bs(k);
    b.bl(4).t("5").bl(1).h(0x10).t("custom").h(0x11);
  });
  EXPECT_EQ(link.texts[3], "4");
  EXPECT_EQ(link.shorts[7], 7);
  ASSERT_EQ(link.custom_data.size(), 1u);
  EXPECT_EQ(link.custom_data[0].text, "custom");
  EXPECT_EQ(link.handle, Handle(0x11));
}

// Writes one geometry setting; line_weight is written only for families that read it, AC15 and
// later.
void write_geometry_setting(Body& b, bool line_weight) {
  b.bl(1).bl(2).bl(3).cmc(1, 0xC2FF0000).t("layer").t("ltype").bd(1.5).t("plot");
  if (line_weight) b.bl(25);
  b.bs(10).bs(20).bs(1).t("ANSI31").bd(0.5).bd(2.0).bd(3.0);
}

TEST(SectionReaders, SettingsManagerAndViewStyles) {
  const auto settings = read_section_kind<SectionData::SectionSettings>(kAc1018, "SECTION_SETTINGS", [](Body& b) {
    // Section type 1 with a stored count of 6 but only four entries written; the reader's cap of
    // four keeps it from reading past them.
    b.bl(1).bl(6);
    for (int k = 0; k < 4; ++k) {
      // Each entry has its index as section type, no generation options, one source 0x10,
      // destination 0x11 and "dest", and one geometry setting.
      b.bl(k).bl(0).bl(1).h(0x10).h(0x11).t("dest").bl(1);
      write_geometry_setting(b, true);
    }
  });
  ASSERT_EQ(settings.type_settings.size(), 4u);
  EXPECT_EQ(settings.type_settings[3].section_type, 3u);
  EXPECT_EQ(settings.type_settings[0].geometry_settings[0].line_weight, 25u);
  EXPECT_EQ(settings.type_settings[0].geometry_settings[0].hatch_spacing, 3.0);

  const auto old = read_section_kind<SectionData::SectionSettings>(kAc1014, "SECTION_SETTINGS", [](Body& b) {
    // AC1014 record with one type setting, no sources and one geometry setting without
    // line_weight.
    b.bl(1).bl(1).bl(0).bl(0).bl(0).h(0x11).t("").bl(1);
    write_geometry_setting(b, false);
  });
  const SectionGeometrySettings& g = old.type_settings.at(0).geometry_settings.at(0);
  EXPECT_EQ(g.line_weight, 0u);
  EXPECT_EQ(g.face_transparency, 10);
  EXPECT_EQ(g.hatch_pattern_name, "ANSI31");

  std::string message;
  const auto manager =
      read_section_with_message(kAc1024, "SECTION_MANAGER", [](Body& b) { b.b(true).bs(0x8000); }, message);
  ASSERT_TRUE(manager);
  EXPECT_TRUE(std::get<SectionData::SectionManager>(manager->value).section_handles.empty());
  EXPECT_NE(message.find("Invalid DWG array count"), std::string::npos) << message;

  // Builds a detail view style writer; ac1032 adds the display name and style flags, which the
  // reader expects only for AC1032.
  const auto detail = [](bool ac1032) {
    return [ac1032](Body& b) {
      b.bs(1).t("desc").b(true);
      if (ac1032) b.t("Detail").bl(3);
      b.bs(2).bl(4).h(0x10).cmc(1, 0xC2FF0000).bd(5).t("IO").bd(6).rc(7).h(0x11).cmc(2, 0xC200FF00);
      b.bd(8).h(0x12).bl(9).cmc(3, 0xC20000FF).h(0x13).cmc(4, 0xC2FFFF00).bd(10).bl(11).bd(12);
      b.bl(13).t("%<\\AcVar ViewDetailId>%").h(0x14).bl(15).cmc(5, 0xC2FFFFFF).h(0x15).bl(16);
      b.cmc(6, 0xC2000000).rc(17);
    };
  };
  const auto newer = read_section_kind<SectionData::DetailViewStyle>(kAc1032, "ACDBDETAILVIEWSTYLE", detail(true));
  EXPECT_EQ(newer.base.display_name, "Detail");
  EXPECT_EQ(newer.base.style_flags, 3u);
  EXPECT_EQ(newer.identifier_placement, 7);
  EXPECT_EQ(newer.border_line_type_handle, Handle(0x15));
  EXPECT_EQ(newer.model_edge, 17);
  // The AC1027 read skips those two fields, so the base keeps its defaults while the later fields
  // still line up.
  const auto older = read_section_kind<SectionData::DetailViewStyle>(kAc1027, "DETAILVIEWSTYLE", detail(false));
  EXPECT_TRUE(older.base.display_name.empty());
  EXPECT_EQ(older.base.style_flags, 0u);
  EXPECT_EQ(older.detail_class_version, 2);
}

TEST(SectionReaders, SectionViewStyle) {
  const auto style = read_section_kind<SectionData::SectionViewStyle>(kAc1032, "SECTIONVIEWSTYLE", [](Body& b) {
    // Base with the AC1032 extras, then the section view style fields in read order.
    b.bs(1).t("desc").b(false).t("Section").bl(0);
    b.bs(2).bl(0x2A).h(0x10).cmc(1, 0xC2FF0000).bd(5).h(0x11).h(0x12).cmc(2, 0xC200FF00).bd(6);
    b.t("IOQ").bd(7).h(0x13).bl(8).cmc(3, 0xC20000FF).h(0x14).bl(9).cmc(4, 0xC2FFFF00).bd(10);
    b.bd(11).h(0x15).cmc(5, 0xC2FFFFFF).bd(12).bl(13).bd(14).bl(15).t("label");
    b.cmc(6, 0xC2000000).cmc(7, 0xC2000001).t("ANSI31").bd(16).bl(17).b(true).b(false);
    // int_1, real_1, int_2 and real_2, then a count of 2 and the angles 0.5 and 1.5.
    b.bl(18).bd(19).bl(20).bd(21).bl(2).bd(0.5).bd(1.5);
  });
  EXPECT_EQ(style.flags, 0x2Au);
  EXPECT_EQ(style.arrow_end_symbol_handle, Handle(0x12));
  EXPECT_EQ(style.end_line_overshoot, 11.0);
  EXPECT_EQ(style.hatch_pattern, "ANSI31");
  EXPECT_EQ(style.real_2, 21.0);
  EXPECT_EQ(style.angles, (std::vector<double>{0.5, 1.5}));
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::objects
