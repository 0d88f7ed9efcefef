/*
 * Tests Local with a fake translation service and guesser on a MainLoop turned by hand. It covers
 * the source-guess rule, skipping texts that cannot be translated, caching only installed pairs,
 * stopping older runs by generation, answering runs in command order, and warming a session.
 * settle alternates loop turns with release_one until the latter returns false.
 */
#include "tarvik-lingua/translation.h"

#include <gtest/gtest.h>

#include "tarvik-lingua/fakes_test_support.h"

namespace lingua {
namespace {

class TranslationTest : public ::testing::Test {
 protected:
  // The 0.2 guess on ASCII "Hello" becomes "en"; the weak guesses on "Größe" and "Ölçü" are kept
  // because those texts are not ASCII.
  TranslationTest() {
    service.installed["en>es"] = PairStatus::installed;
    service.installed["fr>es"] = PairStatus::supported;  // known but not downloaded
    guesser.guesses["Hello"] = {"de", 0.2};               // weak guess on ASCII: English
    guesser.guesses["Good morning"] = {"en", 0.9};
    guesser.guesses["Bonjour"] = {"fr", 0.95};
    guesser.guesses["Größe"] = {"en", 0.3};               // weak guess, but not ASCII: kept
    guesser.guesses["Ölçü"] = {"tr", 0.4};
  }
  // Runs the main loop until no answer is left to release.
  void settle() {
    do {
      loop.run_ready();
    } while (service.release_one());
    loop.run_ready();
  }
  std::vector<std::string> take() { return std::exchange(lines, {}); }

  test::FakeTranslation service;
  test::FakeGuesser guesser;
  test::FakeClock clock;
  MainLoop loop{clock};
  std::vector<std::string> lines;
  // No lock: every call in these tests happens on the test thread.
  ReplyChannel out{[this](std::string_view l) { lines.emplace_back(l.substr(0, l.size() - 1)); }};
  // Declared last because it holds references to the four members above.
  Local local{service, guesser, loop, out};
};

TEST_F(TranslationTest, SourceGuessRules) {
  EXPECT_EQ(local.source("Hello"), "en");
  EXPECT_EQ(local.source("Bonjour"), "fr");
  EXPECT_EQ(local.source("Größe"), "en");  // the guess itself, which happens to be English
  EXPECT_EQ(local.source("Ölçü"), "tr");
  EXPECT_EQ(local.source("zzz"), std::nullopt);
}

TEST_F(TranslationTest, EmptyTextsGiveOnlyDone) {
  local.run(5, "es", {});
  settle();
  EXPECT_EQ(take(), std::vector<std::string>{"{\"done\":true,\"id\":5}"});
}

TEST_F(TranslationTest, SkipsWhatCannotBeTranslatedAndEndsWithDone) {
  service.failing.insert("Good morning");
  service.empty_answer.insert("Hello again");
  guesser.guesses["Hello again"] = {"en", 0.9};
  // Only the two "Hello"s give text: fr>es is merely supported, so its session is nullptr; "zzz"
  // has no guess; the other two fail or come back empty.
  local.run(7, "es", {"Hello", "Bonjour", "zzz", "Good morning", "Hello again", "Hello"});
  settle();
  EXPECT_EQ(take(), (std::vector<std::string>{
                        R"({"i":0,"id":7,"text":"<en>es:Hello"})",
                        R"({"i":5,"id":7,"text":"<en>es:Hello"})",
                        R"({"done":true,"id":7})"}));
}

TEST_F(TranslationTest, OnlyInstalledPairsAreCachedAndCacheIsReused) {
  local.run(1, "es", {"Hello", "Bonjour"});
  settle();
  local.run(2, "es", {"Hello", "Bonjour"});
  settle();
  // After run 1, en>es is cached, so its status is asked once; fr>es is never cached and run 2
  // asks again.
  EXPECT_EQ(service.status_calls, 3);  // en>es once, fr>es on every run
  EXPECT_EQ(service.sessions_opened, 1);
  EXPECT_TRUE(local.has_session("en>es"));
  EXPECT_FALSE(local.has_session("fr>es"));
  EXPECT_EQ(local.session_count(), 1u);
}

TEST_F(TranslationTest, NewerRunStopsTheOlderOneAfterItsCurrentText) {
  service.immediate = false;
  local.run(1, "es", {"Hello", "Hello", "Hello"});
  // Run 1's index 0 is its first text, so it is translated though run 2 has already moved the
  // generation to 2; its indices 1 and 2 no longer match and are skipped.
  local.run(2, "es", {"Hello", "Hello"});
  settle();
  EXPECT_EQ(take(), (std::vector<std::string>{
                        R"({"i":0,"id":1,"text":"<en>es:Hello"})",
                        R"({"done":true,"id":1})",
                        R"({"i":0,"id":2,"text":"<en>es:Hello"})",
                        R"({"i":1,"id":2,"text":"<en>es:Hello"})",
                        R"({"done":true,"id":2})"}));
}

TEST_F(TranslationTest, RunsAreAnsweredInCommandOrder) {
  service.immediate = false;
  local.run(1, "es", {"Bonjour", "Hello"});  // waits for the French pair's status
  local.run(2, "es", {});
  // Generations are 1, 2 and 3. Run 1's Bonjour is its first text, but fr>es is not installed, and
  // its Hello is skipped for the older generation. Run 3's first is index 1 because "zzz" has no
  // guess.
  local.run(3, "es", {"zzz", "Hello", "Hello"});
  settle();
  // Run 3's first translatable text counts as started when it came, though it waited; run 1 was
  // superseded before its second text.
  EXPECT_EQ(take(), (std::vector<std::string>{
                        R"({"done":true,"id":1})", R"({"done":true,"id":2})",
                        R"({"i":1,"id":3,"text":"<en>es:Hello"})",
                        R"({"i":2,"id":3,"text":"<en>es:Hello"})", R"({"done":true,"id":3})"}));
}

TEST_F(TranslationTest, CancelStartsNoNewTextButDoneStillComes) {
  local.cancel_translations();  // nothing running: only the counter moves
  EXPECT_EQ(local.translate_gen(), 1);
  EXPECT_TRUE(take().empty());

  service.immediate = false;
  local.run(3, "es", {"Hello", "Hello", "Hello"});
  // One loop turn starts text 0 under generation 2; the cancel then makes it 3, so texts 1 and 2
  // are skipped once text 0 comes back.
  loop.run_ready();
  local.cancel_translations();
  settle();
  EXPECT_EQ(take(), (std::vector<std::string>{R"({"i":0,"id":3,"text":"<en>es:Hello"})",
                                              R"({"done":true,"id":3})"}));
  EXPECT_EQ(service.translated.size(), 1u);
}

TEST_F(TranslationTest, WarmCachesTheEnglishSessionAndSendsNothing) {
  local.warm("es");
  settle();
  EXPECT_TRUE(local.has_session("en>es"));
  EXPECT_EQ(service.translated, std::vector<std::string>{"en>es:Hello"});
  local.warm("es");
  settle();
  // The second warm reuses the cached en>es session, so the status count stays at 1.
  EXPECT_EQ(service.status_calls, 1);
  // With no en>xx entry in the fake, no session is cached and warm sends nothing.
  local.warm("xx");
  settle();
  EXPECT_FALSE(local.has_session("en>xx"));
  EXPECT_TRUE(take().empty());
}

}  // namespace
}  // namespace lingua
