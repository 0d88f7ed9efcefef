/*
 * Checks the CLD2 guesser on full sentences in three languages, which must be named with
 * probability at least 0.5, and on inputs too short or letterless for a strong guess.
 */
#include "tarvik-lingua/linux_language.h"

#include <gtest/gtest.h>

namespace lingua {
namespace {

TEST(Cld2GuesserTest, ClearTextIsAStrongGuess) {
  Cld2LanguageGuesser guesser;
  struct Case {
    const char* text;
    const char* language;
  };
  const Case cases[] = {
      {"Good morning, how are you today? The weather is fine.", "en"},
      {"Bonjour tout le monde, comment allez-vous aujourd'hui?", "fr"},
      {"¿Dónde está la biblioteca? Necesito un libro nuevo.", "es"},
  };
  for (const Case& c : cases) {
    auto best = guesser.best_hypothesis(c.text);
    ASSERT_TRUE(best) << c.text;
    EXPECT_EQ(best->language, c.language) << c.text;
    EXPECT_GE(best->probability, 0.5) << c.text;
  }
}

TEST(Cld2GuesserTest, ShortWordsGetAWeakGuessAndNoLettersNone) {
  Cld2LanguageGuesser guesser;
  // A single English word still gets a guess, but below 0.5, whether from a halved CLD2 share or
  // the 0.1 fallback.
  auto hello = guesser.best_hypothesis("Hello");
  ASSERT_TRUE(hello);
  EXPECT_LT(hello->probability, 0.5);
  auto privet = guesser.best_hypothesis("Привет");
  ASSERT_TRUE(privet);
  EXPECT_EQ(privet->language, "ru");
  EXPECT_LT(privet->probability, 0.5);
  EXPECT_FALSE(guesser.best_hypothesis("").has_value());
  EXPECT_FALSE(guesser.best_hypothesis("12345 !?").has_value());
  // Bytes that are not UTF-8 decode to U+FFFD, which lies in no script range, so the fallback
  // finds nothing.
  EXPECT_FALSE(guesser.best_hypothesis("\xff\xfe\x80").has_value());  // not UTF-8: no letters
}

}  // namespace
}  // namespace lingua
