/*
 * Converts between release names and release bytes through one table, where a name's position is
 * its enum value.
 */
#include "draftkit/types/dxf_version.h"

#include <array>

namespace draftkit {

namespace {

// Position i must hold the name of Value i. Entry 0 is what name() falls back to.
constexpr std::array<std::string_view, 10> kNames = {
    "Unknown", "AC1009", "AC1012", "AC1014", "AC1015",
    "AC1018",  "AC1021", "AC1024", "AC1027", "AC1032",
};

}  // namespace

std::optional<DxfVersion> DxfVersion::parse(std::string_view text) noexcept {
  if (text.size() != 6) return std::nullopt;
  const std::string_view prefix = text.substr(0, 4);
  if (prefix != "AC10" && prefix != "AD10") return std::nullopt;
  const std::string_view number = text.substr(4);
  // The loop starts at 1 so "Unknown" never matches. Only the last two characters are compared, so
  // "AD1015" parses as AC1015.
  for (std::size_t i = 1; i < kNames.size(); ++i) {
    if (kNames[i].substr(4) == number) return DxfVersion(static_cast<Value>(i));
  }
  return std::nullopt;
}

std::string_view DxfVersion::name() const noexcept {
  return value_ < kNames.size() ? kNames[value_] : kNames[0];
}

}  // namespace draftkit
