/*
 * Tests the Apertium service at three levels: mode-name parsing alone, the service against a modes
 * folder written into a temporary directory whose launcher and pipeline tool are small shell
 * scripts, and the real engine when Apertium with English–Spanish data is installed. The folder
 * tests wait on a promise so each call blocks until its callback runs on the pair's worker. They
 * read the engine's process id back out of each reply to tell a kept pipeline from a restarted
 * one. The real tests skip themselves when the programs or the pair are missing.
 */
#include "tarvik-lingua/linux_apertium.h"

#include <csignal>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

#include "tarvik-lingua/linux_language.h"
#include "tarvik-lingua/process.h"
#include "tarvik-lingua/lingua_test_support.h"
#include "tarvik-lingua/translation.h"

namespace lingua {
namespace {

namespace fs = std::filesystem;

TEST(ApertiumTest, ModeNamesBecomeLanguagePairs) {
  using Pair = std::optional<std::pair<std::string, std::string>>;
  // Three-letter codes become two-letter identifiers where one exists ("fra-frp" keeps "frp"), and
  // a "_US" suffix becomes "-US". Upper case, a one-letter code, a lone code, a third part, an
  // empty suffix or one with punctuation each yield nullopt.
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

// A stand-in engine that upper-cases each text and adds its own process id, to test the service
// without language data: the pipeline tool prints the mode file, which holds the pipeline script.
class ApertiumFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path() / "modes");
    // "README" lacks the .mode extension and "eng-spa-debug" is no plain pair, so installed_modes
    // must skip both; "fra-cat.mode" is empty, so fr>ca is listed but never translated here.
    for (const char* name : {"fra-cat.mode", "README", "eng-spa-debug.mode"}) {
      test::write_file((dir.path() / "modes" / name).string(), "");
    }
    // The eng-spa pipeline reads NUL-separated texts and answers each with the text upper-cased, a
    // '#', its own process id and a NUL. It exits with status 1 on a text starting with "DIE".
    test::write_file((dir.path() / "modes" / "eng-spa.mode").string(),
                        "while IFS= read -r -d '' t; do\n"
                        "  case \"$t\" in DIE*) exit 1;; esac\n"
                        "  printf '%s#%s\\0' \"${t^^}\" \"$$\"\n"
                        "done\n");
    launcher = dir.file("apertium");
    // The launcher exits 1 whenever run; it only has to exist and be executable, and the pipeline
    // tool is found beside it.
    test::write_file(launcher, "#!/bin/sh\nexit 1\n");
    const std::string tool = dir.file("apertium-wblank-mode");
    // Given "-z" and a mode file, the tool prints that file, so the pipeline the service runs is
    // the mode file's script.
    test::write_file(tool, "#!/bin/sh\n[ \"$1\" = -z ] && exec cat \"$2\"\n");
    for (const std::string& program : {launcher, tool}) ::chmod(program.c_str(), 0755);
  }
  // The translation and the engine's process id.
  std::pair<std::string, std::string> translate(ApertiumService& service, const std::string& text) {
    std::promise<TranslationResult> answer;
    service.translate(service.open_session("en", "es"), text,
                      [&](TranslationResult r) { answer.set_value(std::move(r)); });
    TranslationResult result = answer.get_future().get();
    if (!result) return {"failed", ""};
    const std::string& out = result->at(0);
    // The reply is split at the last '#', since the text before it may hold one itself;
    // "AGAIN#4321" gives {"AGAIN", "4321"}.
    return {out.substr(0, out.rfind('#')), out.substr(out.rfind('#') + 1)};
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
  // The last two targets carry shell syntax and a parent-folder step; like "ca", for which only
  // fr>ca exists, they must be reported unsupported.
  for (const char* target : {"es", "ca", "es; rm -rf /", "../es"}) {
    service.status("en", target, [&](PairStatus s) { got.push_back(s); });
  }
  EXPECT_EQ(got, (std::vector<PairStatus>{PairStatus::installed, PairStatus::unsupported,
                                          PairStatus::unsupported, PairStatus::unsupported}));
  EXPECT_EQ(service.open_session("en", "xx"), nullptr);
  // A launcher path that does not exist leaves the service unavailable, so the constructor checks
  // the program, not only that a path was given.
  EXPECT_FALSE(ApertiumService("/nonexistent/apertium", dir.path().string()).available());
}

TEST_F(ApertiumFolderTest, OneEngineTakesTextAfterTextAndIsStartedAgainWhenItDies) {
  ApertiumService service(launcher, dir.path().string());
  // The text reaches the engine as data on its standard input, never as a command line.
  const auto [first, pid] = translate(service, "it's $(echo) `x` \"q\"\n\nnext");
  EXPECT_EQ(first, "IT'S $(ECHO) `X` \"Q\"\n\nNEXT");
  // The same process id shows the second text went to the pipeline started for the first.
  EXPECT_EQ(translate(service, "again"), (std::pair<std::string, std::string>{"AGAIN", pid}));

  ::kill(std::stoi(pid), SIGKILL);  // killed from outside between two texts
  // The next text finds the killed pipeline dead, gets a new one and is still translated; the
  // changed process id shows the restart.
  const auto [after_kill, second_pid] = translate(service, "still here");
  EXPECT_EQ(after_kill, "STILL HERE");
  EXPECT_NE(second_pid, pid);

  // An engine that dies on a text fails that text only.
  EXPECT_EQ(translate(service, "DIE now").first, "failed");
  // The pipeline that exited on "DIE now" is replaced, so only that text failed.
  EXPECT_EQ(translate(service, "fine").first, "FINE");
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
  // Replies arrive only through run_ready, so the loop is pumped until a done line comes or two
  // minutes pass.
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

// The plain-text formatting matches the launcher's own formatter programs, and a text translated by
// the long-lived engine reads exactly as it does from one launcher process per text.
TEST(ApertiumRealTest, EngineGivesWhatOneProcessPerTextGives) {
  ApertiumService service;
  const auto destxt = test::find_program("apertium-destxt");
  const auto retxt = test::find_program("apertium-retxt");
  if (!service.available() || !service.installed_modes().contains("en>es") || !destxt || !retxt) {
    GTEST_SKIP() << "Apertium with the English-Spanish pair is not installed";
  }
  const std::string texts[] = {
      "Hello", "The dog is big.", "", " ", "  lead and trail  ", "Line one\nline two",
      "First paragraph.\n\nSecond one.\r\n\r\nThird.", "tabs\tand ~ tildes", "trailing newline\n",
      "Mr. Smith went to Washington. He was tired!", "a [bracket] \\ back ^ $ / @ < > { } #hash *star",
      std::string("nul\0inside", 11), "Größe und Ölçü", "I can't find the file named report_2024.pdf",
      "   \n\n  ", "unknownword xyzzy plugh", "Do you like apples? Yes, I do.",
      "x" + std::string(9000, ' ') + "y",  // a blank run the launcher keeps in a file of its own
  };
  for (const std::string& text : texts) {
    auto run_tool = [&](const std::string& program, const std::string& input) {
      auto r = run_process({program}, input, std::chrono::seconds(60), std::size_t{1} << 20);
      return r && r->status == 0 ? r->out : std::string("(failed)");
    };
    const std::string deformatted = run_tool(*destxt, text);
    // A "[@" in the formatter's output marks a blank it moved to a file, which deformat_text never
    // does, so only the other texts are compared with the formatter programs.
    if (deformatted.find("[@") == std::string::npos) {  // else the blanks stay in our stream
      EXPECT_EQ(deformat_text(text), deformatted);
      EXPECT_EQ(reformat_text(deformatted), run_tool(*retxt, deformatted));
    }

    auto once = run_process({"apertium", "-u", "-f", "txt", "eng-spa"}, text, kApertiumTimeLimit, 1 << 20);
    ASSERT_TRUE(once && once->status == 0);
    std::string expected = once->out;
    // The launcher adds a final newline the text lacked; it is dropped unless the text ended with
    // one, so "Hola\n" becomes "Hola".
    if (!expected.empty() && expected.back() == '\n' && (text.empty() || text.back() != '\n')) {
      expected.pop_back();
    }
    std::promise<TranslationResult> answer;
    service.translate(service.open_session("en", "es"), text,
                      [&](TranslationResult r) { answer.set_value(std::move(r)); });
    TranslationResult result = answer.get_future().get();
    ASSERT_TRUE(result) << text;
    // The long-lived engine's reply must equal that one-shot output byte for byte.
    EXPECT_EQ(result->at(0), expected) << "text: " << text;
  }
}

}  // namespace
}  // namespace lingua
