/*
 * Converts release identifiers into the six layout families, either from the six characters at the
 * start of a file or from a DxfVersion. It also gives each family its short display name.
 */
#include "draftkit/io/dwg/dwg_version.h"

#include <array>

namespace draftkit::dwg {

std::optional<DwgVersion> DwgVersion::from_version_string(std::string_view text) noexcept {
  if (text.size() != 6) return std::nullopt;
  const std::string_view prefix = text.substr(0, 4);
  // Only the last two characters choose the family. AD10 and AC10 prefixes are treated alike, and
  // any other pair, such as 16 in AC1016, yields none.
  if (prefix != "AC10" && prefix != "AD10") return std::nullopt;
  const std::string_view number = text.substr(4);
  if (number == "09") return AC9;
  if (number == "12" || number == "14") return AC12;
  if (number == "15") return AC15;
  if (number == "18") return AC18;
  if (number == "21") return AC21;
  if (number == "24" || number == "27" || number == "32") return AC24;
  return std::nullopt;
}

Result<DwgVersion> DwgVersion::from_dxf_version(DxfVersion version) {
  switch (version.value()) {
    case DxfVersion::AC1009:
      return AC9;
    case DxfVersion::AC1012:
    case DxfVersion::AC1014:
      return AC12;
    case DxfVersion::AC1015:
      return AC15;
    case DxfVersion::AC1018:
      return AC18;
    case DxfVersion::AC1021:
      return AC21;
    case DxfVersion::AC1024:
    case DxfVersion::AC1027:
    case DxfVersion::AC1032:
      return AC24;
    case DxfVersion::Unknown:
      break;
  }
  return std::unexpected(DxfError::unsupported_version("Unknown"));
}

std::string_view DwgVersion::name() const noexcept {
  static constexpr std::array<std::string_view, 6> kNames = {"AC9",  "AC12", "AC15",
                                                             "AC18", "AC21", "AC24"};
  const auto index = static_cast<std::size_t>(value_);
  // A value outside the enum reads as "AC15", the same family that the default constructor gives.
  return index < kNames.size() ? kNames[index] : std::string_view("AC15");
}

}  // namespace draftkit::dwg
