// Every table record, control object, dictionary, dictionary variable, group, draw-order table
// and scale of the corpus drawings reads without a latched message and ends exactly where its
// main data ends.
#include <cstdio>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/corpus_drawings_test_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/dictionary_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/tables/table_readers.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader {
namespace {

using test::CorpusDrawing;

// Reads the body of a record of `type`; false for a type without a reader here.
bool read_body(std::uint16_t type, DwgMergedReader& r, DwgVersion f, DxfVersion release) {
  // Each case reads the body and discards it; callers look only at the merged reader's latched
  // state and bit position. Types not listed here, class-based ones among them, return false so
  // the caller can try the drawing's class table.
  switch (type) {
    case kTypeDictionary:
      objects::read_dictionary(r, f);
      return true;
    case kTypeBlockControl:
      tables::read_block_control(r);
      return true;
    case kTypeBlockHeader:
      tables::read_block_header(r, f);
      return true;
    case kTypeLayer:
      tables::read_layer(r, f, release);
      return true;
    case kTypeStyle:
      tables::read_text_style(r, f);
      return true;
    case kTypeLtype:
      tables::read_linetype(r, f);
      return true;
    case kTypeView:
      tables::read_view(r, f);
      return true;
    case kTypeUcs:
      tables::read_ucs(r, f);
      return true;
    case kTypeVport:
      tables::read_vport(r, f);
      return true;
    case kTypeAppid:
      tables::read_appid(r, f);
      return true;
    case kTypeDimstyle:
      tables::read_dimstyle(r, f);
      return true;
    case kTypeVxControl:
      tables::read_vx_control(r);
      return true;
    case kTypeVxTableRecord:
      tables::read_vx_table_record(r);
      return true;
    case kTypeGroup:
      objects::read_group(r);
      return true;
    default:
      return false;
  }
}

// Reads the body of a class-based record by its DXF name; false for a name without a reader here.
bool read_class_body(const std::string& name, DwgMergedReader& r) {
  // The comma operator discards the record and yields true. Names must match exactly.
  if (name == "ACDBDICTIONARYWDFLT") return objects::read_dictionary_with_default(r), true;
  if (name == "DICTIONARYVAR") return objects::read_dictionary_variable(r), true;
  if (name == "SORTENTSTABLE") return objects::read_sort_entities_table(r), true;
  if (name == "SCALE") return objects::read_scale(r), true;
  return false;
}

TEST(TableRecordsCorpus, EveryRecordReadsToItsEnd) {
  // records counts every body read, and failed, off_end and at_end split them by outcome. A sound
  // record with no known main-data end falls in none of the three.
  std::size_t drawings = 0, records = 0, failed = 0, off_end = 0, at_end = 0;
  std::map<std::string, std::size_t> per_release;
  std::map<std::string, std::size_t> per_kind;
  test::for_each_corpus_drawing([&](CorpusDrawing& d) {
    // The reader takes the map by move, so it gets a copy while d.offsets stays intact for the
    // loop below.
    RecordOffsetMap map;
    for (const auto& [h, offset] : d.offsets) map[h] = offset;
    auto reader = DwgObjectReader::create(d.objects, d.release, std::move(map), d.encoding);
    // A drawing whose reader cannot be built is skipped and not counted.
    if (!reader) return;
    ++drawings;
    ++per_release[std::string(d.release.name())];
    for (const auto& [h, offset] : d.offsets) {
      // Records whose type code cannot be read, or that do not frame, are skipped without being
      // counted.
      const auto type = reader->type_code_at(offset);
      if (!type) continue;
      auto framed = reader->read_record_at(offset);
      if (!framed) continue;
      DwgMergedReader& r = framed->reader;
      // The common data must be read first so that the body reader starts where the record's own
      // fields begin.
      reader->read_common_non_entity_data(r, framed->type_code);
      if (r.has_error()) continue;  // the common data is not what this test checks
      const std::uint16_t code = framed->type_code;
      bool read = read_body(code, r, reader->family(), d.release);
      std::string kind = std::to_string(code);
      // Class-based type codes differ between drawings, so they are matched against this drawing's
      // class numbers; the !read check stops at the first name that has a reader.
      for (const auto& [number, name] : d.classes) {
        if (!read && number == code && read_class_body(name, r)) {
          read = true;
          kind = name;
        }
      }
      if (!read) continue;
      ++records;
      ++per_kind[kind];
      // A latched problem is a failure. Otherwise a known main-data end, one greater than 0, must
      // equal the main stream's bit position.
      const auto status = r.check_error();
      if (!status) {
        ++failed;
        ADD_FAILURE() << d.path << " handle 0x" << std::hex << h << std::dec << " type "
                      << framed->type_code << ": " << status.error().message();
      } else if (r.main_data_end() > 0 && r.main().position_in_bits() != r.main_data_end()) {
        ++off_end;
        ADD_FAILURE() << d.path << " handle 0x" << std::hex << h << std::dec << " type "
                      << framed->type_code << " ends at bit " << r.main().position_in_bits()
                      << ", main data ends at " << r.main_data_end();
      } else if (r.main_data_end() > 0) {
        ++at_end;
      }
    }
  });
  if (drawings == 0) GTEST_SKIP() << "corpus absent";
  // More than half of the read records must have been checked at their end: with 100 records,
  // at_end must reach at least 51.
  EXPECT_GT(at_end, records / 2);
  std::printf(
      "table records: %zu drawings, %zu records, %zu failed, %zu checked at their end, "
      "%zu not\n",
      drawings, records, failed, at_end, off_end);
  for (const auto& [name, n] : per_release) std::printf("  %s: %zu drawings\n", name.c_str(), n);
  for (const auto& [kind, n] : per_kind) std::printf("  %s: %zu\n", kind.c_str(), n);
}

// Values that hold in every sound drawing: table records have names, text dashes find their
// texts, owned-entity lists are as long as their counts, the block table names both spaces.
TEST(TableRecordsCorpus, RecordValuesArePlausible) {
  // Unlike the first test, records are not pre-filtered by type_code_at; a record that fails to
  // frame is still skipped.
  std::size_t drawings = 0, text_dashes = 0, owned_lists = 0;
  test::for_each_corpus_drawing([&](CorpusDrawing& d) {
    RecordOffsetMap map;
    for (const auto& [h, offset] : d.offsets) map[h] = offset;
    auto reader = DwgObjectReader::create(d.objects, d.release, std::move(map), d.encoding);
    if (!reader) return;
    ++drawings;
    const DwgVersion f = reader->family();
    for (const auto& [h, offset] : d.offsets) {
      auto framed = reader->read_record_at(offset);
      if (!framed) continue;
      DwgMergedReader& r = framed->reader;
      reader->read_common_non_entity_data(r, framed->type_code);
      if (r.has_error()) continue;
      SCOPED_TRACE(fmt::format("{} handle 0x{:X}", d.path, h));
      // Only five types are checked. Each reads its body and tests a relation between fields that
      // a sound drawing keeps.
      switch (framed->type_code) {
        case kTypeBlockControl: {
          const auto c = tables::read_block_control(r);
          // Both space handles must convert to true, and the entry list must be exactly as long as
          // the accepted count.
          EXPECT_TRUE(c.model_space && c.paper_space);
          EXPECT_EQ(c.entries.size(), static_cast<std::size_t>(c.entry_count));
          break;
        }
        case kTypeBlockHeader: {
          const auto b = tables::read_block_header(r, f);
          EXPECT_FALSE(b.name.empty());
          EXPECT_TRUE(b.block_entity && b.end_block_entity) << b.name;
          // owned_count is set only from AC1018 for blocks that are not xrefs; then the owned list
          // must be exactly that long.
          if (b.owned_count) {
            ++owned_lists;
            EXPECT_EQ(b.owned_entities.size(), static_cast<std::size_t>(*b.owned_count));
          }
          // Each insert handle pairs with one insert-count byte.
          EXPECT_EQ(b.inserts.size(), b.insert_count_bytes.size());
          break;
        }
        case kTypeLayer:
          EXPECT_FALSE(tables::read_layer(r, f, d.release).name.empty());
          break;
        case kTypeLtype: {
          const auto lt = tables::read_linetype(r, f);
          EXPECT_FALSE(lt.name.empty());
          EXPECT_EQ(lt.shape_files.size(), lt.dashes.size());
          for (const auto& dash : lt.dashes) {
            // Bit value 2 of the shape flags marks a text dash, whose text must have been found in
            // the strings area.
            if ((dash.shape_flags & 2) == 0) continue;
            ++text_dashes;
            EXPECT_FALSE(dash.text.empty()) << lt.name;
          }
          break;
        }
        case kTypeDimstyle:
          EXPECT_FALSE(tables::read_dimstyle(r, f).name.empty());
          break;
        default:
          break;
      }
    }
  });
  if (drawings == 0) GTEST_SKIP() << "corpus absent";
  std::printf("table values: %zu drawings, %zu text dashes, %zu owned-entity lists\n", drawings,
              text_dashes, owned_lists);
}

}  // namespace
}  // namespace draftkit::dwg::object_reader
