// Locating the shared corpus of real drawings that tests may read.
#pragma once

#include <filesystem>
#include <cstdint>
#include <initializer_list>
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

}  // namespace draftkit::test
