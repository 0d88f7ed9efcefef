/*
 * Tests the Unicode upper-casing and the symbol table that keys records by the upper-cased form of
 * their names. The table tests cover lookup in any letter case through that key and refusal of a
 * taken key by add. They also cover replacement in place, iteration in insertion order, the
 * derived keys add_unique gives to repeated names, and copies that share no records. The two
 * helpers below list a table's keys or names in iteration order, so comparing vectors checks order
 * as well as content.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "draftkit/tables/table_records.h"
#include "draftkit/tables/unicode_case.h"

namespace draftkit {
namespace {

using namespace std::string_literals;

template <class T>
std::vector<std::string> keys_of(const SymbolTable<T>& table) {
  std::vector<std::string> keys;
  for (const auto& [key, record] : table) keys.push_back(key);
  return keys;
}

template <class T>
std::vector<std::string> names_of(const SymbolTable<T>& table) {
  std::vector<std::string> names;
  for (const auto& [key, record] : table) names.push_back(record.name);
  return names;
}

// Builds a viewport record with only the name and handle, the two values that add_unique derives
// keys from.
VPort vport(std::string name, uint64_t handle) {
  VPort v;
  v.name = std::move(name);
  v.handle = Handle{handle};
  return v;
}

TEST(UnicodeUpper, MapsFullUnicodeAndKeepsInvalidBytes) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"Dashed", "DASHED"},
      {"straße", "STRASSE"},  // one letter becomes two
      {"ǆemal", "ǄEMAL"},     // title-case digraph goes to full capitals
      {"ﬁx", "FIX"},          // ligature expands
      {"iı", "II"},           // root locale: no Turkish dotted capital I
      {"a\xff"
       "b",
       "A\xff"
       "B"},             // an invalid byte passes through
      {"\xc3", "\xc3"},  // truncated sequence passes through
      {"ÀÉÎõü", "ÀÉÎÕÜ"},
  };
  for (const Case& c : cases) EXPECT_EQ(unicode_upper(c.in), c.out) << c.in;

  // Growth well past the first buffer guess (2 bytes become 6 per letter).
  std::string long_in, long_out;
  // Forty copies make 80 input bytes and 240 output bytes. unicode_upper first tries a buffer of
  // the input size plus 16, here 96, so this case forces its second call with the exact size.
  for (int i = 0; i < 40; ++i) {
    long_in += "ΐ";
    long_out += "\u0399\u0308\u0301";
  }
  EXPECT_EQ(unicode_upper(long_in), long_out);
}

TEST(SymbolTable, AddRefusesTakenNameAndKeepsTheFirst) {
  SymbolTable<LineType> table;
  LineType first;
  first.name = "Dashed";
  first.description = "first";
  LineType second;
  second.name = "DASHED";
  second.description = "second";

  ASSERT_TRUE(table.add(first).has_value());
  // The second name upper-cases to the same key as the first, so add refuses it, and the message
  // quotes the refused spelling.
  auto refused = table.add(second);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Entry 'DASHED' already exists in table");
  ASSERT_EQ(table.len(), 1u);
  // Lookup upper-cases its argument too, so any spelling of the name finds the record.
  ASSERT_NE(table.get("dashed"), nullptr);
  EXPECT_EQ(table.get("dashed")->description, "first");
  EXPECT_EQ(table.get("nothing"), nullptr);
}

TEST(SymbolTable, KeysAreUnicodeUpperCase) {
  SymbolTable<Layer> table;
  Layer layer;
  layer.name = "Straße";
  ASSERT_TRUE(table.add(layer).has_value());
  EXPECT_EQ(keys_of(table), std::vector<std::string>{"STRASSE"});
  EXPECT_NE(table.get("STRASSE"), nullptr);
  EXPECT_NE(table.get("strasse"), nullptr);
  EXPECT_EQ(table.get("Straße")->name, "Straße");  // the record keeps its own spelling

  Layer other;
  other.name = "STRASSE";
  // An ASCII name that upper-cases to the stored key collides with it, even though the spellings
  // differ.
  EXPECT_EQ(table.add(other).error(), "Entry 'STRASSE' already exists in table");
}

TEST(SymbolTable, KeepsInsertionOrderThroughReplaceAndRemove) {
  SymbolTable<BlockRecord> table;
  for (const char* name : {"a", "B", "c"}) {
    BlockRecord record;
    record.name = name;
    ASSERT_TRUE(table.add(record).has_value());
  }
  BlockRecord replacement;
  replacement.name = "A";
  replacement.handle = Handle{0x42};
  // Replacing under an existing key keeps the record in its slot: "A" lands first, where "a" was,
  // and carries the new handle.
  table.insert_or_replace(replacement);
  EXPECT_EQ(names_of(table), (std::vector<std::string>{"A", "B", "c"}));
  EXPECT_EQ(table.get("a")->handle, Handle{0x42});

  // remove accepts any spelling and returns the removed record. A second remove of the same key
  // finds nothing.
  auto removed = table.remove("b");
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(removed->name, "B");
  EXPECT_EQ(names_of(table), (std::vector<std::string>{"A", "c"}));
  EXPECT_FALSE(table.remove("b").has_value());

  BlockRecord later;
  later.name = "d";
  table.insert_or_replace(later);
  EXPECT_EQ(keys_of(table), (std::vector<std::string>{"A", "C", "D"}));
}

TEST(SymbolTable, AddUniqueDerivesKeysForRepeatedNames) {
  SymbolTable<VPort> table;
  // Worked keys for one repeated name: the first record takes the bare key, and a later one gets a
  // NUL byte plus its handle in hex ("20", "1F"). Once that hex key is also taken, the decimal
  // handle with a counter follows, so 0x1F gives "31-1" and then "31-2".
  EXPECT_EQ(table.add_unique(vport("*Active", 0x1F)), "*ACTIVE");
  EXPECT_EQ(table.add_unique(vport("*Active", 0x20)),
            "*ACTIVE\0"
            "20"s);
  EXPECT_EQ(table.add_unique(vport("*Active", 0x1F)),
            "*ACTIVE\0"
            "1F"s);
  EXPECT_EQ(table.add_unique(vport("*Active", 0x1F)),
            "*ACTIVE\0"
            "31-1"s);  // decimal handle
  EXPECT_EQ(table.add_unique(vport("*Active", 0x1F)),
            "*ACTIVE\0"
            "31-2"s);
  EXPECT_EQ(table.len(), 5u);
  // Every record keeps its own name and is reached by iteration.
  for (const auto& [key, record] : table) EXPECT_EQ(record.name, "*Active");
  EXPECT_EQ(table.get("*active")->handle, Handle{0x1F});
}

TEST(SymbolTable, AddUniqueWithoutHandleUsesTheRecordCount) {
  SymbolTable<VPort> table;
  table.add_unique(vport("*Active", 5));
  table.add_unique(vport("Left", 6));
  table.add_unique(vport("Right", 7));
  // With handle 0 the suffix is the record count at the time of the call; three records are
  // stored, so it is "3".
  EXPECT_EQ(table.add_unique(vport("*Active", 0)),
            "*ACTIVE\0"
            "3"s);
  // The count has grown, so a second handle-0 record gets a fresh key.
  EXPECT_EQ(table.add_unique(vport("*ACTIVE", 0)),
            "*ACTIVE\0"
            "4"s);
  // A handle whose hex form is taken falls back to decimal with a counter; "0-n" for handle 0.
  SymbolTable<TextStyle> styles;
  TextStyle unnamed;
  // An empty name gives the empty key. The second unnamed style has handle 0 with one record
  // stored, so it gets a NUL followed by "1".
  EXPECT_EQ(styles.add_unique(unnamed), "");
  EXPECT_EQ(styles.add_unique(unnamed),
            "\0"
            "1"s);
  TextStyle another;
  another.handle = Handle{1};
  // Handle 1 in hex is "1", which the count-derived key already holds, so the decimal form with a
  // counter, "1-1", is used.
  EXPECT_EQ(styles.add_unique(another),
            "\0"
            "1-1"s);
  EXPECT_EQ(styles.len(), 3u);
}

TEST(SymbolTable, ClearKeepsTheTableHandle) {
  SymbolTable<VPort> table;
  table.handle = Handle{8};
  table.add_unique(vport("*Active", 0x20));
  table.clear();
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.handle, Handle{8});
}

TEST(SymbolTable, GetMutAndCopiesAreIndependent) {
  SymbolTable<AppId> table;
  AppId acad;
  acad.name = "ACAD";
  ASSERT_TRUE(table.add(acad).has_value());
  SymbolTable<AppId> copy = table;
  // get_mut changes only the record inside table; the earlier copy keeps its null handle, so the
  // copy holds its own records.
  table.get_mut("acad")->handle = Handle{0x1C};
  EXPECT_EQ(copy.get("ACAD")->handle, Handle{});
  EXPECT_NE(copy, table);
  table.for_each_mut([](AppId& app) { app.handle = Handle{}; });
  EXPECT_EQ(copy, table);
}

TEST(BlockRecord, ModelAndPaperSpaceNames) {
  struct Case {
    const char* name;
    bool model;
    bool paper;
  };
  // Model space is that exact name in any letter case, while paper space also accepts trailing
  // digits. Without the leading star, neither matches.
  const Case cases[] = {
      {"*Model_Space", true, false},   {"*model_space", true, false},
      {"*MODEL_SPACE", true, false},   {"*Model_Space2", false, false},
      {"*Model_Spac", false, false},   {"*Paper_Space", false, true},
      {"*PAPER_SPACE0", false, true},  {"*Paper_Space7", false, true},
      {"*paper_space12", false, true}, {"*Paper_Spac", false, false},
      {"Paper_Space", false, false},   {"", false, false},
  };
  for (const Case& c : cases) {
    BlockRecord record;
    record.name = c.name;
    EXPECT_EQ(record.is_model_space(), c.model) << c.name;
    EXPECT_EQ(record.is_paper_space(), c.paper) << c.name;
  }
}

}  // namespace
}  // namespace draftkit
