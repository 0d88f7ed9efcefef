// Locating the shared corpus of real drawings that tests may read.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "draftkit/types/ascii_case.h"

#ifndef DRAFTKIT_SOURCE_DIR
#define DRAFTKIT_SOURCE_DIR "."
#endif

namespace draftkit::test {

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

// The regular files below the corpus folder whose extension is one of `extensions` (".dwg",
// ".dxf" ...) in any letter case, sorted; empty when the folder is absent.
inline std::vector<std::filesystem::path> corpus_files(
    std::initializer_list<std::string_view> extensions) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(corpus_dir(), ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const std::string ext = it->path().extension().string();
    if (std::any_of(extensions.begin(), extensions.end(),
                    [&](std::string_view wanted) { return ascii_iequals(ext, wanted); })) {
      files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace draftkit::test
