/*
 * Builds documents by hand with FIELD objects, block records and raw extended-data groups, runs
 * each post-read pass on them, and checks which groups get decoded, which stay raw and in what
 * order the raw map's entries end up.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "draftkit/io/dwg/driver/dwg_read_driver.h"

namespace draftkit::dwg {
namespace {

using XdataBytes = std::vector<std::uint8_t>;

XdataBytes xdata_text(std::string_view text, std::uint8_t page_high, std::uint8_t page_low) {
  XdataBytes bytes = {0, static_cast<std::uint8_t>(text.size()), page_high, page_low};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

XdataBytes design_center(std::int16_t units) {
  XdataBytes bytes = xdata_text("DesignCenter Data", 0, 0x1E);
  bytes.insert(bytes.end(), {2, 0, 70, 1, 0, 70, static_cast<std::uint8_t>(units), 0, 2, 1});
  return bytes;
}

std::vector<Handle> raw_order(const CadDocument& document) {
  std::vector<Handle> handles;
  for (const auto& [handle, groups] : document.raw_extended_data) handles.push_back(handle);
  return handles;
}

// Handle 0x50 keeps two of its four groups: one under 0x999, which names no application, and the
// one whose bytes do not parse. The two text groups under ACAD become records "ab" and "cd". The
// old pair is gone because the decoded data replaces the field's whole extended data.
TEST(PostReadExtendedData, FieldObjectsTakeTheGroupsThatDecode) {
  CadDocument document = CadDocument::create();
  document.version = DxfVersion::AC1018;
  const std::uint64_t acad = document.app_ids.get("ACAD")->handle.value;
  Field field;
  field.extended_data.pairs.emplace_back(1, "old");
  document.objects.insert_or_assign(Handle(0x50), ObjectType(Box<Field>(std::move(field))));
  document.objects.insert_or_assign(Handle(0x51), ObjectType(Box<Field>(Field{})));
  document.raw_extended_data.insert_or_assign(Handle(0x52), RawExtendedDataList{{acad, {70, 1, 0}}});
  document.raw_extended_data.insert_or_assign(
      Handle(0x50), RawExtendedDataList{{acad, xdata_text("ab", 0, 0x1E)},
                                        {0x999, {70, 5, 0}},
                                        {acad, {72, 0}},
                                        {acad, xdata_text("cd", 0x1E, 0)}});
  document.raw_extended_data.insert_or_assign(Handle(0x51), RawExtendedDataList{{0x999, {}}});
  document.raw_extended_data.insert_or_assign(Handle(0x53), RawExtendedDataList{{acad, {}}});
  decode_field_xdata(document);

  const Field* decoded = object_as<Field>(document.objects.at(Handle(0x50)));
  EXPECT_TRUE(decoded->extended_data.pairs.empty());
  ASSERT_EQ(decoded->extended_data.records.size(), 2u);
  EXPECT_EQ(decoded->extended_data.records[0].application_name, "ACAD");
  EXPECT_EQ(decoded->extended_data.records[0].values[0].get_if<XDataValue::String>()->value, "ab");
  EXPECT_EQ(decoded->extended_data.records[1].values[0].get_if<XDataValue::String>()->value, "cd");
  // Undecoded groups go back behind the other entries, the FIELDs in the order met.
  EXPECT_EQ(raw_order(document), (std::vector<Handle>{Handle(0x52), Handle(0x53), Handle(0x50), Handle(0x51)}));
  EXPECT_EQ(document.raw_extended_data.at(Handle(0x50)).size(), 2u);
  // 0x51's only group names no application, so it goes back raw and the field gets empty decoded
  // data.
  EXPECT_TRUE(object_as<Field>(document.objects.at(Handle(0x51)))->extended_data.empty());
}

// AC1021 is past AC1018, so that pass leaves both records and their groups untouched.
TEST(PostReadExtendedData, DesignCenterUnitsFillOnlyUnsetUnits) {
  for (DxfVersion version : {DxfVersion::AC1018, DxfVersion::AC1021}) {
    SCOPED_TRACE(version.byte());
    CadDocument document = CadDocument::create();
    document.version = version;
    const std::uint64_t acad = document.app_ids.get("ACAD")->handle.value;
    BlockRecord unset;
    unset.name = "UNSET";
    unset.handle = Handle(0x70);
    BlockRecord set;
    set.name = "SET";
    set.handle = Handle(0x71);
    set.units = 6;
    ASSERT_TRUE(document.block_records.add(unset));
    ASSERT_TRUE(document.block_records.add(set));
    document.raw_extended_data.insert_or_assign(
        Handle(0x70), RawExtendedDataList{{0x999, design_center(4)}, {acad, design_center(4)}});
    document.raw_extended_data.insert_or_assign(Handle(0x71),
                                                RawExtendedDataList{{acad, design_center(4)}});
    decode_block_units_xdata(document);
    const bool old = version == DxfVersion::AC1018;
    // The ACAD group fills UNSET's zero units with 4, while the group under 0x999 fails the
    // application check and stays raw, leaving one group.
    EXPECT_EQ(document.block_records.get("UNSET")->units, old ? 4 : 0);
    // A set value of 6 is kept, yet its ACAD group is still taken. Its list empties, so entry 0x71
    // is dropped from the map.
    EXPECT_EQ(document.block_records.get("SET")->units, 6);
    EXPECT_EQ(document.raw_extended_data.at(Handle(0x70)).size(), old ? 1u : 2u);
    EXPECT_EQ(document.raw_extended_data.contains(Handle(0x71)), !old);
  }
}

}  // namespace
}  // namespace draftkit::dwg
