#include "draftkit/io/dwg/dwg_stream_readers/object_reader/common.h"

#include <array>
#include <cstring>
#include <string>

#include "draftkit/tables/unicode_case.h"

namespace draftkit::dwg::object_reader {
namespace {

struct NameCode {
  std::string_view name;
  std::uint16_t code;
};

// 73 names, 63 codes. "ACIDBLOCKREFERENCE" is spelled as the files write it.
constexpr std::array<NameCode, 73> kNames{{
    // Entities with fixed codes.
    {"ACIDBLOCKREFERENCE", 7},
    {"ACDBVIEWREPBLOCKREFERENCE", 7},
    {"OLE2FRAME", 74},
    {"LWPOLYLINE", 77},
    {"HATCH", 78},
    {"ACAD_PROXY_ENTITY", 498},
    // Objects with fixed codes.
    {"LONG_TRANSACTION", 76},
    {"XRECORD", 79},
    {"ACDBPLACEHOLDER", 80},
    {"LAYOUT", 82},
    {"TABLECONTENT", 105},
    {"TABLESTYLE", 106},
    {"ACDBDICTIONARYWDFLT", 120},
    {"DICTIONARYVAR", 121},
    {"PLOTSETTINGS", 122},
    {"MLEADERSTYLE", 123},
    {"IMAGEDEF", 124},
    {"IMAGEDEF_REACTOR", 125},
    {"SCALE", 126},
    {"SORTENTSTABLE", 127},
    {"RASTERVARIABLES", 128},
    {"DBCOLOR", 129},
    {"WIPEOUTVARIABLES", 130},
    {"GEODATA", 131},
    {"ACDBGEODATA", 131},
    {"BLOCKVISIBILITYPARAMETER", 132},
    {"BLOCKREPRESENTATION", 133},
    {"ACDB_BLOCKREPRESENTATION_DATA", 133},
    {"SPATIALFILTER", 134},
    {"SPATIAL_FILTER", 134},
    {"PDFDEFINITION", 135},
    {"DWFDEFINITION", 136},
    {"DGNDEFINITION", 137},
    {"FIELD", 138},
    {"ACDBFIELD", 138},
    {"FIELDLIST", 139},
    {"ACDBFIELDLIST", 139},
    {"VISUALSTYLE", 140},
    {"MATERIAL", 141},
    {"OBJECT_PTR", 142},
    {"ACAD_PROXY_OBJECT", 499},
    // The package's own codes.
    {"MPOLYGON", kTypeMPolygon},
    {"POINTCLOUDEX", kTypePointCloudEx},
    {"ACDBPOINTCLOUDEX", kTypePointCloudEx},
    {"POINTCLOUD", kTypePointCloud},
    {"ACDBPOINTCLOUD", kTypePointCloud},
    {"NAVISWORKSMODEL", kTypeCoordinationModel},
    {"COORDINATION_MODEL", kTypeCoordinationModel},
    {"POSITIONMARKER", kTypeGeoPositionMarker},
    {"GEOPOSITIONMARKER", kTypeGeoPositionMarker},
    {"RTEXT", kTypeRemoteText},
    {"ARCALIGNEDTEXT", kTypeArcAlignedText},
    {"SECTIONOBJECT", kTypeSectionObject},
    {"CAMERA", kTypeCamera},
    {"LARGE_RADIAL_DIMENSION", kTypeLargeRadialDimension},
    {"ARC_DIMENSION", kTypeArcDimension},
    {"LIGHT", kTypeLight},
    {"ACAD_TABLE", kTypeAcadTable},
    {"HELIX", kTypeHelix},
    {"DGNUNDERLAY", kTypeDgnUnderlay},
    {"DWFUNDERLAY", kTypeDwfUnderlay},
    {"PDFUNDERLAY", kTypePdfUnderlay},
    {"NURBSURFACE", kTypeNurbSurface},
    {"SWEPTSURFACE", kTypeSweptSurface},
    {"REVOLVEDSURFACE", kTypeRevolvedSurface},
    {"LOFTEDSURFACE", kTypeLoftedSurface},
    {"EXTRUDEDSURFACE", kTypeExtrudedSurface},
    {"PLANESURFACE", kTypePlaneSurface},
    {"SURFACE", kTypeSurface},
    {"WIPEOUT", kTypeWipeout},
    {"MULTILEADER", kTypeMultiLeader},
    {"MESH", kTypeMesh},
    {"IMAGE", kTypeImage},
}};

// The longest name decides how much upper-casing work is ever worth doing.
constexpr std::size_t kLongestName = [] {
  std::size_t n = 0;
  for (const auto& e : kNames) n = e.name.size() > n ? e.name.size() : n;
  return n;
}();

constexpr bool kNoEmptyName = [] {
  for (const auto& e : kNames) {
    if (e.name.empty()) return false;
  }
  return true;
}();
static_assert(kNoEmptyName, "every row of the name table is filled");

}  // namespace

TypeCodeLookup dxf_name_to_type_code(std::string_view name) {
  bool ascii = true;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  // Upper-casing never shortens ASCII, so a long ASCII name cannot match. Non-ASCII text can
  // shrink or grow under full case mapping ("ﬁ" -> "FI"), so it always takes the Unicode path.
  if (ascii && name.size() > kLongestName) return {};
  std::string upper;
  if (ascii) {
    upper.assign(name);
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  } else {
    upper = unicode_upper(name);
  }
  for (const auto& e : kNames) {
    if (e.name.size() == upper.size() &&
        std::memcmp(e.name.data(), upper.data(), upper.size()) == 0) {
      return {true, e.code};
    }
  }
  return {};
}

}  // namespace draftkit::dwg::object_reader
