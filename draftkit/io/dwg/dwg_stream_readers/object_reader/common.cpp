/*
 * Maps a DXF class name, in any letter case, to the record type code the readers use, by scanning
 * one fixed compile-time table from top to bottom. Several spellings of one class can share a
 * code, so one code can have more than one row. ASCII input is upper-cased byte by byte, and any
 * other text goes through `unicode_upper`. Two constexpr lambdas run over the table at compile
 * time: one finds the longest name, which lets long ASCII input be rejected early, and one checks
 * that no row is empty, so an empty input can never match.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/common.h"

#include <array>
#include <cstring>
#include <string>

#include "draftkit/io/dwg/dwg_type_codes.h"
#include "draftkit/tables/unicode_case.h"

namespace draftkit::dwg::object_reader {
namespace {

// One table row: the upper-case spelling to compare against, and the type code it resolves to. The
// names view string literals, so rows never own or copy text.
struct NameCode {
  std::string_view name;
  std::uint16_t code;
};

// 73 names, 63 codes. "ACIDBLOCKREFERENCE" is spelled as the files write it.
constexpr std::array<NameCode, 73> kNames{{
    // Entities with fixed codes.
    {"ACIDBLOCKREFERENCE", kTypeInsert},
    {"ACDBVIEWREPBLOCKREFERENCE", kTypeInsert},
    {"OLE2FRAME", kTypeOle2frame},
    {"LWPOLYLINE", kTypeLwpolyline},
    {"HATCH", kTypeHatch},
    {"ACAD_PROXY_ENTITY", kTypeAcadProxyEntity},
    // Objects with fixed codes.
    {"LONG_TRANSACTION", kTypeLongTransaction},
    {"XRECORD", kTypeXrecord},
    {"ACDBPLACEHOLDER", kTypeAcdbPlaceholder},
    {"LAYOUT", kTypeLayout},
    {"TABLECONTENT", kTypeTableContent},
    {"TABLESTYLE", kTypeTableStyle},
    {"ACDBDICTIONARYWDFLT", kTypeAcdbDictionaryWdflt},
    {"DICTIONARYVAR", kTypeDictionaryVar},
    {"PLOTSETTINGS", kTypePlotSettings},
    {"MLEADERSTYLE", kTypeMleaderStyle},
    {"IMAGEDEF", kTypeImageDef},
    {"IMAGEDEF_REACTOR", kTypeImageDefReactor},
    {"SCALE", kTypeScale},
    {"SORTENTSTABLE", kTypeSortEntsTable},
    {"RASTERVARIABLES", kTypeRasterVariables},
    {"DBCOLOR", kTypeDbColor},
    {"WIPEOUTVARIABLES", kTypeWipeoutVariables},
    {"GEODATA", kTypeGeoData},
    {"ACDBGEODATA", kTypeGeoData},
    {"BLOCKVISIBILITYPARAMETER", kTypeBlockVisibilityParameter},
    {"BLOCKREPRESENTATION", kTypeBlockRepresentation},
    {"ACDB_BLOCKREPRESENTATION_DATA", kTypeBlockRepresentation},
    {"SPATIALFILTER", kTypeSpatialFilter},
    {"SPATIAL_FILTER", kTypeSpatialFilter},
    {"PDFDEFINITION", kTypePdfDefinition},
    {"DWFDEFINITION", kTypeDwfDefinition},
    {"DGNDEFINITION", kTypeDgnDefinition},
    {"FIELD", kTypeField},
    {"ACDBFIELD", kTypeField},
    {"FIELDLIST", kTypeFieldList},
    {"ACDBFIELDLIST", kTypeFieldList},
    {"VISUALSTYLE", kTypeVisualStyle},
    {"MATERIAL", kTypeMaterial},
    {"OBJECT_PTR", kTypeObjectPtr},
    {"ACAD_PROXY_OBJECT", kTypeAcadProxyObject},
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
  // Running maximum over every row. The enclosing lambda is called in a constexpr initializer, so
  // this runs at compile time and the table can grow without any manual upkeep.
  for (const auto& e : kNames) n = e.name.size() > n ? e.name.size() : n;
  return n;
}();

// Compile-time proof that no row has length zero. Because of it, an empty input (upper-cased to an
// empty string) fails every size comparison below and returns not found.
constexpr bool kNoEmptyName = [] {
  for (const auto& e : kNames) {
    if (e.name.empty()) return false;
  }
  return true;
}();
static_assert(kNoEmptyName, "every row of the name table is filled");

}  // namespace

// Classifies the input as ASCII or not, upper-cases it along the matching path, and then compares
// it against each row by length and bytes. It returns the first row that matches exactly.
TypeCodeLookup dxf_name_to_type_code(std::string_view name) {
  bool ascii = true;
  // One byte at or above 0x80 is enough to send the whole name down the Unicode path, so the scan
  // stops there.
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
      // Only a to z change; digits, underscores and other bytes pass through untouched. For
      // example, "AcDb_x" becomes "ACDB_X".
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  } else {
    upper = unicode_upper(name);
  }
  // Rows are checked in table order, so if a spelling were ever listed twice, the earlier row
  // would win.
  for (const auto& e : kNames) {
    // Comparing lengths first keeps `memcmp` inside both buffers and rejects prefixes and
    // extensions. For example, "HATC" (4 bytes) never matches "HATCH" (5 bytes).
    if (e.name.size() == upper.size() &&
        std::memcmp(e.name.data(), upper.data(), upper.size()) == 0) {
      return {true, e.code};
    }
  }
  // Default construction gives `{false, 0}`, which is the not-found result the header promises.
  return {};
}

}  // namespace draftkit::dwg::object_reader
