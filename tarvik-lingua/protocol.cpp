#include "tarvik-lingua/protocol.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace lingua {
namespace {

using nlohmann::json;

// JSON integers only: 7.0 is a number with a fraction part and does not count as 7.
std::optional<std::int64_t> integer_of(const json& value) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

const json* find_key(const json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::vector<std::string> string_list_or_empty(const json* value) {
  std::vector<std::string> out;
  if (value == nullptr || !value->is_array()) return out;
  for (const auto& element : *value) {
    if (!element.is_string()) return {};
  }
  out.reserve(value->size());
  for (const auto& element : *value) out.push_back(element.get<std::string>());
  return out;
}

std::optional<std::string> string_of(const json* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

}  // namespace

std::optional<Command> parse_command(std::string_view line) {
  // The parser rejects bytes that are not UTF-8 inside strings and anything that is not JSON outside
  // them, so a line that cannot be read as UTF-8 is dropped here too.
  json doc = json::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  const std::optional<std::string> word = string_of(find_key(doc, "cmd"));
  if (!word) return std::nullopt;

  if (*word == "watch") {
    WatchCommand cmd;
    cmd.mods = string_list_or_empty(find_key(doc, "mods"));
    if (const json* key = find_key(doc, "key")) {
      if (std::optional<std::int64_t> code = integer_of(*key)) {
        // A key code the platform cannot name: the whole line is dropped like any malformed command.
        if (*code < 0 || *code > 0xFFFF) return std::nullopt;
        cmd.key = static_cast<std::uint16_t>(*code);
      }
    }
    cmd.target = string_of(find_key(doc, "target"));
    return cmd;
  }
  if (*word == "ocr") {
    const json* id = find_key(doc, "id");
    std::optional<std::int64_t> id_value = id ? integer_of(*id) : std::nullopt;
    std::optional<std::string> path = string_of(find_key(doc, "path"));
    if (!id_value || !path) return std::nullopt;
    return OcrCommand{*id_value, std::move(*path)};
  }
  if (*word == "translate") {
    const json* id = find_key(doc, "id");
    std::optional<std::int64_t> id_value = id ? integer_of(*id) : std::nullopt;
    if (!id_value) return std::nullopt;
    TranslateCommand cmd;
    cmd.id = *id_value;
    cmd.target = string_of(find_key(doc, "target")).value_or("");
    cmd.texts = string_list_or_empty(find_key(doc, "texts"));
    return cmd;
  }
  if (*word == "cancel") return CancelCommand{};
  return std::nullopt;
}

}  // namespace lingua
