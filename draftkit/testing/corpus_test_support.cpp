#include "draftkit/testing/corpus_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "draftkit/types/ascii_case.h"

namespace draftkit::test {

std::filesystem::path source_dir() { return DRAFTKIT_SOURCE_DIR; }

std::filesystem::path corpus_dir() {
  if (const char* env = std::getenv("DRAFTKIT_CORPUS"); env != nullptr && *env != '\0') {
    return env;
  }
  return source_dir() / ".." / "shared" / "corpus";
}

bool corpus_available() {
  std::error_code ec;
  return std::filesystem::is_directory(corpus_dir(), ec);
}

std::vector<std::filesystem::path> corpus_files(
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

std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace draftkit::test
