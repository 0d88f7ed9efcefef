// What the whole-program benchmarks share: finding the corpus and its largest drawings, and the
// environment a child run gets.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

extern char** environ;

namespace bench {

inline bool has_extension(const std::filesystem::path& path, std::string_view wanted) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == wanted;
}

// DRAFTKIT_CORPUS, else the first shared/corpus found walking up from the program (which sits in
// the repository's build folder) and then from the working directory.
inline std::filesystem::path corpus_dir() {
  namespace fs = std::filesystem;
  if (const char* env = std::getenv("DRAFTKIT_CORPUS"); env != nullptr && *env != '\0') return env;
  std::error_code ec;
  for (fs::path start : {fs::read_symlink("/proc/self/exe", ec).parent_path(), fs::current_path(ec)}) {
    for (fs::path dir = start; !dir.empty(); dir = dir.parent_path()) {
      if (fs::is_directory(dir / "shared" / "corpus", ec)) return dir / "shared" / "corpus";
      if (dir == dir.parent_path()) break;
    }
  }
  return "../shared/corpus";
}

// The `count` largest corpus files with this (lower-case) extension, largest first.
inline std::vector<std::filesystem::path> largest_in_corpus(std::string_view extension, std::size_t count) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::uintmax_t, fs::path>> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(corpus_dir(), fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    std::error_code entry_error;
    if (!it->is_regular_file(entry_error) || !has_extension(it->path(), extension)) continue;
    const std::uintmax_t size = it->file_size(entry_error);
    if (!entry_error) found.emplace_back(size, it->path());
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<fs::path> paths;
  for (std::size_t i = 0; i < found.size() && i < count; ++i) paths.push_back(std::move(found[i].second));
  return paths;
}

// This process's environment with DRAFTKIT_THREADS set to `threads` (or removed), as a child's
// environment block.
class ChildEnvironment {
 public:
  explicit ChildEnvironment(std::optional<unsigned> threads) {
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, "DRAFTKIT_THREADS=", 17) != 0) text_.emplace_back(*e);
    }
    if (threads) text_.push_back(fmt::format("DRAFTKIT_THREADS={}", *threads));
    for (std::string& s : text_) pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
  }
  char** block() { return pointers_.data(); }

 private:
  std::vector<std::string> text_;
  std::vector<char*> pointers_;
};

}  // namespace bench
