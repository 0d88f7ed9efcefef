// Every associative record of the corpus drawings reads without a latched message and ends
// exactly where its main data ends.
#include <cstdio>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/associative_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/corpus_drawings_test_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "draftkit/objects/associative/associative_names.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit::dwg::object_reader::associative {
namespace {

using test::CorpusDrawing;

// For each corpus drawing with associative classes, reads every associative record after its
// common data. A record fails if a message latches, or if main stops anywhere but main_data_end.
TEST(AssociativeReadersCorpus, EveryRecordReadsToItsEnd) {
  std::size_t drawings = 0, records = 0;
  std::map<std::string, std::size_t> per_name;
  test::for_each_corpus_drawing([&](CorpusDrawing& d) {
    std::map<int, std::string> names;
    for (const auto& [number, name] : d.classes) {
      // Class numbers map to upper-case names, so a record's type code can be matched to its
      // class.
      if (is_associative_object_name(name)) names[number] = to_ascii_upper(name);
    }
    // Drawings without associative classes are skipped and not counted.
    if (names.empty()) return;
    RecordOffsetMap map;
    // The reader gets its own copy of the offsets, because d.offsets is iterated again below.
    for (const auto& [h, offset] : d.offsets) map[h] = offset;
    auto reader = DwgObjectReader::create(d.objects, d.release, std::move(map), d.encoding);
    if (!reader) return;
    ++drawings;
    for (const auto& [h, offset] : d.offsets) {
      auto framed = reader->read_record_at(offset);
      // Records the framing cannot read are skipped.
      if (!framed) continue;
      const auto it = names.find(framed->type_code);
      if (it == names.end()) continue;
      DwgMergedReader& r = framed->reader;
      reader->read_common_non_entity_data(r, framed->type_code);
      if (r.has_error()) continue;  // the common data is not what this test checks
      ++records;
      ++per_name[it->second + " " + std::string(d.release.name())];
      const auto value = read_associative_data(r, it->second, reader->family(), d.release);
      // An ASSERT, so the first class whose reader gives no value stops the whole test.
      ASSERT_TRUE(value.has_value()) << it->second;
      const auto status = r.check_error();
      if (!status) {
        ADD_FAILURE() << d.path << " handle 0x" << std::hex << h << std::dec << " " << it->second
                      << ": " << status.error().message();
      } else if (r.main_data_end() > 0 && r.main().position_in_bits() != r.main_data_end()) {
        ADD_FAILURE() << d.path << " handle 0x" << std::hex << h << std::dec << " " << it->second
                      << " ends at bit " << r.main().position_in_bits() << ", main data ends at "
                      << r.main_data_end();
      }
    }
  });
  // Without any matching drawing the test is skipped rather than passed.
  if (drawings == 0) GTEST_SKIP() << "no corpus drawing holds associative records";
  std::printf("associative records: %zu drawings, %zu records\n", drawings, records);
  for (const auto& [name, n] : per_name) std::printf("  %s: %zu\n", name.c_str(), n);
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::associative
