#include "tarvik-lingua/linux_files.h"

#include <sys/stat.h>
#include <unistd.h>

namespace lingua {

void PosixFileRemover::remove(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return;  // missing: nothing to do
  if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) return;
  // unlink removes a link itself and fails on directories, so a race with a replaced entry
  // cannot turn this into a directory removal.
  (void)::unlink(path.c_str());
}

}  // namespace lingua
