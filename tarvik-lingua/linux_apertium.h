// On-device translation with Apertium. Each installed mode ("eng-spa", "spa-eng_US", "en-gl"…) is a
// language pair; identifiers use two-letter codes where one exists ("en", "es", "en-US").
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "tarvik-lingua/main_loop.h"
#include "tarvik-lingua/platform.h"

namespace lingua {

// The longest one text may take in the engine; past it the engine is killed and started afresh.
inline constexpr Duration kApertiumTimeLimit = std::chrono::seconds(30);

// The plain-text formatting the launcher applies around a pair's pipeline ("-f txt"), done here so
// that one long-lived pipeline can take text after text: the input side escapes the stream's
// special characters, wraps blanks in brackets and marks the sentence ends; the output side undoes
// it. NUL bytes separate texts on the pipeline, so the input side drops them, as the launcher does.
std::string deformat_text(std::string_view text);
std::string reformat_text(std::string_view output);

// The (source, target) identifiers of a mode name; nullopt for names that are no plain pair
// (debugging modes and the like).
std::optional<std::pair<std::string, std::string>> pair_of_mode(const std::string& mode);

class ApertiumService final : public TranslationService {
 public:
  // `program`: the apertium launcher; `data_dir`: the folder holding modes/. Empty values take
  // APERTIUM_DATADIR or /usr/share/apertium, and "apertium" from PATH.
  explicit ApertiumService(std::string program = {}, std::string data_dir = {});
  ~ApertiumService() override;

  bool available() const override { return !program_.empty(); }
  void status(const std::string& source, const std::string& target,
              std::function<void(PairStatus)> done) override;
  std::shared_ptr<TranslationSession> open_session(const std::string& source,
                                                   const std::string& target) override;
  // Runs on the pair's own worker, one text at a time, through the pair's engine: one pipeline per
  // pair, started at its first text and kept, fed text by text in its null-flush mode, started
  // again when it has died or was killed for passing the time limit. `done` is called from that
  // worker.
  void translate(const std::shared_ptr<TranslationSession>& session, const std::string& text,
                 std::function<void(TranslationResult)> done) override;

  // The installed modes by pair key ("en>es" → "eng-spa"), read from the modes folder now.
  std::map<std::string, std::string> installed_modes() const;

 private:
  struct Engine;
  Engine& engine_of(const std::string& mode);
  TranslationResult translate_in(Engine& engine, const std::string& text);
  bool start(Engine& engine);

  std::string program_;
  std::string data_dir_;
  std::string pipeline_tool_;  // writes a mode's pipeline as a script, next to the launcher
  std::mutex engines_mutex_;
  std::map<std::string, std::unique_ptr<Engine>> engines_;  // by mode; never removed
};

}  // namespace lingua
