/*
 * Builds AcDs sections by hand and checks where their blobs land. Sections are made of data
 * records, whose item tables name handles and point at offsets into the data that follows, and of
 * loose blobs framed by begin and end texts. Each test feeds such bytes to apply_data_store, an
 * extract function or store_sab_blob, then reads back the entities' SAB bytes through sab_of.
 */
#include "draftkit/io/dwg/driver/acds_data_store.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "draftkit/entities/basic_entities.h"
#include "draftkit/entities/solid3d.h"
#include "draftkit/entities/surface_entities.h"
#include "draftkit/io/dwg/driver/dwg_read_driver.h"

namespace draftkit::dwg {
namespace {

using AcdsBytes = std::vector<std::uint8_t>;

// Writes the low `count` bytes of value little-endian at `at`, zero-filling the buffer first when
// the field runs past its end; value 0x1234 with count 2 gives 0x34 then 0x12.
void acds_put(AcdsBytes& bytes, std::size_t at, std::uint64_t value, int count) {
  if (bytes.size() < at + static_cast<std::size_t>(count)) bytes.resize(at + static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) bytes[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
}

void acds_append(AcdsBytes& bytes, std::string_view text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

// The begin text is 15 bytes and the end text 16, so body "one" gives a 34-byte blob, the length
// the first fingerprint checks below.
AcdsBytes acis_blob(std::string_view body) {
  AcdsBytes blob;
  acds_append(blob, "ACIS BinaryFile");
  acds_append(blob, body);
  acds_append(blob, "End-of-ACIS-data");
  return blob;
}

// A data record whose items name `handles` and hold `data` in turn.
AcdsBytes data_record(const std::vector<std::uint32_t>& handles, const std::vector<AcdsBytes>& data) {
  // The record opens with an 8-byte pattern in a 48-byte head; the record's total length is
  // written into the 8 bytes at 16 once the data is appended.
  AcdsBytes record = {0xAC, 0xD5, 0x5F, 0x64, 0x61, 0x74, 0x61, 0x5F};
  record.resize(48);
  std::size_t offset = 0;
  for (std::size_t k = 0; k < handles.size(); ++k) {
    // Each item takes 20 bytes from 48: its size at 0, the handle at 8 and the data offset at 16,
    // whose top byte the write at 19 clears. Offsets run over the data in turn, so blobs of 34 and
    // 37 bytes sit at 0 and 34.
    const std::size_t at = 48 + 20 * k;
    acds_put(record, at, 20, 4);
    acds_put(record, at + 8, handles[k], 4);
    acds_put(record, at + 16, offset, 4);
    acds_put(record, at + 19, 0, 1);
    offset += data[k].size();
  }
  for (const AcdsBytes& d : data) record.insert(record.end(), d.begin(), d.end());
  // The length covers head, items and data: two items holding 34- and 37-byte blobs give 48 + 40 +
  // 71 = 159.
  acds_put(record, 16, record.size(), 8);
  return record;
}

// The center lets a test see that taking a blob leaves the entity's other fields as they were.
EntityType modeler(std::uint64_t handle, bool flagged, Vector3 center = {}) {
  Solid3D solid;
  solid.common.handle = Handle(handle);
  solid.common.ds_data_flag = flagged ? 1 : 0;
  solid.center = center;
  return EntityType(std::move(solid));
}

// Empty when the handle is absent or names another kind, so an empty result also stands for an
// entity that took no blob.
AcdsBytes sab_of(const CadDocument& document, std::uint64_t handle) {
  const EntityType* entity = document.entity(Handle(handle));
  if (entity == nullptr) return {};
  if (const auto* solid = entity->get_if<Solid3D>()) return solid->acis.sab;
  if (const auto* surface = entity->get_if<Surface>()) return surface->acis.sab;
  return {};
}

// Lengths 3, 15 and 8 cover a short last word, one word plus seven tail bytes, and one whole word
// with no tail.
TEST(AcdsDataStore, SipHashOneThreeWithTheZeroKey) {
  const AcdsBytes abc = {'a', 'b', 'c'};
  EXPECT_EQ(siphash13(0, 0, abc), 0xc03bc3a0042630f2ULL);
  AcdsBytes counted(15);
  for (std::size_t k = 0; k < counted.size(); ++k) counted[k] = static_cast<std::uint8_t>(k);
  EXPECT_EQ(siphash13(0, 0, counted), 0xf30eb725bb91c9eaULL);
  counted.resize(8);
  EXPECT_EQ(siphash13(0, 0, counted), 0xead411e67ebe2eeaULL);
}

TEST(AcdsDataStore, RecordItemsGiveTheirHandlesTheirBlobs) {
  CadDocument document = CadDocument::create();
  document.insert_entity(modeler(0x2A, true));
  document.insert_entity(modeler(0x2B, true));
  // The list puts 0x2B first, yet each item's handle decides which blob goes where, and the list
  // is still emptied.
  document.acis_order = {Handle(0x2B), Handle(0x2A)};
  const AcdsBytes first = acis_blob("one");
  const AcdsBytes second = acis_blob("second");
  // Three leading bytes move the record off offset 0, so its pattern has to be searched for.
  AcdsBytes section = {1, 2, 3};
  const AcdsBytes record = data_record({0x2A, 0x2B}, {first, second});
  section.insert(section.end(), record.begin(), record.end());
  apply_data_store(document, section);
  EXPECT_EQ(sab_of(document, 0x2A), first);
  EXPECT_EQ(sab_of(document, 0x2B), second);
  EXPECT_TRUE(document.acis_order.empty());
  const auto* solid = document.entity(Handle(0x2A))->get_if<Solid3D>();
  EXPECT_TRUE(solid->acis.is_binary);
  EXPECT_EQ(solid->acis.modeler_format, kModelerFormatBinary);
  ASSERT_NE(document.shared_bytes, nullptr);
  EXPECT_EQ(*document.shared_bytes, section);
  // Fingerprints: handle order, the length and the hash over the length and the bytes.
  ASSERT_EQ(document.stored_list_a.size(), 2u);
  EXPECT_EQ(document.stored_list_a[0].handle, 0x2Au);
  EXPECT_EQ(document.stored_list_a[0].length, 34u);
  EXPECT_EQ(document.stored_list_a[0].fingerprint, 5544843831331155244ULL);
  EXPECT_EQ(document.stored_list_a[1].handle, 0x2Bu);
  bool noted = false;
  for (const auto& n : document.notifications) {
    noted = noted || n.message == "AcDs: attached 2 SAB blob(s) to modeler entities";
  }
  EXPECT_TRUE(noted);
}

TEST(AcdsDataStore, PendingHandlesPairOnlyWithAsManyLooseBlobs) {
  const AcdsBytes own = acis_blob("own");
  const AcdsBytes loose = acis_blob("loose");
  // 0x30 is flagged but its item holds 20 zero bytes and so no blob; one loose blob pairs with it,
  // while two no longer match one pending handle and neither is given. The unflagged 0x31 still
  // takes its own item's blob.
  for (int loose_count : {1, 2}) {
    SCOPED_TRACE(loose_count);
    CadDocument document = CadDocument::create();
    document.insert_entity(modeler(0x30, true));
    document.insert_entity(modeler(0x31, false));
    AcdsBytes section = data_record({0x30, 0x31}, {AcdsBytes(20, 0), own});
    for (int k = 0; k < loose_count; ++k) section.insert(section.end(), loose.begin(), loose.end());
    apply_data_store(document, section);
    EXPECT_EQ(sab_of(document, 0x31), own);
    EXPECT_EQ(sab_of(document, 0x30), loose_count == 1 ? loose : AcdsBytes{});
  }
}

TEST(AcdsDataStore, LooseBlobsGoToTheOrderedListOrToModelersInStoreOrder) {
  const AcdsBytes a = acis_blob("a"), b = acis_blob("bb"), c = acis_blob("ccc");
  AcdsBytes section;
  for (const AcdsBytes* blob : {&a, &b, &c}) section.insert(section.end(), blob->begin(), blob->end());
  {
    // Without acis_order the blobs go in store order to modeler entities only: the Line is passed
    // over, the Surface takes b, and 0x44 is left empty once the three blobs run out.
    CadDocument document = CadDocument::create();
    document.insert_entity(modeler(0x40, false));
    Line line;
    line.common.handle = Handle(0x41);
    document.insert_entity(EntityType(std::move(line)));
    Surface surface(SurfaceKind::Generic);
    surface.common.handle = Handle(0x42);
    document.insert_entity(EntityType(std::move(surface)));
    document.insert_entity(modeler(0x43, false));
    document.insert_entity(modeler(0x44, false));
    apply_data_store(document, section);
    EXPECT_EQ(sab_of(document, 0x40), a);
    EXPECT_EQ(sab_of(document, 0x42), b);
    EXPECT_EQ(sab_of(document, 0x43), c);
    EXPECT_TRUE(sab_of(document, 0x44).empty());
  }
  {
    CadDocument document = CadDocument::create();
    document.insert_entity(modeler(0x40, true));
    document.insert_entity(modeler(0x43, true, {0.0, 0.0, 1.0}));
    // The absent 0x99 still uses up blob b, so 0x40 receives c.
    document.acis_order = {Handle(0x43), Handle(0x99), Handle(0x40)};
    apply_data_store(document, section);
    EXPECT_TRUE(document.acis_order.empty());
    EXPECT_EQ(sab_of(document, 0x43), a);
    EXPECT_EQ(sab_of(document, 0x40), c);
    EXPECT_EQ(document.entity(Handle(0x43))->get_if<Solid3D>()->center, (Vector3{0.0, 0.0, 1.0}));
  }
}

TEST(AcdsDataStore, PagingBlocksThatPassEveryTestAreCutOut) {
  // An 80-byte paging block whose value at 12, length field at 16, word at 40 and last byte are
  // set; only with value 1 does it pass every test and get cut, and in both cases the stored blob
  // replaces the old SAT text.
  auto paging = [](std::uint32_t value) {
    AcdsBytes block = {0xAC, 0xD5, 0x62, 0x6C, 0x6F, 0x62, 0x30, 0x31};
    acds_put(block, 12, value, 4);
    acds_put(block, 16, 48, 8);
    acds_put(block, 40, 0x5555555555555555ULL, 8);
    acds_put(block, 79, 0x77, 1);
    return block;
  };
  for (std::uint32_t value : {1u, 2u}) {
    SCOPED_TRACE(value);
    AcdsBytes blob;
    acds_append(blob, "ACIS BinaryFile");
    const AcdsBytes block = paging(value);
    blob.insert(blob.end(), block.begin(), block.end());
    acds_append(blob, "End-of-ACIS-data");
    AcisData acis;
    acis.sat = "old";
    store_sab_blob(acis, blob);
    EXPECT_EQ(acis.sab.size(), value == 1 ? blob.size() - 80 : blob.size());
    EXPECT_TRUE(acis.sat.empty());
  }
}

TEST(AcdsDataStore, AHeaderWhoseEndLiesPastItsWindowEndsTheSearch) {
  AcdsBytes section;
  // Filler follows this first header, so no end marker lies within its window; the search stops
  // there and never reaches the whole blob after it.
  acds_append(section, "ASM BinaryFile....");
  const AcdsBytes whole = acis_blob("x");
  section.insert(section.end(), whole.begin(), whole.end());
  EXPECT_TRUE(extract_acds_sab_blobs(section).empty());
  // The end markers of the binary layout count as well.
  AcdsBytes asm_blob;
  acds_append(asm_blob, "ASM BinaryFile");
  // This layout has no end text; its byte run serves as the end marker, so the blob is found whole
  // from header to last byte.
  asm_blob.insert(asm_blob.end(), {0x0E, 0x03, 0x45, 0x6E, 0x64, 0x0E, 0x02, 0x6F, 0x66, 0x0E,
                                   0x03, 0x41, 0x53, 0x4D, 0x0D, 0x04, 0x64, 0x61, 0x74, 0x61});
  ASSERT_EQ(extract_acds_sab_blobs(asm_blob).size(), 1u);
  EXPECT_EQ(extract_acds_sab_blobs(asm_blob)[0], asm_blob);
}

TEST(AcdsDataStore, OverlappingRecordsStayWithinTheSection) {
  // Records every 20 bytes whose item lists run over one another: the work and the copies stay
  // bounded by the section's size.
  AcdsBytes section(1 << 16, 0);
  // Every 20 bytes begins an item of size 20 and holds the record pattern at its byte 12, so each
  // record's item list runs into the records that follow.
  for (std::size_t at = 0; at + 20 <= section.size(); at += 20) acds_put(section, at, 20, 4);
  // A record pattern at byte 12 of every item: each record's items are the next ones.
  const std::uint8_t pattern[] = {0xAC, 0xD5, 0x5F, 0x64, 0x61, 0x74, 0x61, 0x5F};
  for (std::size_t at = 12; at + 8 <= section.size(); at += 20) {
    std::copy(std::begin(pattern), std::end(pattern), section.begin() + static_cast<std::ptrdiff_t>(at));
  }
  const AcdsBytes blob = acis_blob("z");
  section.insert(section.end(), blob.begin(), blob.end());
  // With an empty handle set only the records' own blobs come back; their summed sizes show that
  // the copies stay bounded by the section.
  const auto pairs = extract_acds_record_blobs(section, {});
  std::size_t copied = 0;
  for (const auto& pair : pairs) copied += pair.second.size();
  EXPECT_LE(copied, section.size());
}

}  // namespace
}  // namespace draftkit::dwg
