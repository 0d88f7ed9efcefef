// Class names of a drawing's class list mapped to the record type codes the readers know.
#pragma once

#include <cstdint>
#include <string_view>

namespace draftkit::dwg::object_reader {

// Type codes of kinds that have no fixed code in the file: the package's own numbering.
inline constexpr std::uint16_t kTypeMPolygon = 0xFFE4;
inline constexpr std::uint16_t kTypePointCloudEx = 0xFFE5;
inline constexpr std::uint16_t kTypePointCloud = 0xFFE6;
inline constexpr std::uint16_t kTypeCoordinationModel = 0xFFE7;
inline constexpr std::uint16_t kTypeGeoPositionMarker = 0xFFE8;
inline constexpr std::uint16_t kTypeRemoteText = 0xFFE9;
inline constexpr std::uint16_t kTypeArcAlignedText = 0xFFEA;
inline constexpr std::uint16_t kTypeSectionObject = 0xFFEB;
inline constexpr std::uint16_t kTypeCamera = 0xFFEC;
inline constexpr std::uint16_t kTypeLargeRadialDimension = 0xFFED;
inline constexpr std::uint16_t kTypeArcDimension = 0xFFEE;
inline constexpr std::uint16_t kTypeLight = 0xFFEF;
inline constexpr std::uint16_t kTypeAcadTable = 0xFFF0;
inline constexpr std::uint16_t kTypeHelix = 0xFFF1;
inline constexpr std::uint16_t kTypeDgnUnderlay = 0xFFF2;
inline constexpr std::uint16_t kTypeDwfUnderlay = 0xFFF3;
inline constexpr std::uint16_t kTypePdfUnderlay = 0xFFF4;
inline constexpr std::uint16_t kTypeNurbSurface = 0xFFF5;
inline constexpr std::uint16_t kTypeSweptSurface = 0xFFF6;
inline constexpr std::uint16_t kTypeRevolvedSurface = 0xFFF7;
inline constexpr std::uint16_t kTypeLoftedSurface = 0xFFF8;
inline constexpr std::uint16_t kTypeExtrudedSurface = 0xFFF9;
inline constexpr std::uint16_t kTypePlaneSurface = 0xFFFA;
inline constexpr std::uint16_t kTypeSurface = 0xFFFB;
inline constexpr std::uint16_t kTypeWipeout = 0xFFFC;
inline constexpr std::uint16_t kTypeMultiLeader = 0xFFFD;
inline constexpr std::uint16_t kTypeMesh = 0xFFFE;
inline constexpr std::uint16_t kTypeImage = 0xFFFF;

struct TypeCodeLookup {
  bool found = false;
  std::uint16_t code = 0;

  friend constexpr bool operator==(const TypeCodeLookup&, const TypeCodeLookup&) = default;
};

// The type code under which the record readers know a class, by its DXF name in any letter case
// (full Unicode upper-casing, then an exact comparison: no trimming, no prefixes).
// Not found gives {false, 0}.
TypeCodeLookup dxf_name_to_type_code(std::string_view name);

}  // namespace draftkit::dwg::object_reader
