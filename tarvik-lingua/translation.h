// Translation of text lists with the on-device service: source guess, session cache, runs with a
// generation counter so that a newer run or a "cancel" stops an older one.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvik-lingua/main_loop.h"
#include "tarvik-lingua/platform.h"
#include "tarvik-lingua/reply.h"

namespace lingua {

// Every member runs on the main loop's thread; the service's answers are moved back onto it. Runs are
// served one at a time in the order their commands arrived, so every reply of a command comes
// before any reply of a later one.
class Local {
 public:
  Local(TranslationService& service, LanguageGuesser& guesser, MainLoop& loop, ReplyChannel& out)
      : service_(service), guesser_(guesser), loop_(loop), out_(out) {}

  // Sends {"id","i","text"} per translated text, then exactly one {"id","done":true}.
  void run(std::int64_t id, std::string target, std::vector<std::string> texts);
  // Loads the "en" to target models ahead of use by translating "Hello"; sends nothing.
  void warm(const std::string& target);
  // The session of an installed pair, from the cache or the service; nullptr otherwise.
  void session(const std::string& source, const std::string& target,
               std::function<void(std::shared_ptr<TranslationSession>)> done);
  // The guessed source language of a text.
  std::optional<std::string> source(std::string_view text);
  // "cancel": stops the running translations at their next text.
  void cancel_translations() { ++translate_gen_; }

  std::int64_t translate_gen() const { return translate_gen_; }
  bool has_session(const std::string& key) const { return sessions_.contains(key); }
  std::size_t session_count() const { return sessions_.size(); }

 private:
  struct Run;
  // Works through the queued runs until one waits for the service or none is left.
  void serve();
  // Starts the run's next text that is to be translated; false when the run has none left.
  bool advance(const std::shared_ptr<Run>& run);

  TranslationService& service_;
  LanguageGuesser& guesser_;
  MainLoop& loop_;
  ReplyChannel& out_;
  std::int64_t translate_gen_ = 0;
  std::map<std::string, std::shared_ptr<TranslationSession>> sessions_;
  std::deque<std::shared_ptr<Run>> runs_;  // the front one is being served
};

// The pair key of the session cache: source, ">", target.
std::string pair_key(const std::string& source, const std::string& target);

}  // namespace lingua
