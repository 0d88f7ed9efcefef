/*
 * Tests the BLOCK_HEADER reader by writing a hand-built record body for each release with
 * block_body and reading it back with read_block_header through object_round_trip. Block holds the
 * settings the tests vary: the xref and overlaid flags, the owned-entity count, the insert-count
 * bytes and the preview size. The writer chooses, per DWG family, which fields to emit and in what
 * order, so each test pins the layout the reader must follow. The tests cover which fields exist
 * in each release, xref and overlaid blocks having no entity list, empty counts, and counts too
 * large for the record, which must be rejected with a message.
 */
#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_test_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/tables/table_readers.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::tables {
namespace {

using namespace dwg::test;  // NOLINT

// The defaults describe an ordinary block with two owned entities, two insert-count bytes and
// three preview bytes. The tests override single fields with designated initializers.
struct Block {
  bool xref = false;
  bool overlaid = false;
  std::uint32_t owned_count = 2;  // written when the release stores it
  // Each byte is written as an RC and produces one insert handle, starting at 0x80.
  std::vector<std::uint8_t> insert_counts{3, 7};
  std::uint32_t preview_size = 3;
};

// A BLOCK_HEADER body as `rel` stores it: handles 0x61 xref block, 0x62 BLOCK, 0x63/0x64 first
// and last entity or the owned list 0x70.., 0x65 ENDBLK, inserts 0x80.., 0x66 layout.
BodyWriter block_body(const Block& blk) {
  // The lambda captures by value because it outlives the Block argument, which is often a
  // temporary such as the {} in read_back(rel, {}).
  return [=](Body& b) {
    const DwgVersion f = b.family();
    // Xref and overlaid blocks carry no entity list, so both the AC18 owned count and every entity
    // handle are left out. The reader has to work this out from the two flag bits written below.
    const bool lists = !blk.xref && !blk.overlaid;
    b.t("*U");
    // Entry flags: up to AC18 this is a bit, the xref index as a BS and the xref-dependent bit;
    // later releases have only the BS. An index of 0 reads back as neither 256 nor dependent.
    if (f <= DwgVersion::AC18) {
      b.b(false).bs(0).b(false);
    } else {
      b.bs(0);
    }
    // The first bit is what the reader reports as anonymous, which the tests expect to be true.
    // The xref and overlaid bits follow.
    b.b(true).b(false).b(blk.xref).b(blk.overlaid);
    // From AC15 an extra bit is read back as loaded, so it is true there and absent before.
    if (f >= DwgVersion::AC15) b.b(true);
    if (f >= DwgVersion::AC18 && lists) b.bl(blk.owned_count);
    b.bd3({1, 2, 3}).t("");
    if (f >= DwgVersion::AC15) {
      // The insert-count bytes are ended by a zero byte, then come the description and the preview
      // size as a BL.
      for (const std::uint8_t c : blk.insert_counts) b.rc(c);
      b.rc(0).t("About").bl(blk.preview_size);
      // At most 16 preview bytes are written, whatever preview_size says. The hostile-count test
      // therefore declares a huge size with almost no data behind it. The bytes are 0xA0+k, so a
      // size of 3 reads back as {0xA0, 0xA1, 0xA2}.
      for (std::uint32_t k = 0; k < blk.preview_size && k < 16; ++k) {
        b.rc(static_cast<std::uint8_t>(0xA0 + k));
      }
      if (f >= DwgVersion::AC21) b.bs(4).b(false).rc(1);
    }
    b.h(0x61).h(0x62);
    // Up to AC15 the entity list is given by first and last handles, 0x63 and 0x64; from AC18 it
    // is the owned list below.
    if (f <= DwgVersion::AC15 && lists) b.h(0x63).h(0x64);
    if (f >= DwgVersion::AC18 && lists) {
      // This is capped at 16 handles, like the preview, so hostile counts do not make the writer
      // emit huge bodies.
      for (std::uint32_t k = 0; k < blk.owned_count && k < 16; ++k) b.h(0x70 + k);
    }
    b.h(0x65);
    if (f >= DwgVersion::AC15) {
      // One handle per insert-count byte, so two bytes give 0x80 and 0x81. The layout handle
      // follows.
      for (std::size_t k = 0; k < blk.insert_counts.size(); ++k) b.h(0x80 + k);
      b.h(0x66);
    }
  };
}

DwgBlockHeaderData read_back(Release rel, const Block& blk) {
  return object_round_trip(rel, kTypeBlockHeader, block_body(blk),
                           [&](DwgMergedReader& r) { return read_block_header(r, rel.family); });
}

TEST(BlockHeaderReader, EntityFormsAndOptionalFieldsPerRelease) {
  for (const Release rel : kAllReleases) {
    SCOPED_TRACE(rel.release.name());
    const DwgBlockHeaderData d = read_back(rel, {});
    const bool r2000 = rel.family >= DwgVersion::AC15;
    const bool r2004 = rel.family >= DwgVersion::AC18;
    const bool r2007 = rel.family >= DwgVersion::AC21;
    EXPECT_EQ(d.name, "*U");
    EXPECT_TRUE(d.anonymous);
    EXPECT_EQ(d.base_point, (Vector3{1, 2, 3}));
    EXPECT_EQ(d.loaded, r2000 ? std::optional<bool>(true) : std::nullopt);
    EXPECT_EQ(d.block_entity, Handle(0x62));
    EXPECT_EQ(d.end_block_entity, Handle(0x65));
    // Chained before AC1018, listed from AC1018.
    EXPECT_EQ(d.first_entity.has_value(), !r2004);
    EXPECT_EQ(d.last_entity, r2004 ? std::nullopt : std::optional<Handle>(Handle(0x64)));
    EXPECT_EQ(d.owned_count, r2004 ? std::optional<std::int32_t>(2) : std::nullopt);
    using Handles = std::vector<Handle>;
    using Bytes = std::vector<std::uint8_t>;
    EXPECT_EQ(d.owned_entities, (r2004 ? Handles{Handle(0x70), Handle(0x71)} : Handles{}));
    // AC1014 has no description (absent, not empty), no inserts and no layout.
    EXPECT_EQ(d.description, r2000 ? std::optional<std::string>("About") : std::nullopt);
    EXPECT_EQ(d.insert_count_bytes, (r2000 ? Bytes{3, 7} : Bytes{}));
    EXPECT_EQ(d.inserts, (r2000 ? Handles{Handle(0x80), Handle(0x81)} : Handles{}));
    EXPECT_EQ(d.layout, r2000 ? std::optional<Handle>(Handle(0x66)) : std::nullopt);
    EXPECT_EQ(d.preview, (r2000 ? Bytes{0xA0, 0xA1, 0xA2} : Bytes{}));
    EXPECT_EQ(d.insert_units, r2007 ? std::optional<std::uint16_t>(4) : std::nullopt);
    EXPECT_EQ(d.explodable, r2007 ? std::optional<bool>(false) : std::nullopt);
    EXPECT_EQ(d.block_scaling, r2007 ? std::optional<std::uint8_t>(1) : std::nullopt);
  }
}

// AC1015 uses the first/last form and AC1018 and AC1032 use the owned-list form, so both entity
// forms are checked for xref and overlaid blocks.
TEST(BlockHeaderReader, XrefBlocksNameNoEntities) {
  for (const Release rel : {kAc1015, kAc1018, kAc1032}) {
    for (const Block& blk : {Block{.xref = true}, Block{.overlaid = true}}) {
      SCOPED_TRACE(rel.release.name());
      const DwgBlockHeaderData d = read_back(rel, blk);
      EXPECT_FALSE(d.owned_count.has_value());
      EXPECT_TRUE(d.owned_entities.empty());
      EXPECT_FALSE(d.first_entity.has_value());
      EXPECT_FALSE(d.last_entity.has_value());
      EXPECT_EQ(d.end_block_entity, Handle(0x65));
    }
  }
}

// With a count of 0 the AC18 owned count is still present, as 0. The layout handle still reads
// correctly after zero insert handles, which shows the empty lists do not shift the handles that
// follow.
TEST(BlockHeaderReader, EmptyCountsAndPreview) {
  const DwgBlockHeaderData d =
      read_back(kAc1018, {.owned_count = 0, .insert_counts = {}, .preview_size = 0});
  EXPECT_EQ(d.owned_count, 0);
  EXPECT_TRUE(d.owned_entities.empty());
  EXPECT_EQ(d.preview_size, 0);
  EXPECT_TRUE(d.preview.empty());
  EXPECT_TRUE(d.inserts.empty());
  EXPECT_EQ(d.layout, Handle(0x66));
}

// Each count is far beyond what the few written bits can hold. The owned count is tried on AC1018,
// where it exists, and the preview size on AC1015.
TEST(BlockHeaderReader, HostileCountsCostNothing) {
  // An owned count or preview size beyond the record's bits reads as 0 with one message.
  for (const std::uint32_t n : {0x7FFFFFFFu, 0xFFFFFFFFu, 100'000u}) {
    const auto [owned, owned_message] = object_read_with_message(
        kAc1018, kTypeBlockHeader, block_body({.owned_count = n}),
        [](DwgMergedReader& r) { return read_block_header(r, DwgVersion::AC18); });
    EXPECT_EQ(owned.owned_count, 0);
    EXPECT_TRUE(owned.owned_entities.empty());
    // The expected message shows the count as a signed 32-bit value: 0xFFFFFFFF appears as -1 and
    // 0x7FFFFFFF as 2147483647.
    EXPECT_NE(owned_message.find(
                  fmt::format("Invalid DWG array count {}:", static_cast<std::int32_t>(n))),
              std::string::npos)
        << owned_message;

    const auto [preview, preview_message] = object_read_with_message(
        kAc1015, kTypeBlockHeader, block_body({.preview_size = n}),
        [](DwgMergedReader& r) { return read_block_header(r, DwgVersion::AC15); });
    EXPECT_EQ(preview.preview_size, 0);
    EXPECT_TRUE(preview.preview.empty());
    EXPECT_NE(preview_message.find("Invalid DWG array count"), std::string::npos)
        << preview_message;
  }
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::tables
