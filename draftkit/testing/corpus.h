// Locating the shared corpus of real drawings that tests may read.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef DRAFTKIT_SOURCE_DIR
#define DRAFTKIT_SOURCE_DIR "."
#endif

namespace draftkit::testing {

// DRAFTKIT_CORPUS when set, else ../shared/corpus beside the repository. Callers GTEST_SKIP
// when the folder is absent, so a checkout without the corpus still passes.
inline std::filesystem::path corpus_dir() {
  if (const char* env = std::getenv("DRAFTKIT_CORPUS"); env != nullptr && *env != '\0') {
    return env;
  }
  return std::filesystem::path(DRAFTKIT_SOURCE_DIR) / ".." / "shared" / "corpus";
}

inline bool corpus_available() {
  std::error_code ec;
  return std::filesystem::is_directory(corpus_dir(), ec);
}

}  // namespace draftkit::testing
