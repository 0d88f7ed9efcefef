// The class objects, data objects and DGN line styles of the corpus drawings: every record of a
// kind these readers take reads without a latched message and ends where its main data ends.
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/corpus_drawings_test_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/class_chain_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/class_object_readers.h"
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
  std::map<std::string, ClassRecordTally> per_kind;
  const std::size_t drawings = test::for_each_class_record(
      [](const std::string& name) { return unicode_upper(name); },
      [&](const CorpusDrawing& d, const DwgObjectReader& reader, std::uint64_t h,
          DwgMergedReader& r, const std::string& name) {
        if (!read_class_named(r, name, reader.family(), d.release)) return;
        ClassRecordTally& tally = per_kind[name + " " + std::string(d.release.name())];
        ++tally.read;
        const bool latched = r.has_error();
        const std::string problem = test::record_end_problem(r);
        if (problem.empty()) return;
        ++(latched ? tally.failed : tally.off_end);
        if (latched && kKnownMisfits.contains(name)) return;
        ADD_FAILURE() << d.path << " handle 0x" << std::hex << h << std::dec << " " << name
                      << ": " << problem;
      });
  if (drawings == 0) GTEST_SKIP() << "corpus absent";
  for (const auto& [kind, t] : per_kind) {
    std::printf("  %s: %zu read, %zu failed, %zu off their end\n", kind.c_str(), t.read, t.failed,
                t.off_end);
  }
}

}  // namespace
}  // namespace draftkit::dwg::object_reader
