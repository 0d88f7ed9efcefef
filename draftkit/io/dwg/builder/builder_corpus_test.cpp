// Every DWG drawing of the shared corpus read end to end: files that other readers see model-space
// geometry in give model-space entities here, and one thread or eight give the same document.
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "draftkit/document/read_outcome.h"
#include "draftkit/entities/acis/parser.h"
#include "draftkit/entities/acis/sab.h"
#include "draftkit/io/dwg/dwg_reader.h"
#include "draftkit/testing/corpus_test_support.h"

namespace draftkit::dwg {
namespace {

namespace fs = std::filesystem;

// The corpus README's table: path -> the model-space count of the DWG reader column ("fail"
// and "-" give none).
std::map<std::string, std::optional<long>> reference_counts(const fs::path& corpus) {
  std::map<std::string, std::optional<long>> out;
  std::ifstream in(corpus / "README.md");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("| `")) continue;
    std::vector<std::string> cells;
    std::stringstream row(line);
    std::string cell;
    while (std::getline(row, cell, '|')) cells.push_back(cell);
    if (cells.size() < 6) continue;
    std::string path = cells[1];
    const auto first = path.find('`');
    const auto last = path.rfind('`');
    if (first == std::string::npos || last <= first) continue;
    path = path.substr(first + 1, last - first - 1);
    try {
      out[path] = std::stol(cells[5]);
    } catch (...) {
      out[path] = std::nullopt;
    }
  }
  return out;
}

const ModelerEntity* modeler_of(const EntityType& entity) {
  if (const auto* r = entity.get_if<Region>()) return r;
  if (const auto* s = entity.get_if<Solid3D>()) return s;
  return entity.get_if<Body>();
}

// The corpus drawings of the releases the builder reads, as (path relative to the corpus, release).
std::vector<std::pair<std::string, std::string>> corpus_builder_drawings(
    const std::map<std::string, std::optional<long>>& references, const fs::path& corpus) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [relative, count] : references) {
    const fs::path path = corpus / relative;
    std::string ext = path.extension().string();
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext != ".dwg" || !fs::exists(path)) continue;
    std::ifstream head(path, std::ios::binary);
    char magic[6] = {};
    head.read(magic, 6);
    const std::string release(magic, 6);
    if (release < "AC1012" || release > "AC1032") continue;
    out.emplace_back(relative, release);
  }
  return out;
}

// What the build decides, in a form that shows any difference of order or content.
std::string digest(const CadDocument& document) {
  std::string out;
  for (const SharedEntity& entity : document.entities) {
    const EntityCommon& c = entity->common();
    out += fmt::format("E {} {} {} {}\n", c.handle.value, entity->type_name(), c.owner_handle.value,
                       c.layer);
    if (const ModelerEntity* solid = modeler_of(*entity)) {
      out += fmt::format("S {} {} {} {} {}\n", solid->acis.sat.size(), solid->acis.sab.size(),
                         solid->center.x, solid->center.y, solid->center.z);
    }
  }
  for (const auto& [key, record] : document.block_records) {
    out += fmt::format("B {} {}", record.name, record.handle.value);
    for (Handle h : record.entities) out += fmt::format(" {}", h.value);
    out += '\n';
  }
  for (const auto& [key, layer] : document.layers) out += "L " + layer.name + "\n";
  for (const auto& [handle, object] : document.objects) {
    out += fmt::format("O {} {}\n", handle.value, object_kind_name(object_kind(object)));
  }
  for (const auto& notification : document.notifications) out += notification.message + "\n";
  return out;
}

std::optional<CadDocument> read_with_threads(const fs::path& path, int threads) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  tbb::task_arena arena(threads);
  std::optional<CadDocument> out;
  arena.execute([&] {
    DwgReader reader(std::move(bytes), {}, true);
    if (auto outcome = reader.read()) out = std::move(outcome->document);
  });
  return out;
}

TEST(BuilderCorpus, EveryDrawingReadsTheSameOnOneAndEightThreads) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus absent";
  const fs::path corpus = draftkit::test::corpus_dir();
  const auto references = reference_counts(corpus);
  std::size_t files = 0;
  std::size_t entities = 0;
  std::size_t with_extras = 0;
  for (const auto& [relative, release] : corpus_builder_drawings(references, corpus)) {
    const fs::path path = corpus / relative;
    const std::optional<long> count = references.at(relative);
    ++files;
    SCOPED_TRACE(relative);
    auto one = read_with_threads(path, 1);
    auto eight = read_with_threads(path, 8);
    ASSERT_TRUE(one && eight);
    EXPECT_EQ(digest(*one), digest(*eight));
    for (const SharedEntity& entity : one->entities) {
      ++entities;
      if (entity->common().has_extras()) ++with_extras;
    }
    if (count && *count > 0) {
      const auto model = one->model_space_entities();
      EXPECT_NE(model.begin(), model.end()) << "no model-space entity";
    }
  }
  EXPECT_GT(files, 0u);
  // Links, extended data and graphics are the exception: an entity without them must not pay for
  // the out-of-line block (a decoder that set empty values would give every entity one).
  EXPECT_LT(with_extras * 2, entities) << with_extras << " of " << entities;
}

// One drawing read end to end on the calling thread's pool.
auto read_drawing(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  DwgReader reader(std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
                   {}, true);
  return reader.read();
}

// No record of the given type codes (as the failure texts print them) failed to decode.
void expect_no_decode_failure(const ReadOutcome& outcome, std::initializer_list<std::string_view> types) {
  for (const ReadDiagnostic& d : outcome.stats.diagnostics) {
    if (d.code != "record-decode-failed") continue;
    for (const std::string_view type : types) EXPECT_NE(d.record_type, type) << d.message;
  }
}

TEST(BuilderCorpus, SolidRecordsDecodeAndTheirDataParses) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus absent";
  const fs::path corpus = draftkit::test::corpus_dir();
  struct Counts {
    std::size_t solids = 0, sat = 0, sab = 0, data_store = 0, from_store = 0;
  };
  std::map<std::string, Counts> by_release;
  for (const auto& [relative, release] : corpus_builder_drawings(reference_counts(corpus), corpus)) {
    SCOPED_TRACE(relative);
    auto outcome = read_drawing(corpus / relative);
    ASSERT_TRUE(outcome);
    expect_no_decode_failure(*outcome, {"37", "38", "39"});
    Counts& counts = by_release[release];
    for (const SharedEntity& entity : outcome->document.entities) {
      const ModelerEntity* solid = modeler_of(*entity);
      if (solid == nullptr) continue;
      ++counts.solids;
      if (!solid->acis.sat.empty()) {
        ++counts.sat;
        EXPECT_TRUE(acis::SatParser::parse(solid->acis.sat).has_value()) << entity->common().handle.value;
      } else if (!solid->acis.sab.empty()) {
        ++counts.sab;
        // Data taken from the data store comes with a usable reference point.
        if (solid->common.ds_data_flag != 0) {
          ++counts.from_store;
          EXPECT_TRUE(std::isfinite(solid->center.x) && std::isfinite(solid->center.y) &&
                      std::isfinite(solid->center.z));
        }
        EXPECT_TRUE(acis::SabReader::read_with_consumed(solid->acis.sab).has_value())
            << entity->common().handle.value;
      } else if (solid->common.ds_data_flag != 0) {
        ++counts.data_store;
      }
    }
  }
  for (const auto& [release, c] : by_release) {
    std::printf("[solids] %s: %zu records, %zu SAT, %zu SAB (%zu from the data store), %zu left in "
                "the data store\n",
                release.c_str(), c.solids, c.sat, c.sab, c.from_store, c.data_store);
  }
}


TEST(BuilderCorpus, MultiLeaderRecordsDecode) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus absent";
  const fs::path corpus = draftkit::test::corpus_dir();
  // The own MULTILEADER code as the failure texts print it (a signed 16-bit number).
  const std::string multileader_code = fmt::format("{}", static_cast<std::int16_t>(0xFFFD));
  std::map<std::string, std::size_t> by_release;
  for (const auto& [relative, release] : corpus_builder_drawings(reference_counts(corpus), corpus)) {
    SCOPED_TRACE(relative);
    auto outcome = read_drawing(corpus / relative);
    ASSERT_TRUE(outcome);
    expect_no_decode_failure(*outcome, {multileader_code});
    for (const SharedEntity& entity : outcome->document.entities) {
      if (entity->get_if<MultiLeader>() != nullptr) ++by_release[release];
    }
  }
  for (const auto& [release, count] : by_release) {
    std::printf("[multileader] %s: %zu entities\n", release.c_str(), count);
  }
}

// The records the own-code and class-name arms decode: none fails in any drawing. Prints how many
// of each kind the corpus holds, and the drawings whose model space still differs by more than 5 %
// from the DWG reader column of the corpus README.
TEST(BuilderCorpus, OwnCodeAndClassNamedRecordsDecode) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus absent";
  const fs::path corpus = draftkit::test::corpus_dir();
  std::vector<std::string> codes = {"34", "43", "74", "498"};
  for (std::uint32_t code = 0xFFE5; code <= 0xFFFF; ++code) {
    if (code != 0xFFF0 && code != 0xFFFD && code != 0xFFFE) {
      codes.push_back(fmt::format("{}", static_cast<std::int16_t>(code)));
    }
  }
  const auto references = reference_counts(corpus);
  std::map<std::string, std::size_t> by_kind;
  for (const auto& [relative, release] : corpus_builder_drawings(references, corpus)) {
    SCOPED_TRACE(relative);
    auto outcome = read_drawing(corpus / relative);
    ASSERT_TRUE(outcome);
    const auto* malformed = draftkit::test::malformed_drawing(relative);
    for (const ReadDiagnostic& d : outcome->stats.diagnostics) {
      if (d.code != "record-decode-failed") continue;
      if (malformed != nullptr && d.handle && malformed->holds_record(d.handle->value)) continue;
      for (const std::string& type : codes) EXPECT_NE(d.record_type, type) << d.message;
    }
    for (const SharedEntity& entity : outcome->document.entities) {
      const std::string_view name = entity->type_name();
      for (std::string_view kind : {"IMAGE", "WIPEOUT", "PDFUNDERLAY", "DWFUNDERLAY", "DGNUNDERLAY",
                                    "OLE2FRAME", "LIGHT", "HELIX", "SURFACE", "VIEWPORT",
                                    "SECTIONLINE", "DRAWINGVIEW", "EXTENDED_ENTITY"}) {
        if (name == kind) ++by_kind[std::string(kind)];
      }
    }
    const std::optional<long> reference = references.at(relative);
    if (!reference || *reference <= 0) continue;
    long model = 0;
    for (const EntityType& entity : outcome->document.model_space_entities()) {
      (void)entity;
      ++model;
    }
    if (std::abs(model - *reference) * 20 > *reference) {
      std::printf("[model-space] %s: %ld here, %ld in the reference\n", relative.c_str(), model,
                  *reference);
    }
  }
  for (const auto& [kind, count] : by_kind) std::printf("[own-code] %s: %zu\n", kind.c_str(), count);
}

}  // namespace
}  // namespace draftkit::dwg
