/*
 * Checks that BinaryRecord split and join undo each other and order by index, that copying a
 * StructuredStoragePayload gives a deep, independent copy, and that a default payload holds
 * nothing decoded.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "draftkit/compound_file/binary_record.h"
#include "draftkit/compound_file/structured_storage.h"

namespace draftkit {
namespace {

std::vector<std::uint8_t> counting_bytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  // Each byte is i * 7 + 3 truncated to 8 bits, so neighbouring bytes differ and the pattern
  // repeats every 256 bytes.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

TEST(BinaryRecord, SplitSizesAndIndices) {
  struct Case {
    std::size_t input;
    std::size_t max;
    std::vector<std::size_t> sizes;
  };
  const Case cases[] = {
      {10000, 4096, {4096, 4096, 1808}},
      {0, 4096, {}},
      {3, 0, {1, 1, 1}},  // a maximum below 2 counts as 1
      {3, 1, {1, 1, 1}},
      {4096, 4096, {4096}},
  };
  for (const Case& c : cases) {
    const auto bytes = counting_bytes(c.input);
    const auto records = BinaryRecord::split(bytes, c.max);
    ASSERT_EQ(records.size(), c.sizes.size()) << c.input << "/" << c.max;
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].bytes.size(), c.sizes[i]);
      EXPECT_EQ(records[i].index, i);
    }
    EXPECT_EQ(BinaryRecord::join(records), bytes);
  }
}

TEST(BinaryRecord, JoinOrdersByIndexAndKeepsTiesInListOrder) {
  auto records = BinaryRecord::split(counting_bytes(10000), kBinaryRecordSize);
  // The short last record comes first in the list, so the output matches only because join orders
  // by index.
  std::vector<BinaryRecord> shuffled{records[2], records[0], records[1]};
  EXPECT_EQ(BinaryRecord::join(shuffled), counting_bytes(10000));

  // All three records share index 0, so join must keep their list order: {1, 2}, then {3}, then
  // {0}.
  const std::vector<BinaryRecord> ties{{{1, 2}, 0}, {{3}, 0}, {{0}, 0}};
  EXPECT_EQ(BinaryRecord::join(ties), (std::vector<std::uint8_t>{1, 2, 3, 0}));
}

TEST(StructuredStoragePayload, CopiesTheWholeTreeDeeply) {
  CompoundPropertyValue text;
  text.value = CompoundPropertyValue::CodePageString{"Title", {{{'T'}, 0}}, 1251};
  CompoundPropertyValue vec;
  vec.value = CompoundPropertyValue::Vector{30, {text, text}};
  CompoundPropertySetStream props;
  props.sections.push_back({Guid{1}, {{2, text}, {3, vec}}});

  // Streams and storages are built bottom-up and copied into their parents' child lists, giving a
  // root with a property-set stream and a VBA storage holding one module.
  CompoundEntry::Stream summary{"\x05SummaryInformation", {}, {}, {}, 0, {}};
  summary.content.value = props;
  CompoundEntry::Stream module{"Module1", {}, {}, {}, 0, {}};
  module.content.value = VbaModuleStream{{{{1, 2}, 0}}, "Sub A()", {{{9}, 0}}, 7, 2, 1252};
  CompoundEntry::Storage vba{"VBA", {}, {}, {}, 0, {}};
  vba.children.push_back(CompoundEntry{module});
  CompoundEntry::Storage root{"Root Entry", {}, {}, {}, 0, {}};
  root.children.push_back(CompoundEntry{summary});
  root.children.push_back(CompoundEntry{vba});

  StructuredStoragePayload original;
  original.leading = BinaryRecord::split(counting_bytes(40), kBinaryRecordSize);
  original.directory.push_back(DirectoryEntry{});
  original.root = CompoundEntry{root};

  // The copy must compare equal; then changes deep in its tree, the module source, and in its
  // leading bytes must leave the original untouched.
  StructuredStoragePayload copy = original;
  EXPECT_EQ(copy, original);
  auto& copied_root = std::get<CompoundEntry::Storage>(copy.root->value);
  auto& copied_vba = std::get<CompoundEntry::Storage>(copied_root.children[1].value);
  std::get<VbaModuleStream>(std::get<CompoundEntry::Stream>(copied_vba.children[0].value)
                                .content.value)
      .source = "changed";
  copy.leading[0].bytes[0] ^= 0xFF;
  EXPECT_NE(copy, original);
  const auto& original_vba =
      std::get<CompoundEntry::Storage>(std::get<CompoundEntry::Storage>(original.root->value)
                                           .children[1]
                                           .value);
  EXPECT_EQ(std::get<VbaModuleStream>(
                std::get<CompoundEntry::Stream>(original_vba.children[0].value).content.value)
                .source,
            "Sub A()");
  EXPECT_EQ(original.leading[0].bytes, counting_bytes(40));
}

TEST(StructuredStoragePayload, DefaultHoldsNothingDecoded) {
  const StructuredStoragePayload payload;
  EXPECT_TRUE(payload.leading.empty());
  EXPECT_TRUE(payload.directory.empty());
  EXPECT_FALSE(payload.root.has_value());
  EXPECT_TRUE(payload.trailing.empty());
  const DirectoryEntry entry;
  // A fresh directory entry has no sibling or child link.
  EXPECT_EQ(entry.left_sibling, kNoCompoundEntry);
  EXPECT_EQ(entry.child, kNoCompoundEntry);
}

}  // namespace
}  // namespace draftkit
