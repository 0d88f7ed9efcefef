/*
 * Tests for the compound-file decoder: files are built with the test writer, patched at known
 * header and directory offsets, and passed to StructuredStoragePayload::decode or
 * CompoundStreamContent::decode. The helpers read and write little-endian words and locate
 * directory entries, taking sectors to be 512 bytes, so patches land on the header fields and
 * entry fields the reader parses. The cases cover the decoded tree and the bytes kept around it,
 * each way a file is rejected, chains and links that loop, very long or deep directories, the
 * shared stream and VBA budgets, and how single streams are classified.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "draftkit/compound_file/compound_file_test_support.h"
#include "draftkit/compound_file/structured_storage.h"

namespace draftkit {
namespace {

using test::ascii_bytes;
using test::ByteVector;
using test::CompoundFileWriter;

// Bytes seed + 31·i truncated to eight bits, so pattern(3, 2) is 2, 33, 64; different seeds give
// contents that tests can tell apart.
ByteVector pattern(std::size_t n, std::uint8_t seed) {
  ByteVector b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 31);
  return b;
}

const CompoundEntry::Storage& storage(const CompoundEntry& e) {
  return std::get<CompoundEntry::Storage>(e.value);
}
const CompoundEntry::Stream& stream(const CompoundEntry& e) {
  return std::get<CompoundEntry::Stream>(e.value);
}
ByteVector raw_bytes(const CompoundEntry& e) {
  return BinaryRecord::join(std::get<CompoundStreamContent::Raw>(stream(e).content.value).records);
}
std::vector<std::string> names(const CompoundEntry::Storage& s) {
  std::vector<std::string> out;
  for (const CompoundEntry& c : s.children) {
    out.push_back(std::visit([](const auto& v) { return v.name; }, c.value));
  }
  return out;
}

// Little-endian read; the top byte is widened to 32 bits before the shift, because an int-promoted
// byte of 128 or more shifted by 24 would overflow.
std::uint32_t u32(const ByteVector& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
void put32(ByteVector& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Where directory entry `index` of a written file lies (the directory chain is contiguous).
std::size_t entry_offset(const ByteVector& file, std::uint32_t index) {
  // The header word at 48 is the first directory sector, and sector k starts at (k + 1) · 512;
  // directory sector 3 and index 2 give 4 · 512 + 256 = 2304.
  return (std::size_t{u32(file, 48)} + 1) * 512 + index * 128;
}

// Root -> [Small (mini stream), Big (regular sectors), Sub -> [Inner]], siblings as a tree.
CompoundFileWriter sample_file(std::string root_name = "Root Entry") {
  CompoundFileWriter w(std::move(root_name));
  const auto small = w.add(CompoundFileWriter::stream("Small", pattern(100, 1)));
  const auto big = w.add(CompoundFileWriter::stream("Big", pattern(5000, 2)));
  const auto inner = w.add(CompoundFileWriter::stream("Inner", pattern(70, 3)));
  const auto sub = w.add(CompoundFileWriter::storage("Sub", inner));
  w.entry(big).left = small;
  w.entry(big).right = sub;
  // The root's child is Big, with Small on its left and Sub on its right, so an in-order walk of
  // the siblings yields Small, Big, Sub.
  w.entry(0).child = big;
  return w;
}

TEST(StructuredStorage, DecodesTheTreeAndKeepsTheBytesAroundIt) {
  const ByteVector file = sample_file().build();
  ByteVector input = pattern(40, 9);
  input.insert(input.end(), file.begin(), file.end());
  const ByteVector after = pattern(700, 5);  // past the last used sector
  input.insert(input.end(), after.begin(), after.end());

  const auto payload = StructuredStoragePayload::decode(input);
  ASSERT_TRUE(payload.root);
  ASSERT_EQ(payload.leading.size(), 1u);
  EXPECT_EQ(payload.leading[0].bytes, pattern(40, 9));
  // The reader ends the compound file at sector_size · (last used FAT entry + 2), so the 700
  // appended bytes come back as trailing records.
  EXPECT_EQ(BinaryRecord::join(payload.trailing), after);
  EXPECT_EQ(payload.major_version, 3);
  EXPECT_EQ(payload.minor_version, 0x3E);
  // Four 128-byte entries fit in a 512-byte sector, so the unused slots are decoded too and kept
  // in the stored directory.
  EXPECT_EQ(payload.directory.size(), 8u);  // every slot of the two directory sectors

  const auto& root = storage(*payload.root);
  EXPECT_EQ(root.name, "Root Entry");
  ASSERT_EQ(names(root), (std::vector<std::string>{"Small", "Big", "Sub"}));
  EXPECT_EQ(raw_bytes(root.children[0]), pattern(100, 1));
  EXPECT_EQ(raw_bytes(root.children[1]), pattern(5000, 2));
  const auto& sub = storage(root.children[2]);
  ASSERT_EQ(names(sub), (std::vector<std::string>{"Inner"}));
  EXPECT_EQ(raw_bytes(sub.children[0]), pattern(70, 3));
}

TEST(StructuredStorage, AnEmptyRootNameBecomesRootEntry) {
  const auto payload = StructuredStoragePayload::decode(sample_file("").build());
  ASSERT_TRUE(payload.root);
  EXPECT_EQ(storage(*payload.root).name, "Root Entry");
  // Only the tree gets the default name; the stored directory keeps the empty one.
  EXPECT_EQ(payload.directory[0].name, "");
}

TEST(StructuredStorage, UnusableFilesComeBackAsRawRecords) {
  const ByteVector good = sample_file().build();
  struct Case {
    const char* what;
    ByteVector bytes;
  };
  auto patched = [&](std::size_t at, std::uint8_t value) {
    ByteVector b = good;
    b[at] = value;
    return b;
  };
  // Offsets 30, 32, 44 and 76 are the sector shift, mini sector shift, FAT sector count and first
  // header DIFAT slot; the entry offset plus 66 is the root's object type. Each case fails in
  // read, so decode discards the partial payload and returns the whole input as leading records.
  const Case cases[] = {
      {"511 bytes", ByteVector(good.begin(), good.begin() + 511)},
      {"sector shift 13", patched(30, 13)},
      {"sector shift 8", patched(30, 8)},
      {"mini sector shift 5", patched(32, 5)},
      {"mini shift equal to the sector shift", patched(32, 9)},
      {"no FAT sectors", patched(44, 0)},
      {"FAT sector outside the data", patched(76, 200)},
      {"no root entry", patched(entry_offset(good, 0) + 66, kCompoundStorage)},
      {"no signature", patched(0, 0)},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    const auto payload = StructuredStoragePayload::decode(c.bytes);
    EXPECT_FALSE(payload.root) << c.what;
    EXPECT_TRUE(payload.directory.empty()) << c.what;
    EXPECT_TRUE(payload.trailing.empty()) << c.what;
    EXPECT_EQ(BinaryRecord::join(payload.leading), c.bytes) << c.what;
  }
}

TEST(StructuredStorage, AFatChainThatLoopsStopsAtTheRepeat) {
  CompoundFileWriter w;
  w.all_regular = true;
  w.entry(0).child = w.add(CompoundFileWriter::stream("Looped", pattern(2000, 4)));
  ByteVector file = w.build();
  // The stream's second sector links back to its first.
  const std::uint32_t first = u32(file, entry_offset(file, 1) + 116);
  // Overwrites the FAT entry of the stream's second sector, taking the FAT to start at file offset
  // 512, so the chain runs first, first + 1, first, and the repeat stops it after two 512-byte
  // sectors.
  put32(file, 512 + (first + 1) * 4, first);
  const auto payload = StructuredStoragePayload::decode(file);
  ASSERT_TRUE(payload.root);
  const auto& root = storage(*payload.root);
  ASSERT_EQ(root.children.size(), 1u);
  const ByteVector data = pattern(2000, 4);
  EXPECT_EQ(raw_bytes(root.children[0]), ByteVector(data.begin(), data.begin() + 1024));
}

TEST(StructuredStorage, CyclicLinksKeepEveryEntryOnce) {
  CompoundFileWriter w;
  const auto a = w.add(CompoundFileWriter::stream("A", pattern(10, 1)));
  const auto b = w.add(CompoundFileWriter::stream("B", pattern(10, 2)));
  const auto s = w.add(CompoundFileWriter::storage("S"));
  w.entry(0).child = a;
  w.entry(a).right = b;
  w.entry(b).left = a;  // back to an entry already taken
  w.entry(b).right = s;
  // Every back link here ends at an entry already marked visited, so S is entered once and gets no
  // children: the root was marked before the walk, and S was marked when it was collected.
  w.entry(s).child = 0;  // the root inside one of its storages
  w.entry(s).left = s;
  const auto payload = StructuredStoragePayload::decode(w.build());
  ASSERT_TRUE(payload.root);
  const auto& root = storage(*payload.root);
  EXPECT_EQ(names(root), (std::vector<std::string>{"A", "B", "S"}));
  EXPECT_TRUE(storage(root.children[2]).children.empty());
}

TEST(StructuredStorage, LongSiblingChainsAndDeepNestingDecode) {
  constexpr std::uint32_t kDepth = 20000;
  for (const bool nested : {false, true}) {
    CompoundFileWriter w;
    w.all_regular = true;
    std::uint32_t previous = 0;
    for (std::uint32_t i = 1; i <= kDepth; ++i) {
      const std::string name = "E" + std::to_string(i);
      const auto e =
          w.add(nested ? CompoundFileWriter::storage(name) : CompoundFileWriter::stream(name));
      if (previous == 0) {
        w.entry(0).child = e;
      } else if (nested) {
        w.entry(previous).child = e;
      } else {
        // Each new entry becomes the left sibling of the one before, so the in-order walk starts
        // at the deepest, E20000, and ends at E1. The nested case instead gives 20000 levels of
        // open storages on the walker's explicit stack.
        w.entry(previous).left = e;  // each entry comes before the one that links it
      }
      previous = e;
    }
    const auto payload = StructuredStoragePayload::decode(w.build());
    ASSERT_TRUE(payload.root) << nested;
    const CompoundEntry::Storage* level = &storage(*payload.root);
    if (nested) {
      std::uint32_t depth = 0;
      while (!level->children.empty()) {
        level = &storage(level->children[0]);
        ++depth;
      }
      EXPECT_EQ(depth, kDepth);
    } else {
      const auto got = names(*level);
      ASSERT_EQ(got.size(), kDepth);
      EXPECT_EQ(got.front(), "E20000");
      EXPECT_EQ(got.back(), "E1");
    }
  }
}

TEST(StructuredStorage, StreamsSharingOneChainGetNoMoreThanTheFileHolds) {
  CompoundFileWriter w;
  w.all_regular = true;
  const auto big = w.add(CompoundFileWriter::stream("Big", pattern(60000, 6)));
  w.entry(0).child = big;
  std::uint32_t previous = big;
  for (int i = 0; i < 200; ++i) {
    const auto e = w.add(CompoundFileWriter::stream("Copy" + std::to_string(i)));
    w.entry(previous).right = e;
    previous = e;
  }
  ByteVector file = w.build();
  // The copies are given Big's starting sector and size. Chain marks reset for each stream, so
  // repeats across streams are allowed, and only the stream budget of twice the file size limits
  // them.
  for (std::uint32_t i = 2; i < 202; ++i) {  // every copy points at Big's sectors
    put32(file, entry_offset(file, i) + 116, u32(file, entry_offset(file, 1) + 116));
    put32(file, entry_offset(file, i) + 120, 60000);
  }
  const auto payload = StructuredStoragePayload::decode(file);
  ASSERT_TRUE(payload.root);
  std::size_t total = 0;
  for (const CompoundEntry& c : storage(*payload.root).children) total += raw_bytes(c).size();
  EXPECT_EQ(raw_bytes(storage(*payload.root).children[0]), pattern(60000, 6));
  EXPECT_LE(total, 2 * file.size());
  // Big alone is read in full, and the copies then drain the rest of the budget, so the total lies
  // between one and two file sizes.
  EXPECT_GT(total, file.size());
}

ByteVector dir_stream(const std::vector<std::pair<std::string, std::uint32_t>>& modules) {
  // Per module the stream holds two records carrying its name, one with its text offset as a
  // four-byte value with only the low byte set, so offsets up to 255, and record 43.
  ByteVector records = test::dir_record(3, {0xE4, 0x04});  // code page 1252
  for (const auto& [name, offset] : modules) {
    for (const auto id : {std::uint16_t{25}, std::uint16_t{26}}) {
      const auto r = test::dir_record(id, ascii_bytes(name));
      records.insert(records.end(), r.begin(), r.end());
    }
    const auto o = test::dir_record(49, {static_cast<std::uint8_t>(offset), 0, 0, 0});
    const auto end = test::dir_record(43, {});
    records.insert(records.end(), o.begin(), o.end());
    records.insert(records.end(), end.begin(), end.end());
  }
  return test::vba_container(records);
}

TEST(StructuredStorage, VbaStoragesDecodeTheirDirectoryAndModules) {
  CompoundFileWriter w;
  // Storage and stream names are compared without regard to ASCII case, so "vBa" and "DIR" are
  // still found.
  const auto vba = w.add(CompoundFileWriter::storage("vBa"));
  w.entry(0).child = vba;
  ByteVector module = pattern(5, 0);  // the cached part
  const auto source = test::vba_container(ascii_bytes("Sub Main()\r\nEnd Sub\r\n"));
  module.insert(module.end(), source.begin(), source.end());
  const auto m1 = w.add(CompoundFileWriter::stream("Module1", module));
  const auto m2 =
      w.add(CompoundFileWriter::stream("MODULE2", pattern(20, 1)));  // offset beyond the data
  const auto dir =
      w.add(CompoundFileWriter::stream("DIR", dir_stream({{"Module1", 5}, {"Module2", 40}})));
  const auto props = w.add(CompoundFileWriter::stream("\x05Props", pattern(8, 0)));
  w.entry(vba).child = dir;
  w.entry(dir).left = m1;
  w.entry(dir).right = m2;
  w.entry(m2).right = props;

  const auto payload = StructuredStoragePayload::decode(w.build());
  ASSERT_TRUE(payload.root);
  const auto& v = storage(storage(*payload.root).children.at(0));
  // The order follows the sibling links: Module1 on the left of DIR, MODULE2 on its right, and the
  // property stream to the right of MODULE2.
  ASSERT_EQ(names(v), (std::vector<std::string>{"Module1", "DIR", "MODULE2", "\x05Props"}));
  const auto* decoded = std::get_if<VbaModuleStream>(&stream(v.children[0]).content.value);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->source, "Sub Main()\r\nEnd Sub\r\n");
  EXPECT_EQ(BinaryRecord::join(decoded->cached), pattern(5, 0));
  EXPECT_EQ(decoded->text_offset, 5u);
  ASSERT_TRUE(std::holds_alternative<VbaDirectoryStream>(stream(v.children[1]).content.value));
  EXPECT_EQ(
      std::get<VbaDirectoryStream>(stream(v.children[1]).content.value).module_descriptors().size(),
      2u);
  EXPECT_EQ(raw_bytes(v.children[2]), pattern(20, 1));
  // The name selects the property-set decoder, but eight arbitrary bytes do not decode as one.
  EXPECT_EQ(raw_bytes(v.children[3]), pattern(8, 0));  // not a property set: kept raw
}

TEST(StructuredStorage, LargeVbaDirectoriesShareOneBudget) {
  // Three MiB of zeros: a directory without records, from a few kilobytes.
  ByteVector zeros{0x01};
  for (int i = 0; i < 768; ++i) zeros.insert(zeros.end(), {0x03, 0xB0, 0x02, 0, 0xFF, 0x0F});
  CompoundFileWriter w;
  const auto first = w.add(CompoundFileWriter::storage("VBA"));
  const auto second = w.add(CompoundFileWriter::storage("VBA"));
  w.entry(0).child = first;
  w.entry(first).right = second;
  w.entry(first).child = w.add(CompoundFileWriter::stream("dir", zeros));
  w.entry(second).child = w.add(CompoundFileWriter::stream("dir", zeros));
  const auto payload = StructuredStoragePayload::decode(w.build());
  ASSERT_TRUE(payload.root);
  const auto& root = storage(*payload.root);
  ASSERT_EQ(root.children.size(), 2u);
  const auto& decoded = stream(storage(root.children[0]).children.at(0)).content.value;
  EXPECT_TRUE(std::holds_alternative<VbaDirectoryStream>(decoded));
  // Both dir streams draw on one directory budget for the whole file. Once the first decode has
  // spent it, the second fails both in open_storage and in the fallback decode, and its bytes stay
  // raw.
  EXPECT_EQ(raw_bytes(storage(root.children[1]).children.at(0)), zeros);
}

TEST(CompoundStreamContent, ClassifiesByNameAndMark) {
  const ByteVector dir = dir_stream({{"M", 0}});
  ByteVector props{0xFE, 0xFF};
  props.resize(28, 0);  // a property-set header without sections
  struct Case {
    std::string name;
    ByteVector bytes;
    std::size_t kind;  // variant index: 0 raw, 1 property set, 2 VBA directory
  };
  // "dirs" is not the name dir, and nine arbitrary bytes do not decode as a directory. An FE FF
  // mark selects the property-set decoder whatever the name, and 27 bytes are too short for the
  // 28-byte header. A dir stream that fails as a directory still decodes as a property set because
  // of its mark.
  const Case cases[] = {
      {"dir", dir, 2},
      {"Dir", dir, 2},
      {"dirs", dir, 0},
      {"dir", pattern(9, 1), 0},
      {"\x05Summary", props, 1},
      {"Other", props, 1},
      {"", props, 1},
      {"\x05Summary", pattern(27, 1), 0},
      {"dir", props, 1},
  };
  for (const Case& c : cases) {
    // This overload starts a fresh kVbaMaxDecompressed budget on each call, so no case draws on an
    // earlier one's budget.
    const auto content = CompoundStreamContent::decode(c.name, c.bytes);
    EXPECT_EQ(content.value.index(), c.kind) << c.name;
    if (c.kind == 0) {
      EXPECT_EQ(BinaryRecord::join(std::get<CompoundStreamContent::Raw>(content.value).records),
                c.bytes);
    }
  }
}

}  // namespace
}  // namespace draftkit
