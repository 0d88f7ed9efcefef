/*
 * Tests for the DWG object-section builder, from cataloguing records by handle to a full document
 * build. Each test writes records in memory with test::Section, which pairs each handle with a
 * byte offset in `map`, and reads them back through the DwgObjectReader that `reader()` returns.
 * The lower-level tests call build_catalogue, sort_handles, build_class_lookups, decode_chunk,
 * link_declared_owners and read_lighting_units_two directly. The whole-document tests run
 * DwgDocumentBuilder::build_with_optional_visitor and check the block records, layers, dimension
 * styles, diagnostics, notifications, progress values and stderr timing lines that result. Tests
 * that depend on environment switches set them through EnvSetting, which puts back the earlier
 * value when its scope ends.
 */
#include "draftkit/io/dwg/builder/builder.h"
#include "draftkit/io/dwg/builder/build_state.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "draftkit/io/dwg/builder/builder_test_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/records_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg {
namespace {

using test::EntityPrefix;
using test::kAc1018;

// A LINE record of the AC1018 layout with the given handle; `body` false leaves the body out.
test::BuiltRecord line_record(std::uint64_t handle, bool body = true) {
  // The start x and y are written raw and each end coordinate as a dd against the matching start
  // value, so the decoded line runs from (1, 2, 0) to (5, 6, 0), as the chunk-decoding test
  // checks.
  return test::entity_record(kAc1018.family, kAc1018.release, kTypeLine, handle, EntityPrefix{},
                                [body](test::Body& b) {
                                  // Returning early leaves the body empty, so decoding this record
                                  // ends in a "Parse error" failure rather than a line.
                                  if (!body) return;
                                  b.b(true).rd(1.0).dd(5.0, 1.0).rd(2.0).dd(6.0, 2.0);
                                  b.b(true).b(true);  // thickness 0, extrusion +z
                                });
}

using test::Section;
using test::ChunkFixture;

// Records are added as 0x2C and then 0x21, but entries come back as 0x21 and then 0x2C. Failures
// follow handle order: 0x2A has a negative offset, 0x2B points past the data, and 0x77 is asked
// for but has no map entry.
TEST(TypeCatalogue, FailuresCarryTheirTextsAndEntriesComeInHandleOrder) {
  Section section;
  section.add(0x2C, line_record(0x2C)).add(0x21, line_record(0x21));
  // A negative offset is reported without any byte offset, because there is no position in the
  // section to point at.
  section.map[0x2A] = -5;
  // This offset lies far past the written records, so the type code cannot be read, yet the
  // failure still keeps 1'000'000 as its offset.
  section.map[0x2B] = 1'000'000;
  const DwgObjectReader reader = section.reader();
  const Catalogue catalogue =
      build_catalogue(reader, ClassLookups{}, {0x21, 0x2A, 0x2B, 0x2C, 0x77});

  ASSERT_EQ(catalogue.entries.size(), 2u);
  EXPECT_EQ(catalogue.entries[0].handle, 0x21u);
  EXPECT_EQ(catalogue.entries[1].handle, 0x2Cu);
  EXPECT_EQ(catalogue.entries[1].type, kTypeLine);
  ASSERT_EQ(catalogue.failures.size(), 3u);
  EXPECT_EQ(catalogue.failures[0].message, "Negative source offset -5 for handle 0x2A");
  EXPECT_FALSE(catalogue.failures[0].offset);
  EXPECT_EQ(catalogue.failures[1].message, "Could not read record type at handle 0x2B");
  EXPECT_EQ(catalogue.failures[1].offset, 1'000'000u);
  EXPECT_EQ(catalogue.failures[2].message, "No source offset for handle 0x77");
}

// Checks sort_handles against std::sort for each pair of value limit (0xFF, 0x3FFFF, all 64 bits)
// and count, including an empty list and 50'000 handles.
TEST(TypeCatalogue, HandlesSortAsAComparisonSortWould) {
  // A fixed seed makes any mismatch repeat from run to run.
  std::mt19937_64 random(7);
  for (const std::uint64_t limit : {std::uint64_t{0xFF}, std::uint64_t{0x3FFFF}, ~std::uint64_t{0}}) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{5}, std::size_t{600}, std::size_t{50'000}}) {
      std::vector<std::uint64_t> handles(count);
      // `random() % limit` never yields `limit` itself, so the line below is the only way the
      // largest value gets into the list.
      for (std::uint64_t& h : handles) h = random() % limit;
      // For the all-ones limit this puts ~0 into the input, so the sort has to handle the full
      // 64-bit range.
      if (count > 2) handles[1] = limit;  // the top digit in use
      std::vector<std::uint64_t> expected = handles;
      std::sort(expected.begin(), expected.end());
      sort_handles(handles);
      EXPECT_EQ(handles, expected) << "limit " << limit << ", count " << count;
    }
  }
}

// A class number is mapped to a type code only when its DXF name is one the builder knows, and
// only such classes enter `entity_classes`. `dxf_names` keeps the names of all classes, known or
// not.
TEST(TypeCatalogue, ClassNumbersResolveOnlyThroughKnownNames) {
  DxfClassCollection classes;
  DxfClass known;
  known.dxf_name = "LWPOLYLINE";
  known.class_number = 510;
  known.is_an_entity = true;
  DxfClass unknown;
  unknown.dxf_name = "NOT_A_KNOWN_NAME";
  unknown.class_number = 500;
  classes.push_raw(known);
  classes.push_raw(unknown);
  const ClassLookups lookups = build_class_lookups(classes);
  EXPECT_EQ(lookups.type_codes.at(510), kTypeLwpolyline);
  EXPECT_FALSE(lookups.type_codes.contains(500));
  EXPECT_TRUE(lookups.entity_classes.contains(510));
  EXPECT_FALSE(lookups.entity_classes.contains(500));
  EXPECT_EQ(lookups.dxf_names.at(500), "NOT_A_KNOWN_NAME");
}

// A decoder that faults on handle 0x2C after writing into the chunk, and decodes the others.
void faulting_decoder(const DecodeContext& context, std::uint64_t handle, std::uint16_t raw,
                      std::uint16_t type, DwgMergedReader& reader, DecodedChunk& chunk) {
  // The record is decoded before the throw, so 0x2C's line is already in the chunk when the fault
  // happens, and decode_chunk has to remove it again.
  decode_record(context, handle, raw, type, reader, chunk);
  if (handle == 0x2C) throw std::runtime_error("fault inside one record");
}

// The five entries cover one case each: 0x2B is missing from the section (read failure), 0x2C
// faults after decoding, 0x2D is good, 0x2E has an empty body, and 0x2F holds a record written
// with handle 0x30.
TEST(ChunkDecoding, FailedRecordsLeaveOnlyTheirFailureAndTheNextRecordDecodes) {
  Section section;
  section.add(0x2C, line_record(0x2C))
      .add(0x2D, line_record(0x2D))
      .add(0x2E, line_record(0x2E, false))
      .add(0x2F, line_record(0x30));
  ChunkFixture f(std::move(section));
  f.context.decoder = &faulting_decoder;
  const std::vector<CatalogEntry> entries = {f.entry(0x2B), f.entry(0x2C), f.entry(0x2D),
                                             f.entry(0x2E), f.entry(0x2F)};
  // One failure is recorded per failed record, in entry order, and decoding goes on with the next
  // entry each time.
  const DecodedChunk chunk = decode_chunk(entries, f.context);

  std::string all;
  // All the messages are joined so that a count mismatch prints every one of them.
  for (const auto& failure : chunk.failures) all += failure.message + "\n";
  ASSERT_EQ(chunk.failures.size(), 4u) << all;
  EXPECT_TRUE(chunk.failures[0].message.starts_with(
      "Could not read record at handle 0x2B, type_code=19: "))
      << chunk.failures[0].message;
  EXPECT_EQ(chunk.failures[0].code, "record-read-failed");
  // The thrown text does not reach the message; every fault inside a decoder is reported with the
  // same fixed wording.
  EXPECT_EQ(chunk.failures[1].message,
            "Invalid record at handle 0x2C, type_code=19: Record decoder panicked");
  EXPECT_EQ(chunk.failures[1].code, "record-decode-failed");
  EXPECT_TRUE(chunk.failures[2].message.starts_with(
      "Invalid record at handle 0x2E, type_code=19: Parse error: "))
      << chunk.failures[2].message;
  // The record at 0x2F decodes, but its own handle (0x30) differs from the map's 0x2F, so it is
  // rejected instead of being filed under either handle.
  EXPECT_EQ(chunk.failures[3].message,
            "Invalid record at handle 0x2F, type_code=19: Parse error: DWG entity handle "
            "disagrees with handle map");

  // Only 0x2D is left: the faulted record's line was taken back out, and so was its handle
  // from the list the commit reads.
  ASSERT_EQ(chunk.entities.size(), 1u);
  EXPECT_EQ(chunk.entity_handles, std::vector<std::uint64_t>{0x2D});
  const auto* line = chunk.entities[0]->get_if<Line>();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->common.handle, Handle(0x2D));
  // Owner 0x1F and layer "Walls" are not written by line_record's body; they come from the default
  // prefix and the fixture.
  EXPECT_EQ(line->common.owner_handle, Handle(0x1F));
  EXPECT_EQ(line->common.layer, "Walls");
  EXPECT_EQ(line->start, Vector3(1.0, 2.0, 0.0));
  EXPECT_EQ(line->end, Vector3(5.0, 6.0, 0.0));
  // The fixture's context asks for raw record copies by default, so the decoded line keeps one.
  EXPECT_TRUE(line->common.raw_record);

  // A build without an entity visitor asks for no record copies; the rest is the same.
  f.context.entity_raw_records = false;
  const DecodedChunk lean = decode_chunk(entries, f.context);
  EXPECT_EQ(lean.failures.size(), 4u);
  ASSERT_EQ(lean.entities.size(), 1u);
  const auto* lean_line = lean.entities[0]->get_if<Line>();
  ASSERT_NE(lean_line, nullptr);
  EXPECT_FALSE(lean_line->common.raw_record);
  EXPECT_EQ(lean_line->common.handle, Handle(0x2D));
  EXPECT_EQ(lean_line->end, Vector3(5.0, 6.0, 0.0));
}

// Type codes are printed as signed 16-bit numbers: 0xFFE4 is 65508, and 65508 − 65536 gives −28,
// while 0xFFFF gives −1. The section is empty, so both entries fail at the read.
TEST(ChunkDecoding, SignedTypeCodesInFailureTexts) {
  ChunkFixture f{Section{}};
  const std::vector<CatalogEntry> entries = {f.entry(0x2A, 0xFFE4), f.entry(0x2B, 0xFFFF)};
  const DecodedChunk chunk = decode_chunk(entries, f.context);
  ASSERT_EQ(chunk.failures.size(), 2u);
  EXPECT_TRUE(chunk.failures[0].message.starts_with(
      "Could not read record at handle 0x2A, type_code=-28: "));
  EXPECT_TRUE(chunk.failures[1].message.starts_with(
      "Could not read record at handle 0x2B, type_code=-1: "));
}

// A newer-layout ACAD_TABLE record: two columns and two rows of empty cells, one merged range
// over all four cells, and the given break flow direction.
test::BuiltRecord table_record(test::Release rel, std::uint64_t handle, std::uint32_t flow) {
  // The insertion point (1, 2, 0) is written first, and the table style handle 0x77 near the end;
  // the table test checks both.
  return test::entity_record(
      rel.family, rel.release, kTypeAcadTable, handle, EntityPrefix{}, [&](test::Body& b) {
        b.bd3({1, 2, 0}).bb(3).bd(0).bd3({0, 0, 1}).b(false).h(0);
        b.rc(0).h(0).bl(0);
        // Releases before AC1027 write a single flag bit here, and later ones write a 32-bit value
        // (7). The test expects version_flag true with value 0 on AC1024, and flag false with
        // value 7 on AC1032.
        if (rel.release < DxfVersion::AC1027) {
          b.b(true);
        } else {
          b.bl(7);
        }
        const auto no_style = [&b] { b.bl(1).bs(0); };
        // The count 2 is the number of columns described by the loop below.
        b.t("").t("").bl(2);
        for (int column = 0; column < 2; ++column) {
          b.t("").bl(0).bl(0);
          no_style();
          b.bl(0).bd(2);
        }
        // The count 2 is the number of rows; each row then gives 2 as its cell count.
        b.bl(2);
        for (int row = 0; row < 2; ++row) {
          b.bl(2);
          for (int column = 0; column < 2; ++column) {
            b.bl(0).t("").bl(0).bl(0).bl(0).bl(0);
            no_style();
            b.bl(0).bl(0);
          }
          b.bl(0).bl(0);
          no_style();
          b.bl(0).bd(1);
        }
        b.bl(0);
        no_style();
        // A merged-range count of 1 is followed by the range (0, 0, 1, 1), and then the table
        // style handle.
        b.bl(1).bl(0).bl(0).bl(1).bl(1).h(0x77);
        // `flow` is the only field that changes from case to case, so any difference in the
        // decoded flow_direction comes from the release.
        b.bs(0).bd3({1, 0, 0}).bl(1).bl(0).bl(flow).bd(0).bl(0).bl(0).bl(0).bl(0);
      });
}

// On AC1024, flow values 2 and 4 come back unchanged. On AC1032, both 3 and 0 come back as 1.
TEST(TableArm, FlowDirectionVersionValueAndMergedRanges) {
  struct Case {
    test::Release rel;
    std::uint32_t flow;
    std::int16_t expected;
  };
  for (const Case c : {Case{test::kAc1024, 2, 2}, Case{test::kAc1024, 4, 4},
                       Case{test::kAc1032, 3, 1}, Case{test::kAc1032, 0, 1}}) {
    SCOPED_TRACE(fmt::format("{} flow {}", c.rel.release.name(), c.flow));
    Section section;
    section.release = c.rel.release;
    section.add(0x2A, table_record(c.rel, 0x2A, c.flow));
    ChunkFixture f(std::move(section));
    const std::vector<CatalogEntry> entries = {f.entry(0x2A, kTypeAcadTable)};
    const DecodedChunk chunk = decode_chunk(entries, f.context);
    ASSERT_TRUE(chunk.failures.empty()) << chunk.failures[0].message;
    ASSERT_EQ(chunk.entities.size(), 1u);
    const auto* table = chunk.entities[0]->get_if<Table>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->flow_direction, c.expected);
    EXPECT_EQ(table->insertion_point, Vector3(1, 2, 0));
    EXPECT_EQ(table->table_style_handle, Handle(0x77));
    EXPECT_FALSE(table->block_record_handle.has_value());
    if (c.rel.release == DxfVersion::AC1024) {
      EXPECT_TRUE(table->version_flag);
      EXPECT_EQ(table->version_value, 0u);
    } else {
      EXPECT_FALSE(table->version_flag);
      EXPECT_EQ(table->version_value, 7u);
    }
    // The one range covers all four cells, so the top-left cell gets row and column spans of 2 and
    // the other cells are marked merged.
    EXPECT_EQ(table->merged_ranges, (std::vector<CellRange>{{0, 0, 1, 1}}));
    ASSERT_EQ(table->rows.size(), 2u);
    EXPECT_EQ(table->rows[0].cells[0].row_span, 2u);
    EXPECT_EQ(table->rows[0].cells[0].column_span, 2u);
    EXPECT_TRUE(table->rows[1].cells[1].is_merged);
  }
}

// Only a name, then " @ ", then one or more digits and nothing else is stripped. A trailing
// letter, missing digits, an empty base name or a missing space all give no result.
TEST(NameLookups, AtCounterSuffix) {
  EXPECT_EQ(strip_at_counter_suffix("WALLS @ 12"), "WALLS");
  for (std::string_view name : {"WALLS @ 12a", "WALLS @ ", " @ 12", "WALLS@12", "WALLS"}) {
    EXPECT_FALSE(strip_at_counter_suffix(name)) << name;
  }
  NameLookups names;
  // With no names known, a block handle falls back to "*U" plus its decimal value: 0x2A is 42,
  // giving "*U42".
  EXPECT_EQ(names.block_name_or_anonymous(0x2A), "*U42");
  EXPECT_EQ(names.text_style_name_or_standard(7), "Standard");
}

}  // namespace
}  // namespace draftkit::dwg

namespace draftkit::dwg {
namespace {

using test::Body;
using test::ObjectPrefix;

// Fixes the AC1018 family and release, so each record below only has to give its type, handle,
// prefix and body.
test::BuiltRecord entity(std::uint16_t type, std::uint64_t handle, EntityPrefix prefix,
                            const test::BodyWriter& body) {
  return test::entity_record(kAc1018.family, kAc1018.release, type, handle, prefix, body);
}

// entity_mode 0 makes the record name its owner explicitly; the vertices and SEQENDs below use
// this to belong to their polyline or insert.
EntityPrefix owned_by(std::uint64_t owner) {
  EntityPrefix p;
  p.entity_mode = 0;
  p.owner = owner;
  return p;
}

// A model-space block header that declares its entities 0x31 and 0x30, in that order.
test::BuiltRecord model_space_header() {
  return test::object_record(
      kAc1018.family, kAc1018.release, kTypeBlockHeader, 0x1F, ObjectPrefix{}, [](Body& b) {
        b.t("*Model_Space").b(false).bs(0).b(false);  // name and entry flags
        b.b(false).b(false).b(false).b(false).b(true);  // kind bits, loaded
        // The owned count 2 matches the two entity handles that follow BLOCK in the handle list.
        b.bl(2).bd3(Vector3()).t("");                   // owned count, base point, xref path
        b.rc(0).t("").bl(0);                            // insert counts, description, preview
        b.h(0).h(0x20).h(0x31).h(0x30).h(0x21).h(0);    // xref, BLOCK, owned, ENDBLK, layout
      });
}

// Each member handle links to the last entry in `declared_members` that lists it. 0x31 is listed
// by 0x1F and then by 0x20, so it ends at 0x20. 0x33 comes from the second 0x1F entry, and 0x21's
// empty list adds nothing.
TEST(TablePass, DeclaredMembersLinkToTheLastBlockListingThem) {
  TablePassOutput tables;
  tables.declared_members = {{0x1F, {Handle(0x30), Handle(0x31)}},
                             {0x20, {Handle(0x31), Handle(0x32)}},
                             {0x21, {}},
                             {0x1F, {Handle(0x33)}}};
  link_declared_owners(tables);
  const absl::flat_hash_map<std::uint64_t, std::uint64_t> expected = {
      {0x30, 0x1F}, {0x31, 0x20}, {0x32, 0x20}, {0x33, 0x1F}};
  EXPECT_EQ(tables.owner_links, expected);
  // The declarations are used up by the linking and are not kept afterwards.
  EXPECT_TRUE(tables.declared_members.empty());
}

// The block lists its declared entities 0x31 and 0x30 first, then 0x32, 0x50 and 0x40, which it
// does not declare. The vertices and the SEQEND go to the polyline, not to the block.
TEST(DocumentBuild, PolylinesTakeTheirVerticesAndBlocksListTheirEntitiesInDeclaredOrder) {
  auto line = [](Body& b) { b.b(true).rd(0.0).dd(1.0, 0.0).rd(0.0).dd(1.0, 0.0).b(true).b(true); };
  auto vertex = [](double x) {
    return [x](Body& b) { b.rc(0).bd3(Vector3(x, 0.0, 0.0)).bd(0.0).bd(0.0).bd(0.0).bd(0.0); };
  };
  Section section;
  section.add(0x1F, model_space_header())
      .add(0x30, entity(kTypeLine, 0x30, EntityPrefix{}, line))
      .add(0x31, entity(kTypeLine, 0x31, EntityPrefix{}, line))
      .add(0x32, entity(kTypeLine, 0x32, EntityPrefix{}, line))
      .add(0x40, entity(kTypePolyline2d, 0x40, EntityPrefix{},
                        [](Body& b) {
                          // The first short becomes the polyline's flags, which the test expects
                          // to be 1.
                          b.bs(1).bs(0).bd(0.0).bd(0.0).bt(0.0).bd(0.0).be(Vector3::unit_z()).bl(3);
                        }))
      .add(0x41, entity(kTypeVertex2d, 0x41, owned_by(0x40), vertex(1.0)))
      .add(0x42, entity(kTypeVertex2d, 0x42, owned_by(0x40), vertex(2.0)))
      .add(0x43, entity(kTypeVertex2d, 0x43, owned_by(0x40), vertex(3.0)))
      .add(0x44, entity(kTypeSeqend, 0x44, owned_by(0x40), nullptr))
      .add(0x50, entity(kTypeInsert, 0x50, EntityPrefix{}, [](Body& b) {
             // Block header 0x60 is not in the section, so the insert's block name falls back to
             // the anonymous form: 0x60 is 96, giving "*U96".
             b.bd3(Vector3(4.0, 5.0, 0.0)).bb(3).bd(0.0).bd3(Vector3::unit_z()).b(false).h(0x60);
           }));
  CadDocument document = CadDocument::create();
  DwgDocumentBuilder builder{section.reader(), {}, nullptr, true};
  const DwgBuildResult result = builder.build_with_optional_visitor(document, nullptr);

  EXPECT_EQ(result.skipped, 0u);
  EXPECT_TRUE(result.diagnostics.empty());
  const BlockRecord* model = document.block_records.get("*Model_Space");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->handle, Handle(0x1F));
  EXPECT_EQ(model->entities, (std::vector<Handle>{Handle(0x31), Handle(0x30), Handle(0x32),
                                                  Handle(0x50), Handle(0x40)}));
  const auto* polyline = document.entity(Handle(0x40))->get_if<Polyline2D>();
  ASSERT_NE(polyline, nullptr);
  ASSERT_EQ(polyline->vertices.size(), 3u);
  EXPECT_EQ(polyline->vertices[2].location, Vector3(3.0, 0.0, 0.0));
  EXPECT_EQ(polyline->flags, 1);
  const auto* insert = document.entity(Handle(0x50))->get_if<Insert>();
  ASSERT_NE(insert, nullptr);
  // Same fallback as block_name_or_anonymous in the name-lookup test.
  EXPECT_EQ(insert->block_name, "*U96");
  EXPECT_EQ(insert->insertion_point, Vector3(4.0, 5.0, 0.0));
  // The file has no dictionaries: the repairs give it a root and the model layout (with the
  // dictionaries that list it), nothing else.
  const auto root = document.objects.find(document.header.NAMED_OBJECTS_DICTIONARY_HANDLE);
  ASSERT_NE(root, document.objects.end());
  EXPECT_NE(object_as<Dictionary>(root->second), nullptr);
  std::size_t layouts = 0;
  for (const auto& [handle, object] : document.objects) {
    if (object_as<Layout>(object) != nullptr) {
      ++layouts;
    } else {
      EXPECT_NE(object_as<Dictionary>(object), nullptr) << handle.value;
    }
  }
  EXPECT_GE(layouts, 1u);
  EXPECT_EQ(result.decoded, 1u + 5u);  // the block header, then 4 entities and the polyline
}

// Solid-model text as an AC1018 record stores it: one block with bytes 33..126 swapped.
void sat_block(Body& b, std::string_view text) {
  b.bl(static_cast<std::uint32_t>(text.size()));
  for (const char ch : text) {
    const auto c = static_cast<std::uint8_t>(ch);
    b.rc(c >= 33 && c <= 126 ? static_cast<std::uint8_t>(159 - c) : c);
  }
  b.bl(0);
}

// The region's record carries no centre. Its text holds the two points (1, 0, 0) and (−1, 4, 2),
// and the expected centre (0, 2, 1) lies halfway between them. The solid writes its own point (5,
// 6, 7).
TEST(DocumentBuild, SolidsKeepTheirDataAndARegionWithoutAPointTakesItsCentre) {
  const std::string sat =
      "700 0 1 0\n@8 draftkit @8 ACIS 7.0 @24 Thu Jan 01 00:00:00 2023\n10 1e-006 1e-010\n"
      "point $-1 -1 $-1 1 0 0 #\npoint $-1 -1 $-1 -1 4 2 #\n";
  Section section;
  section.add(0x1F, model_space_header())
      .add(0x30, entity(kTypeRegion, 0x30, EntityPrefix{},
                        [&](Body& b) {
                          // The short 1 here reads back as modeler_version 1.
                          b.b(false).b(true).bs(1);
                          sat_block(b, sat);
                          b.b(false).b(true);  // no display data; trailing flag
                        }))
      .add(0x31, entity(kType3dSolid, 0x31, EntityPrefix{}, [&](Body& b) {
             b.b(false).b(true).bs(1);
             sat_block(b, sat);
             // This writes the solid's point (5, 6, 7) and an isoline count of 3, both checked
             // below.
             b.b(true).b(true).bd3(Vector3(5, 6, 7)).bl(3).b(false).bl(0).b(true);
           }));
  CadDocument document = CadDocument::create();
  DwgDocumentBuilder builder{section.reader(), {}, nullptr, true};
  const DwgBuildResult result = builder.build_with_optional_visitor(document, nullptr);
  EXPECT_TRUE(result.diagnostics.empty());
  const auto* region = document.entity(Handle(0x30))->get_if<Region>();
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->center, Vector3(0, 2, 1));
  EXPECT_EQ(region->acis.sat, sat);
  EXPECT_EQ(region->acis.modeler_version, 1);
  EXPECT_EQ(region->acis.modeler_version_next, 2u);
  EXPECT_TRUE(region->acis.trailing_empty_flag);
  const auto* solid = document.entity(Handle(0x31))->get_if<Solid3D>();
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->center, Vector3(5, 6, 7));
  EXPECT_EQ(solid->acis.isoline_count, 3);
}

}  // namespace
}  // namespace draftkit::dwg

namespace draftkit::dwg {
namespace {

// Writes a block with no owned entities. The anonymous bit is set only for names starting with
// "*".
test::BuiltRecord block_header(std::uint64_t handle, std::string name) {
  return test::object_record(kAc1018.family, kAc1018.release, kTypeBlockHeader, handle,
                                ObjectPrefix{}, [name](Body& b) {
                                  b.t(name).b(false).bs(0).b(false);
                                  // The name's leading "*" sets this bit, which is how the "*D"
                                  // and "*U" headers are marked anonymous.
                                  b.b(name.starts_with("*")).b(false).b(false).b(false).b(true);
                                  b.bl(0).bd3(Vector3()).t("").rc(0).t("").bl(0);
                                  b.h(0).h(0).h(0).h(0);  // xref, BLOCK, ENDBLK, layout
                                });
}

// The control object lists 0x99, which the section does not hold, and 0x73 to 0x75 are not listed
// at all, yet all six headers become block records. The anonymous names take numbers from one
// counter (*D0, *U1, *U2). "DOOR" collides with "Door" without regard to case and becomes "DOOR1",
// because "DOOR0" is already taken.
TEST(DocumentBuild, AnonymousBlocksAreNumberedAndDuplicateNamesMadeUnique) {
  Section section;
  section
      .add(0x1, test::object_record(
                    kAc1018.family, kAc1018.release, kTypeBlockControl, 0x1, ObjectPrefix{},
                    [](Body& b) { b.bl(4).h(0x70).h(0x71).h(0x99).h(0x72).h(0).h(0); }))
      .add(0x70, block_header(0x70, "*D"))
      .add(0x71, block_header(0x71, "*U"))
      .add(0x72, block_header(0x72, "*U"))
      .add(0x73, block_header(0x73, "Door"))
      .add(0x74, block_header(0x74, "DOOR"))
      .add(0x75, block_header(0x75, "DOOR0"));
  CadDocument document = CadDocument::create();
  DwgDocumentBuilder builder{section.reader(), {}, nullptr, true};
  const DwgBuildResult result = builder.build_with_optional_visitor(document, nullptr);
  EXPECT_EQ(result.skipped, 0u);

  // The header names spaces that the file does not hold; the repairs make them.
  const std::uint64_t model = document.header.MODEL_SPACE_BLOCK_HANDLE.value;
  const std::uint64_t paper = document.header.PAPER_SPACE_BLOCK_HANDLE.value;
  std::vector<std::pair<std::string, std::uint64_t>> blocks;
  for (const auto& [key, record] : document.block_records) {
    blocks.emplace_back(record.name, record.handle.value);
  }
  EXPECT_EQ(blocks, (std::vector<std::pair<std::string, std::uint64_t>>{{"*D0", 0x70},
                                                                         {"*U1", 0x71},
                                                                         {"*U2", 0x72},
                                                                         {"Door", 0x73},
                                                                         {"DOOR1", 0x74},
                                                                         {"DOOR0", 0x75},
                                                                         // made by the repairs
                                                                         {"*Model_Space", model},
                                                                         {"*Paper_Space", paper}}));
  // The block table takes the control object's handle 0x1.
  EXPECT_EQ(document.block_records.handle, Handle(0x1));
}

}  // namespace
}  // namespace draftkit::dwg

namespace draftkit::dwg {
namespace {

TEST(DocumentBuild, FailuresAreReportedOnceEachAndSummarised) {
  ObjectPrefix with_xdata;
  // The xdata is tied to application handle 0x12. It is checked only for surviving the layer's
  // failed decode.
  with_xdata.xdata = {{0x12, {70, 1, 0}}};
  Section section;
  section.add(0x70, block_header(0x70, "Door"))
      .add(0x80, test::object_record(kAc1018.family, kAc1018.release, kTypeLayer, 0x80,
                                        with_xdata, nullptr));
  // A negative offset gives the catalogue failure, which is reported first and carries no byte
  // offset and no record type.
  section.map[0x2A] = -5;
  CadDocument document = CadDocument::create();
  DwgDocumentBuilder builder{section.reader(), {}, nullptr, true};
  const DwgBuildResult result = builder.build_with_optional_visitor(document, nullptr);

  EXPECT_EQ(result.skipped, 2u);
  ASSERT_EQ(result.diagnostics.size(), 2u);
  const ReadDiagnostic& catalogue = result.diagnostics[0];
  EXPECT_EQ(catalogue.code, "record-catalog-failed");
  EXPECT_EQ(catalogue.message, "Negative source offset -5 for handle 0x2A");
  EXPECT_FALSE(catalogue.byte_offset);
  EXPECT_FALSE(catalogue.record_type);
  EXPECT_EQ(catalogue.section, "AcDb:AcDbObjects");
  const ReadDiagnostic& table = result.diagnostics[1];
  EXPECT_EQ(table.code, "record-decode-failed");
  EXPECT_EQ(table.message, "Skipped corrupt table record at handle 0x80, type_code=51");
  EXPECT_EQ(table.record_type, "51");
  EXPECT_EQ(table.handle, Handle(0x80));
  EXPECT_EQ(table.location_kind, "object-section-byte");
  // The failed layer is missing, but its extended data stays.
  EXPECT_TRUE(document.raw_extended_data.contains(Handle(0x80)));

  std::vector<std::string> messages;
  for (const auto& n : result.notifications) messages.push_back(n.message);
  ASSERT_EQ(messages.size(), 3u);
  // Three handles (0x70, 0x80, 0x2A) were catalogued and only the block header was built. The
  // catalogue failure counts among the 2 skipped records but falls under neither "table" nor
  // "entity/object".
  EXPECT_EQ(messages[2],
            "DWG build summary: 1 of 3 handles processed, 2 records skipped (1 table, 0 "
            "entity/object)");
}

}  // namespace
}  // namespace draftkit::dwg

namespace draftkit::dwg {
namespace {

TEST(DocumentBuild, ProgressValues) {
  // The values go into a shared vector, so every copy of the callback adds to the list that `run`
  // returns.
  auto run = [](Section section) {
    auto values = std::make_shared<std::vector<std::uint16_t>>();
    CadDocument document = CadDocument::create();
    DwgDocumentBuilder builder{section.reader(), {}, nullptr, true};
    builder.set_progress_callback(std::make_shared<const std::function<void(std::uint16_t)>>(
        [values](std::uint16_t v) { values->push_back(v); }));
    builder.build_with_optional_visitor(document, nullptr);
    return *values;
  };
  Section tables_only;
  tables_only.add(0x70, block_header(0x70, "Door"));
  // The lists are compared exactly, so moving any stage's progress point means updating them. A
  // build that decodes an entity reports one more value, 870, before 875.
  EXPECT_EQ(run(tables_only), (std::vector<std::uint16_t>{55, 75, 110, 875, 925}));
  Section with_line;
  with_line.add(0x70, block_header(0x70, "Door")).add(0x30, line_record(0x30));
  EXPECT_EQ(run(with_line), (std::vector<std::uint16_t>{55, 75, 110, 870, 875, 925}));
}

}  // namespace
}  // namespace draftkit::dwg

namespace draftkit::dwg {
namespace {

// The line type handle 0x5555 is not in the section; the Walls layer is expected to fall back to
// "Continuous".
test::BuiltRecord layer_record(std::uint64_t handle, std::string name, ObjectPrefix prefix = {}) {
  return test::object_record(kAc1018.family, kAc1018.release, kTypeLayer, handle, prefix,
                                [name](Body& b) {
                                  b.t(name).b(false).bs(0).b(false);
                                  b.bs(16 | (3u << 5)).cmc(7, 0xC3000007);  // plotting, weight
                                  b.h(0).h(0).h(0x5555);  // xref, plot style, line type
                                });
}

// Sets only the layer handle; everything else stays at the EntityPrefix defaults.
EntityPrefix on_layer(std::uint64_t layer) {
  EntityPrefix p;
  p.layer = layer;
  return p;
}

// Layers keep their full names, "Pipes @ 7" included, while the line on that layer is given
// "Pipes". "Walls" and "WALLS" collide without regard to case. The first one is found under the
// plain name, and the second is stored under a key made from its name, a NUL byte and its handle
// 83.
TEST(DocumentBuild, LayersKeepTheirNamesUnderUniqueKeysAndTakeTransparencyFromExtendedData) {
  ObjectPrefix transparent;
  // The extended data is tied to handle 0x90, the AppId record named "AcCmTransparency" below, and
  // decodes to a transparency amount of 128.
  transparent.xdata = {{0x90, {71, 0x7F, 0, 0, 0x02}}};
  Section section;
  section
      .add(0x90,
           test::object_record(kAc1018.family, kAc1018.release, kTypeAppid, 0x90, ObjectPrefix{},
                                  [](Body& b) {
                                    b.t("AcCmTransparency").b(false).bs(0).b(false);
                                    b.rc(0).h(0);
                                  }))
      .add(0x80, layer_record(0x80, "0"))
      .add(0x81, layer_record(0x81, "Pipes @ 7"))
      .add(0x82, layer_record(0x82, "Walls", transparent))
      .add(0x83, layer_record(0x83, "WALLS"))
      .add(0x30, test::entity_record(kAc1018.family, kAc1018.release, kTypeLine, 0x30,
                                        on_layer(0x81), [](Body& b) {
                                          b.b(true).rd(0.0).dd(1.0, 0.0).rd(0.0).dd(1.0, 0.0);
                                          b.b(true).b(true);
                                        }));
  CadDocument document = CadDocument::create();
  DwgDocumentBuilder builder{section.reader(), {}, nullptr, true};
  const DwgBuildResult result = builder.build_with_optional_visitor(document, nullptr);
  EXPECT_EQ(result.skipped, 0u);

  std::vector<std::string> names;
  for (const auto& [key, layer] : document.layers) names.push_back(layer.name);
  EXPECT_EQ(names, (std::vector<std::string>{"0", "Pipes @ 7", "Walls", "WALLS"}));
  EXPECT_EQ(document.layers.get("0")->handle, Handle(0x80));
  EXPECT_EQ(document.layers.get("walls")->handle, Handle(0x82));
  // The explicit length of 8 keeps the embedded NUL; a plain C string would end the key at
  // "WALLS".
  EXPECT_NE(document.layers.get_by_key(std::string("WALLS\0" "83", 8)), nullptr);
  const Layer& walls = *document.layers.get("Walls");
  EXPECT_EQ(walls.transparency, Transparency::amount(128));
  EXPECT_EQ(walls.line_type, "Continuous");
  EXPECT_TRUE(walls.plot);
  EXPECT_EQ(document.entity(Handle(0x30))->common().layer, "Pipes");
}

}  // namespace
}  // namespace draftkit::dwg

namespace draftkit::dwg {
namespace {

// The dictionary maps "LIGHTINGUNITS2" to 0x12, which always holds "2", and "lightingunits" to
// 0x11, which changes per case. The result follows 0x11: "2" with or without surrounding spaces
// gives true, while "02", "2.0" and "1" give false.
TEST(DictionaryPrePass, LightingUnitsTwo) {
  auto dictionary = test::object_record(
      kAc1018.family, kAc1018.release, kTypeDictionary, 0x10, ObjectPrefix{},
      [](Body& b) { b.bl(2).bs(0).rc(0).t("LIGHTINGUNITS2").h(0x12).t("lightingunits").h(0x11); });
  auto variable = [](std::uint64_t handle, std::string value) {
    return test::object_record(kAc1018.family, kAc1018.release, kTypeDictionaryVar, handle,
                                  ObjectPrefix{}, [value](Body& b) { b.rc(0).t(value); });
  };
  struct Case {
    std::string value;
    bool expected;
  };
  for (const Case& c : {Case{"2", true}, Case{" 2 ", true}, Case{"02", false},
                        Case{"2.0", false}, Case{"1", false}}) {
    Section section;
    section.add(0x10, dictionary).add(0x11, variable(0x11, c.value)).add(0x12, variable(0x12, "2"));
    const DwgObjectReader reader = section.reader();
    // The offsets are the positions the Section gave each record, so the reader finds the three
    // records there.
    const std::vector<CatalogEntry> records = {
        {0x10, static_cast<std::uint64_t>(section.map[0x10]), 42, 42},
        {0x11, static_cast<std::uint64_t>(section.map[0x11]), 121, 121},
        {0x12, static_cast<std::uint64_t>(section.map[0x12]), 121, 121}};
    EXPECT_EQ(read_lighting_units_two(reader, records), c.expected) << '"' << c.value << '"';
  }
}

}  // namespace
}  // namespace draftkit::dwg

namespace draftkit::dwg {
namespace {

// Sets (or, with null, removes) an environment variable for one scope and puts back what was.
class EnvSetting {
 public:
  // The old value is copied into a std::string, because setenv may invalidate the pointer that
  // getenv returned. `name_` only keeps the caller's pointer, so the name must outlive this
  // object; string literals do.
  EnvSetting(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Restores the value that was there before, or removes the variable if there was none, so one
  // test's setting cannot leak into the next.
  ~EnvSetting() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // Copying is disabled, so the restore runs exactly once per setting.
  EnvSetting(const EnvSetting&) = delete;
  EnvSetting& operator=(const EnvSetting&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A block header of the AC1018 layout that declares `owned` as its entities.
test::BuiltRecord declaring_block_header(std::uint64_t handle, std::string name,
                                         std::vector<std::uint64_t> owned) {
  // Writes the `owned` handles between the BLOCK and ENDBLK handles, after writing their count.
  return test::object_record(
      kAc1018.family, kAc1018.release, kTypeBlockHeader, handle, ObjectPrefix{},
      [name, owned](Body& b) {
        b.t(name).b(false).bs(0).b(false);
        b.b(false).b(false).b(false).b(false).b(true);
        b.bl(static_cast<std::uint32_t>(owned.size())).bd3(Vector3()).t("");
        b.rc(0).t("").bl(0);
        b.h(0).h(0);  // xref, BLOCK
        for (const std::uint64_t h : owned) b.h(h);
        b.h(0).h(0);  // ENDBLK, layout
      });
}

// The "[perf] dwg-build" lines of `err`, each as its keys (the words before "=") and values.
std::vector<std::vector<std::pair<std::string, std::string>>> build_perf_lines(
    const std::string& err) {
  // Lines are split on '\n', and a last line without a newline still counts. Only lines with the
  // prefix are kept, and the rest of each is split on single spaces. For example, "catalog=1.2ms
  // records=4" gives {("catalog", "1.2ms"), ("records", "4")}, and a word with no "=" gets an
  // empty value.
  constexpr std::string_view kPrefix = "[perf] dwg-build ";
  std::vector<std::vector<std::pair<std::string, std::string>>> out;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    if (end == std::string::npos) end = err.size();
    const std::string_view line(err.data() + start, end - start);
    start = end + 1;
    if (!line.starts_with(kPrefix)) continue;
    auto& fields = out.emplace_back();
    std::string_view rest = line.substr(kPrefix.size());
    while (!rest.empty()) {
      const std::size_t space = rest.find(' ');
      const std::string_view word = rest.substr(0, space);
      const std::size_t eq = word.find('=');
      fields.emplace_back(std::string(word.substr(0, eq)),
                          eq == std::string_view::npos ? "" : std::string(word.substr(eq + 1)));
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
  }
  return out;
}

// With PERF unset, no timing lines appear. With PERF set, even to an empty string, ten lines
// appear with fixed keys in a fixed order.
TEST(DocumentBuild, PerfLinesCarryTheirKeysAndCountOwnerLinksOnce) {
  auto line = [](Body& b) { b.b(true).rd(0.0).dd(1.0, 0.0).rd(0.0).dd(1.0, 0.0).b(true).b(true); };
  // Three declarations of two entities: 0x30 is listed by both blocks.
  Section section;
  section.add(0x1F, declaring_block_header(0x1F, "*Model_Space", {0x31, 0x30}))
      .add(0x70, declaring_block_header(0x70, "Door", {0x30}))
      .add(0x30, entity(kTypeLine, 0x30, EntityPrefix{}, line))
      .add(0x31, entity(kTypeLine, 0x31, EntityPrefix{}, line));
  auto build = [&section] {
    CadDocument document = CadDocument::create();
    DwgDocumentBuilder builder{section.reader(), {}, nullptr, true};
    ::testing::internal::CaptureStderr();
    const DwgBuildResult result = builder.build_with_optional_visitor(document, nullptr);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result.skipped, 0u);
    return build_perf_lines(err);
  };
  {
    // This scope ends before PERF is set below, so the unset value is restored first.
    EnvSetting perf("PERF", nullptr);
    EXPECT_TRUE(build().empty());
  }
  EnvSetting perf("PERF", "");
  const auto lines = build();
  const std::vector<std::vector<std::string>> expected_keys = {
      {"catalog", "records"},
      {"pass1", "tables", "blocks", "owner-links"},
      {"pass2", "decode", "commit", "records", "threads"},
      {"post"},
      {"ownership", "entities", "blocks"},
      {"annotative"},
      {"eed"},
      {"acis-order"},
      {"repair"},
      {"tail", "total"}};
  ASSERT_EQ(lines.size(), expected_keys.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : lines[i]) {
      keys.push_back(key);
      // Times carry one decimal and "ms"; counts are plain numbers.
      const bool time = value.ends_with("ms");
      const std::string digits = time ? value.substr(0, value.size() - 2) : value;
      const std::size_t dot = digits.find('.');
      EXPECT_FALSE(digits.empty()) << key;
      // A time must have exactly one digit after its dot ("1.2" gives a size minus dot position of
      // 2), and a count must have no dot at all.
      EXPECT_EQ(dot == std::string::npos ? std::string::npos : digits.size() - dot,
                time ? 2u : std::string::npos)
          << key << "=" << value;
      EXPECT_EQ(digits.find_first_not_of("0123456789."), std::string::npos) << key << "=" << value;
    }
    EXPECT_EQ(keys, expected_keys[i]);
  }
  // Four records are catalogued: the two block headers and the two lines.
  EXPECT_EQ(lines[0][1].second, "4");  // records catalogued
  EXPECT_EQ(lines[1][1].second, "2");  // tables
  EXPECT_EQ(lines[1][3].second, "2");  // owner links: 0x30 and 0x31, however often declared
  EXPECT_EQ(lines[2][3].second, "2");  // pass-2 records
}

// raw_owner_links stays empty unless DRAFTKIT_RAW_ALL is set. When it is set, each vertex,
// attribute and SEQEND maps to its polyline or insert, and joining them to their owners works as
// before.
TEST(DocumentBuild, RawOwnerLinksOnlyWhileEveryRecordIsKeptRaw) {
  auto vertex = [](double x) {
    return [x](Body& b) { b.rc(0).bd3(Vector3(x, 0.0, 0.0)).bd(0.0).bd(0.0).bd(0.0).bd(0.0); };
  };
  auto attribute = [](Body& b) {
    b.rc(0x00).rd(5).rd2({1, 2}).dd(3, 1).dd(4, 2).be({0, 0, 1}).bt(0.5).rd(0.1).rd(0.2).rd(2.5);
    b.rd(0.8).t("Hello").bs(2).bs(1).bs(3);
    // The tag written here, "TAG", is what the insert's single attribute is expected to carry.
    b.h(0).t("TAG").bs(0).rc(0);
  };
  Section section;
  section.add(0x1F, declaring_block_header(0x1F, "*Model_Space", {0x40, 0x50}))
      .add(0x40, entity(kTypePolyline2d, 0x40, EntityPrefix{},
                        [](Body& b) {
                          b.bs(0).bs(0).bd(0.0).bd(0.0).bt(0.0).bd(0.0).be(Vector3::unit_z()).bl(2);
                        }))
      .add(0x41, entity(kTypeVertex2d, 0x41, owned_by(0x40), vertex(1.0)))
      .add(0x42, entity(kTypeVertex2d, 0x42, owned_by(0x40), vertex(2.0)))
      .add(0x43, entity(kTypeSeqend, 0x43, owned_by(0x40), nullptr))
      .add(0x50, entity(kTypeInsert, 0x50, EntityPrefix{}, [](Body& b) {
             // The insert points at block 0x1F, which is the model-space header itself.
             b.bd3(Vector3()).bb(3).bd(0.0).bd3(Vector3::unit_z()).b(false).h(0x1F);
           }))
      .add(0x51, entity(kTypeAttrib, 0x51, owned_by(0x50), attribute))
      .add(0x52, entity(kTypeSeqend, 0x52, owned_by(0x50), nullptr));
  auto build = [&section] {
    CadDocument document = CadDocument::create();
    DwgDocumentBuilder builder{section.reader(), {}, nullptr, true};
    const DwgBuildResult result = builder.build_with_optional_visitor(document, nullptr);
    EXPECT_EQ(result.skipped, 0u) << (result.diagnostics.empty() ? "" : result.diagnostics[0].message);
    return document;
  };
  {
    EnvSetting raw("DRAFTKIT_RAW_ALL", nullptr);
    EXPECT_TRUE(build().raw_owner_links.empty());
  }
  EnvSetting raw("DRAFTKIT_RAW_ALL", "1");
  const CadDocument document = build();
  std::vector<std::pair<Handle, Handle>> links(document.raw_owner_links.begin(),
                                               document.raw_owner_links.end());
  // The pairs are copied and sorted so the comparison does not depend on the map's iteration
  // order.
  std::sort(links.begin(), links.end());
  EXPECT_EQ(links, (std::vector<std::pair<Handle, Handle>>{{Handle(0x41), Handle(0x40)},
                                                           {Handle(0x42), Handle(0x40)},
                                                           {Handle(0x43), Handle(0x40)},
                                                           {Handle(0x51), Handle(0x50)},
                                                           {Handle(0x52), Handle(0x50)}}));
  // The records are still joined to their owners as without the switch.
  const auto* insert = document.entity(Handle(0x50))->get_if<Insert>();
  ASSERT_NE(insert, nullptr);
  ASSERT_EQ(insert->attributes.size(), 1u);
  EXPECT_EQ(insert->attributes[0].tag, "TAG");
  EXPECT_EQ(insert->seqend_handle, Handle(0x52));
}

// A DIMSTYLE record of the AC1024 layout with the four colours given.
test::BuiltRecord dimstyle_record(std::uint64_t handle, std::uint32_t clrd, std::uint32_t clre,
                                  std::uint32_t clrt, std::uint32_t tfillclr) {
  // `tfillclr` is written first, followed by `clrd`, `clre` and `clrt` in the middle; each goes
  // through cmc with index 0.
  return test::object_record(
      test::kAc1024.family, test::kAc1024.release, kTypeDimstyle, handle, ObjectPrefix{}, [=](Body& b) {
        b.t("Colours").bs(0);
        b.t("<>").t("");
        for (int k = 0; k < 9; ++k) b.bd(1.0);
        b.bd(1.5).bd(0.7).bs(2).cmc(0, tfillclr);
        b.b(false).b(false).b(true).b(false).b(false).b(false);
        b.bs(1).bs(8).bs(0).bs(0);
        for (int k = 0; k < 9; ++k) b.bd(1.0);
        b.b(false).bs(3).b(false).b(false).b(false).b(false);
        b.cmc(0, clrd).cmc(0, clre).cmc(0, clrt);
        for (int k = 0; k < 11; ++k) b.bs(0);
        b.b(false).b(false).bs(0).bs(0).bs(0).bs(0).b(false).bs(3).b(false);
        b.b(false).bd(0.0).t("").bd(0.0).t("");
        // The casts keep the bit pattern of −2 (0xFFFE) in the unsigned 16-bit field.
        b.bs(static_cast<std::uint16_t>(-2)).bs(static_cast<std::uint16_t>(-2));
        b.b(false).h(0).h(0).h(0).h(0).h(0).h(0).h(0).h(0).h(0);
      });
}

// `clrd`, `clre` and `tfillclr` each keep their RGB value next to the nearest palette index.
// `clrt` is given as index 3 and comes back with no RGB.
TEST(DocumentBuild, DimensionStyleColoursKeepTheirTrueColour) {
  Section section;
  section.release = test::kAc1024.release;
  // No palette entry matches any of the true colours: (250, 10, 10) lies as far from index 1 as
  // from 10 (the lower wins), (127, 128, 129) is nearest to grey 8, and the palette has no black,
  // so (0, 0, 0) takes the dark red 18.
  section.add(0x80, dimstyle_record(0x80, 0xC2FA0A0A, 0xC27F8081, 0xC3000003, 0xC2000000));
  CadDocument document = CadDocument::create();
  DwgDocumentBuilder builder{section.reader(), {}, nullptr, true};
  const DwgBuildResult result = builder.build_with_optional_visitor(document, nullptr);
  ASSERT_EQ(result.skipped, 0u) << result.diagnostics[0].message;
  const DimStyle* style = document.dim_styles.get("Colours");
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->dimclrd, 1);
  EXPECT_EQ(style->dimclrd_rgb, (Rgb{250, 10, 10}));
  EXPECT_EQ(style->dimclre, 8);
  EXPECT_EQ(style->dimclre_rgb, (Rgb{127, 128, 129}));
  EXPECT_EQ(style->dimclrt, 3);
  EXPECT_FALSE(style->dimclrt_rgb.has_value());
  EXPECT_EQ(style->dimtfillclr, 18);
  EXPECT_EQ(style->dimtfillclr_rgb, (Rgb{0, 0, 0}));
}

}  // namespace
}  // namespace draftkit::dwg
