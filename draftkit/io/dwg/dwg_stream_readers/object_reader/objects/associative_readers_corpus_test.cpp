// Every associative record of the corpus drawings reads without a latched message and ends
// exactly where its main data ends.
#include <cstdio>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/corpus_drawings_test_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/associative_readers.h"
#include "draftkit/objects/associative/associative_names.h"
#include "draftkit/testing/corpus_test_support.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit::dwg::object_reader::associative {
namespace {

using test::CorpusDrawing;

TEST(AssociativeReadersCorpus, EveryRecordReadsToItsEnd) {
  std::size_t records = 0;
  std::map<std::string, std::size_t> per_name;
  // for_each_class_record returns the number of drawings it visited. The first lambda gives the
  // upper-case name for associative class names and an empty string for any other name.
  const std::size_t drawings = test::for_each_class_record(
      [](const std::string& name) {
        return is_associative_object_name(name) ? to_ascii_upper(name) : std::string();
      },
      [&](const CorpusDrawing& d, const DwgObjectReader& reader, std::uint64_t h,
          DwgMergedReader& r, const std::string& name) {
        ++records;
        // Counted per name and release so that the summary printed below shows which layouts the
        // corpus covers.
        ++per_name[name + " " + std::string(d.release.name())];
        const auto value = read_associative_data(r, name, reader.family(), d.release);
        // Every name the filter passes must map to a layout; a missing value ends this record's
        // checks.
        ASSERT_TRUE(value.has_value()) << name;
        const auto* malformed = draftkit::test::malformed_drawing(d.path);
        // A record listed for a known malformed drawing must still give a value, but its end is
        // not checked.
        if (malformed != nullptr && malformed->holds_record(h)) return;
        const std::string problem = test::record_end_problem(r);
        EXPECT_TRUE(problem.empty()) << d.path << " handle 0x" << std::hex << h << std::dec << " "
                                     << name << ": " << problem;
      });
  // When no drawing holds such records, the test is skipped instead of passing with nothing read.
  if (drawings == 0) GTEST_SKIP() << "no corpus drawing holds associative records";
  std::printf("associative records: %zu drawings, %zu records\n", drawings, records);
  for (const auto& [name, n] : per_name) std::printf("  %s: %zu\n", name.c_str(), n);
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::associative
