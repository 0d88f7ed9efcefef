/*
 * Checks that DRAFTKIT_CORPUS overrides the corpus folder and that, without it, the default path
 * ends in "corpus".
 */
#include "draftkit/testing/corpus_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Corpus, EnvironmentOverridesDefaultFolder) {
  const char* old = std::getenv("DRAFTKIT_CORPUS");
  std::string saved = old ? old : "";
  setenv("DRAFTKIT_CORPUS", "/nowhere/corpus", 1);
  EXPECT_EQ(draftkit::test::corpus_dir(), std::filesystem::path("/nowhere/corpus"));
  EXPECT_FALSE(draftkit::test::corpus_available());
  unsetenv("DRAFTKIT_CORPUS");
  EXPECT_EQ(draftkit::test::corpus_dir().filename(), "corpus");
  // Restores a value that was set before the test, so later tests see the environment unchanged.
  if (old) setenv("DRAFTKIT_CORPUS", saved.c_str(), 1);
}

}  // namespace
