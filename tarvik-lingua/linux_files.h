// File removal after recognition.
#pragma once

#include "tarvik-lingua/platform.h"

namespace lingua {

// Removes a regular file, or a symbolic link itself (never its target). A directory or any other
// kind of entry is left alone and nothing is ever removed recursively: the host names image files,
// and a mistaken path must not cost it a folder tree.
class PosixFileRemover final : public FileRemover {
 public:
  void remove(const std::string& path) override;
};

}  // namespace lingua
