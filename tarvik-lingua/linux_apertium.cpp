#include "tarvik-lingua/linux_apertium.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "tarvik-lingua/process.h"

namespace lingua {
namespace {

struct ApertiumSession final : TranslationSession {
  std::string mode;
};

// Three-letter codes of the languages Apertium pairs use, with their two-letter codes.
constexpr std::pair<const char*, const char*> kTwoLetter[] = {
    {"afr", "af"}, {"arg", "an"}, {"ast", "ast"}, {"bel", "be"}, {"bre", "br"}, {"bul", "bg"},
    {"cat", "ca"}, {"ces", "cs"}, {"cym", "cy"}, {"dan", "da"}, {"deu", "de"}, {"ell", "el"},
    {"eng", "en"}, {"epo", "eo"}, {"eus", "eu"}, {"fin", "fi"}, {"fra", "fr"}, {"glg", "gl"},
    {"hbs", "sh"}, {"hin", "hi"}, {"ind", "id"}, {"isl", "is"}, {"ita", "it"}, {"kaz", "kk"},
    {"mkd", "mk"}, {"nld", "nl"}, {"nno", "nn"}, {"nob", "nb"}, {"nor", "no"}, {"oci", "oc"},
    {"pol", "pl"}, {"por", "pt"}, {"ron", "ro"}, {"rus", "ru"}, {"slv", "sl"}, {"spa", "es"},
    {"srd", "sc"}, {"swe", "sv"}, {"tat", "tt"}, {"tur", "tr"}, {"ukr", "uk"}, {"urd", "ur"},
    {"zlm", "ms"},
};

bool all_of_class(const std::string& s, bool (*ok)(char)) {
  return !s.empty() && std::all_of(s.begin(), s.end(), ok);
}
bool lower_letter(char c) { return c >= 'a' && c <= 'z'; }
bool alnum(char c) { return lower_letter(c) || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// "eng" → "en", "spa_US" → "es-US", "en" → "en"; nullopt for anything else.
std::optional<std::string> identifier_of(const std::string& side) {
  const std::size_t underscore = side.find('_');
  std::string language = side.substr(0, underscore);
  std::string variant = underscore == std::string::npos ? std::string() : side.substr(underscore + 1);
  if (language.size() < 2 || language.size() > 3 || !all_of_class(language, lower_letter)) {
    return std::nullopt;
  }
  if (underscore != std::string::npos && !all_of_class(variant, alnum)) return std::nullopt;
  for (const auto& [three, two] : kTwoLetter) {
    if (language == three) language = two;
  }
  return variant.empty() ? language : language + "-" + variant;
}

std::string find_in_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      const std::string candidate = dir + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return {};
}

}  // namespace

std::optional<std::pair<std::string, std::string>> pair_of_mode(const std::string& mode) {
  const std::size_t dash = mode.find('-');
  if (dash == std::string::npos || mode.find('-', dash + 1) != std::string::npos) return std::nullopt;
  auto source = identifier_of(mode.substr(0, dash));
  auto target = identifier_of(mode.substr(dash + 1));
  if (!source || !target) return std::nullopt;
  return std::pair{*source, *target};
}

ApertiumService::ApertiumService(std::string program, std::string data_dir)
    : program_(std::move(program)), data_dir_(std::move(data_dir)) {
  if (program_.empty()) program_ = find_in_path("apertium");
  else if (::access(program_.c_str(), X_OK) != 0) program_.clear();
  if (data_dir_.empty()) {
    const char* env = std::getenv("APERTIUM_DATADIR");
    data_dir_ = env != nullptr && *env != '\0' ? env : "/usr/share/apertium";
  }
}

std::map<std::string, std::string> ApertiumService::installed_modes() const {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> modes;
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(data_dir_) / "modes", ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().extension() == ".mode") names.push_back(it->path().stem().string());
  }
  std::sort(names.begin(), names.end());  // the first mode of a pair wins, whatever the listing order
  for (const std::string& name : names) {
    if (auto pair = pair_of_mode(name)) modes.try_emplace(pair->first + ">" + pair->second, name);
  }
  return modes;
}

void ApertiumService::status(const std::string& source, const std::string& target,
                             std::function<void(PairStatus)> done) {
  // Identifiers from the host are only ever compared with installed pair names.
  const auto modes = installed_modes();
  done(modes.contains(source + ">" + target) ? PairStatus::installed : PairStatus::unsupported);
}

std::shared_ptr<TranslationSession> ApertiumService::open_session(const std::string& source,
                                                                  const std::string& target) {
  const auto modes = installed_modes();
  const auto it = modes.find(source + ">" + target);
  if (it == modes.end()) return nullptr;
  auto session = std::make_shared<ApertiumSession>();
  session->mode = it->second;
  return session;
}

void ApertiumService::translate(const std::shared_ptr<TranslationSession>& session,
                                const std::string& text, std::function<void(TranslationResult)> done) {
  const auto* apertium = dynamic_cast<const ApertiumSession*>(session.get());
  if (apertium == nullptr || program_.empty()) {
    done(std::unexpected(TranslationFailure{}));
    return;
  }
  worker_.submit([program = program_, data_dir = data_dir_, mode = apertium->mode, text,
                  done = std::move(done)] {
    // "-u": unknown words come out as they are, without Apertium's "*" mark.
    const std::size_t cap = std::max<std::size_t>(std::size_t{64} << 10, text.size() * 16 + 4096);
    auto result = run_process({program, "-d", data_dir, "-u", "-f", "txt", mode}, text,
                              kApertiumTimeLimit, cap);
    if (!result || result->timed_out || result->output_capped || result->status != 0) {
      done(std::unexpected(TranslationFailure{}));
      return;
    }
    std::string out = std::move(result->out);
    // The engine ends its output with a line feed the input did not have.
    if (!out.empty() && out.back() == '\n' && (text.empty() || text.back() != '\n')) out.pop_back();
    done(std::vector<std::string>{std::move(out)});
  });
}

}  // namespace lingua
