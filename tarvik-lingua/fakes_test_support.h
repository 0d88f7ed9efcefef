// Deterministic stand-ins for the platform, for tests: nothing here sleeps, reads devices or
// starts processes.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tarvik-lingua/platform.h"

namespace lingua::test {

// Time starts at 1000 s past the clock's epoch and moves only through advance.
class FakeClock final : public Clock {
 public:
  TimePoint now() override { return now_; }
  void advance(Duration d) { now_ += d; }

 private:
  TimePoint now_{std::chrono::seconds(1000)};
};

class FakeKeyboard final : public KeyboardState {
 public:
  std::uint64_t modifier_flags() override { return flags; }
  // Every query is counted, so tests can check how many key codes were scanned.
  bool key_down(std::uint16_t code) override {
    ++queries;
    return keys.contains(code);
  }
  std::uint64_t flags = 0;
  std::set<std::uint16_t> keys;
  int queries = 0;
};

class FakeFrontmost final : public FrontmostApplication {
 public:
  // Unset by default, so no bundle identifier is reported.
  std::optional<std::string> bundle_identifier() override { return bundle; }
  std::optional<std::string> bundle;
};

class FakeImages final : public ImageLoader {
 public:
  // A path in images gives that image, a path in not_images gives the not-an-image outcome, and
  // any other path gives a default ImageLoad.
  ImageLoad load_first_image(const std::string& path) override {
    if (auto it = images.find(path); it != images.end()) return {ImageLoad::Outcome::image, it->second};
    if (not_images.contains(path)) return {ImageLoad::Outcome::not_an_image, {}};
    return {};
  }
  std::map<std::string, GreyImage> images;
  std::set<std::string> not_images;  // regular files that hold no image; any other path is no file
};

class FakeRecognizer final : public TextRecognizer {
 public:
  // Each call records its request and image size before fail is checked, so failed calls are
  // recorded too.
  std::expected<std::vector<TextObservation>, RecognitionFailure> perform(
      const GreyImage& image, const RecognitionRequest& request) override {
    requests.push_back(request);
    sizes.emplace_back(image.width, image.height);
    if (fail) return std::unexpected(RecognitionFailure{});
    return observations;
  }
  bool fail = false;
  std::vector<TextObservation> observations;
  std::vector<RecognitionRequest> requests;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
};

class FakeFiles final : public FileRemover {
 public:
  // Only records the path; nothing on disk is removed.
  void remove(const std::string& path) override { removed.push_back(path); }
  std::vector<std::string> removed;
};

class FakeGuesser final : public LanguageGuesser {
 public:
  // Looks up the exact text; unmatched text has no hypothesis.
  std::optional<LanguageHypothesis> best_hypothesis(std::string_view text) override {
    auto it = guesses.find(std::string(text));
    if (it == guesses.end()) return std::nullopt;
    return it->second;
  }
  std::map<std::string, LanguageHypothesis> guesses;
};

// A translation service whose answers the test releases one at a time (or at once with
// `immediate`). Translations are the text wrapped as "<source>target:text".
class FakeTranslation final : public TranslationService {
 public:
  // Holds the pair so translate can build its answer from it.
  struct Session final : TranslationSession {
    std::string source, target;
  };
  bool available() const override { return is_available; }
  void status(const std::string& source, const std::string& target,
              std::function<void(PairStatus)> done) override {
    // Pairs are looked up as "source>target", and a missing one is unsupported; without immediate,
    // the answer waits in pending.
    ++status_calls;
    const auto it = installed.find(source + ">" + target);
    const PairStatus s = it == installed.end() ? PairStatus::unsupported : it->second;
    if (immediate) done(s);
    else pending.push_back([done, s] { done(s); });
  }
  std::shared_ptr<TranslationSession> open_session(const std::string& source,
                                                   const std::string& target) override {
    ++sessions_opened;
    auto s = std::make_shared<Session>();
    s->source = source;
    s->target = target;
    return s;
  }
  void translate(const std::shared_ptr<TranslationSession>& session, const std::string& text,
                 std::function<void(TranslationResult)> done) override {
    // Assumes the session came from this fake's open_session.
    const auto& s = static_cast<const Session&>(*session);
    // Every request is logged, failing or not: source en, target de and text hi log "en>de:hi" and
    // answer "<en>de:hi".
    translated.push_back(s.source + ">" + s.target + ":" + text);
    TranslationResult result;
    // failing is checked before empty_answer, so text in both sets fails.
    if (failing.contains(text)) result = std::unexpected(TranslationFailure{});
    else if (empty_answer.contains(text)) result = std::vector<std::string>{};
    else result = std::vector<std::string>{"<" + s.source + ">" + s.target + ":" + text};
    if (immediate) done(std::move(result));
    else pending.push_back([done, result] { done(result); });
  }
  // Releases the oldest pending answer; false when none waits.
  bool release_one() {
    if (pending.empty()) return false;
    // The task leaves the queue before it runs, so an answer that queues another one does not
    // disturb this call.
    auto next = std::move(pending.front());
    pending.pop_front();
    next();
    return true;
  }

  bool is_available = true;
  bool immediate = true;
  std::map<std::string, PairStatus> installed;  // by pair key
  std::set<std::string> failing, empty_answer;
  std::deque<std::function<void()>> pending;
  // Each translate request as "source>target:text", in call order.
  std::vector<std::string> translated;
  int status_calls = 0;
  int sessions_opened = 0;
};

}  // namespace lingua::test
