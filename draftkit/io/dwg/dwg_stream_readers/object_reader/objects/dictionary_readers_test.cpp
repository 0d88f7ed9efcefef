/*
 * Tests the dictionary-family body readers by writing a record body with the test Body builder,
 * reading it back through one reader, and comparing the whole data struct. The cases cover cutting
 * an entry name at a control character and the release-dependent fields that follow a dictionary's
 * count. They also cover the dictionary with default, dictionary variable, group and scale
 * records, and how the sort-entities table resolves its main-stream sort handles. The last test
 * passes huge array counts, which must leave the lists empty and leave an "Invalid DWG array
 * count" message.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/dictionary_readers.h"

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::objects {
namespace {

using namespace dwg::test;  // NOLINT

// Release pairing used for the first row of the version-field table, where nothing follows the
// entry count.
constexpr Release kAc1012{DwgVersion::AC12, DxfVersion::AC1012};

// The cases show a name cut at its first control character (tab, 0x01, newline), so "\x01ABC"
// trims to the empty string; DEL and UTF-8 bytes are kept.
TEST(DictionaryReaders, TrimEntryName) {
  const std::pair<std::string, std::string> cases[] = {
      {"ACAD_GROUP", "ACAD_GROUP"},
      {"A\tB", "A"},
      {"\x01"
       "ABC",
       ""},
      {"X\nY\rZ", "X"},
      {"Stra\xC3\x9F"
       "e\x7F",
       "Stra\xC3\x9F"
       "e\x7F"},  // DEL and non-ASCII never cut
      {"", ""},
  };
  // Streams the input into the failure message so a failing row can be identified.
  for (const auto& [in, out] : cases) EXPECT_EQ(trim_entry_name(in), out) << in;
}

// After the BL count, AC1012 has no further fields, AC1014 has a hard-owner RC, and later releases
// have a cloning BS and then the RC; RC 1 and 2 both give true, so any non-zero byte counts as
// hard owner.
TEST(DictionaryReaders, DictionaryVersionFields) {
  struct Case {
    Release rel;
    std::function<void(Body&)> fields;  // what follows the count
    std::uint16_t cloning;
    bool hard_owner;
  };
  const Case cases[] = {
      {kAc1012, [](Body&) {}, 0, false},
      {kAc1014, [](Body& b) { b.rc(1); }, 0, true},
      {kAc1015, [](Body& b) { b.bb(3).rc(0); }, 256, false},  // BS code 11
      {kAc1018, [](Body& b) { b.bb(2).rc(2); }, 0, true},     // BS code 10
      {kAc1021, [](Body& b) { b.bs(1).rc(1); }, 1, true},
      {kAc1032, [](Body& b) { b.bs(3).rc(0); }, 3, false},
  };
  for (const Case& c : cases) {
    // Labels each failure with the release whose row produced it.
    SCOPED_TRACE(c.rel.release.name());
    // Names and handles alternate per entry; the name is cut at a control character.
    const auto two = object_round_trip(
        c.rel, kTypeDictionary,
        [&](Body& b) {
          b.bl(2);
          c.fields(b);
          // The second name "A\tB" is expected back as "A", so trimming is applied to every entry,
          // not only the first.
          b.t("ACAD_GROUP").h(0xD1).t("A\tB").h(0xD2);
        },
        [&](DwgMergedReader& r) { return read_dictionary(r, c.rel.family); });
    EXPECT_EQ(two,
              (DwgDictionaryData{
                  {{"ACAD_GROUP", Handle(0xD1)}, {"A", Handle(0xD2)}}, c.cloning, c.hard_owner}));
    // A count of 0 still reads the version fields.
    const auto none = object_round_trip(
        c.rel, kTypeDictionary,
        [&](Body& b) {
          // Count 0 with the version fields still written checks that the reader does not return
          // before the cloning and hard-owner fields.
          b.bl(0);
          c.fields(b);
        },
        [&](DwgMergedReader& r) { return read_dictionary(r, c.rel.family); });
    EXPECT_EQ(none, (DwgDictionaryData{{}, c.cloning, c.hard_owner}));
  }
}

// The reader takes no release, so the same BS 1 and RC 1 are written for every release; the handle
// after the single entry, 0xE2, becomes the default entry.
TEST(DictionaryReaders, DictionaryWithDefaultInEveryRelease) {
  for (const Release rel : kAllReleases) {
    const auto d = object_round_trip(
        rel, 500, [](Body& b) { b.bl(1).bs(1).rc(1).t("Normal").h(0xE1).h(0xE2); },
        [](DwgMergedReader& r) { return read_dictionary_with_default(r); });
    EXPECT_EQ(d, (DwgDictionaryWithDefaultData{{{"Normal", Handle(0xE1)}}, Handle(0xE2), 1, true}))
        << rel.release.name();
  }
}

// The dictionary variable reads an RC and then its text, so {"1:1", 0}; the group's two BS values
// come back as the unnamed value 2 and selectable true from 256.
TEST(DictionaryReaders, VariableGroupAndScale) {
  for (const Release rel : kAllReleases) {
    SCOPED_TRACE(rel.release.name());
    EXPECT_EQ(object_round_trip(
                  rel, 500, [](Body& b) { b.rc(0).t("1:1"); },
                  [](DwgMergedReader& r) { return read_dictionary_variable(r); }),
              (DwgDictionaryVariableData{"1:1", 0}));
    // Selectable is any non-zero BS; the unnamed BS is kept as read.
    EXPECT_EQ(
        object_round_trip(
            rel, kTypeGroup, [](Body& b) { b.t("Doors").bs(2).bs(256).bl(2).h(0xF1).h(0xF2); },
            [](DwgMergedReader& r) { return read_group(r); }),
        (DwgGroupData{"Doors", {Handle(0xF1), Handle(0xF2)}, 2, true}));
    // BD codes 01 and 10: 1.0 and 0.0.
    EXPECT_EQ(object_round_trip(
                  rel, 500, [](Body& b) { b.bs(0).t("1:2").bb(1).bb(2).b(true); },
                  [](DwgMergedReader& r) { return read_scale(r); }),
              (DwgScaleData{"1:2", 1.0, 0.0, 0, true}));
  }
}

// Three sort handles go to the main stream with relative codes against the object handle 0x200
// given last: code 6 gives 0x201, code 8 gives 0x1FF, and code 10 with offset 5 gives 0x205.
TEST(DictionaryReaders, SortTableReadsSortHandlesFromMainStreamFirst) {
  for (const Release rel : {kAc1015, kAc1021, kAc1032}) {
    const auto d = object_round_trip(
        rel, 500,
        [](Body& b) {
          b.bl(3);
          b.main().write_handle(6, 0);
          b.main().write_handle(8, 0);
          b.main().write_handle(10, 0x05);
          // In the handle stream 0x1F comes first and ends up as the struct's last field; 0x301 to
          // 0x303 are then paired with the sort handles in order.
          b.h(0x1F).h(0x301).h(0x302).h(0x303);
        },
        [](DwgMergedReader& r) { return read_sort_entities_table(r); }, 0x200);
    EXPECT_EQ(d, (DwgSortEntitiesTableData{{{Handle(0x201), Handle(0x301)},
                                            {Handle(0x1FF), Handle(0x302)},
                                            {Handle(0x205), Handle(0x303)}},
                                           Handle(0x1F)}))
        << rel.release.name();
  }
}

TEST(DictionaryReaders, HostileCountsCostNothing) {
  for (const std::uint32_t count : {0xFFFFFFFFu, 0x7FFFFFFFu}) {
    // The message prints the count as signed 32-bit, so 0xFFFFFFFF appears as -1 and 0x7FFFFFFF as
    // 2147483647.
    const std::string expected =
        fmt::format("Invalid DWG array count {}:", static_cast<std::int32_t>(count));
    const auto [dict, dict_message] = object_read_with_message(
        kAc1018, kTypeDictionary, [&](Body& b) { b.bl(count).bs(0).rc(0).t("A").h(1); },
        [](DwgMergedReader& r) { return read_dictionary(r, DwgVersion::AC18); });
    EXPECT_TRUE(dict.entries.empty());
    EXPECT_NE(dict_message.find(expected), std::string::npos) << dict_message;

    const auto [group, group_message] = object_read_with_message(
        kAc1024, kTypeGroup, [&](Body& b) { b.t("G").bs(0).bs(1).bl(count).h(1); },
        [](DwgMergedReader& r) { return read_group(r); });
    EXPECT_TRUE(group.entities.empty());
    EXPECT_NE(group_message.find(expected), std::string::npos) << group_message;

    const auto [sort, sort_message] = object_read_with_message(
        kAc1015, 500, [&](Body& b) { b.bl(count).h(0x1F); },
        [](DwgMergedReader& r) { return read_sort_entities_table(r); });
    EXPECT_TRUE(sort.entries.empty());
    EXPECT_NE(sort_message.find(expected), std::string::npos) << sort_message;
  }
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::objects
