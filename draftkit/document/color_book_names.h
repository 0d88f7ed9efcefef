// Colour-book names as entities keep them: the book name, "$", the colour name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace draftkit {

// The parts before and after the first "$"; an empty part is absent, and a text without "$"
// has no book part.
inline std::pair<std::optional<std::string>, std::optional<std::string>> split_color_book_name(
    std::string_view text) {
  auto part = [](std::string_view s) {
    return s.empty() ? std::nullopt : std::optional<std::string>(std::string(s));
  };
  const std::size_t dollar = text.find('$');
  if (dollar == std::string_view::npos) return {std::nullopt, part(text)};
  return {part(text.substr(0, dollar)), part(text.substr(dollar + 1))};
}

// Book "$" colour when both are given, "book$" with only the book, the colour alone with only
// the colour, none without either; empty texts count as absent.
inline std::optional<std::string> join_color_book_name(std::string_view book, std::string_view color) {
  if (!book.empty() && !color.empty()) return std::string(book) + "$" + std::string(color);
  if (!book.empty()) return std::string(book) + "$";
  if (!color.empty()) return std::string(color);
  return std::nullopt;
}

}  // namespace draftkit
