// The finishing passes on the corpus drawings: a healthy file keeps the root dictionary its header
// names, and what the repairs decide does not depend on the thread count.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cstdio>
#include <optional>
#include <string>

#include "draftkit/document/read_outcome.h"
#include "draftkit/io/dwg/dwg_file_header.h"
#include "draftkit/io/dwg/dwg_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/header_reader.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/io/dwg/file_header_reader.h"
#include "draftkit/testing/corpus_test_support.h"
#include "draftkit/text/code_page.h"

namespace draftkit::dwg::finishing_passes_corpus {
namespace {

// The root dictionary handle as the file's header section stores it; none for R12 and for files
// whose header does not read.
std::optional<Handle> stored_root_handle(const std::vector<std::uint8_t>& bytes) {
  // The reader starts at offset zero, so the first six bytes it returns are the version text that
  // picks the file family.
  DwgReader reader(bytes, {}, true);
  auto magic = reader.read_bytes(6);
  if (!magic) return std::nullopt;
  const std::string text(magic->begin(), magic->end());
  const std::optional<DwgVersion> family = DwgVersion::from_version_string(text);
  // Unknown version text and families ordered before AC12 give no handle, and the test then skips
  // the file.
  if (!family || *family < DwgVersion::AC12) return std::nullopt;
  DwgFileHeader file_header;
  file_header.version_text = text;
  file_header.version = *family;
  // The file header has to be read first because it is what `get_section_buffer` uses to find the
  // header section.
  if (!read_file_header(reader, file_header)) return std::nullopt;
  auto section = reader.get_section_buffer("AcDb:Header", file_header);
  if (!section) return std::nullopt;
  // The header section is decoded with the DXF version parsed from the same text (Unknown when
  // that fails), the maintenance version and the text encoding of the file's code page.
  auto header = read_header_section_data(*section, DxfVersion::parse(text).value_or(DxfVersion::Unknown),
                                         file_header.maintenance_version,
                                         dxf::encoding_from_dwg_code_page(file_header.code_page));
  if (!header) return std::nullopt;
  // This value is read straight from the bytes without any finishing pass, so it serves as the
  // expected root of a healthy file.
  return header->NAMED_OBJECTS_DICTIONARY_HANDLE;
}

// The whole read runs inside a TBB arena of `threads` workers, so any parallel work inside the
// reader uses at most that many; a failed read leaves the result empty.
std::optional<CadDocument> read_on_threads(const std::vector<std::uint8_t>& bytes, int threads) {
  tbb::task_arena arena(threads);
  std::optional<CadDocument> out;
  arena.execute([&] {
    DwgReader reader(bytes, {}, true);
    if (auto outcome = reader.read()) out = std::move(outcome->document);
  });
  return out;
}

// What the finishing passes decide.
std::string finishing_digest(const CadDocument& document) {
  // Each row starts with its own letter, so rows from different tables cannot be mistaken for one
  // another when two digests are compared as strings.
  const HeaderVariables& h = document.header;
  std::string out = fmt::format("seed {} root {} clayer {} {} scale {} {} spaces {} {}\n", h.HANDSEED.value,
                                h.NAMED_OBJECTS_DICTIONARY_HANDLE.value, h.CLAYER_HANDLE.value, h.CLAYER,
                                h.CANNOSCALE, h.CANNOSCALEVALUE, h.MODEL_SPACE_BLOCK_HANDLE.value,
                                h.PAPER_SPACE_BLOCK_HANDLE.value);
  // The rows follow the iteration order of each table, so equal digests also require the two reads
  // to build their tables in the same order.
  for (const auto& [key, record] : document.block_records) {
    out += fmt::format("B {} {} {} {}\n", record.name, record.handle.value, record.block_begin.value,
                       record.block_end.value);
  }
  for (const auto& [key, layer] : document.layers) out += fmt::format("L {} {}\n", key, layer.handle.value);
  for (const auto& [key, style] : document.text_styles) {
    out += fmt::format("T {} {} {} {} {}\n", key, style.handle.value, style.font_family, style.font_flags,
                       style.annotative);
  }
  for (const auto& [key, style] : document.dim_styles) {
    out += fmt::format("D {} {} {}\n", key, style.handle.value, style.annotative);
  }
  for (Handle handle : document.acis_order) out += fmt::format("A {}\n", handle.value);
  for (const SharedEntity& entity : document.entities) {
    if (const auto* viewport = entity->get_if<Viewport>()) {
      out += fmt::format("V {} {}\n", viewport->common.handle.value, viewport->viewport_id);
    } else if (const auto* block = entity->get_if<Block>()) {
      out += fmt::format("K {} {}\n", block->common.handle.value, block->name);
    }
  }
  // Only the size of each extended-data list is recorded, so a marker block that a pass removes
  // shows up as a smaller count.
  for (const auto& [handle, list] : document.raw_extended_data) {
    out += fmt::format("X {} {}\n", handle.value, list.size());
  }
  out += fmt::format("copies {}\n", document.raw_record_objects.size());
  return out;
}

// One walk over the corpus checks two things per drawing: that the digest is the same on one
// worker and on eight, and that the stored root survives and is a dictionary.
TEST(FinishingPassesCorpus, HealthyFilesKeepTheirRootAndRepairsDoNotDependOnThreads) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus absent";
  std::size_t drawings = 0;
  std::size_t kept = 0;
  std::size_t ordered_solids = 0;
  for (const auto& path : draftkit::test::corpus_files({".dwg"})) {
    const std::vector<std::uint8_t> bytes = draftkit::test::read_file_bytes(path);
    const std::optional<Handle> stored = stored_root_handle(bytes);
    // Drawings without a readable stored root are skipped and are not counted in `drawings`.
    if (!stored) continue;
    SCOPED_TRACE(path.string());
    ++drawings;
    auto one = read_on_threads(bytes, 1);
    auto eight = read_on_threads(bytes, 8);
    // An ASSERT failure returns from the whole test, so one unreadable drawing ends the walk for
    // every file after it.
    ASSERT_TRUE(one && eight);
    EXPECT_EQ(finishing_digest(*one), finishing_digest(*eight));
    const Handle root = one->header.NAMED_OBJECTS_DICTIONARY_HANDLE;
    EXPECT_EQ(root, *stored);
    // Matching the stored handle is not enough: the handle must also lead to an object in the map
    // that views as a plain `Dictionary`.
    auto it = one->objects.find(root);
    const bool is_dictionary = it != one->objects.end() && object_as<Dictionary>(it->second) != nullptr;
    EXPECT_TRUE(is_dictionary);
    // `kept` counts only the drawings that pass both checks; it appears in the printed summary and
    // is not asserted.
    if (root == *stored && is_dictionary) ++kept;
    ordered_solids += one->acis_order.size();
  }
  std::printf("[finishing] %zu drawings, %zu kept their root, %zu solids with data-store data\n",
              drawings, kept, ordered_solids);
  // Without this check, a corpus in which no drawing has a readable root would pass without
  // testing anything.
  EXPECT_GT(drawings, 0u);
}

}  // namespace
}  // namespace draftkit::dwg::finishing_passes_corpus
