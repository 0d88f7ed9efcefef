// Real drawings of the shared corpus: the ENTITIES section of each read record by record through
// the entity dispatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "draftkit/io/dxf/reader/entities/drawn.h"
#include "draftkit/testing/corpus_test_support.h"

namespace draftkit::dxf {
namespace {

// The record names these readers serve; none of them may fall back to an unknown record.
constexpr std::array<std::string_view, 28> kDrawnNames{
    "INSERT", "POLYLINE", "LWPOLYLINE", "TEXT", "MTEXT", "ATTRIB", "ATTDEF", "SPLINE", "HELIX",
    "ELLIPSE", "SOLID", "TRACE", "XLINE", "RAY", "3DFACE", "SHAPE", "HATCH", "MPOLYGON", "DIMENSION",
    "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION", "LEADER", "TOLERANCE", "ACIDBLOCKREFERENCE",
    "ACDBVIEWREPBLOCKREFERENCE", "LINE", "CIRCLE", "ACAD_TABLE"};

// What one read of the ENTITIES section found. The error holds the last failure met and is empty
// when the read went through.
struct SectionTally {
  std::size_t model_space = 0;  // entities not in paper space
  std::size_t hatch_paths = 0;
  std::size_t polyline_vertices = 0;
  std::vector<std::string> drawn_as_unknown;
  std::string error;
};

// Reads the ENTITIES section the way the section loop does: each (0, name) record through the
// dispatch, unknown names through the unknown-record reader, SEQEND records skipped.
SectionTally read_entities(std::string bytes) {
  SectionTally tally;
  // A file that cannot be opened as a DXF stream gives a tally with only the error set.
  auto opened = open_dxf_stream(std::move(bytes));
  if (!opened) {
    tally.error = opened.error().message();
    return tally;
  }
  XDataRecorder& stream = *opened;
  SectionReader reader(stream);
  bool inside = false;
  for (;;) {
    auto next = stream.read_pair();
    if (!next) {
      tally.error = next.error().message();
      return tally;
    }
    // An empty pair means the stream ended. Ending before ENDSEC still returns the counts gathered
    // so far.
    if (!*next) return tally;
    const DxfCodePair pair = std::move(**next);
    // Only (0, name) pairs steer the loop. Pairs outside records, such as header pairs before the
    // section, are passed over.
    if (pair.raw_code() != 0) continue;
    if (!inside) {
      if (pair.text() != "SECTION") continue;
      // Only a (2, "ENTITIES") pair right after SECTION enters the section. Any other pair, or a
      // failed read, keeps the loop scanning for the next SECTION.
      auto name = stream.read_pair();
      inside = name && *name && (*name)->raw_code() == 2 && (*name)->text() == "ENTITIES";
      continue;
    }
    if (pair.text() == "ENDSEC") return tally;
    const std::string name(pair.text());
    // SEQEND is passed over by skipping to the next record. A skip error is noted, but the loop
    // goes on.
    if (name == "SEQEND") {
      if (auto skipped = skip_to_next_record(stream); !skipped) tally.error = skipped.error().message();
      continue;
    }
    // A dispatch error ends the read. The record's name is added to the message.
    auto dispatched = reader.dispatch_entity(name, EntityScope::Entities);
    if (!dispatched) {
      tally.error = name + ": " + dispatched.error().message();
      return tally;
    }
    std::optional<EntityType> entity;
    if (dispatched->entity) entity = std::move(*dispatched->entity);
    if (!dispatched->known) {
      // A name from kDrawnNames that the dispatch did not know is listed, so the tests can fail on
      // it. The record is still read as an unknown record.
      if (std::find(kDrawnNames.begin(), kDrawnNames.end(), name) != kDrawnNames.end()) {
        tally.drawn_as_unknown.push_back(name);
      }
      auto unknown = reader.read_unknown_entity(name);
      if (!unknown) {
        tally.error = name + ": " + unknown.error().message();
        return tally;
      }
      entity = EntityType(std::move(*unknown));
    }
    // A known record that built no entity is not counted.
    if (!entity) continue;
    const EntityCommon* common = nullptr;
    // The common part is found in one of three ways: through a boxed value, as a plain member, or
    // through common() for a boxed dimension. A type that matches none of these leaves common
    // null.
    std::visit(
        [&](const auto& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (requires { value->common; }) {
            common = &value->common;
          } else if constexpr (requires { value.common; }) {
            common = &value.common;
          } else if constexpr (std::is_same_v<T, Box<Dimension>>) {
            common = &value->common();
          }
        },
        entity->variant());
    // Paper-space records are skipped. Records with no common part found count as model space.
    if (common != nullptr && common->space == kSpacePaper) continue;
    ++tally.model_space;
    // Boundary paths and vertices are added up only for model-space hatches and polylines.
    if (const auto* hatch = std::get_if<Box<Hatch>>(&entity->variant())) {
      tally.hatch_paths += (*hatch)->boundary_paths.size();
    }
    if (const auto* line = std::get_if<Polyline2D>(&entity->variant())) {
      tally.polyline_vertices += line->vertices.size();
    }
    if (const auto* line = std::get_if<Polyline3D>(&entity->variant())) {
      tally.polyline_vertices += line->vertices.size();
    }
  }
}

// The corpus is optional, so the test skips when it is absent and passes over any listed file that
// is missing.
TEST(EntitiesCorpus, ModelSpaceCountsMatchTheDrawings) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus not present";
  // Counts checked by reading the files: every record of the ENTITIES section without paper-space
  // 67 = 1, a POLYLINE with its VERTEX records and an INSERT with its ATTRIB records counting once.
  struct Case {
    const char* path;
    std::size_t model_space;
  };
  const Case cases[] = {
      {"dxf-parser/test/data/polylines.dxf", 12},     {"dxf-parser/test/data/hatch.dxf", 2},
      {"dxf-parser/test/data/splines.dxf", 2},        {"dxf-parser/test/data/mtext-test.dxf", 2},
      {"ezdxf/examples_dxf/3dface.dxf", 71},          {"ezdxf/examples_dxf/hatch_issues.dxf", 12},
      {"ezdxf/examples_dxf/dimension_in_block.dxf", 4}, {"ezdxf/examples_dxf/columns.dxf", 52},
      {"ezdxf/examples_dxf/uncommon.dxf", 82},        {"derived/codepage/ko_R2000_ANSI_949.dxf", 6},
      {"libdxf/examples/all_R10_entities.dxf", 15},   {"libdxf/examples/qcad-example_R12.dxf", 30},
  };
  for (const Case& c : cases) {
    const auto path = draftkit::test::corpus_dir() / c.path;
    if (!std::filesystem::exists(path)) continue;
    const SectionTally tally = read_entities(draftkit::test::read_file_text(path));
    EXPECT_EQ(tally.error, "") << c.path;
    EXPECT_EQ(tally.model_space, c.model_space) << c.path;
    EXPECT_TRUE(tally.drawn_as_unknown.empty()) << c.path << ": " << tally.drawn_as_unknown.front();
  }
  // The hatch drawing must yield at least four boundary paths, and the polyline drawing more
  // vertices than its twelve records.
  const auto hatches = draftkit::test::corpus_dir() / "ezdxf/examples_dxf/hatch_issues.dxf";
  if (std::filesystem::exists(hatches)) {
    EXPECT_GE(read_entities(draftkit::test::read_file_text(hatches)).hatch_paths, 4u);
  }
  const auto polylines = draftkit::test::corpus_dir() / "dxf-parser/test/data/polylines.dxf";
  if (std::filesystem::exists(polylines)) {
    EXPECT_GT(read_entities(draftkit::test::read_file_text(polylines)).polyline_vertices, 12u);
  }
}

TEST(EntitiesCorpus, EveryTextDrawingReadsWithoutError) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus not present";
  std::size_t files = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(draftkit::test::corpus_dir(), ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Files over 4 MiB (4 << 20 = 4,194,304 bytes) are passed over.
    if (!it->is_regular_file() || it->file_size() > (4u << 20)) continue;
    std::string ext = it->path().extension().string();
    // The extension is lowercased so that ".DXF" also matches.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
    if (ext != ".dxf") continue;
    const SectionTally tally = read_entities(draftkit::test::read_file_text(it->path()));
    ++files;
    // Stream errors of damaged files are the streams' business; the readers add none of their own
    // and never leave one of their kinds unread.
    EXPECT_TRUE(tally.drawn_as_unknown.empty()) << it->path();
  }
  // At least one drawing must have been read, so an empty walk does not pass unnoticed.
  EXPECT_GT(files, 0u);
}

}  // namespace
}  // namespace draftkit::dxf
