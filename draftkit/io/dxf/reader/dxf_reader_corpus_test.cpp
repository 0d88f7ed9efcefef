// Real drawings of the shared corpus read end to end into documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "draftkit/entities/acis/parser.h"
#include "draftkit/entities/acis/sab.h"
#include "draftkit/entities/surface_entities.h"
#include "draftkit/io/dxf/reader/dxf_reader.h"
#include "draftkit/io/dxf/reader/handles_test_support.h"
#include "draftkit/testing/corpus_test_support.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {
namespace {

std::vector<std::filesystem::path> corpus_dot_dxf_files() { return draftkit::test::corpus_files({".dxf"}); }

using KindCounts = std::array<std::size_t, 6>;  // lines, circles, arcs, points, viewports, lights

// The records of the ENTITIES sections, counted straight from the pairs.
KindCounts count_records(std::string bytes) {
  KindCounts counts{};
  auto stream = open_dxf_stream(std::move(bytes));
  if (!stream) return counts;
  bool in_entities = false;
  bool after_section = false;
  for (;;) {
    auto pair = stream->read_pair();
    if (!pair || !*pair) return counts;
    const DxfCodePair& p = **pair;
    if (after_section) {
      in_entities = p.raw_code() == 2 && p.text() == "ENTITIES";
      after_section = false;
      continue;
    }
    if (p.raw_code() != 0) continue;
    const std::string_view name = p.text();
    if (!in_entities) {
      after_section = name == "SECTION";
      if (name == "EOF") return counts;
      continue;
    }
    if (name == "ENDSEC") in_entities = false;
    if (name == "LINE" || name == "3DLINE") ++counts[0];
    if (name == "CIRCLE") ++counts[1];
    if (name == "ARC") ++counts[2];
    if (name == "POINT") ++counts[3];
    if (name == "VIEWPORT") ++counts[4];
    if (name == "LIGHT") ++counts[5];
  }
}

bool is_surface_name(std::string_view name) {
  return name == "SURFACE" || name == "PLANESURFACE" || name == "EXTRUDEDSURFACE" || name == "LOFTEDSURFACE" ||
         name == "REVOLVEDSURFACE" || name == "SWEPTSURFACE" || name == "NURBSURFACE";
}

// The solid-model data of a 3DSOLID, REGION, BODY or surface; null for other kinds.
const AcisData* solid_data_of(const EntityType& entity) {
  if (const auto* s = entity.get_if<Solid3D>()) return &s->acis;
  if (const auto* r = entity.get_if<Region>()) return &r->acis;
  if (const auto* b = entity.get_if<Body>()) return &b->acis;
  if (const auto* f = entity.get_if<Surface>()) return &f->acis;
  return nullptr;
}

// What the pairs say of binary solid data: the blocks of the "ASM_Data" records of ACDSDATA
// sections by the entity handle each names (a later block for one handle replaces the earlier),
// and the handles of the records that may own one (solids, regions and bodies anywhere, surfaces
// in the ENTITIES sections, whose reader is the only one for them).
struct AsmData {
  std::map<std::uint64_t, std::vector<std::uint8_t>> blocks;
  std::set<std::uint64_t> owners;
};

AsmData asm_data_of(const std::string& bytes) {
  AsmData found;
  if (bytes.find("ASM_Data") == std::string::npos) return found;
  auto stream = open_dxf_stream(bytes);
  if (!stream) return found;
  std::string section;
  bool after_section = false;
  bool owner = false;
  bool asm_data = false;
  std::optional<std::uint64_t> handle;
  std::vector<std::uint8_t> block;
  for (;;) {
    auto pair = stream->read_pair();
    if (!pair || !*pair) return found;
    const DxfCodePair& p = **pair;
    if (after_section) {
      section = p.raw_code() == 2 ? std::string(p.text()) : std::string();
      after_section = false;
      continue;
    }
    if (p.raw_code() == 0) {
      if (section == "ACDSDATA" && asm_data && handle && !block.empty()) found.blocks[*handle] = block;
      if (p.text() == "ENDSEC") section.clear();
      after_section = p.text() == "SECTION";
      const std::string_view name = p.text();
      owner = name == "3DSOLID" || name == "REGION" || name == "BODY" ||
              (section == "ENTITIES" && is_surface_name(name));
      asm_data = false;
      handle.reset();
      block.clear();
    } else if (p.raw_code() == 5 && owner) {
      if (const auto h = parse_handle_text(p.text())) found.owners.insert(*h);
    } else if (p.raw_code() == 2) {
      asm_data = p.text() == "ASM_Data";
    } else if (p.raw_code() == 320) {
      handle = parse_handle_text(p.text());
    } else if (p.raw_code() == 310 && asm_data) {
      append_hex_bytes(p.text(), block);
    }
  }
}

// The handles the file gives to records kept inside their parents (vertices, attributes,
// sequence ends) and to no other record.
std::set<std::uint64_t> inner_only_handles(std::string bytes) {
  std::set<std::uint64_t> inner;
  std::map<std::uint64_t, int> uses;
  auto stream = open_dxf_stream(std::move(bytes));
  if (!stream) return inner;
  bool in_inner = false;
  for (;;) {
    auto pair = stream->read_pair();
    if (!pair || !*pair) break;
    const DxfCodePair& p = **pair;
    if (p.raw_code() == 0) {
      in_inner = p.text() == "VERTEX" || p.text() == "SEQEND" || p.text() == "ATTRIB";
    } else if (p.raw_code() == 5 || p.raw_code() == 105) {
      const auto h = parse_handle_text(p.text());
      if (!h || *h == 0) continue;
      ++uses[*h];
      if (in_inner) inner.insert(*h);
    }
  }
  std::erase_if(inner, [&uses](std::uint64_t h) { return uses[h] > 1; });
  return inner;
}

// A drawing cut at half has lost its end marker: the strict read fails with an error, the lenient
// one keeps what it read; neither may crash or hang.
TEST(DxfReaderCorpus, DrawingsCutAtHalfFailCleanly) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus not available";
  const auto files = corpus_dot_dxf_files();
  if (files.empty()) GTEST_SKIP() << "no DXF files in the corpus";
  std::size_t lenient_reads = 0;
  for (const auto& path : files) {
    std::string bytes = draftkit::test::read_file_text(path);
    bytes.resize(bytes.size() / 2);
    for (const bool lenient : {false, true}) {
      auto stream = open_dxf_stream(bytes);
      if (!stream) continue;  // too little left to tell text from binary
      DxfReaderOptions options;
      options.lenient = lenient;
      auto outcome = DxfReader(std::move(*stream), std::move(options)).read_with_stats();
      if (!lenient) {
        EXPECT_FALSE(outcome.has_value()) << path;
      } else if (outcome) {
        EXPECT_FALSE(outcome->stats.reader_flags[1]) << path << ": an end marker in half a file";
        ++lenient_reads;
      }
    }
  }
  EXPECT_GT(lenient_reads, 100u);
}

TEST(DxfReaderCorpus, EveryDrawingReadsToItsEndMarker) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus not available";
  const auto files = corpus_dot_dxf_files();
  if (files.empty()) GTEST_SKIP() << "no DXF files in the corpus";
  KindCounts total{};
  std::size_t read = 0;
  std::size_t solid_texts = 0;
  std::size_t solid_blocks = 0;
  std::size_t attached_blocks = 0;
  std::size_t dropped_blocks = 0;
  std::size_t inner_handles = 0;
  for (const auto& path : files) {
    // Release 1.4 wrote no group pairs at all.
    if (path.parent_path().filename() == "r1.4" || path.parent_path().filename() == "r1_4") continue;
    std::string bytes = draftkit::test::read_file_text(path);
    const KindCounts expected = count_records(bytes);
    const AsmData asm_data = asm_data_of(bytes);
    const std::set<std::uint64_t> inner = inner_only_handles(bytes);
    auto stream = open_dxf_stream(std::move(bytes));
    ASSERT_TRUE(stream.has_value()) << path << ": " << stream.error().message();
    DxfReaderOptions options;
    options.entity_capacity_hint = entity_capacity_hint_for(std::filesystem::file_size(path));
    auto outcome = DxfReader(std::move(*stream), std::move(options)).read_with_stats();
    ASSERT_TRUE(outcome.has_value()) << path << ": " << outcome.error().message();
    EXPECT_TRUE(outcome->stats.reader_flags[1]) << path << ": no end marker";
    // A layout block record that kept its name under an odd BLOCK name is noted, not a loss.
    for (const auto& d : outcome->stats.diagnostics) {
      EXPECT_EQ(d.code, "block-name-replaced") << path << ": " << d.message;
    }
    KindCounts got{};
    for (const SharedEntity& e : outcome->document.entities) {
      // Solid-model text is stored ready for the modeler: swapped back and cut at its end marker;
      // binary data from ACDSDATA reads as it is.
      const AcisData* solid_data = solid_data_of(*e);
      if (solid_data != nullptr && !solid_data->sat.empty()) {
        ++solid_texts;
        EXPECT_TRUE(acis::SatParser::parse(solid_data->sat).has_value()) << path;
      }
      if (solid_data != nullptr && solid_data->is_binary) {
        ++solid_blocks;
        EXPECT_TRUE(acis::SabReader::read_with_consumed(solid_data->sab).has_value()) << path;
      }
      switch (e->kind()) {
        case EntityKind::Line: ++got[0]; break;
        case EntityKind::Circle: ++got[1]; break;
        case EntityKind::Arc: ++got[2]; break;
        case EntityKind::Point: ++got[3]; break;
        case EntityKind::Viewport: ++got[4]; break;
        case EntityKind::Light: ++got[5]; break;
        default: break;
      }
    }
    // Every "ASM_Data" block reaches the solid, region, body or surface it names; a block naming
    // no such record is dropped.
    for (const auto& [handle, block] : asm_data.blocks) {
      const EntityType* entity = outcome->document.entity(Handle(handle));
      const AcisData* acis = entity != nullptr ? solid_data_of(*entity) : nullptr;
      if (!asm_data.owners.contains(handle)) {
        EXPECT_TRUE(acis == nullptr || acis->sab != block) << path << " handle " << handle;
        ++dropped_blocks;
        continue;
      }
      ASSERT_NE(acis, nullptr) << path << " handle " << handle;
      EXPECT_TRUE(acis->is_binary && acis->sab == block) << path << " handle " << handle;
      ++attached_blocks;
    }
    // No record of the document takes a handle the file gave to a vertex, attribute or sequence
    // end (the default records of a new document among them).
    if (!inner.empty()) {
      const std::map<std::uint64_t, int> holders = test::handle_holders(outcome->document);
      for (const std::uint64_t h : inner) {
        EXPECT_FALSE(holders.contains(h)) << path << " handle " << std::hex << h;
      }
      inner_handles += inner.size();
    }
    // Every record of the ENTITIES sections becomes an entity; block definitions add their own.
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_GE(got[i], expected[i]) << path << " kind " << i;
    for (std::size_t i = 0; i < total.size(); ++i) total[i] += got[i];
    ++read;
  }
  EXPECT_GT(read, 100u);
  EXPECT_GT(total[0], 1000u);
  EXPECT_GT(total[1], 100u);
  EXPECT_GT(total[2], 100u);
  EXPECT_GT(solid_texts, 0u);
  EXPECT_GT(attached_blocks, 0u);
  EXPECT_GT(solid_blocks, 0u);
  RecordProperty("attached_asm_blocks", static_cast<int>(attached_blocks));
  RecordProperty("dropped_asm_blocks", static_cast<int>(dropped_blocks));
  EXPECT_GT(inner_handles, 1000u);
  EXPECT_GT(total[4], 100u);
  EXPECT_GT(total[5], 0u);
  RecordProperty("lines", static_cast<int>(total[0]));
  RecordProperty("circles", static_cast<int>(total[1]));
  RecordProperty("arcs", static_cast<int>(total[2]));
  RecordProperty("points", static_cast<int>(total[3]));
}

}  // namespace
}  // namespace draftkit::dxf
