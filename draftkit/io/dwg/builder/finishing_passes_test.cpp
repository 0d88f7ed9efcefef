/*
 * Tests each finishing pass on small documents assembled by hand from `CadDocument::create`, one
 * fresh document per case, so no state carries over between tests. The root dictionary and handle
 * repairs are checked through the handles they choose and the dictionaries they write.
 * Extended-data blocks are encoded byte by byte by the helpers further down and passed to the
 * marker passes with `unicode` set to match the encoding. The acis order and the repair phase are
 * checked through header values, table handles, entity fields and viewport numbers, with worked
 * handle values in each test.
 */
#include "draftkit/io/dwg/builder/finishing_passes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace draftkit::dwg::finishing_passes_test {
namespace {

// The largest 64-bit handle, used to check that seeds and fresh handles do not wrap around to
// zero.
constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();

// A document as pass 1 leaves it: default tables, no objects.
CadDocument document_without_objects() {
  CadDocument document = CadDocument::create();
  // The tables and their default records stay but every object is removed, so a root lookup finds
  // nothing unless the test adds it.
  document.objects.clear();
  return document;
}

// An owner of 0 gives a null owner, which is what the adoption tests mean by an ownerless
// dictionary.
Dictionary dictionary_of(std::uint64_t handle, std::uint64_t owner,
                         std::vector<std::pair<std::string, std::uint64_t>> entries = {}) {
  Dictionary dictionary;
  dictionary.handle = Handle(handle);
  dictionary.owner = Handle(owner);
  for (auto& [key, h] : entries) dictionary.entries.push_back({key, Handle(h)});
  return dictionary;
}

const Dictionary& dictionary_at(const CadDocument& document, Handle handle) {
  auto it = document.objects.find(handle);
  EXPECT_NE(it, document.objects.end()) << handle.value;
  const Dictionary* dictionary = object_as<Dictionary>(it->second);
  EXPECT_NE(dictionary, nullptr) << handle.value;
  return *dictionary;
}

// Keys come back in entry order, so the rebuilt root's expected keys are compared as an exact
// sequence.
std::vector<std::string> keys_of(const Dictionary& dictionary) {
  std::vector<std::string> keys;
  for (const DictionaryEntry& entry : dictionary.entries) keys.push_back(entry.key);
  return keys;
}

// ---- Root dictionary and handle repair

TEST(RootDictionaryRepair, AHealthyRootStaysAndTheSeedRisesPastTheObjectMap) {
  CadDocument document = CadDocument::create();
  const Handle root = document.header.NAMED_OBJECTS_DICTIONARY_HANDLE;
  const std::size_t objects = document.objects.size();
  // With 0x400 as the largest object handle, the seed becomes 0x401, one past it.
  repair_handles_and_root_dictionary(document, 0x400);
  EXPECT_EQ(document.header.NAMED_OBJECTS_DICTIONARY_HANDLE, root);
  EXPECT_EQ(document.objects.size(), objects);
  EXPECT_EQ(document.header.HANDSEED.value, 0x401u);

  // At the top of the range the seed stays there instead of wrapping to 0.
  repair_handles_and_root_dictionary(document, kTop);
  // The seed is left at kTop, since one past it would overflow.
  EXPECT_EQ(document.header.HANDSEED.value, kTop);
}

TEST(RootDictionaryRepair, ALostRootIsRebuiltFromTheStandardAndOrphanDictionaries) {
  CadDocument document = document_without_objects();
  // The header names 0xC, but no object exists there, so the root is lost.
  document.header.NAMED_OBJECTS_DICTIONARY_HANDLE = Handle(0xC);
  document.header.ACAD_GROUP_HANDLE = Handle(0xD);
  document.objects.insert_or_assign(Handle(0xD), dictionary_of(0xD, 0xC));
  // The group dictionary points back to 0xC as well, which is one of the seven reactor mentions
  // the count below relies on.
  document.reactor_lists.insert_or_assign(Handle(0xD), std::vector<Handle>{Handle(0xC)});
  // Entry targets: two scales, a layout, a group and a dictionary variable.
  document.objects.insert_or_assign(Handle(0x70), Scale::create("1:1", 1, 1));
  document.objects.insert_or_assign(Handle(0x71), Scale::create("1:2", 1, 2));
  document.objects.insert_or_assign(Handle(0x72), Box<Layout>(Layout{}));
  document.objects.insert_or_assign(Handle(0x73), Group{});
  document.objects.insert_or_assign(Handle(0x74), DictionaryVariable::create("CANNOSCALE", "1:1"));
  // Orphans answering to the lost root, in reactor-list order.
  const std::vector<std::pair<std::uint64_t, Dictionary>> orphans = {
      {0x30, dictionary_of(0x30, 0xC, {{"A", 0x70}, {"B", 0x71}})},
      {0x31, dictionary_of(0x31, 0xC, {{"S", 0x70}, {"L", 0x72}})},
      {0x32, dictionary_of(0x32, 0x31, {{"G", 0x73}})},
      {0x33, dictionary_of(0x33, 0x99, {{"acdsschemas", 0x500}})},
      {0x34, dictionary_of(0x34, 0xC, {{"CANNOSCALE", 0x74}})},
      {0x3A, dictionary_of(0x3A, 0xC)},
  };
  for (const auto& [h, dictionary] : orphans) {
    document.objects.insert_or_assign(Handle(h), dictionary);
    document.reactor_lists.insert_or_assign(Handle(h), std::vector<Handle>{Handle(0xC), Handle(0x5)});
  }
  // The reactors name 0xC seven times and 0x5 six: 0xC is the lost root.

  repair_handles_and_root_dictionary(document, 0x80);

  const Handle root = document.header.NAMED_OBJECTS_DICTIONARY_HANDLE;
  EXPECT_NE(root, Handle(0xC));
  // A fresh handle above the largest object handle 0x80 is what the rebuilt root is expected to
  // take.
  EXPECT_GE(root.value, 0x81u);
  const Dictionary& rebuilt = dictionary_at(document, root);
  EXPECT_EQ(rebuilt.handle, root);
  EXPECT_TRUE(rebuilt.owner.is_null());
  EXPECT_EQ(rebuilt.cloning_flag, 1);
  EXPECT_FALSE(rebuilt.hard_owner);
  // ACAD_GROUP comes first, from the header's group handle. Then comes one key per orphan: 0x30
  // holds only scales, 0x31 holds a scale and a layout and is named ACAD_LAYOUT, 0x33 lists
  // acdsschemas, and 0x34 holds a variable. Orphans with nothing that identifies them, 0x32 and
  // 0x3A, get RECOVERED_ followed by their hex handle.
  EXPECT_EQ(keys_of(rebuilt),
            (std::vector<std::string>{"ACAD_GROUP", "ACAD_SCALELIST", "ACAD_LAYOUT", "RECOVERED_32",
                                      "ACAD_ACDSRECORDS", "AcDbVariableDictionary", "RECOVERED_3A"}));
  EXPECT_EQ(dictionary_at(document, Handle(0xD)).owner, root);
  // Reactor entries naming the lost root are replaced by the new root, so 0xD's list becomes just
  // the root.
  EXPECT_EQ(document.reactor_lists.at(Handle(0xD)), std::vector<Handle>{root});
  EXPECT_EQ(dictionary_at(document, Handle(0x30)).owner, root);
  EXPECT_EQ(dictionary_at(document, Handle(0x32)).owner, Handle(0x31));  // kept its own owner
  EXPECT_EQ(dictionary_at(document, Handle(0x33)).owner, Handle(0x99));
  // A dictionary with a foreign owner keeps that owner; only its reactor to 0xC is rewritten in
  // place, and 0x5 stays second.
  EXPECT_EQ(document.reactor_lists.at(Handle(0x33)), (std::vector<Handle>{root, Handle(0x5)}));
}

TEST(RootDictionaryRepair, OnlyAPlainDictionaryIsARootAndTheLargestOwnerlessOneIsAdopted) {
  CadDocument document = document_without_objects();
  DictionaryWithDefault with_default;
  // A `DictionaryWithDefault` sits on the named handle, but only a plain dictionary counts as a
  // root, so this one is passed over.
  document.objects.insert_or_assign(Handle(0xC), with_default);
  document.header.NAMED_OBJECTS_DICTIONARY_HANDLE = Handle(0xC);
  std::vector<std::pair<std::string, std::uint64_t>> five;
  for (int i = 0; i < 5; ++i) five.emplace_back("K" + std::to_string(i), 0x100 + i);
  document.objects.insert_or_assign(Handle(0x60), dictionary_of(0x60, 0, five));
  document.objects.insert_or_assign(Handle(0x50), dictionary_of(0x50, 0, five));
  document.objects.insert_or_assign(Handle(0x40), dictionary_of(0x40, 0, {{"A", 1}}));
  const std::size_t objects = document.objects.size();
  repair_handles_and_root_dictionary(document, 0x100);
  // 0x60 and 0x50 both have five entries, and the test expects the higher handle, 0x60, to win the
  // tie. 0x40, with only one entry, loses.
  EXPECT_EQ(document.header.NAMED_OBJECTS_DICTIONARY_HANDLE, Handle(0x60));
  // Adopting an existing dictionary adds no object to the map.
  EXPECT_EQ(document.objects.size(), objects);

  CadDocument lone = document_without_objects();
  lone.header.NAMED_OBJECTS_DICTIONARY_HANDLE = Handle(0xC);
  lone.objects.insert_or_assign(Handle(0x45), dictionary_of(0x45, 0));
  repair_handles_and_root_dictionary(lone, 0x100);
  // An ownerless dictionary with no entries is still adopted when it is the only candidate.
  EXPECT_EQ(lone.header.NAMED_OBJECTS_DICTIONARY_HANDLE, Handle(0x45));
}

TEST(RootDictionaryRepair, TheRebuiltRootTakesAnUnusedHandleAtTheTopOfTheRange) {
  CadDocument document = document_without_objects();
  document.header.NAMED_OBJECTS_DICTIONARY_HANDLE = Handle(0xC);
  // The only dictionary has an owner, 0x7, so none can be adopted and a root has to be rebuilt,
  // even though kTop itself is taken.
  document.objects.insert_or_assign(Handle(kTop), dictionary_of(kTop, 0x7));
  repair_handles_and_root_dictionary(document, kTop);
  const Handle root = document.header.NAMED_OBJECTS_DICTIONARY_HANDLE;
  EXPECT_NE(root.value, 0u);
  EXPECT_NE(root.value, kTop);
  EXPECT_EQ(dictionary_at(document, root).handle, root);
  EXPECT_EQ(dictionary_at(document, Handle(kTop)).owner, Handle(0x7));  // not overwritten
  // The seed stays at kTop even though the rebuilt root took another handle.
  EXPECT_EQ(document.header.HANDSEED.value, kTop);
}

TEST(RootDictionaryRepair, ClashingBlockEntityHandlesTakeFreeOnes) {
  CadDocument document = document_without_objects();
  const Handle layer = document.layers.get("0")->handle;
  BlockRecord first;
  first.name = "A";
  first.handle = Handle(0x90);
  first.block_begin = Handle(0x120);
  first.block_end = Handle(0x121);
  BlockRecord second = first;
  second.name = "B";
  second.handle = Handle(0x91);
  // B is copied from A, so it shares A's BLOCK handle 0x120, and its ENDBLK handle is the default
  // layer's handle.
  second.block_end = layer;
  ASSERT_TRUE(document.block_records.add(first));
  ASSERT_TRUE(document.block_records.add(second));
  // A BLOCK entity on 0x120 does not count as a use of its handle.
  Block block("A");
  block.common.handle = Handle(0x120);
  document.insert_entity(block);
  document.header.HANDSEED = Handle(0x200);
  // 0x200 is taken by an object (an ownerless dictionary, adopted as the root).
  document.objects.insert_or_assign(Handle(0x200), dictionary_of(0x200, 0));

  repair_handles_and_root_dictionary(document, 0x100);

  EXPECT_EQ(document.block_records.get("A")->block_begin, Handle(0x120));
  EXPECT_EQ(document.block_records.get("A")->block_end, Handle(0x121));
  // A keeps its pair while B's clashing BLOCK handle moves to 0x201 and its ENDBLK handle to
  // 0x202. The seed then ends at 0x203, which is above the largest object handle 0x100 that was
  // passed in.
  EXPECT_EQ(document.block_records.get("B")->block_begin, Handle(0x201));
  EXPECT_EQ(document.block_records.get("B")->block_end, Handle(0x202));
  EXPECT_EQ(document.header.HANDSEED.value, 0x203u);
}

TEST(RootDictionaryRepair, BlockEntityHandlesMoveOnlyWhenNullOrTakenElsewhere) {
  // The marker handle of block "A" in each case, and whether it must move.
  struct Case {
    const char* what;
    std::uint64_t begin;
    bool moves;
  };
  const Case cases[] = {
      {"a handle of its own", 0x120, false},
      {"a line's handle", 0x130, true},
      {"an object's handle", 0x200, true},
      {"the layer table's handle", 0, true},  // filled in below
      {"no handle", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CadDocument document = document_without_objects();
    std::uint64_t begin = c.begin;
    // The layer table's handle only exists once the document has been created, so that case fills
    // it in here.
    if (std::string_view(c.what) == "the layer table's handle") begin = document.layers.handle.value;
    BlockRecord record;
    record.name = "A";
    record.handle = Handle(0x90);
    record.block_begin = Handle(begin);
    record.block_end = Handle(0x121);
    ASSERT_TRUE(document.block_records.add(record));
    Line line;
    line.common.handle = Handle(0x130);
    document.insert_entity(line);
    // 0x300 is free, so a marker that moves takes 0x300 and the seed rises to 0x301; when nothing
    // moves, the seed stays at 0x300.
    document.header.HANDSEED = Handle(0x300);
    document.objects.insert_or_assign(Handle(0x200), dictionary_of(0x200, 0));

    repair_handles_and_root_dictionary(document, 0x100);

    const BlockRecord& repaired = *document.block_records.get("A");
    EXPECT_EQ(repaired.block_begin, Handle(c.moves ? 0x300 : begin));
    EXPECT_EQ(repaired.block_end, Handle(0x121));
    EXPECT_EQ(document.header.HANDSEED.value, c.moves ? 0x301u : 0x300u);
  }
}

// ---- Extended-data markers

using Bytes = std::vector<std::uint8_t>;

Bytes text_value(std::string_view text) {
  // A narrow string value: type byte 0, a one-byte length (so at most 255 characters), two more
  // bytes, then the characters.
  Bytes out = {0, static_cast<std::uint8_t>(text.size()), 0x00, 0x1E};
  out.insert(out.end(), text.begin(), text.end());
  return out;
}
Bytes wide_text_value(std::string_view text) {
  // A wide string value: type byte 0, the length in characters, one more byte, then two bytes per
  // character with the high byte zero.
  Bytes out = {0, static_cast<std::uint8_t>(text.size()), 0};
  for (char c : text) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(0);
  }
  return out;
}
Bytes int16_value(std::int16_t v) {
  // Type byte 70 followed by the 16-bit value, low byte first.
  return {70, static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF)};
}
Bytes int32_value(std::int32_t v) {
  // Type byte 71 followed by the 32-bit value in four bytes, low byte first.
  Bytes out = {71};
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>((v >> (8 * k)) & 0xFF));
  return out;
}
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::uint64_t app(const CadDocument& document, std::string_view name) {
  return document.app_ids.get(name)->handle.value;
}

TEST(ExtendedDataMarkers, NoloadMarksOnlyUnderlayDefinitions) {
  CadDocument document = document_without_objects();
  const std::uint64_t acad = app(document, "ACAD");
  const std::uint64_t other = app(document, "AcCmTransparency");
  UnderlayDefinition pdf;
  document.objects.insert_or_assign(Handle(0x40), pdf);
  document.objects.insert_or_assign(Handle(0x41), ImageDefinition{});
  // The first and third entries are lone "ACAD" markers that differ only in case. The second
  // belongs to another application, and the fourth carries an extra 16-bit value after the marker.
  const RawExtendedDataList list = {{acad, text_value("noload")},
                                    {other, text_value("noload")},
                                    {acad, text_value("NoLoad")},
                                    {acad, concat({text_value("noload"), int16_value(1)})}};
  document.raw_extended_data.insert_or_assign(Handle(0x40), list);
  document.raw_extended_data.insert_or_assign(Handle(0x41), list);

  clear_noload_markers(document, false);

  EXPECT_TRUE(object_as<UnderlayDefinition>(document.objects.at(Handle(0x40)))->not_loaded);
  const RawExtendedDataList& kept = document.raw_extended_data.at(Handle(0x40));
  // Both lone markers go, so the match ignores case, while the other application's entry and the
  // marker with a trailing value stay.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].first, other);
  EXPECT_EQ(kept[1].second.size(), list[3].second.size());
  // The image definition gets the same list and keeps all four entries, because only underlay
  // definitions take the marker.
  EXPECT_EQ(document.raw_extended_data.at(Handle(0x41)).size(), 4u);

  // Without an "ACAD" application record nothing is a marker.
  CadDocument without = document_without_objects();
  without.objects.insert_or_assign(Handle(0x40), pdf);
  without.raw_extended_data.insert_or_assign(Handle(0x40), list);
  ASSERT_TRUE(without.app_ids.remove("ACAD"));
  clear_noload_markers(without, false);
  EXPECT_FALSE(object_as<UnderlayDefinition>(without.objects.at(Handle(0x40)))->not_loaded);
  EXPECT_EQ(without.raw_extended_data.at(Handle(0x40)).size(), 4u);
}

TEST(ExtendedDataMarkers, TheLastAnnotativeValueSetsTheStyleFlags) {
  CadDocument document = document_without_objects();
  const std::uint64_t annotative = app(document, "AcadAnnotative");
  TextStyle untouched = *document.text_styles.get("Standard");
  // Standard is set to true first, so the false expected below shows that the pass wrote the flag.
  document.text_styles.get_mut("Standard")->annotative = true;
  const Handle text = untouched.handle;
  untouched.name = "Other";
  untouched.handle = Handle(0x77);
  untouched.annotative = true;
  ASSERT_TRUE(document.text_styles.add(untouched));
  const Handle dim = document.dim_styles.get("Standard")->handle;
  // Standard's first block ends on 0 and a later block holds 1, and the test expects false.
  document.raw_extended_data.insert_or_assign(
      text, RawExtendedDataList{{annotative, concat({int16_value(1), int16_value(0)})},
                                       {annotative, int16_value(1)}});
  document.raw_extended_data.insert_or_assign(
      dim, RawExtendedDataList{{annotative, concat({text_value("x"), int16_value(1)})}});
  // A block holding only a string has no 16-bit value, so "Other" keeps the true it already had.
  document.raw_extended_data.insert_or_assign(Handle(0x77),
                                              RawExtendedDataList{{annotative, text_value("x")}});

  apply_annotative_markers(document, false);

  EXPECT_FALSE(document.text_styles.get("Standard")->annotative);
  EXPECT_TRUE(document.text_styles.get("Other")->annotative);
  // The dimension style's block starts with a string and then has a 1; the string is skipped and
  // the style becomes annotative.
  EXPECT_TRUE(document.dim_styles.get("Standard")->annotative);
  EXPECT_EQ(document.raw_extended_data.at(text).size(), 2u);  // the block stays
}

TEST(ExtendedDataMarkers, TrueTypeFontBlocksGiveTextStylesTheirFont) {
  struct Case {
    const char* label;
    Bytes block;
    bool unicode;
    std::string family;  // empty: the style is left alone and the block stays
    std::int32_t flags;
  };
  // A block with a name and no 32-bit value leaves the default flags of 34. When a block has
  // several strings and flags, the first string and the last flags win. Invalid UTF-8 becomes a
  // replacement character followed by the bytes that were readable. A truncated 16-bit value stops
  // the walk but keeps what was read so far. A missing name, a string that runs past the end, a
  // truncated 32-bit value or an unknown type byte makes the pass reject the whole block.
  const std::vector<Case> cases = {
      {"name and flags", concat({text_value("Arial"), int16_value(3), int32_value(7)}), false,
       "Arial", 7},
      {"name alone", text_value("Arial"), false, "Arial", 34},
      {"first string, last flags",
       concat({text_value("A"), int32_value(1), text_value("B"), int32_value(2)}), false, "A", 2},
      {"wide text", concat({wide_text_value("Segoe"), int32_value(0)}), true, "Segoe", 0},
      {"invalid UTF-8", Bytes{0, 2, 0, 0x1E, 0xC3, 0x28}, false, "\xEF\xBF\xBD(", 34},
      {"a short 1070 ends the walk", concat({text_value("Arial"), Bytes{70, 1}}), false, "Arial", 34},
      {"flags only", int32_value(7), false, "", 0},
      {"a string past the end", Bytes{0, 9, 0, 0x1E, 'A'}, false, "", 0},
      {"a short 1071", concat({text_value("Arial"), Bytes{71, 1, 2}}), false, "", 0},
      {"an unknown type", concat({text_value("Arial"), Bytes{1}}), false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CadDocument document = document_without_objects();
    const std::uint64_t acad = app(document, "ACAD");
    const Handle style = document.text_styles.get("Standard")->handle;
    // An annotative block comes before the font block, and a second "ACAD" block follows it, so
    // the test can check that only the first "ACAD" block is used and removed.
    const RawExtendedDataList list = {{app(document, "AcadAnnotative"), int16_value(1)},
                                      {acad, c.block},
                                      {acad, text_value("Second")}};
    document.raw_extended_data.insert_or_assign(style, list);

    apply_true_type_font_markers(document, c.unicode);

    const TextStyle& after = *document.text_styles.get("Standard");
    const RawExtendedDataList& kept = document.raw_extended_data.at(style);
    if (c.family.empty()) {
      EXPECT_EQ(after.font_family, "");
      EXPECT_EQ(after.font_flags, 34);
      // A rejected block leaves the list untouched, the font block included.
      EXPECT_EQ(kept, list);
    } else {
      EXPECT_EQ(after.font_family, c.family);
      EXPECT_EQ(after.font_flags, c.flags);
      // A used block is removed while the entries around it stay in their order.
      EXPECT_EQ(kept, (RawExtendedDataList{list[0], list[2]}));
    }
  }
}

// ---- Acis order and the repair phase

template <class T>
SharedEntity entity_with(std::uint64_t handle, std::uint64_t owner = 0) {
  // A default entity of type T with the given handle and owner; an owner of 0 gives a null owner.
  T value;
  value.common.handle = Handle(handle);
  value.common.owner_handle = Handle(owner);
  return make_shared_entity(EntityType(std::move(value)));
}

void add(CadDocument& document, SharedEntity entity) {
  // The entity is moved out of the shared wrapper and into the document.
  document.insert_entity(std::move(*entity));
}

TEST(AcisOrder, FlaggedModelerEntitiesComeInHandleOrder) {
  CadDocument document = document_without_objects();
  auto flagged = [](SharedEntity e) {
    make_mut(e)->common_mut().ds_data_flag = 1;
    return e;
  };
  add(document, flagged(entity_with<Solid3D>(0x2A)));
  add(document, flagged(entity_with<::draftkit::Region>(0x11)));
  add(document, entity_with<Solid3D>(0x12));
  // A flagged line is not a modeler entity, and an unflagged solid at 0x12 lacks the flag, so
  // neither is listed.
  add(document, flagged(entity_with<Line>(0x13)));
  add(document, flagged(entity_with<::draftkit::Body>(0x2A)));
  document.acis_order = {Handle(0x99)};
  record_acis_entity_order(document);
  // The solid and the body share handle 0x2A and both appear, so duplicates are kept. The stale
  // 0x99 is gone, so the list is replaced rather than appended to.
  EXPECT_EQ(document.acis_order, (std::vector<Handle>{Handle(0x11), Handle(0x2A), Handle(0x2A)}));

  CadDocument none = document_without_objects();
  none.acis_order = {Handle(0x99)};
  // A document without flagged entities ends up with an empty order instead of keeping the old
  // list.
  record_acis_entity_order(none);
  EXPECT_TRUE(none.acis_order.empty());
}

TEST(RepairPhase, DefaultRecordsOnTheFilesHandlesMoveAndTheHeaderFollows) {
  CadDocument document = document_without_objects();
  const Handle layer = document.layers.get("0")->handle;
  const Handle continuous = document.line_types.get("Continuous")->handle;
  const Handle style = document.text_styles.get("Standard")->handle;
  document.header.CELTYPE_HANDLE = continuous;
  document.header.DIMLTYPE_HANDLE = continuous;
  Layer walls;
  walls.name = "Walls";
  walls.handle = Handle(0x44);
  ASSERT_TRUE(document.layers.add(walls));
  // The file used the default layer's, line type's and text style's handles for other records;
  // the text style is one pass 1 decoded, so it stays.
  const std::vector<CatalogEntry> catalogue = {
      {layer.value, 0, 19, 19}, {continuous.value, 0, 19, 19}, {style.value, 0, 53, 53},
      {0x44, 0, 51, 51}};
  TablePassOutput tables;
  tables.names.text_style_names[style.value] = "Standard";
  tables.names.layer_names[0x44] = "Walls";
  // Fresh handles start at the larger of the header seed and the document's next handle. The layer
  // is moved before the line type, so the layer takes `seed` and the line type takes `seed + 1`.
  const std::uint64_t seed = std::max(document.header.HANDSEED.value, document.next_handle);

  run_repair_phase(document, catalogue, tables);

  const Handle moved_layer = document.layers.get("0")->handle;
  EXPECT_EQ(moved_layer.value, seed);
  EXPECT_EQ(document.header.CLAYER_HANDLE, moved_layer);
  EXPECT_EQ(document.header.CLAYER, "0");
  const Handle moved_type = document.line_types.get("Continuous")->handle;
  EXPECT_EQ(moved_type.value, seed + 1);
  EXPECT_EQ(document.header.CELTYPE_HANDLE, moved_type);
  EXPECT_EQ(document.header.DIMLTYPE_HANDLE, moved_type);
  // Every header reference to the moved line type follows it, including the Continuous handle the
  // test never set.
  EXPECT_EQ(document.header.CONTINUOUS_LINETYPE_HANDLE, moved_type);
  EXPECT_EQ(document.text_styles.get("Standard")->handle, style);
  EXPECT_EQ(document.layers.get("Walls")->handle, Handle(0x44));

  // A current layer handle that no layer has leaves the name empty.
  document.header.CLAYER_HANDLE = Handle(0x5555);
  // A second run with an empty catalogue moves nothing, but the current layer name is still
  // rederived from its handle.
  run_repair_phase(document, {}, TablePassOutput{});
  EXPECT_EQ(document.header.CLAYER, "");
}

TEST(RepairPhase, AMissingPaperSpaceOnAnEntitysHandleIsMadeUnderAFreshOne) {
  CadDocument document = document_without_objects();
  document.block_records.remove("*Paper_Space");
  document.header.PAPER_SPACE_BLOCK_HANDLE = Handle(0x50);
  // The line sits on 0x50, the handle the header gives the paper space, so the rebuilt record
  // cannot take 0x50. The circle is owned by 0x50 and the line is not.
  add(document, entity_with<Line>(0x50, 0x1F));
  add(document, entity_with<Circle>(0x51, 0x50));
  Layout layout;
  layout.name = "Layout1";
  layout.block_record = Handle(0x50);
  document.objects.insert_or_assign(Handle(0x60), Box<Layout>(layout));
  const Handle model = document.header.MODEL_SPACE_BLOCK_HANDLE;
  document.header.MODEL_SPACE_BLOCK_HANDLE = Handle();

  run_repair_phase(document, {}, TablePassOutput{});

  const BlockRecord* paper = document.block_records.get("*Paper_Space");
  ASSERT_NE(paper, nullptr);
  // The record is made on a fresh handle, and its BLOCK and ENDBLK handles take the two after it.
  EXPECT_NE(paper->handle, Handle(0x50));
  EXPECT_EQ(document.header.PAPER_SPACE_BLOCK_HANDLE, paper->handle);
  EXPECT_EQ(paper->block_begin.value, paper->handle.value + 1);
  EXPECT_EQ(paper->block_end.value, paper->handle.value + 2);
  EXPECT_EQ(paper->layout, Handle(0x60));
  // Only entities owned by the old handle move into the new record, and their owner, like the
  // layout's block record, is pointed at the new handle.
  EXPECT_EQ(paper->entities, std::vector<Handle>{Handle(0x51)});
  EXPECT_EQ(document.entity(Handle(0x51))->common().owner_handle, paper->handle);
  EXPECT_EQ(object_as<Layout>(document.objects.at(Handle(0x60)))->block_record, paper->handle);
  EXPECT_EQ(document.header.MODEL_SPACE_BLOCK_HANDLE, Handle());  // 0 never makes a record
  EXPECT_EQ(document.block_records.get("*Model_Space")->handle, model);
}

TEST(RepairPhase, AnnotationScaleComesFromTheVariableDictionary) {
  struct Case {
    const char* value;
    std::string scale_name;
    std::string expected_name;
    double expected_value;
  };
  // The variable's value is matched against the scale names as written. "1:50" finds its scale,
  // and 0.02 is 1/50, from the scale made with 50 rather than the one made with 0. "1:50 " finds
  // no scale, so its name is kept with a value of 1. A blank value falls back to "1:1" with a
  // value of 1.
  const std::vector<Case> cases = {
      {"1:50", "1:50", "1:50", 0.02},
      {"1:50 ", "1:50", "1:50 ", 1.0},
      {"   ", "1:50", "1:1", 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    CadDocument document = document_without_objects();
    // The variable sits under a lowercase key in an ownerless dictionary.
    document.objects.insert_or_assign(Handle(0x40), dictionary_of(0x40, 0, {{"cannoscale", 0x41}}));
    document.objects.insert_or_assign(Handle(0x41), DictionaryVariable::create("CANNOSCALE", c.value));
    document.objects.insert_or_assign(Handle(0x42), Scale::create(c.scale_name, 1, 0));
    document.objects.insert_or_assign(Handle(0x43), Scale::create(c.scale_name, 1, 50));
    run_repair_phase(document, {}, TablePassOutput{});
    EXPECT_EQ(document.header.CANNOSCALE, c.expected_name);
    EXPECT_DOUBLE_EQ(document.header.CANNOSCALEVALUE, c.expected_value);
  }
}

TEST(RepairPhase, BlockEntitiesTakeTheirRecordsNameAndBase) {
  CadDocument document = document_without_objects();
  BlockRecord record;
  record.name = "Door";
  record.handle = Handle(0x90);
  record.block_begin = Handle(0x91);
  record.base_point = {1, 2, 3};
  ASSERT_TRUE(document.block_records.add(record));
  Block block("Stale");
  block.common.handle = Handle(0x91);
  // The BLOCK entity sits on the record's block_begin handle but carries a stale name and no base
  // point; the repair copies both from the record.
  document.insert_entity(block);
  run_repair_phase(document, {}, TablePassOutput{});
  const Block* after = document.entity(Handle(0x91))->get_if<Block>();
  EXPECT_EQ(after->name, "Door");
  EXPECT_EQ(after->base_point, (Vector3{1, 2, 3}));
}

TEST(RepairPhase, ViewportsAreNumberedPerPaperSpaceLayout) {
  CadDocument document = document_without_objects();
  auto viewport = [&](std::uint64_t handle, std::int16_t id, std::uint64_t owner) {
    Viewport v;
    v.common.handle = Handle(handle);
    v.common.owner_handle = Handle(owner);
    v.viewport_id = id;
    document.insert_entity(v);
  };
  const Handle paper = document.header.PAPER_SPACE_BLOCK_HANDLE;
  BlockRecord second;
  second.name = "*Paper_Space7";
  second.handle = Handle(0x80);
  ASSERT_TRUE(document.block_records.add(second));
  viewport(0x40, 0, paper.value);
  viewport(0x41, 2, paper.value);
  viewport(0x42, 0, paper.value);
  viewport(0x43, -1, paper.value);
  viewport(0x44, 0, paper.value);
  viewport(0x45, 0, 0x80);
  viewport(0x46, 0, document.header.MODEL_SPACE_BLOCK_HANDLE.value);
  // The order of a paper space's entity list is the order in which its viewports are numbered.
  document.block_records.get_mut("*Paper_Space")->entities = {Handle(0x40), Handle(0x41), Handle(0x42),
                                                              Handle(0x43), Handle(0x44)};
  document.block_records.get_mut("*Paper_Space7")->entities = {Handle(0x45)};

  run_repair_phase(document, {}, TablePassOutput{});

  auto id = [&](std::uint64_t h) { return document.entity(Handle(h))->get_if<Viewport>()->viewport_id; };
  // Zeros take the lowest numbers not yet in use, so 2 is skipped for 0x42. Negative and already
  // set numbers are kept, and each paper space record counts from 1 on its own.
  EXPECT_EQ(id(0x40), 1);
  EXPECT_EQ(id(0x41), 2);
  EXPECT_EQ(id(0x42), 3);
  EXPECT_EQ(id(0x43), -1);
  EXPECT_EQ(id(0x44), 4);
  EXPECT_EQ(id(0x45), 1);
  EXPECT_EQ(id(0x46), 0);  // model space is not numbered
}

TEST(RepairPhase, ViewportNumbersEndAtTheTopOfTheRange) {
  for (const bool top_used : {false, true}) {
    SCOPED_TRACE(top_used);
    CadDocument document = document_without_objects();
    std::vector<Handle> list;
    // The 32768 viewports are one more than the largest 16-bit number, 32767.
    for (std::uint64_t i = 0; i < 32768; ++i) {
      Viewport v;
      v.common.handle = Handle(0x1000 + i);
      document.insert_entity(v);
      list.push_back(Handle(0x1000 + i));
    }
    if (top_used) document.get_entity_mut(list.front())->get_if<Viewport>()->viewport_id = 32767;
    document.block_records.get_mut("*Paper_Space")->entities = list;
    run_repair_phase(document, {}, TablePassOutput{});
    auto id = [&](std::size_t i) { return document.entity(list[i])->get_if<Viewport>()->viewport_id; };
    if (top_used) {
      EXPECT_EQ(id(1), 1);
      EXPECT_EQ(id(32766), 32766);
      // With 32767 taken by the first viewport, the rest get 1 through 32766 and the last keeps 0.
      EXPECT_EQ(id(32767), 0);
    } else {
      EXPECT_EQ(id(32766), 32767);
      // Numbers 1 through 32767 go to the first 32767 viewports, and the one left over stays at 0
      // instead of wrapping.
      EXPECT_EQ(id(32767), 0);
    }
  }
}

TEST(RepairPhase, ObjectsWithKeptRawRecordsAreCopied) {
  CadDocument document = document_without_objects();
  document.objects.insert_or_assign(Handle(0x40), dictionary_of(0x40, 0));
  document.objects.insert_or_assign(Handle(0x41), dictionary_of(0x41, 0));
  // Only 0x41 has a kept raw record, so only 0x41 is expected among the copies.
  document.raw_records.insert_or_assign(Handle(0x41), KeptRawRecord{42, nullptr});
  document.raw_record_objects.insert_or_assign(Handle(0x7), dictionary_of(0x7, 0));
  run_repair_phase(document, {}, TablePassOutput{});
  // The stale copy at 0x7 is gone, which shows the copies are rebuilt from scratch on each run.
  ASSERT_EQ(document.raw_record_objects.size(), 1u);
  EXPECT_EQ(object_as<Dictionary>(document.raw_record_objects.at(Handle(0x41)))->handle, Handle(0x41));
}

}  // namespace
}  // namespace draftkit::dwg::finishing_passes_test
