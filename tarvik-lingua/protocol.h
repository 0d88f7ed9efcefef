// The input protocol: one JSON object per line, its "cmd" naming the command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lingua {

struct WatchCommand {
  std::vector<std::string> mods;
  std::optional<std::uint16_t> key;
  std::optional<std::string> target;
};

struct OcrCommand {
  std::int64_t id = 0;
  std::string path;
};

struct TranslateCommand {
  std::int64_t id = 0;
  std::string target;
  std::vector<std::string> texts;
};

struct CancelCommand {};

using Command = std::variant<WatchCommand, OcrCommand, TranslateCommand, CancelCommand>;

// The command a line holds, or nullopt for a line that is dropped without reply: not UTF-8, not
// JSON, not an object, no string "cmd", an unknown command word, a required key missing or of the
// wrong type, or a "key" outside 0-65535.
std::optional<Command> parse_command(std::string_view line);

}  // namespace lingua
