/*
 * Checks the framing of ReplyChannel: one compact JSON object with sorted keys and a line feed per
 * send, unserialisable replies dropped without touching the ones around them, and whole lines when
 * several threads share one pipe.
 */
#include "tarvik-lingua/reply.h"

#include <cmath>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace lingua {
namespace {

TEST(ReplyTest, CompactObjectAndLineFeed) {
  std::string written;
  ReplyChannel out([&](std::string_view line) { written.append(line); });
  out.send({{"id", 7}, {"done", true}});
  EXPECT_EQ(written, "{\"done\":true,\"id\":7}\n");
}

TEST(ReplyTest, UnserialisableRepliesAreDroppedAlone) {
  std::string written;
  ReplyChannel out([&](std::string_view line) { written.append(line); });
  // Invalid UTF-8 fails the strict dump; the NaN and the infinity nested in an array inside an
  // object are caught by all_numbers_finite before dumping.
  out.send({{"text", "\xff\xfe"}});
  out.send({{"x", std::nan("")}});
  out.send({{"lines", {{{"y", INFINITY}}}}});
  out.send({{"type", "up"}});
  EXPECT_EQ(written, "{\"type\":\"up\"}\n");
}

// Three threads sending long replies through one pipe: every line read back is one whole reply.
TEST(ReplyTest, ConcurrentRepliesNeverInterleave) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ReplyChannel out = ReplyChannel::to_fd(fds[1]);
  constexpr int kPerThread = 300;
  std::string collected;
  // Started before the senders: a pipe buffers only so much, and without a reader draining it the
  // writes of 900 replies of about 9 KB would block for good.
  std::thread reader([&] {
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) collected.append(buf, static_cast<std::size_t>(n));
  });
  std::vector<std::thread> senders;
  for (int t = 0; t < 3; ++t) {
    senders.emplace_back([&out, t] {
      // Larger than the pipe's atomic write size, so only the channel's lock keeps lines whole.
      const std::string payload(std::size_t{9000} + static_cast<std::size_t>(t), static_cast<char>('a' + t));
      for (int i = 0; i < kPerThread; ++i) out.send({{"id", t}, {"i", i}, {"text", payload}});
    });
  }
  for (auto& s : senders) s.join();
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);

  int next[3] = {0, 0, 0};
  std::size_t start = 0;
  int lines = 0;
  while (start < collected.size()) {
    const std::size_t end = collected.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    auto reply = nlohmann::json::parse(collected.substr(start, end - start));
    const int t = reply["id"].get<int>();
    ASSERT_GE(t, 0);
    ASSERT_LT(t, 3);
    EXPECT_EQ(reply["i"].get<int>(), next[t]++);  // one thread's replies keep their order
    EXPECT_EQ(reply["text"].get<std::string>(), std::string(std::size_t{9000} + static_cast<std::size_t>(t), static_cast<char>('a' + t)));
    start = end + 1;
    ++lines;
  }
  EXPECT_EQ(lines, 3 * kPerThread);
}

}  // namespace
}  // namespace lingua
