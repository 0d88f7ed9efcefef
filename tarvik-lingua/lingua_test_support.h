// Helpers for the tests of the real backends: scratch folders and programs looked up in PATH.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace lingua::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lingua-test-XXXXXX").string();
    // mkdtemp replaces the X's and creates the folder; if it fails, path() stays empty and nothing
    // is removed later.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    // Errors go into ec and are dropped, so the destructor does not throw.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::optional<std::string> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  // An unset PATH falls back to /usr/bin:/bin; empty entries are skipped, and the first executable
  // match wins.
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

inline void write_file(const std::string& path, const std::string& bytes) {
  // Binary mode keeps the bytes unchanged, and the temporary stream closes at the end of the
  // statement.
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace lingua::test
