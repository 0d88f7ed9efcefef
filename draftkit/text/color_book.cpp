/*
 * Splits colour names at the first "$" into book and colour parts, and joins such parts back. An
 * empty part counts as absent both ways, so joining and then splitting returns the non-empty
 * parts.
 */
#include "draftkit/text/color_book.h"

namespace draftkit::dxf {

namespace {

std::optional<std::string> non_empty(std::string_view part) {
  if (part.empty()) return std::nullopt;
  return std::string(part);
}

}  // namespace

ColorBookName split_color_book_name(std::string_view text) {
  const std::size_t dollar = text.find('$');
  if (dollar == std::string_view::npos) return {std::nullopt, non_empty(text)};
  // For "A$B$C" dollar is 1, so the book is "A" and the colour keeps "B$C".
  return {non_empty(text.substr(0, dollar)), non_empty(text.substr(dollar + 1))};
}

std::optional<std::string> join_color_book_name(std::optional<std::string_view> book,
                                                std::optional<std::string_view> color) {
  const bool has_book = book && !book->empty();
  const bool has_color = color && !color->empty();
  if (has_book && has_color) return std::string(*book) + "$" + std::string(*color);
  if (has_book) return std::string(*book) + "$";
  if (has_color) return std::string(*color);
  return std::nullopt;
}

}  // namespace draftkit::dxf
