#include "tarvik-lingua/linux_apertium.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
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

constexpr std::string_view kEscaped = "\\[]^$/@<>{}";
constexpr std::string_view kBlank = " \t\n\r~";

// Blanks go through the pipeline untouched: one space as it is, any other run in brackets. A run
// holding an empty line ends a sentence, as does the end of the text.
void append_blank_run(std::string& out, std::string_view run) {
  if (run == " ") {
    out += ' ';
  } else {
    out += '[';
    out += run;
    out += ']';
  }
}

}  // namespace

std::string deformat_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 8);
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (kBlank.find(c) != std::string_view::npos) {
      std::size_t end = i;
      while (end < text.size() && kBlank.find(text[end]) != std::string_view::npos) ++end;
      const std::string_view run = text.substr(i, end - i);
      if (end == text.size()) {
        out += ".[]";
        append_blank_run(out, run);
        return out;
      }
      if (run.find("\n\n") != std::string_view::npos || run.find("\r\n\r\n") != std::string_view::npos) {
        out += ".[]";
      }
      append_blank_run(out, run);
      i = end;
      continue;
    }
    // A NUL is dropped, but it still ends a run of blanks.
    if (c != '\0') {
      if (kEscaped.find(c) != std::string_view::npos) out += '\\';
      out += c;
    }
    ++i;
  }
  out += ".[]";
  return out;
}

std::string reformat_text(std::string_view output) {
  std::string out;
  out.reserve(output.size());
  std::size_t i = 0;
  while (i < output.size()) {
    const char c = output[i];
    if (c == '\\' && i + 1 < output.size() && kEscaped.find(output[i + 1]) != std::string_view::npos) {
      out += output[i + 1];
      i += 2;
    } else if (output.substr(i, 3) == ".[]") {
      i += 3;  // the sentence end the input side added
    } else {
      if (c != '[' && c != ']') out += c;
      ++i;
    }
  }
  return out;
}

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
  if (!program_.empty()) {
    pipeline_tool_ = (std::filesystem::path(program_).parent_path() / "apertium-wblank-mode").string();
  }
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

struct ApertiumService::Engine {
  std::string mode;
  std::string script;  // the pair's pipeline in null-flush mode, made at the first start
  std::optional<ChildProcess> child;
  std::string pending;  // output read past the end of a text
  SerialQueue queue;    // last: its worker stops before the engine is killed and reaped
};

ApertiumService::~ApertiumService() = default;

ApertiumService::Engine& ApertiumService::engine_of(const std::string& mode) {
  std::lock_guard lock(engines_mutex_);
  std::unique_ptr<Engine>& engine = engines_[mode];
  if (!engine) {
    engine = std::make_unique<Engine>();
    engine->mode = mode;
  }
  return *engine;
}

bool ApertiumService::start(Engine& engine) {
  engine.child.reset();
  engine.pending.clear();
  if (engine.script.empty()) {
    // The mode file is installed data, and the mode name one of the installed ones.
    const std::string mode_file = (std::filesystem::path(data_dir_) / "modes" / (engine.mode + ".mode")).string();
    auto made = run_process({pipeline_tool_, "-z", mode_file}, "", kApertiumTimeLimit, std::size_t{1} << 20);
    if (!made || made->timed_out || made->output_capped || made->status != 0 || made->out.empty()) {
      return false;
    }
    engine.script = std::move(made->out);
  }
  ignore_sigpipe();
  SpawnOptions options;
  options.pipe_stdin = true;
  options.pipe_stdout = true;
  options.environment = {"LC_CTYPE=C.UTF-8"};
  // The launcher's own arguments to the pipeline: "-n" for unknown words without their "*" mark,
  // and no tagger option.
  auto child = ChildProcess::spawn({"bash", "-c", engine.script, "apertium-engine", "-n", ""}, options);
  if (!child) return false;
  engine.child.emplace(std::move(*child));
  ::fcntl(engine.child->stdin_fd(), F_SETFL, ::fcntl(engine.child->stdin_fd(), F_GETFL) | O_NONBLOCK);
  return true;
}

namespace {

enum class Exchange { done, died, failed };

// Writes one text with its NUL and reads the engine's output up to the NUL that ends it.
Exchange exchange(ChildProcess& child, std::string_view input, std::string& pending, std::string& out,
                  std::size_t cap) {
  const auto deadline = std::chrono::steady_clock::now() + kApertiumTimeLimit;
  bool any_output = false;
  char buffer[65536];
  for (;;) {
    if (const std::size_t end = pending.find('\0'); end != std::string::npos) {
      out.assign(pending, 0, end);
      pending.erase(0, end + 1);
      return Exchange::done;
    }
    if (pending.size() > cap) return Exchange::failed;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return Exchange::failed;
    pollfd fds[2] = {{child.stdout_fd(), POLLIN, 0}, {child.stdin_fd(), POLLOUT, 0}};
    const nfds_t count = input.empty() ? 1 : 2;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    if (::poll(fds, count, static_cast<int>(std::min<long long>(left + 1, 1000))) < 0) {
      if (errno == EINTR) continue;
      return Exchange::failed;
    }
    if (count > 1 && fds[1].revents != 0) {
      const ssize_t n = ::write(child.stdin_fd(), input.data(), input.size());
      if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
      else if (n < 0 && errno != EAGAIN && errno != EINTR) return any_output ? Exchange::failed : Exchange::died;
    }
    if (fds[0].revents != 0) {
      const ssize_t n = ::read(child.stdout_fd(), buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return any_output ? Exchange::failed : Exchange::died;
      any_output = true;
      pending.append(buffer, static_cast<std::size_t>(n));
    }
  }
}

}  // namespace

TranslationResult ApertiumService::translate_in(Engine& engine, const std::string& text) {
  const std::string input = deformat_text(text) + '\0';
  const std::size_t cap = std::max<std::size_t>(std::size_t{64} << 10, text.size() * 16 + 4096);
  // An engine that died since its last text (killed from outside, say) is started again once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!engine.child || engine.child->wait_for(Duration::zero())) {
      if (!start(engine)) return std::unexpected(TranslationFailure{});
    }
    std::string raw;
    const Exchange result = exchange(*engine.child, input, engine.pending, raw, cap);
    if (result == Exchange::done) {
      std::string out = reformat_text(raw);
      // The engine ends its output with a line feed the input did not have.
      if (!out.empty() && out.back() == '\n' && (text.empty() || text.back() != '\n')) out.pop_back();
      return std::vector<std::string>{std::move(out)};
    }
    // Past the time limit, past the output cap or broken mid-text: this text fails, and the engine
    // is killed and reaped now and started afresh for the next one.
    engine.child.reset();
    if (result == Exchange::failed) break;
  }
  return std::unexpected(TranslationFailure{});
}

void ApertiumService::translate(const std::shared_ptr<TranslationSession>& session,
                                const std::string& text, std::function<void(TranslationResult)> done) {
  const auto* apertium = dynamic_cast<const ApertiumSession*>(session.get());
  if (apertium == nullptr || program_.empty()) {
    done(std::unexpected(TranslationFailure{}));
    return;
  }
  Engine& engine = engine_of(apertium->mode);
  engine.queue.submit([this, &engine, text, done = std::move(done)] { done(translate_in(engine, text)); });
}

}  // namespace lingua
