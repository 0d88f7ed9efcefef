// Colour names of the form "BOOK$COLOUR", as entities and layers carry them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace draftkit::dxf {

struct ColorBookName {
  std::optional<std::string> book;
  std::optional<std::string> color;

  bool operator==(const ColorBookName&) const = default;
};

// The parts before and after the first "$"; an empty part is absent. Without "$" the whole
// text is the colour part (absent when empty).
ColorBookName split_color_book_name(std::string_view text);

// "BOOK$COLOUR" when both are present, "BOOK$" with only a book, the colour alone with only a
// colour, nothing when neither is. Empty texts count as absent.
std::optional<std::string> join_color_book_name(std::optional<std::string_view> book,
                                                std::optional<std::string_view> color);

}  // namespace draftkit::dxf
