/*
 * Feeds hand-written record bodies through the table readers. Each test writes a body with the
 * Body writer for one release, frames it as an object of a type code and checks the record the
 * reader returns. object_round_trip returns only that record. object_read_with_message also
 * returns the latched message, so the hostile-count tests can check both what was read and what
 * problem was kept. write_entry_flags and layer_with hold the layouts that change with the
 * release, so expectations can stay the same across releases.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/tables/table_readers.h"

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::tables {
namespace {

using namespace dwg::test;  // NOLINT

// Entry flags as the release stores them: 64-flag, xref index, xref dependent before AC1021,
// only the xref index from AC1021.
void write_entry_flags(Body& b, bool flag64, std::uint16_t xref_index, bool dependent) {
  // Families up to AC18 store three fields. Later ones keep only the BS index, from which the
  // reader derives the dependent flag, as the AC1021 cases below show.
  if (b.family() <= DwgVersion::AC18) {
    b.b(flag64).bs(xref_index).b(dependent);
  } else {
    b.bs(xref_index);
  }
}

// A LAYER body: `state` writes what follows the entry flags up to the colour.
DwgLayerData layer_with(Release rel, const std::function<void(Body&)>& state) {
  // Handles follow the colour in file order: xref block 0x11, plot style 0x12 from AC15, material
  // 0x13 from AC21, line type 0x14, then 0x15. The tests identify each field by these values.
  return object_round_trip(
      rel, kTypeLayer,
      [&](Body& b) {
        b.t("Walls");
        write_entry_flags(b, false, 0, false);
        state(b);
        b.cmc(1, 0xC3000001).h(0x11);
        if (b.family() >= DwgVersion::AC15) b.h(0x12);
        if (b.family() >= DwgVersion::AC21) b.h(0x13);
        b.h(0x14);
        // This handle depends on the release, not the family, which is why read_layer takes the
        // release as well: AC1024 and AC1027 bodies differ only here.
        if (b.release() >= DxfVersion::AC1027) b.h(0x15);
      },
      [&](DwgMergedReader& r) { return read_layer(r, rel.family, rel.release); });
}

TEST(TableReaders, EntryFlagsPerRelease) {
  struct Case {
    Release rel;
    std::function<void(Body&)> write;
    DwgTableEntryFlags expected;
  };
  // From AC1021 only the index is stored. In these cases 256 sets both xref_index_is_256 and
  // xref_dependent, while 0 and 257 set neither, so dependence follows only the exact value 256.
  const Case cases[] = {
      {kAc1018, [](Body& b) { b.b(true).bs(256).b(true); }, {true, true, true}},
      // Code 00 with the bytes 0x00 0x01 is 256 as well.
      {kAc1018, [](Body& b) { b.b(false).bb(0).rc(0x00).rc(0x01).b(false); }, {false, true, false}},
      {kAc1015, [](Body& b) { b.b(false).bs(255).b(true); }, {false, false, true}},
      {kAc1021, [](Body& b) { b.bs(256); }, {false, true, true}},
      {kAc1021, [](Body& b) { b.bs(0); }, {false, false, false}},
      {kAc1032, [](Body& b) { b.bs(257); }, {false, false, false}},
  };
  for (const Case& c : cases) {
    const auto flags = object_round_trip(c.rel, kTypeAppid, c.write, [&](DwgMergedReader& r) {
      return read_table_entry_flags(r, c.rel.family);
    });
    EXPECT_EQ(flags, c.expected) << c.rel.release.name();
  }
}

TEST(TableReaders, LayerFlagWordAndLineWeight) {
  struct Case {
    std::function<void(Body&)> word;
    bool frozen, off, frozen_new, locked, plotting;
    std::int16_t line_weight;
  };
  // The low five bits are state bits (1 frozen, 2 off, 4 frozen in new viewports, 8 locked, 16
  // plotting), and the value shifted right by five picks the line weight. For example 0x02F5 is
  // 757; 757 & 31 = 21 sets frozen, frozen-new and plotting, and 757 >> 5 = 23 gives 211. Indices
  // 28, 30 and 31 give -1, -2 and -3.
  const Case cases[] = {
      // code 11 (256): index 8, no state bits
      {[](Body& b) { b.bb(3); }, false, false, false, false, false, 30},
      // code 10 (0)
      {[](Body& b) { b.bb(2); }, false, false, false, false, false, 0},
      // code 01: one byte, so the index is at most 7
      {[](Body& b) { b.bb(1).rc(0xFF); }, true, true, true, true, true, 25},
      // code 00: all 16 bits; index 23
      {[](Body& b) { b.bs(0x02F5); }, true, false, true, false, true, 211},
      {[](Body& b) { b.bs(28 << 5); }, false, false, false, false, false, -1},
      {[](Body& b) { b.bs((30 << 5) | 2); }, false, true, false, false, false, -2},
      {[](Body& b) { b.bs((31 << 5) | 8); }, false, false, false, true, false, -3},
  };
  // Only releases from AC1015 store the flag word; AC1014's four plain bits are checked in
  // LayerHandlesPerRelease.
  for (const Release rel : {kAc1015, kAc1021, kAc1032}) {
    for (const Case& c : cases) {
      const DwgLayerData d = layer_with(rel, c.word);
      SCOPED_TRACE(rel.release.name());
      EXPECT_EQ(d.name, "Walls");
      EXPECT_EQ(d.frozen, c.frozen);
      EXPECT_EQ(d.off, c.off);
      EXPECT_EQ(d.frozen_in_new_viewports, c.frozen_new);
      EXPECT_EQ(d.locked, c.locked);
      EXPECT_EQ(d.plotting, c.plotting);
      EXPECT_EQ(d.line_weight, c.line_weight);
    }
  }
}

TEST(TableReaders, LayerHandlesPerRelease) {
  // AC1014: four state bits, always plotting, weight 0, no plot style or material.
  const DwgLayerData r14 =
      layer_with(kAc1014, [](Body& b) { b.b(true).b(false).b(true).b(false); });
  EXPECT_TRUE(r14.frozen);
  EXPECT_FALSE(r14.off);
  EXPECT_TRUE(r14.frozen_in_new_viewports);
  EXPECT_FALSE(r14.locked);
  EXPECT_TRUE(r14.plotting);
  EXPECT_EQ(r14.line_weight, 0);
  EXPECT_EQ(r14.color.color, Color::index(1));
  EXPECT_EQ(r14.xref_block, Handle(0x11));
  EXPECT_FALSE(r14.plot_style.has_value());
  EXPECT_FALSE(r14.material.has_value());
  EXPECT_EQ(r14.linetype, Handle(0x14));

  // A zero flag word means no state bits and weight index 0, so only the handles matter below.
  const auto word = [](Body& b) { b.bs(0); };
  const DwgLayerData r2004 = layer_with(kAc1018, word);
  EXPECT_EQ(r2004.color.color, Color::index(1));
  EXPECT_EQ(r2004.plot_style, Handle(0x12));
  EXPECT_FALSE(r2004.material.has_value());
  EXPECT_EQ(r2004.linetype, Handle(0x14));

  // AC1024 reads no trailing handle; the same record in an AC1027 file reads one more.
  const DwgLayerData r2010 = layer_with(kAc1024, word);
  EXPECT_EQ(r2010.material, Handle(0x13));
  EXPECT_EQ(r2010.linetype, Handle(0x14));
  EXPECT_FALSE(r2010.trailing.has_value());
  const DwgLayerData r2013 = layer_with(kAc1027, word);
  EXPECT_EQ(r2013.linetype, Handle(0x14));
  EXPECT_EQ(r2013.trailing, Handle(0x15));
}

TEST(TableReaders, TextStyleUcsVxAndAppId) {
  for (const Release rel : kAllReleases) {
    SCOPED_TRACE(rel.release.name());
    const auto style = object_round_trip(
        rel, kTypeStyle,
        [](Body& b) {
          b.t("Notes");
          // Index 256 with the dependent bit set reads as dependent in both flag layouts, so one
          // expected record fits every release.
          write_entry_flags(b, false, 256, true);
          b.b(true).b(false).bd(2.5).bd(0.8).bd(0.1).rc(6).bd(3.0).t("romans.shx").t("big.shx");
          b.h(0x21);
        },
        [&](DwgMergedReader& r) { return read_text_style(r, rel.family); });
    EXPECT_EQ(style, (DwgTextStyleData{"Notes", true, true, false, 2.5, 0.8, 0.1, 6, 3.0,
                                       "romans.shx", "big.shx", Handle(0x21)}));

    const bool r2000 = rel.family >= DwgVersion::AC15;
    const auto ucs = object_round_trip(
        rel, kTypeUcs,
        [&](Body& b) {
          b.t("Front");
          write_entry_flags(b, true, 3, false);
          b.bd3({1, 2, 3}).bd3({0, 1, 0}).bd3({-1, 0, 0});
          // From AC15 the UCS adds elevation 4.5, ortho view type 2 and ortho type 5 before the
          // xref handle, and the base and named UCS handles after it. Earlier releases leave
          // named_ucs at 0.
          if (r2000) b.bd(4.5).bs(2).bs(5);
          b.h(0x31);
          if (r2000) b.h(0x32).h(0x33);
        },
        [&](DwgMergedReader& r) { return read_ucs(r, rel.family); });
    EXPECT_EQ(ucs.name, "Front");
    // flag64 is written as true, but only the pre-AC1021 layout stores it, so later releases read
    // false.
    EXPECT_EQ(ucs.flags.flag64, rel.family <= DwgVersion::AC18);
    EXPECT_EQ(ucs.y_direction, (Vector3{-1, 0, 0}));
    EXPECT_EQ(ucs.elevation, r2000 ? std::optional<double>(4.5) : std::nullopt);
    EXPECT_EQ(ucs.ortho_type, r2000 ? std::optional<std::uint16_t>(5) : std::nullopt);
    EXPECT_EQ(ucs.xref_block, Handle(0x31));
    EXPECT_EQ(ucs.named_ucs, Handle(r2000 ? 0x33 : 0));

    // The VX record keeps the pre-AC1021 flag layout in every release.
    const auto vx = object_round_trip(
        rel, kTypeVxTableRecord,
        [](Body& b) { b.t("VX1").b(true).bs(256).b(false).b(true).h(0x41).h(0x42).h(0x43); },
        [](DwgMergedReader& r) { return read_vx_table_record(r); });
    // Index 256 is written, yet xref_dependent stays false: in this layout the dependent flag
    // comes from its own bit, not from the index.
    EXPECT_EQ(vx, (DwgVxTableRecordData{
                      "VX1", {true, true, false}, true, Handle(0x41), Handle(0x42), Handle(0x43)}));

    const auto app = object_round_trip(
        rel, kTypeAppid,
        [](Body& b) {
          b.t("ACAD");
          write_entry_flags(b, false, 0, false);
          b.rc(7).h(0x51);
        },
        [&](DwgMergedReader& r) { return read_appid(r, rel.family); });
    // The flags were written as all false with index 0, so they match the default; the byte 7
    // lands in unknown_byte.
    EXPECT_EQ(app, (DwgAppIdData{"ACAD", {}, 7, Handle(0x51)}));
  }
}

TEST(TableReaders, ControlObjects) {
  // The count covers only the entry handles; the model- and paper-space handles 0x1D and 0x1E come
  // after them and are not counted.
  const auto block = object_round_trip(
      kAc1018, kTypeBlockControl, [](Body& b) { b.bl(2).h(0x1F).h(0x20).h(0x1D).h(0x1E); },
      [](DwgMergedReader& r) { return read_block_control(r); });
  EXPECT_EQ(block,
            (DwgBlockControlData{{Handle(0x1F), Handle(0x20)}, Handle(0x1D), Handle(0x1E), 2}));

  const auto vx = object_round_trip(
      kAc1015, kTypeVxControl, [](Body& b) { b.bs(2).h(0x61).h(0x62); },
      [](DwgMergedReader& r) { return read_vx_control(r); });
  EXPECT_EQ(vx, (DwgVxControlData{{Handle(0x61), Handle(0x62)}, 2}));

  // A negative count reads as no entries.
  const auto negative = object_round_trip(
      kAc1015, kTypeVxControl, [](Body& b) { b.bs(static_cast<std::uint16_t>(-5)); },
      [](DwgMergedReader& r) { return read_vx_control(r); });
  // 0xFFFB is -5 as an int16, and the result equals a default record, so no handle is read.
  EXPECT_EQ(negative, DwgVxControlData{});
}

TEST(TableReaders, HostileBlockControlCountCostsNothing) {
  // The guard rejects each count, so no entry is read and the stream stays just after the count.
  // The message prints the count as int32, so 0xFFFFFFFF shows as -1.
  for (const std::uint32_t count : {1'000'000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    const auto [data, message] = object_read_with_message(
        kAc1018, kTypeBlockControl, [&](Body& b) { b.bl(count).h(0x1D).h(0x1E); },
        [](DwgMergedReader& r) { return read_block_control(r); });
    EXPECT_TRUE(data.entries.empty());
    EXPECT_EQ(data.entry_count, 0);
    EXPECT_NE(
        message.find(fmt::format("Invalid DWG array count {}:", static_cast<std::int32_t>(count))),
        std::string::npos)
        << message;
    // The space handles still come from where the stream stands.
    EXPECT_EQ(data.model_space, Handle(0x1D));
    EXPECT_EQ(data.paper_space, Handle(0x1E));
  }
}

TEST(TableReaders, HostileVxControlCountStopsAtFirstError) {
  // The largest BS count with two handles behind it: the loop ends at the first failed read.
  const auto [data, message] = object_read_with_message(
      kAc1018, kTypeVxControl, [](Body& b) { b.bs(0x7FFF).h(0x61).h(0x62); },
      [](DwgMergedReader& r) { return read_vx_control(r); });
  // entry_count keeps the value as read, 32767, though only two handles exist. At most one failed
  // read may follow the two real handles before the loop stops.
  EXPECT_EQ(data.entry_count, 0x7FFF);
  EXPECT_LE(data.entries.size(), 3u);
  EXPECT_EQ(data.entries.front(), Handle(0x61));
  // A problem must be latched, so the message is not "(sound)".
  EXPECT_NE(message, "(sound)");
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::tables
