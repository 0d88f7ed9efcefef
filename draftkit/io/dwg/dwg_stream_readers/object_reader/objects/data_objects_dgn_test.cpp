// The data-object and DGN line-style readers of the class-named chain.
#include <gtest/gtest.h>

#include <string>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_test_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/class_chain_readers.h"

namespace draftkit::dwg::object_reader::objects {
namespace {

using namespace dwg::test;  // NOLINT

// Every test record is built with this type code. The readers under test pick the kind from the
// class name they are given, not from this code.
constexpr std::uint16_t kChainType = 501;

// Writes a body with write and reads it back through read_data_object_data under the given release
// and name. The test fails when no kind comes back, and a default Value is returned in that case.
DataObjectKind::Value read_data_kind(Release rel, std::string_view name, const BodyWriter& write) {
  auto out = object_round_trip(rel, kChainType, write, [&](DwgMergedReader& r) {
    return read_data_object_data(r, name);
  });
  EXPECT_TRUE(out) << name;
  return out ? out->value : DataObjectKind::Value{};
}

TEST(DataObjectReaders, NamesAndEmptyKinds) {
  // Lower case is recognised; a longer name and the filter and index classes are not, and
  // leave the reader where it was.
  const auto ids = read_data_kind(kAc1024, "idbuffer", [](Body& b) { b.rc(3).bl(2).h(0x10).h(0x11); });
  const auto& buffer = std::get<DataObjectKind::IdBuffer>(ids);
  EXPECT_EQ(buffer.value, 3);
  EXPECT_EQ(buffer.handles, (std::vector<Handle>{Handle(0x10), Handle(0x11)}));
  // Each name gets a fresh record holding a single long. The unchanged bit position shows that the
  // reader read nothing before rejecting the name.
  for (const std::string_view name : {"IDBUFFERX", "SPATIAL_FILTER", "SPATIAL_INDEX", "DUMMY"}) {
    const BuiltRecord rec = object_record(kAc1024.family, kAc1024.release, kChainType, 0x2A, {},
                                          [](Body& b) { b.bl(1); });
    OpenedObject o = open_object(rec, kAc1024);
    const std::int64_t start = o.record.reader.main().position_in_bits();
    EXPECT_FALSE(read_data_object_data(o.record.reader, name)) << name;
    EXPECT_EQ(o.record.reader.main().position_in_bits(), start) << name;
  }
  // Kinds without data read nothing, whatever the record holds.
  for (const std::string_view name : {"ACDSRECORD", "ACDSSCHEMA", "BREAKPOINTREF"}) {
    // The body holds a long and a double, yet these kinds are recognised and read zero bits.
    const BuiltRecord rec = object_record(kAc1032.family, kAc1032.release, kChainType, 0x2A, {},
                                          [](Body& b) { b.bl(5).bd(1.0); });
    OpenedObject o = open_object(rec, kAc1032);
    const std::int64_t start = o.record.reader.main().position_in_bits();
    const auto kind = read_data_object_data(o.record.reader, name);
    ASSERT_TRUE(kind) << name;
    EXPECT_EQ(o.record.reader.main().position_in_bits(), start) << name;
  }
}

TEST(DataObjectReaders, CountedLists) {
  // A count of 1000000 sits in a body with room for almost nothing. The reader still returns an
  // IdBuffer, with an empty list and the count message latched.
  const auto [over, message] = object_read_with_message(
      kAc1018, kChainType, [](Body& b) { b.rc(1).bl(1000000); },
      [](DwgMergedReader& r) { return read_data_object_data(r, "IDBUFFER"); });
  ASSERT_TRUE(over);
  EXPECT_TRUE(std::get<DataObjectKind::IdBuffer>(over->value).handles.empty());
  EXPECT_NE(message.find("Invalid DWG array count"), std::string::npos) << message;

  const auto layers = read_data_kind(kAc1021, "LAYER_INDEX", [](Body& b) {
    // Time stamp 2459000 and 5000, then count 2, then each entry's count, name and handle; the
    // second entry reads 9, "Walls", 0x11.
    b.bl(2459000).bl(5000).bl(2).bl(4).t("0").h(0x10).bl(9).t("Walls").h(0x11);
  });
  const auto& index = std::get<DataObjectKind::LayerIndex>(layers);
  EXPECT_EQ(index.time_stamp, (DataTimeStamp{2459000, 5000}));
  ASSERT_EQ(index.entries.size(), 2u);
  // LayerIndexEntry lists name, handle, count, unlike the stream's order of count, name, handle.
  EXPECT_EQ(index.entries[1], (LayerIndexEntry{"Walls", Handle(0x11), 9}));

  // The first cell has no geometry: the second cell's flags follow its geometry count directly.
  const auto geometry = read_data_kind(kAc1024, "TABLEGEOMETRY", [](Body& b) {
    // 3 rows, 4 columns, 2 cells.
    b.bl(3).bl(4).bl(2);
    b.bl(1).bd(2.0).bd(3.0).h(0x20).bl(0);
    b.bl(5).bd(6.0).bd(7.0).h(0x21).bl(1);
    // The two points, then the four doubles 7 to 10 into values[0] to values[3], then the long 11.
    b.bd3({1, 2, 3}).bd3({4, 5, 6}).bd(7).bd(8).bd(9).bd(10).bl(11);
  });
  const auto& table = std::get<DataObjectKind::TableGeometry>(geometry);
  EXPECT_EQ(table.row_count, 3);
  EXPECT_EQ(table.column_count, 4);
  ASSERT_EQ(table.cells.size(), 2u);
  EXPECT_TRUE(table.cells[0].contents.empty());
  EXPECT_EQ(table.cells[1].value, 5);
  EXPECT_EQ(table.cells[1].handle, Handle(0x21));
  ASSERT_EQ(table.cells[1].contents.size(), 1u);
  EXPECT_EQ(table.cells[1].contents[0].values[3], 10.0);
  EXPECT_EQ(table.cells[1].contents[0].value, 11);

  const auto breaks = read_data_kind(kAc1027, "BREAKDATA", [](Body& b) {
    // Flags 2 and one reference: short 3, bit, long 4, short 5, long 6, two points, short 7. These
    // land in value_c, flag, value_a, value_d, value_b, the points and value_e.
    b.bs(2).bl(1);
    b.bs(3).b(true).bl(4).bs(5).bl(6).bd3({1, 1, 1}).bd3({2, 2, 2}).bs(7);
    // The two trailing handles come after the list: dimension 0x30, second_handle 0x31.
    b.h(0x30).h(0x31);
  });
  const auto& data = std::get<DataObjectKind::BreakData>(breaks);
  EXPECT_EQ(data.flags, 2);
  ASSERT_EQ(data.references.size(), 1u);
  const BreakPointReference& ref = data.references[0];
  EXPECT_EQ(ref.value_c, 3);
  EXPECT_TRUE(ref.flag);
  EXPECT_EQ(ref.value_a, 4);
  EXPECT_EQ(ref.value_d, 5);
  EXPECT_EQ(ref.value_b, 6);
  EXPECT_EQ(ref.second_point, (Vector3{2, 2, 2}));
  EXPECT_EQ(ref.value_e, 7);
  EXPECT_EQ(data.dimension, Handle(0x30));
  EXPECT_EQ(data.second_handle, Handle(0x31));
}

// Text "Style", header long 12, the stream's type value, then sixteen raw bytes 0 to 15 that fill
// the 128-bit identifier, so id_310[15] is 15.
void write_dgn_header(Body& b, std::uint32_t type_value) {
  b.t("Style").bl(12).bl(type_value);
  for (std::uint8_t k = 0; k < 16; ++k) b.rc(k);
}

// Flags true and false, long 3, doubles 0.5 and 1.5, then the bits true and false that combine
// into bits_281 = 2. Then a stroke count of 1 and one stroke: five flags with the first and last
// set, three doubles, int_94 4 and int_95 5.
void write_stroke_pattern(Body& b) {
  b.b(true).b(false).bl(3).bd(0.5).bd(1.5).b(true).b(false).bl(1);
  b.b(true).b(false).b(false).b(false).b(true).bd(1).bd(2).bd(3).bl(4).bl(5);
}

// Works as read_data_kind does, for the DGN reader; a missing result becomes a default
// DgnLineStyleData.
DgnLineStyleData read_dgn_record(Release rel, std::string_view name, const BodyWriter& write) {
  auto out = object_round_trip(rel, kChainType, write, [&](DwgMergedReader& r) {
    return read_dgn_line_style_data(r, name);
  });
  EXPECT_TRUE(out) << name;
  return out.value_or(DgnLineStyleData{});
}

TEST(DgnLineStyleReaders, DefinitionAndKindsByTypeValue) {
  const auto definition = read_dgn_record(kAc1024, "lsdefinition", [](Body& b) {
    // Type value 99 maps to no component kind, yet the definition still reads, because the class
    // name alone picks a definition.
    write_dgn_header(b, 99);
    // flag_290, real_40 1.5, real_41 2.5, int_92 7, flags 291 to 294, then handle 0x40.
    b.b(true).bd(1.5).bd(2.5).bl(7).b(false).b(true).b(false).b(true).h(0x40);
  });
  const auto& def = std::get<DgnLsDefinition>(definition);
  EXPECT_EQ(def.text_1, "Style");
  EXPECT_EQ(def.int_90, 12);
  EXPECT_EQ(def.id_310[15], 15);
  EXPECT_EQ(def.real_41, 2.5);
  EXPECT_EQ(def.int_92, 7);
  EXPECT_TRUE(def.flag_294);
  EXPECT_EQ(def.handle_340, Handle(0x40));

  // The stream's type value decides the kind, not the class name.
  const auto stroke = read_dgn_record(kAc1032, "LSPOINTCOMPONENT", [](Body& b) {
    write_dgn_header(b, 3);
    // real_40 4.0, then byte_280 9, before the pattern.
    b.bd(4.0).rc(9);
    write_stroke_pattern(b);
  });
  const auto& component = std::get<DgnLsComponent>(stroke);
  EXPECT_EQ(component.kind, DgnLsComponent::kStrokePattern);
  EXPECT_EQ(component.real_40, 4.0);
  EXPECT_EQ(component.byte_280, 9);
  const auto& pattern = std::get<DgnLsStrokePatternComponent>(component.data.value).pattern;
  EXPECT_EQ(pattern.bits_281, 2);
  ASSERT_EQ(pattern.strokes.size(), 1u);
  EXPECT_TRUE(pattern.strokes[0].flag_296);
  EXPECT_EQ(pattern.strokes[0].int_95, 5);

  const BuiltRecord rec = object_record(kAc1024.family, kAc1024.release, kChainType, 0x2A, {},
                                        [](Body& b) { write_dgn_header(b, 5); });
  OpenedObject o = open_object(rec, kAc1024);
  EXPECT_FALSE(read_dgn_line_style_data(o.record.reader, "LSSYMBOLCOMPONENT"));
  EXPECT_FALSE(read_dgn_line_style_data(o.record.reader, "LSOTHERCOMPONENT"));
}

TEST(DgnLineStyleReaders, ComponentLists) {
  const auto compound = read_dgn_record(kAc1018, "LSCOMPOUNDCOMPONENT", [](Body& b) {
    write_dgn_header(b, 2);
    // Real 1.0, byte 0, count 3, then all three offsets, then all three handles; entry k pairs the
    // k-th offset with the k-th handle.
    b.bd(1.0).rc(0).bl(3).bd(0.5).bd(1.5).bd(2.5).h(0x50).h(0x51).h(0x52);
  });
  const auto& entries =
      std::get<DgnLsCompoundData>(std::get<DgnLsComponent>(compound).data.value).entries;
  EXPECT_EQ(entries, (std::vector<DgnLsCompoundEntry>{
                         {Handle(0x50), 0.5}, {Handle(0x51), 1.5}, {Handle(0x52), 2.5}}));

  const auto point = read_dgn_record(kAc1027, "LSPOINTCOMPONENT", [](Body& b) {
    write_dgn_header(b, 4);
    b.bd(1.0).rc(0).bl(2);
    for (std::uint32_t k = 0; k < 2; ++k) {
      // Six flags with the last one set, int_92 = k, then longs 2 and 3, doubles 4 to 6, and
      // int_96 7.
      b.b(true).b(false).b(false).b(false).b(false).b(true).bl(k).bl(2).bl(3).bd(4).bd(5).bd(6).bl(7);
    }
    // 0x60 is the component's own handle_340; 0x61 and 0x62 then go to the symbols in order.
    b.h(0x60).h(0x61).h(0x62);
  });
  const auto& data = std::get<DgnLsPointData>(std::get<DgnLsComponent>(point).data.value);
  EXPECT_EQ(data.handle_340, Handle(0x60));
  ASSERT_EQ(data.symbols.size(), 2u);
  EXPECT_EQ(data.symbols[1].handle_341, Handle(0x62));
  EXPECT_EQ(data.symbols[1].int_92, 1);
  EXPECT_TRUE(data.symbols[1].flags_290_295[5]);
  EXPECT_EQ(data.symbols[1].int_96, 7);

  const auto internal = read_dgn_record(kAc1024, "LSINTERNALCOMPONENT", [](Body& b) {
    write_dgn_header(b, 6);
    b.bd(1.0).rc(0);
    write_stroke_pattern(b);
    // After the pattern: int_96 8, int_97 9, flag_297, then int_98 10.
    b.bl(8).bl(9).b(true).bl(10);
  });
  const auto& inner = std::get<DgnLsInternalData>(std::get<DgnLsComponent>(internal).data.value);
  EXPECT_EQ(inner.pattern.strokes.size(), 1u);
  EXPECT_TRUE(inner.flag_297);
  EXPECT_EQ(inner.int_98, 10);
}

TEST(DgnLineStyleReaders, RecordEndingInsideTheIdentifier) {
  const auto [read, message] = object_read_with_message(
      kAc1015, kChainType,
      [](Body& b) {
        // Type value 1 picks the symbol kind. Only five of the sixteen identifier bytes follow, so
        // the raw copy falls short.
        b.t("Short").bl(1).bl(1);
        for (std::uint8_t k = 1; k <= 5; ++k) b.rc(k);
      },
      [](DwgMergedReader& r) { return read_dgn_line_style_data(r, "LSSYMBOLCOMPONENT"); });
  // The component still comes back: the identifier is all zeros, the text is kept, the symbol
  // handle is default, and a truncation message is latched.
  ASSERT_TRUE(read);
  const auto& component = std::get<DgnLsComponent>(*read);
  EXPECT_EQ(component.id_310, DgnLsId{});
  EXPECT_EQ(component.text_1, "Short");
  EXPECT_EQ(std::get<DgnLsSymbolData>(component.data.value).handle_340, Handle());
  EXPECT_NE(message.find("Truncated"), std::string::npos) << message;
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::objects
