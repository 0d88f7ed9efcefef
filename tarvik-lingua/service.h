// The service: process-wide state, the command reader and the hand-off of each command to the
// thread that runs it (main loop: watch, cancel, translate; serial queue: ocr).
#pragma once

#include <string_view>

#include "tarvik-lingua/key_watch.h"
#include "tarvik-lingua/main_loop.h"
#include "tarvik-lingua/platform.h"
#include "tarvik-lingua/recognition.h"
#include "tarvik-lingua/reply.h"
#include "tarvik-lingua/translation.h"

namespace lingua {

struct Platform {
  Clock& clock;
  KeyboardState& keyboard;
  FrontmostApplication& frontmost;
  ImageLoader& images;
  TextRecognizer& recognizer;
  FileRemover& files;
  LanguageGuesser& guesser;
  TranslationService& translation;
};

// Longest command line kept; a longer one is read to its end and dropped.
inline constexpr std::size_t kMaxLineBytes = std::size_t{16} << 20;

class Service {
 public:
  Service(const Platform& platform, ReplyChannel& out, MainLoop& loop, SerialQueue& work);

  // Queues the first recognition warm-up and sets up the warm-up and key-watch timers.
  void start();
  // One line of input, on the reader thread: parses it and hands the command on; never waits.
  void handle_line(std::string_view line);
  // Reads lines from `fd` until its end (or a read error) and returns then.
  void read_commands(int fd);

  KeyWatch& key_watch() { return key_watch_; }
  Local& local() { return local_; }

 private:
  Platform platform_;
  ReplyChannel& out_;
  MainLoop& loop_;
  SerialQueue& work_;
  RecognitionBackends recognition_;
  KeyWatch key_watch_;
  Local local_;
};

}  // namespace lingua
