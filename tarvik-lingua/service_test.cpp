/*
 * Drives Service through handle_line, start and read_commands with fake platform parts, a MainLoop
 * on a fake clock and a SerialQueue. It checks which thread each command runs on and what it
 * sends. Replies go into a locked list because ocr replies are sent from the queue's thread while
 * the test thread reads them.
 */
#include "tarvik-lingua/service.h"

#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tarvik-lingua/fakes_test_support.h"

namespace lingua {
namespace {

class ServiceTest : public ::testing::Test {
 protected:
  ServiceTest() {
    images.images["/tmp/a.png"] = GreyImage{10, 10, std::vector<std::uint8_t>(100)};
    translation.installed["en>es"] = PairStatus::installed;
    guesser.guesses["Hello"] = {"en", 0.9};
  }
  // Lets the main loop and the recognition queue finish what the lines started.
  void settle() {
    loop.run_ready();
    work.wait_idle();
    // A second loop turn runs whatever was posted while the queue drained.
    loop.run_ready();
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex);
    return std::exchange(lines, {});
  }

  test::FakeClock clock;
  test::FakeKeyboard keyboard;
  test::FakeFrontmost frontmost;
  test::FakeImages images;
  test::FakeRecognizer recognizer;
  test::FakeFiles files;
  test::FakeGuesser guesser;
  test::FakeTranslation translation;
  std::mutex mutex;
  std::vector<std::string> lines;
  ReplyChannel out{[this](std::string_view l) {
    std::lock_guard lock(mutex);
    lines.emplace_back(l.substr(0, l.size() - 1));
  }};
  MainLoop loop{clock};
  SerialQueue work;
  Service service{Platform{clock, keyboard, frontmost, images, recognizer, files, guesser, translation},
                  out, loop, work};
};

TEST_F(ServiceTest, MalformedLinesChangeNothingAndTheNextLineWorks) {
  // Lines that are not objects, lack a field their command needs or spell cmd wrongly; the valid
  // line after them must still be handled.
  for (const char* line : {"", "[1]", "3", "{nope", R"({"cmd":7})", R"({"cmd":"OCR","id":1,"path":"/tmp/a.png"})",
                           R"({"cmd":"ocr","id":1})", R"({"cmd":"ocr","path":"/tmp/a.png"})",
                           R"({"cmd":"translate","texts":["Hello"]})", R"({"cmd":"watch","key":70000})"}) {
    service.handle_line(line);
  }
  settle();
  EXPECT_TRUE(take().empty());
  EXPECT_TRUE(files.removed.empty());
  EXPECT_EQ(service.local().translate_gen(), 0);
  EXPECT_EQ(service.key_watch().want(), kControlFlag | kOptionFlag);

  service.handle_line(R"({"cmd":"translate","id":7,"texts":["Hello"],"target":"es"})");
  settle();
  EXPECT_EQ(take(), (std::vector<std::string>{R"({"i":0,"id":7,"text":"<en>es:Hello"})",
                                              R"({"done":true,"id":7})"}));
}

TEST_F(ServiceTest, TranslateWithoutBackendIsDoneAtOnceFromTheReader) {
  translation.is_available = false;
  service.handle_line(R"({"cmd":"translate","id":7})");
  // Sent on the calling thread, with no loop turn or queue in between.
  EXPECT_EQ(take(), std::vector<std::string>{R"({"done":true,"id":7})"});  // before any loop turn
  service.handle_line(R"({"cmd":"translate","id":8,"texts":["Hello"],"target":"es"})");
  service.handle_line(R"({"cmd":"watch","target":"es"})");
  settle();
  EXPECT_EQ(take(), std::vector<std::string>{R"({"done":true,"id":8})"});
  // With no backend, both the translate run and the watch warm-up are skipped, so no pair status
  // is ever asked.
  EXPECT_EQ(translation.status_calls, 0);
}

TEST_F(ServiceTest, OcrRepliesComeInCommandOrderEachFollowedByRemoval) {
  service.handle_line(R"({"cmd":"ocr","id":1,"path":"/tmp/a.png"})");
  service.handle_line(R"({"cmd":"ocr","id":2,"path":"/tmp/none.png"})");
  service.handle_line(R"({"cmd":"ocr","id":3,"path":"/tmp/a.png"})");
  settle();
  // The serial queue keeps command order; the missing file gets an image error and is not removed,
  // so only two removals appear.
  EXPECT_EQ(take(), (std::vector<std::string>{R"({"id":1,"lines":[]})", R"({"error":"image","id":2})",
                                              R"({"id":3,"lines":[]})"}));
  EXPECT_EQ(files.removed, (std::vector<std::string>{"/tmp/a.png", "/tmp/a.png"}));
}

TEST_F(ServiceTest, WatchAndCancelRunOnTheMainLoop) {
  service.handle_line(R"({"cmd":"watch"})");
  service.handle_line(R"({"cmd":"cancel","id":4})");
  // Both commands are only posted; nothing changes until the loop runs.
  EXPECT_EQ(service.key_watch().want(), kControlFlag | kOptionFlag);  // not before the loop runs
  settle();
  EXPECT_EQ(service.key_watch().want(), 0u);
  // Cancel only moves the generation from 0 to 1.
  EXPECT_EQ(service.local().translate_gen(), 1);

  service.handle_line(R"({"cmd":"watch","mods":["shift"],"target":"es"})");
  settle();
  EXPECT_EQ(service.key_watch().want(), kShiftFlag);
  // The watch target warms the en>es session, which sends nothing.
  EXPECT_TRUE(service.local().has_session("en>es"));
  EXPECT_TRUE(take().empty());
}

TEST_F(ServiceTest, TimersDriveTheKeyWatchAndTheRecognitionWarmUp) {
  service.start();
  work.wait_idle();
  EXPECT_EQ(recognizer.sizes.size(), 1u);  // the warm-up at start

  keyboard.flags = kControlFlag | kOptionFlag;
  // Ticks every 1/30 s: the hold passes 0.25 s on the eighth tick after the first one.
  for (int i = 0; i < 8; ++i) {
    clock.advance(kTickInterval);
    loop.run_ready();
  }
  EXPECT_TRUE(take().empty());
  clock.advance(kTickInterval);
  loop.run_ready();
  EXPECT_EQ(take(), std::vector<std::string>{R"({"bundle":"","type":"down"})"});

  // One warm-up interval later the timer submits another warm-up, and it is counted only after the
  // queue drains.
  clock.advance(std::chrono::seconds(180));
  loop.run_ready();
  work.wait_idle();
  EXPECT_EQ(recognizer.sizes.size(), 2u);
}

TEST_F(ServiceTest, ReaderSplitsLinesAndDropsOverlongOnes) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Written from its own thread: the input is over 16 MiB, more than a pipe buffers, so writing it
  // all before reading would block.
  std::thread writer([fd = fds[1]] {
    // A CRLF line, then an empty line that yields no reply.
    std::string input = "{\"cmd\":\"translate\",\"id\":1}\r\n\n";
    // Longer than kMaxLineBytes once the target is wrapped in JSON, so the whole line is dropped
    // and id 2 gets no reply.
    input += "{\"cmd\":\"translate\",\"id\":2,\"target\":\"" + std::string(kMaxLineBytes, 'x') + "\"}\n";
    input += "{\"cmd\":\"translate\",\"id\":3}";  // the last line has no line feed
    (void)write_all(fd, input);
    ::close(fd);
  });
  // With no backend, each parsed translate is answered at once, so every line the reader handed on
  // shows up as one done.
  translation.is_available = false;
  service.read_commands(fds[0]);
  writer.join();
  ::close(fds[0]);
  EXPECT_EQ(take(), (std::vector<std::string>{R"({"done":true,"id":1})", R"({"done":true,"id":3})"}));
}

}  // namespace
}  // namespace lingua
