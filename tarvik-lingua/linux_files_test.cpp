/*
 * Checks that PosixFileRemover deletes a regular file and a symbolic link but leaves the link's
 * target, a directory with its contents and a missing path alone.
 */
#include "tarvik-lingua/linux_files.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "tarvik-lingua/lingua_test_support.h"

namespace lingua {
namespace {

namespace fs = std::filesystem;

TEST(PosixFileRemoverTest, RemovesFilesAndLinksButNeverDirectoriesOrLinkTargets) {
  test::TempDir dir;
  test::write_file(dir.file("image.png"), "x");
  test::write_file(dir.file("target.png"), "x");
  fs::create_symlink(dir.file("target.png"), dir.file("link.png"));
  fs::create_directory(dir.file("folder"));
  test::write_file(dir.file("folder/inside.png"), "x");

  PosixFileRemover remover;
  // The missing path is passed too; remove returns quietly and the checks below still hold.
  for (const char* name : {"image.png", "link.png", "folder", "missing.png"}) remover.remove(dir.file(name));

  EXPECT_FALSE(fs::exists(dir.file("image.png")));
  EXPECT_FALSE(fs::is_symlink(dir.file("link.png")));
  EXPECT_TRUE(fs::exists(dir.file("target.png")));
  EXPECT_TRUE(fs::exists(dir.file("folder/inside.png")));
}

}  // namespace
}  // namespace lingua
