// Locating the shared corpus of real drawings that tests may read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace draftkit::test {

// The source checkout the tests were built from. Only corpus_test_support.cpp knows it, so every
// other test file compiles to the same object in any checkout and the compiler cache serves it.
std::filesystem::path source_dir();

// DRAFTKIT_CORPUS when set, else ../shared/corpus beside the repository. Callers GTEST_SKIP
// when the folder is absent, so a checkout without the corpus still passes.
std::filesystem::path corpus_dir();

bool corpus_available();

// The regular files below the corpus folder whose extension is one of `extensions` (".dwg",
// ".dxf" ...) in any letter case, sorted; empty when the folder is absent.
std::vector<std::filesystem::path> corpus_files(std::initializer_list<std::string_view> extensions);

// A whole file's bytes, or its bytes as text; empty when it cannot be read.
std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path);
std::string read_file_text(const std::filesystem::path& path);

// A corpus drawing that departs from the format, and where. The tests that expect every corpus
// drawing to be well formed hold such a drawing to exactly these faults instead: a fault it does
// not list still fails them.
struct MalformedDrawing {
  std::string_view path;    // below the corpus folder, '/'-separated
  std::string_view reason;  // what the file holds where the format has something else
  bool header_fails;        // the header section does not decode
  // The records that depart from their layout, ascending; the read reports each one it fails.
  std::span<const std::uint64_t> records;

  bool holds_record(std::uint64_t handle) const;
};

// The entry of `path` (below the corpus folder, given whole or relative to it), or nullptr for a
// drawing not known to depart from the format.
const MalformedDrawing* malformed_drawing(const std::filesystem::path& path);

}  // namespace draftkit::test
