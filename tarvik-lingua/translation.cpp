#include "tarvik-lingua/translation.h"

namespace lingua {
namespace {

bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) > 127) return false;
  }
  return true;
}

}  // namespace

struct Local::Run {
  std::int64_t id = 0;
  std::string target;
  std::vector<std::string> texts;
  std::size_t next = 0;
  std::int64_t gen = 0;
  // The first text with a source guess. It counts as started when the command arrives, as it would
  // if the run had not waited behind earlier ones, so a run queued behind others still translates
  // it; its later texts stop as soon as a newer run or a "cancel" comes.
  std::size_t first = 0;
};

std::string pair_key(const std::string& source, const std::string& target) {
  return source + ">" + target;
}

std::optional<std::string> Local::source(std::string_view text) {
  std::optional<LanguageHypothesis> best = guesser_.best_hypothesis(text);
  if (!best) return std::nullopt;
  // A weak guess on plain ASCII is most often short English; text with other characters keeps it.
  if (best->probability < 0.5 && is_ascii(text)) return "en";
  return best->language;
}

void Local::session(const std::string& source, const std::string& target,
                    std::function<void(std::shared_ptr<TranslationSession>)> done) {
  std::string key = pair_key(source, target);
  if (auto it = sessions_.find(key); it != sessions_.end()) {
    done(it->second);
    return;
  }
  service_.status(source, target,
                  [this, source, target, key = std::move(key), done = std::move(done)](
                      PairStatus status) mutable {
                    loop_.post([this, status, source = std::move(source),
                                target = std::move(target), key = std::move(key),
                                done = std::move(done)] {
                      if (status != PairStatus::installed) {
                        done(nullptr);  // nothing cached: the next call asks again
                        return;
                      }
                      auto created = service_.open_session(source, target);
                      if (created) sessions_[key] = created;
                      done(std::move(created));
                    });
                  });
}

void Local::run(std::int64_t id, std::string target, std::vector<std::string> texts) {
  auto run = std::make_shared<Run>();
  run->id = id;
  run->target = std::move(target);
  run->texts = std::move(texts);
  run->gen = ++translate_gen_;
  while (run->first < run->texts.size() && !source(run->texts[run->first])) ++run->first;
  runs_.push_back(std::move(run));
  if (runs_.size() == 1) serve();
}

void Local::serve() {
  while (!runs_.empty()) {
    const std::shared_ptr<Run> run = runs_.front();
    if (advance(run)) return;
    out_.send({{"id", run->id}, {"done", true}});
    runs_.pop_front();
  }
}

bool Local::advance(const std::shared_ptr<Run>& run) {
  while (run->next < run->texts.size()) {
    const std::size_t i = run->next++;
    // Compared only at the start of a text: a translation under way still completes.
    if (i != run->first && translate_gen_ != run->gen) continue;
    std::optional<std::string> from = source(run->texts[i]);
    if (!from) continue;
    // Both answers below come back through the loop, never from inside this call.
    session(*from, run->target, [this, run, i](std::shared_ptr<TranslationSession> s) {
      if (!s) {
        serve();
        return;
      }
      service_.translate(s, run->texts[i], [this, run, i](TranslationResult result) {
        loop_.post([this, run, i, result = std::move(result)] {
          if (result && !result->empty()) {
            out_.send({{"id", run->id}, {"i", i}, {"text", result->front()}});
          }
          serve();
        });
      });
    });
    return true;
  }
  return false;
}

void Local::warm(const std::string& target) {
  session("en", target, [this](std::shared_ptr<TranslationSession> s) {
    if (!s) return;
    service_.translate(s, "Hello", [](TranslationResult) {});
  });
}

}  // namespace lingua
