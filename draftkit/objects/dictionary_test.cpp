/*
 * Tests the group-code kind table, the conversion of pair text to typed values, cloning-flag
 * clamping and XRecord defaults, case-insensitive dictionary lookup, hard-owner key bookkeeping,
 * DXF entry addition and DictionaryVariable::create. The table-driven tests attach the failing
 * code or text to each failed expectation, so one run reports every mismatch rather than stopping
 * at the first.
 */
#include "draftkit/objects/dictionary.h"

#include <gtest/gtest.h>

namespace draftkit {
namespace {

using Kind = XRecordValueType::Kind;

TEST(XRecordValueType, FromCodeFollowsTheRangesInTheirTestOrder) {
  struct Case {
    std::int32_t code;
    Kind kind;
  };
  // Covers both ends of each range, the codes matched one by one, and nearby gaps (103, 180, 200,
  // 482, 1006, 1009, 1072) that must stay Other.
  const Case cases[] = {
      {-5, Kind::Handle},
      {-1, Kind::Handle},
      {5, Kind::Handle},
      {105, Kind::Handle},
      {1005, Kind::Handle},
      {320, Kind::Handle},
      {329, Kind::Handle},
      {390, Kind::Handle},
      {399, Kind::Handle},
      {480, Kind::Handle},
      {481, Kind::Handle},
      {482, Kind::Other},
      {330, Kind::ObjectReference},
      {369, Kind::ObjectReference},
      {0, Kind::Text},
      {4, Kind::Text},
      {6, Kind::Text},
      {9, Kind::Text},
      {100, Kind::Text},
      {102, Kind::Text},
      {103, Kind::Other},
      {300, Kind::Text},
      {309, Kind::Text},
      {410, Kind::Text},
      {439, Kind::Text},
      {470, Kind::Text},
      {999, Kind::Text},
      {1000, Kind::Text},
      {1003, Kind::Text},
      {1004, Kind::Binary},
      {1006, Kind::Other},
      {10, Kind::Point3},
      {37, Kind::Point3},
      {110, Kind::Point3},
      {210, Kind::Point3},
      {269, Kind::Point3},
      {1010, Kind::Point3},
      {1039, Kind::Point3},
      {1043, Kind::Point3},
      {1069, Kind::Point3},
      {38, Kind::Real},
      {59, Kind::Real},
      {140, Kind::Real},
      {460, Kind::Real},
      {1040, Kind::Real},
      {1042, Kind::Real},
      {280, Kind::Byte},
      {289, Kind::Byte},
      {60, Kind::Int16},
      {79, Kind::Int16},
      {170, Kind::Int16},
      {270, Kind::Int16},
      {370, Kind::Int16},
      {409, Kind::Int16},
      {1070, Kind::Int16},
      {80, Kind::Int32},
      {99, Kind::Int32},
      {420, Kind::Int32},
      {459, Kind::Int32},
      {1071, Kind::Int32},
      {150, Kind::Int64},
      {169, Kind::Int64},
      {290, Kind::Bool},
      {299, Kind::Bool},
      {310, Kind::Binary},
      {319, Kind::Binary},
      {200, Kind::Other},
      {1072, Kind::Other},
      {1009, Kind::Other},
      {180, Kind::Other},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XRecordValueType::from_code(c.code), c.kind) << "code " << c.code;
  }
  // Pins the numeric values of two enumerators, so renumbering Kind fails here even if every named
  // comparison above still passes.
  EXPECT_EQ(static_cast<int>(XRecordValueType::from_code(1004)), 10);
  EXPECT_EQ(static_cast<int>(XRecordValueType::from_code(105)), 7);
}

TEST(XRecordValue, TextPairsToTheValueOfItsKind) {
  struct Case {
    std::int32_t code;
    const char* text;
    XRecordValue expected;
  };
  // Each expected value names its variant index, so a result with the right number in the wrong
  // alternative, such as int32 for code 70, fails the comparison.
  const Case cases[] = {
      {1, "hello", XRecordValue{std::in_place_index<0>, "hello"}},
      {40, "2.5", XRecordValue{std::in_place_index<1>, 2.5}},
      {40, "abc", XRecordValue{std::in_place_index<0>, "abc"}},  // not a number: text as read
      {70, "-3", XRecordValue{std::in_place_index<2>, std::int16_t{-3}}},
      {70, "70000", XRecordValue{std::in_place_index<0>, "70000"}},  // does not fit 16 bits
      {90, "123456", XRecordValue{std::in_place_index<3>, std::int32_t{123456}}},
      {160, "9000000000", XRecordValue{std::in_place_index<4>, std::int64_t{9000000000}}},
      {280, "7", XRecordValue{std::in_place_index<5>, std::uint8_t{7}}},
      {290, "1", XRecordValue{std::in_place_index<6>, true}},
      {290, "0", XRecordValue{std::in_place_index<6>, false}},
      {5, "1F", XRecordValue{std::in_place_index<7>, Handle{0x1F}}},
      {340, "zz", XRecordValue{std::in_place_index<0>, "zz"}},
      {10, "1.5", XRecordValue{std::in_place_index<8>, Vector3{1.5, 0.0, 0.0}}},
      {310, "0A1B", XRecordValue{std::in_place_index<9>, std::vector<std::uint8_t>{0x0A, 0x1B}}},
      {200, "12", XRecordValue{std::in_place_index<0>, "12"}},  // unknown code: text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xrecord_value_from_text(c.code, c.text), c.expected) << c.code << " " << c.text;
  }
}

TEST(XRecord, CloningFlagKeepsZeroToFive) {
  // 0 and 5 are the kept bounds; 6 and -1, just outside them, become 0.
  EXPECT_EQ(XRecord::clamp_cloning_flag(0), 0);
  EXPECT_EQ(XRecord::clamp_cloning_flag(5), 5);
  EXPECT_EQ(XRecord::clamp_cloning_flag(6), 0);
  EXPECT_EQ(XRecord::clamp_cloning_flag(-1), 0);
  const XRecord record;
  // Also pins the defaults of a fresh record: codes_known is set, and raw_version is 255.
  EXPECT_TRUE(record.codes_known);
  EXPECT_EQ(record.raw_version, 255);
}

TEST(Dictionary, GetIgnoresAsciiCaseAndReturnsTheFirstDuplicate) {
  Dictionary dictionary;
  // Two keys differ only in case, so lookup must return the earlier one, 0x1B; the non-ASCII key
  // checks that only ASCII letters fold.
  dictionary.entries = {{"ACAD_LAYOUT", Handle{0x1A}},
                        {"acad_group", Handle{0x1B}},
                        {"ACAD_GROUP", Handle{0x1C}},
                        {"Straße", Handle{0x1D}}};
  EXPECT_EQ(dictionary.get("acad_layout"), Handle{0x1A});
  EXPECT_EQ(dictionary.get("Acad_Group"), Handle{0x1B});
  EXPECT_EQ(dictionary.get("Straße"), Handle{0x1D});
  // Only ASCII letters fold, so ß never matches SS.
  EXPECT_FALSE(dictionary.get("STRASSE").has_value());  // no Unicode folding here
  // Apart from the trailing space this would match; lookup does not trim, so it misses.
  EXPECT_FALSE(dictionary.get("STRAßE ").has_value());
  EXPECT_FALSE(dictionary.get("missing").has_value());
}

TEST(Dictionary, HardOwnerKeysStayUniqueAndTakeTheLastSpelling) {
  Dictionary dictionary;
  dictionary.set_entry_hard_owner("First", true);
  dictionary.set_entry_hard_owner("Key", true);
  dictionary.set_entry_hard_owner("Other", true);
  // Replaces "Key" with the new spelling and moves it after "Other".
  dictionary.set_entry_hard_owner("KEY", true);
  EXPECT_EQ(dictionary.hard_owner_keys, (std::vector<std::string>{"First", "Other", "KEY"}));
  // false removes the key in any case without appending anything.
  dictionary.set_entry_hard_owner("key", false);
  EXPECT_EQ(dictionary.hard_owner_keys, (std::vector<std::string>{"First", "Other"}));
}

TEST(Dictionary, DxfEntriesBecomeHardOwnedByGroupFlagOrCanonicalKey) {
  Dictionary dictionary;
  // The keys differ in what makes them hard: nothing, the hard-owner group, the canonical key
  // alone, or the dictionary's owns-hard flag.
  dictionary.add_dxf_entry("SOFT", Handle{1}, false, false);
  dictionary.add_dxf_entry("HARD", Handle{2}, true, false);
  dictionary.add_dxf_entry("acad_field", Handle{3}, false, false);  // group 350, still hard
  dictionary.add_dxf_entry("OWNED", Handle{4}, false, true);
  // Order follows the calls and SOFT is absent, yet all four entries are kept, hard or not.
  EXPECT_EQ(dictionary.hard_owner_keys, (std::vector<std::string>{"HARD", "acad_field", "OWNED"}));
  ASSERT_EQ(dictionary.entries.size(), 4u);
  EXPECT_EQ(dictionary.entries[0], (DictionaryEntry{"SOFT", Handle{1}}));
  EXPECT_TRUE(Dictionary::is_canonical_hard_owner_key("Acad_Field"));
  // The canonical key must match in full; a longer key does not count.
  EXPECT_FALSE(Dictionary::is_canonical_hard_owner_key("ACAD_FIELDS"));
}

TEST(DictionaryWithDefault, GetIgnoresAsciiCase) {
  DictionaryWithDefault dictionary;
  dictionary.entries = {{"Normal", Handle{0xF}}};
  // Shares its lookup with Dictionary, so case folding works the same way.
  EXPECT_EQ(dictionary.get("NORMAL"), Handle{0xF});
}

TEST(DictionaryVariable, CreateCopiesBothTexts) {
  const DictionaryVariable variable = DictionaryVariable::create("CANNOSCALE", "1:1");
  EXPECT_EQ(variable.name, "CANNOSCALE");
  EXPECT_EQ(variable.value, "1:1");
  // The identifying fields stay default-built.
  EXPECT_EQ(variable.handle, Handle{});
  EXPECT_EQ(variable.owner, Handle{});
  EXPECT_EQ(variable.schema, 0);
}

}  // namespace
}  // namespace draftkit
