// On-device translation with Apertium. Each installed mode ("eng-spa", "spa-eng_US", "en-gl"…) is a
// language pair; identifiers use two-letter codes where one exists ("en", "es", "en-US").
#pragma once

#include <map>
#include <string>

#include "tarvik-lingua/main_loop.h"
#include "tarvik-lingua/platform.h"

namespace lingua {

inline constexpr Duration kApertiumTimeLimit = std::chrono::seconds(30);

// The (source, target) identifiers of a mode name; nullopt for names that are no plain pair
// (debugging modes and the like).
std::optional<std::pair<std::string, std::string>> pair_of_mode(const std::string& mode);

class ApertiumService final : public TranslationService {
 public:
  // `program`: the apertium launcher; `data_dir`: the folder holding modes/. Empty values take
  // APERTIUM_DATADIR or /usr/share/apertium, and "apertium" from PATH.
  explicit ApertiumService(std::string program = {}, std::string data_dir = {});

  bool available() const override { return !program_.empty(); }
  void status(const std::string& source, const std::string& target,
              std::function<void(PairStatus)> done) override;
  std::shared_ptr<TranslationSession> open_session(const std::string& source,
                                                   const std::string& target) override;
  // Runs on the service's own worker, one text at a time; `done` is called from that worker.
  void translate(const std::shared_ptr<TranslationSession>& session, const std::string& text,
                 std::function<void(TranslationResult)> done) override;

  // The installed modes by pair key ("en>es" → "eng-spa"), read from the modes folder now.
  std::map<std::string, std::string> installed_modes() const;

 private:
  std::string program_;
  std::string data_dir_;
  SerialQueue worker_;
};

}  // namespace lingua
