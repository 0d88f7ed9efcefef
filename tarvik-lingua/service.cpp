/*
 * Reads newline-separated JSON commands from a descriptor and hands each to the thread that runs
 * it. Watch, cancel and translate are posted to the main loop and ocr is submitted to the serial
 * work queue. A translate with no backend is answered straight away on the reader thread. The
 * constructor binds the recognition backends, the key watch and the translation runner to the
 * platform's interfaces and the shared reply channel. start schedules recognition warm-ups on the
 * queue and key-watch ticks on the loop.
 */
#include "tarvik-lingua/service.h"

#include <cerrno>
#include <unistd.h>

#include "tarvik-lingua/protocol.h"

namespace lingua {

Service::Service(const Platform& platform, ReplyChannel& out, MainLoop& loop, SerialQueue& work)
    : platform_(platform),
      out_(out),
      loop_(loop),
      work_(work),
      recognition_{platform.images, platform.recognizer, platform.files},
      key_watch_(platform.keyboard, platform.frontmost, platform.clock, out),
      local_(platform.translation, platform.guesser, loop, out) {}

void Service::start() {
  work_.submit([this] { warm_ocr(recognition_.recognizer); });
  // The timer callback only submits the warm-up, so recognition never runs on the loop thread and
  // warm-ups queue behind ocr jobs.
  loop_.every(kWarmOcrInterval,
              [this] { work_.submit([this] { warm_ocr(recognition_.recognizer); }); });
  loop_.every(kTickInterval, [this] { key_watch_.tick(); });
}

void Service::handle_line(std::string_view line) {
  std::optional<Command> command = parse_command(line);
  if (!command) return;
  if (auto* watch = std::get_if<WatchCommand>(&*command)) {
    // Values are copied into the closure because the parsed command is local to this call.
    loop_.post([this, mods = watch->mods, key = watch->key] { key_watch_.apply_watch(mods, key); });
    if (watch->target && platform_.translation.available()) {
      loop_.post([this, target = *watch->target] { local_.warm(target); });
    }
  } else if (auto* job = std::get_if<OcrCommand>(&*command)) {
    work_.submit([this, id = job->id, path = job->path] { ocr(id, path, recognition_, out_); });
  } else if (auto* translate = std::get_if<TranslateCommand>(&*command)) {
    if (platform_.translation.available()) {
      loop_.post([this, cmd = std::move(*translate)]() mutable {
        local_.run(cmd.id, std::move(cmd.target), std::move(cmd.texts));
      });
    } else {
      out_.send({{"id", translate->id}, {"done", true}});
    }
  } else {
    // Every command kind not matched above ends in cancel_translations on the loop.
    loop_.post([this] { local_.cancel_translations(); });
  }
}

void Service::read_commands(int fd) {
  std::string pending;
  bool overlong = false;  // dropping the rest of a line past the limit
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A last line without its line feed still counts as a line, as a line reader gives it.
      if (!overlong && !pending.empty()) {
        std::string_view line = pending;
        if (line.back() == '\r') line.remove_suffix(1);
        handle_line(line);
      }
      return;
    }
    std::string_view chunk(buffer, static_cast<std::size_t>(n));
    while (!chunk.empty()) {
      const std::size_t newline = chunk.find('\n');
      const std::string_view part = chunk.substr(0, newline);
      if (!overlong) {
        // Checked before appending, so pending never grows past kMaxLineBytes; once a line is
        // overlong, its remaining parts are skipped until the next line feed resets the flag.
        if (pending.size() + part.size() > kMaxLineBytes) {
          overlong = true;
          pending.clear();
          // clear keeps the capacity; shrink_to_fit asks to release a buffer that may be close to
          // 16 MiB.
          pending.shrink_to_fit();
        } else {
          pending.append(part);
        }
      }
      // No line feed in what is left: the part waits in pending for the next read.
      if (newline == std::string_view::npos) break;
      chunk.remove_prefix(newline + 1);
      if (!overlong) {
        std::string_view line = pending;
        // The emptiness check guards back() on a blank line, which is still handed on.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        handle_line(line);
      }
      pending.clear();
      overlong = false;
    }
  }
}

}  // namespace lingua
