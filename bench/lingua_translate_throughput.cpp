// Translation throughput of tarvik-lingua as its host uses it: the service is started, warmed up
// with a "watch" naming Spanish and one translation, then 1,000 short English sentences are piped
// in as 1,000 "translate" commands at once. Prints sentences per second after the warm-up and
// checks that the replies come in command order. Needs Apertium with the English-Spanish pair.
//   lingua_translate_throughput [path to tarvik-lingua]
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tarvik-lingua/process.h"
#include "tarvik-lingua/reply.h"

namespace {

using WallClock = std::chrono::steady_clock;

// Builds count sentences from three word lists of eight each: index i picks subject i % 8, verb (i
// / 8) % 8 and object (i / 64) % 8, so there are 512 distinct sentences and index 512 repeats
// index 0. Example: i = 9 gives subject 1, verb 1 and object 0, "My sister sees an apple."
std::vector<std::string> sentences(std::size_t count) {
  const char* subjects[] = {"The dog", "My sister", "The old man", "A teacher", "Our neighbour",
                            "The small cat", "This student", "The doctor"};
  const char* verbs[] = {"eats", "sees", "buys", "wants", "finds", "likes", "opens", "reads"};
  const char* objects[] = {"an apple.", "the red book.", "a new house.", "the window.",
                           "a letter.", "the newspaper.", "some bread.", "the big door."};
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(std::string(subjects[i % 8]) + " " + verbs[(i / 8) % 8] + " " + objects[(i / 64) % 8]);
  }
  return out;
}

// Splits the service's stdout into newline-ended JSON replies. Any partial line stays in buffer_
// between reads, so a reply split across two reads is parsed only once its newline has arrived.
class Lines {
 public:
  explicit Lines(int fd) : fd_(fd) {}
  // The next reply, or an empty object when the service goes quiet for a minute.
  nlohmann::json next() {
    for (;;) {
      if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
        // With exceptions turned off, a malformed line comes back as a discarded value instead of
        // throwing; that value is not empty, so it does not end the loops in main.
        nlohmann::json line = nlohmann::json::parse(buffer_.substr(0, end), nullptr, false);
        buffer_.erase(0, end + 1);
        return line;
      }
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 60000) <= 0) return nlohmann::json::object();
      char chunk[65536];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      // A read of zero bytes means the service closed its stdout; like a read error, it is
      // reported as an empty object, which both loops in main treat as the end.
      if (n <= 0) return nlohmann::json::object();
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  std::string buffer_;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace lingua;
  const std::string program = argc > 1 ? argv[1] : LINGUA_PROGRAM;
  ignore_sigpipe();
  SpawnOptions options;
  options.pipe_stdin = true;
  options.pipe_stdout = true;
  options.environment = {"DISPLAY="};
  auto service = ChildProcess::spawn({program}, options);
  if (!service) {
    std::fprintf(stderr, "cannot start %s\n", program.c_str());
    return 1;
  }
  Lines lines(service->stdout_fd());

  const auto started = WallClock::now();
  (void)write_all(service->stdin_fd(),
                  "{\"cmd\":\"watch\",\"target\":\"es\"}\n"
                  "{\"cmd\":\"translate\",\"id\":0,\"target\":\"es\",\"texts\":[\"Good morning.\"]}\n");
  bool warm = false;
  // Reads replies until the first one marked done, or until the service goes quiet; warm records
  // whether any reply seen so far carried a translated text.
  for (nlohmann::json line = lines.next(); !line.empty(); line = lines.next()) {
    if (line.value("done", false)) break;
    warm = warm || line.contains("text");
  }
  if (!warm) {
    std::fprintf(stderr, "no translation came back: is apertium-eng-spa installed?\n");
    return 1;
  }
  const double warm_up = std::chrono::duration<double>(WallClock::now() - started).count();

  const std::vector<std::string> texts = sentences(1000);
  std::string commands;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Ids start at 1 because id 0 went to the warm-up command; each command carries one sentence,
    // so id i + 1 belongs to sentence i.
    commands += nlohmann::json{{"cmd", "translate"}, {"id", i + 1}, {"target", "es"}, {"texts", {texts[i]}}}.dump();
    commands += '\n';
  }
  // The clock starts after all commands are built, so only writing them and waiting for the
  // replies is timed.
  const auto begin = WallClock::now();
  (void)write_all(service->stdin_fd(), commands);
  std::size_t translated = 0;
  std::int64_t expected_id = 1;
  bool in_order = true;
  // Each command ends with one reply marked done, which moves expected_id on; every reply up to
  // that one must carry the same id, and after the first mismatch in_order stays false.
  while (expected_id <= static_cast<std::int64_t>(texts.size())) {
    const nlohmann::json line = lines.next();
    if (line.empty()) break;
    in_order = in_order && line.value("id", std::int64_t{-1}) == expected_id;
    if (line.contains("text")) ++translated;
    if (line.value("done", false)) ++expected_id;
  }
  const double seconds = std::chrono::duration<double>(WallClock::now() - begin).count();
  service->close_stdin();
  (void)service->wait_for(std::chrono::seconds(10));

  std::printf("warm-up (start, watch, first translation): %.2f s\n", warm_up);
  std::printf("%zu of %zu sentences translated in %.2f s: %.1f per second; replies %s\n", translated,
              texts.size(), seconds, static_cast<double>(translated) / seconds,
              in_order ? "in command order" : "OUT OF ORDER");
  // Returns 0 only if every reply came in order and a done reply arrived for all texts.size()
  // commands before the service went quiet.
  return in_order && expected_id > static_cast<std::int64_t>(texts.size()) ? 0 : 1;
}
