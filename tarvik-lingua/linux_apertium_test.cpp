#include "tarvik-lingua/linux_apertium.h"

#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

#include "tarvik-lingua/linux_language.h"
#include "tarvik-lingua/lingua_test_support.h"
#include "tarvik-lingua/translation.h"

namespace lingua {
namespace {

namespace fs = std::filesystem;

TEST(ApertiumTest, ModeNamesBecomeLanguagePairs) {
  using Pair = std::optional<std::pair<std::string, std::string>>;
  const std::pair<const char*, Pair> cases[] = {
      {"eng-spa", Pair({"en", "es"})},
      {"spa-eng_US", Pair({"es", "en-US"})},
      {"en-gl", Pair({"en", "gl"})},
      {"fra-frp", Pair({"fr", "frp"})},
      {"eng-spa-debug", std::nullopt},
      {"ENG-spa", std::nullopt},
      {"e-spa", std::nullopt},
      {"eng", std::nullopt},
      {"eng-spa_", std::nullopt},
      {"eng-spa_a;b", std::nullopt},
  };
  for (const auto& [mode, expected] : cases) EXPECT_EQ(pair_of_mode(mode), expected) << mode;
}

// A stand-in launcher that upper-cases its input, to test the service without language data.
class ApertiumFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path() / "modes");
    for (const char* name : {"eng-spa.mode", "fra-cat.mode", "README", "eng-spa-debug.mode"}) {
      test::write_file((dir.path() / "modes" / name).string(), "");
    }
    launcher = dir.file("fake-apertium");
    test::write_file(launcher, "#!/bin/sh\nexec tr a-z A-Z\n");
    ::chmod(launcher.c_str(), 0755);
  }
  test::TempDir dir;
  std::string launcher;
};

TEST_F(ApertiumFolderTest, InstalledPairsComeFromTheModesFolderOnly) {
  ApertiumService service(launcher, dir.path().string());
  EXPECT_TRUE(service.available());
  EXPECT_EQ(service.installed_modes(),
            (std::map<std::string, std::string>{{"en>es", "eng-spa"}, {"fr>ca", "fra-cat"}}));
  std::vector<PairStatus> got;
  for (const char* target : {"es", "ca", "es; rm -rf /", "../es"}) {
    service.status("en", target, [&](PairStatus s) { got.push_back(s); });
  }
  EXPECT_EQ(got, (std::vector<PairStatus>{PairStatus::installed, PairStatus::unsupported,
                                          PairStatus::unsupported, PairStatus::unsupported}));
  EXPECT_EQ(service.open_session("en", "xx"), nullptr);
  EXPECT_FALSE(ApertiumService("/nonexistent/apertium", dir.path().string()).available());
}

TEST_F(ApertiumFolderTest, TextGoesThroughStandardInput) {
  ApertiumService service(launcher, dir.path().string());
  auto session = service.open_session("en", "es");
  ASSERT_NE(session, nullptr);
  std::promise<TranslationResult> answer;
  service.translate(session, "it's $(echo) `x` \"q\"", [&](TranslationResult r) { answer.set_value(std::move(r)); });
  TranslationResult result = answer.get_future().get();
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, std::vector<std::string>{"IT'S $(ECHO) `X` \"Q\""});
}

// The whole translation path on the real engine: guess, installed pair, Apertium, reply lines.
TEST(ApertiumRealTest, HelloTranslatesFromEnglishToSpanish) {
  ApertiumService service;
  if (!service.available() || !service.installed_modes().contains("en>es")) {
    GTEST_SKIP() << "Apertium with the English-Spanish pair is not installed";
  }
  Cld2LanguageGuesser guesser;
  SteadyClock clock;
  MainLoop loop(clock);
  std::vector<std::string> lines;
  ReplyChannel out([&](std::string_view l) { lines.emplace_back(l.substr(0, l.size() - 1)); });
  Local local(service, guesser, loop, out);
  local.run(11, "es", {"Hello", "Zzzq"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while ((lines.empty() || lines.back().find("done") == std::string::npos) &&
         std::chrono::steady_clock::now() < deadline) {
    loop.run_ready();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), R"({"i":0,"id":11,"text":"Hola"})");
  EXPECT_EQ(lines.back(), R"({"done":true,"id":11})");
  EXPECT_TRUE(local.has_session("en>es"));
}

}  // namespace
}  // namespace lingua
