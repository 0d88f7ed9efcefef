// The class objects, data objects and DGN line styles of the corpus drawings: every record of a
// kind these readers take reads without a latched message and ends where its main data ends.
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/class_chain_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/class_object_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/corpus_drawings_test_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "draftkit/objects/associative/associative_names.h"
#include "draftkit/tables/unicode_case.h"

namespace draftkit::dwg::object_reader {
namespace {

using test::CorpusDrawing;

// Kinds whose stored layout does not fit every real record: the document builder keeps such a
// record as an unknown object. The one BREAKDATA record of the corpus (AC1015) holds no bit
// between the first short and the first long of its break-point reference.
const std::set<std::string> kKnownMisfits = {"BREAKDATA"};

struct ClassRecordTally {
  std::size_t read = 0;
  std::size_t failed = 0;
  std::size_t off_end = 0;
};

// Reads a class-named record the way the document builder offers it; false when no reader here
// takes the name.
bool read_class_named(DwgMergedReader& r, const std::string& name, DwgVersion family,
                      DxfVersion release) {
  if (is_associative_object_name(name)) return false;
  if (objects::read_data_object_data(r, name)) return true;
  if (objects::read_dgn_line_style_data(r, name)) return true;
  return objects::read_class_object_data(r, name, family, release).has_value();
}

TEST(ClassObjectsCorpus, EveryRecordReadsToItsEnd) {
  std::size_t drawings = 0;
  std::map<std::string, ClassRecordTally> per_kind;
  test::for_each_corpus_drawing([&](CorpusDrawing& d) {
    RecordOffsetMap map;
    for (const auto& [h, offset] : d.offsets) map[h] = offset;
    auto reader = DwgObjectReader::create(d.objects, d.release, std::move(map), d.encoding);
    if (!reader) return;
    ++drawings;
    std::map<int, std::string> names;
    for (const auto& [number, name] : d.classes) names[number] = unicode_upper(name);
    for (const auto& [h, offset] : d.offsets) {
      auto framed = reader->read_record_at(offset);
      if (!framed) continue;
      const auto it = names.find(framed->type_code);
      if (it == names.end()) continue;
      DwgMergedReader& r = framed->reader;
      reader->read_common_non_entity_data(r, framed->type_code);
      if (r.has_error()) continue;  // the common data is not what this test checks
      if (!read_class_named(r, it->second, reader->family(), d.release)) continue;
      ClassRecordTally& tally = per_kind[it->second + " " + std::string(d.release.name())];
      ++tally.read;
      const auto status = r.check_error();
      if (!status) {
        ++tally.failed;
        if (kKnownMisfits.contains(it->second)) continue;
        ADD_FAILURE() << d.path << " handle 0x" << std::hex << h << std::dec << " "
                      << it->second << ": " << status.error().message();
      } else if (r.main_data_end() > 0 && r.main().position_in_bits() != r.main_data_end()) {
        ++tally.off_end;
        ADD_FAILURE() << d.path << " handle 0x" << std::hex << h << std::dec << " "
                      << it->second << " ends at bit " << r.main().position_in_bits()
                      << ", main data ends at " << r.main_data_end();
      }
    }
  });
  if (drawings == 0) GTEST_SKIP() << "corpus absent";
  for (const auto& [kind, t] : per_kind) {
    std::printf("  %s: %zu read, %zu failed, %zu off their end\n", kind.c_str(), t.read, t.failed,
                t.off_end);
  }
}

}  // namespace
}  // namespace draftkit::dwg::object_reader
