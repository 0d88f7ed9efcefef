/*
 * Reads the HEADER section of a DXF stream into HeaderVariables and the file's release.
 * read_header_section scans pairs up to 0 ENDSEC or the end of input, looks each code 9 name up in
 * a static table that gives a value kind and a member pointer, and lets read_variable read and
 * convert the pairs that follow; names not in the table have their values skipped. A value pair
 * coded 0 or 9 is pushed back, so a variable without a value keeps its old one and the next name
 * is still seen. HeaderState carries the release and whether $DWGCODEPAGE has come from one
 * variable to the next, so the stream's text encoding is set right whichever of $ACADVER and
 * $DWGCODEPAGE arrives first.
 */
#include "draftkit/io/dxf/reader/header_section.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include <absl/container/flat_hash_map.h>

#include "draftkit/io/dxf/reader/tables/records_common.h"
#include "draftkit/text/code_page.h"

namespace draftkit::dxf {

namespace {

using H = HeaderVariables;

// How a variable's value is read and stored.
enum class Kind : std::uint8_t {
  Real,
  Int16,
  Int32,
  Int64,
  ThreeState,
  Switch,
  Flag,
  Colour,
  Character,
  Angle,
  Fraction,
  Text,
  Point2,
  Point3,
  // These four entries carry no field: read_variable writes HANDSEED, the release and DWGCODEPAGE
  // itself and drops an ignored value.
  HandleSeed,
  Release,
  CodePage,
  Ignored,
};

using HeaderField = std::variant<std::monostate, double H::*, std::int16_t H::*, std::int32_t H::*,
                           std::int64_t H::*, std::uint16_t H::*, bool H::*, Color H::*,
                           char32_t H::*, std::string H::*, Vector2 H::*, Vector3 H::*>;

// The kind decides which alternative of field store_value reads: Real, Angle and Fraction use
// double, Int16 int16_t, Int32 int32_t, Int64 int64_t, ThreeState uint16_t, Switch and Flag bool,
// Colour Color, Character char32_t, Text std::string, Point2 Vector2 and Point3 Vector3. A table
// entry whose pointer does not match its kind makes std::get throw std::bad_variant_access.
struct Variable {
  std::string_view name;
  Kind kind;
  HeaderField field;
};

// The recognised variables; each name is matched exactly.
const Variable kVariables[] = {
    // Release, identity and text encoding.
    {"$REQUIREDVERSIONS", Kind::Int64, &H::REQUIREDVERSIONS},
    {"$EXTNAMES", Kind::Flag, &H::EXTNAMES},
    {"$LASTSAVEDBY", Kind::Text, &H::LASTSAVEDBY},
    {"$FINGERPRINTGUID", Kind::Text, &H::FINGERPRINTGUID},
    {"$VERSIONGUID", Kind::Text, &H::VERSIONGUID},
    {"$PROJECTNAME", Kind::Text, &H::PROJECTNAME},
    {"$HYPERLINKBASE", Kind::Text, &H::HYPERLINKBASE},
    {"$STYLESHEET", Kind::Text, &H::STYLESHEET},
    {"$MENU", Kind::Text, &H::MENU},
    {"$HANDSEED", Kind::HandleSeed, {}},
    {"$ACADVER", Kind::Release, {}},
    {"$DWGCODEPAGE", Kind::CodePage, {}},
    {"$ACADMAINTVER", Kind::Ignored, {}},
    // Insertion bases, extents and limits.
    {"$LIMCHECK", Kind::Switch, &H::LIMCHECK},
    {"$PLIMCHECK", Kind::Switch, &H::PLIMCHECK},
    {"$LIMMIN", Kind::Point2, &H::LIMMIN},
    {"$LIMMAX", Kind::Point2, &H::LIMMAX},
    {"$PLIMMIN", Kind::Point2, &H::PLIMMIN},
    {"$PLIMMAX", Kind::Point2, &H::PLIMMAX},
    {"$INSBASE", Kind::Point3, &H::INSBASE},
    {"$EXTMIN", Kind::Point3, &H::EXTMIN},
    {"$EXTMAX", Kind::Point3, &H::EXTMAX},
    {"$PINSBASE", Kind::Point3, &H::PINSBASE},
    {"$PEXTMIN", Kind::Point3, &H::PEXTMIN},
    {"$PEXTMAX", Kind::Point3, &H::PEXTMAX},
    // Coordinate systems, views and layouts.
    {"$VIEWTWIST", Kind::Real, &H::VIEWTWIST},
    {"$PSVPSCALE", Kind::Real, &H::PSVPSCALE},
    {"$UCSORTHOVIEW", Kind::Int16, &H::UCSORTHOVIEW},
    {"$PUCSORTHOVIEW", Kind::Int16, &H::PUCSORTHOVIEW},
    {"$MAXACTVP", Kind::Int16, &H::MAXACTVP},
    {"$WORLDVIEW", Kind::Switch, &H::WORLDVIEW},
    {"$TILEMODE", Kind::Switch, &H::TILEMODE},
    {"$VISRETAIN", Kind::Switch, &H::VISRETAIN},
    {"$UCSBASE", Kind::Text, &H::UCSBASE},
    {"$UCSNAME", Kind::Text, &H::UCSNAME},
    {"$PUCSNAME", Kind::Text, &H::PUCSNAME},
    {"$UCSORG", Kind::Point3, &H::UCSORG},
    {"$UCSXDIR", Kind::Point3, &H::UCSXDIR},
    {"$UCSYDIR", Kind::Point3, &H::UCSYDIR},
    {"$PUCSORG", Kind::Point3, &H::PUCSORG},
    {"$PUCSXDIR", Kind::Point3, &H::PUCSXDIR},
    {"$PUCSYDIR", Kind::Point3, &H::PUCSYDIR},
    // Units, angles and precision.
    {"$LUNITS", Kind::Int16, &H::LUNITS},
    {"$LUPREC", Kind::Int16, &H::LUPREC},
    {"$AUNITS", Kind::Int16, &H::AUNITS},
    {"$AUPREC", Kind::Int16, &H::AUPREC},
    {"$ANGDIR", Kind::Int16, &H::ANGDIR},
    {"$INSUNITS", Kind::Int16, &H::INSUNITS},
    {"$MEASUREMENT", Kind::Int16, &H::MEASUREMENT},
    {"$COORDS", Kind::Int16, &H::COORDS},
    {"$ANGBASE", Kind::Angle, &H::ANGBASE},
    // Current properties for new objects.
    {"$CELTSCALE", Kind::Real, &H::CELTSCALE},
    {"$ELEVATION", Kind::Real, &H::ELEVATION},
    {"$PELEVATION", Kind::Real, &H::PELEVATION},
    {"$THICKNESS", Kind::Real, &H::THICKNESS},
    {"$TEXTSIZE", Kind::Real, &H::TEXTSIZE},
    {"$CMLSCALE", Kind::Real, &H::CMLSCALE},
    {"$CANNOSCALEVALUE", Kind::Real, &H::CANNOSCALEVALUE},
    {"$LTSCALE", Kind::Real, &H::LTSCALE},
    {"$TRACEWID", Kind::Real, &H::TRACEWID},
    {"$PLINEWID", Kind::Real, &H::PLINEWID},
    {"$FILLETRAD", Kind::Real, &H::FILLETRAD},
    {"$CHAMFERA", Kind::Real, &H::CHAMFERA},
    {"$CHAMFERB", Kind::Real, &H::CHAMFERB},
    {"$CHAMFERC", Kind::Real, &H::CHAMFERC},
    {"$CHAMFERD", Kind::Real, &H::CHAMFERD},
    {"$CELWEIGHT", Kind::Int16, &H::CELWEIGHT},
    {"$CEPSNTYPE", Kind::Int16, &H::CEPSNTYPE},
    {"$CMLJUST", Kind::Int16, &H::CMLJUST},
    {"$PSLTSCALE", Kind::Switch, &H::PSLTSCALE},
    {"$PLINEGEN", Kind::Switch, &H::PLINEGEN},
    {"$CECOLOR", Kind::Colour, &H::CECOLOR},
    {"$CLAYER", Kind::Text, &H::CLAYER},
    {"$CELTYPE", Kind::Text, &H::CELTYPE},
    {"$TEXTSTYLE", Kind::Text, &H::TEXTSTYLE},
    {"$DIMSTYLE", Kind::Text, &H::DIMSTYLE},
    {"$CMLSTYLE", Kind::Text, &H::CMLSTYLE},
    {"$CMLEADERSTYLE", Kind::Text, &H::CMLEADERSTYLE},
    {"$CTABLESTYLE", Kind::Text, &H::CTABLESTYLE},
    {"$CANNOSCALE", Kind::Text, &H::CANNOSCALE},
    // Drawing, editing and display modes.
    {"$PDSIZE", Kind::Real, &H::PDSIZE},
    {"$SKETCHINC", Kind::Real, &H::SKETCHINC},
    {"$FACETRES", Kind::Real, &H::FACETRES},
    {"$ATTMODE", Kind::Int16, &H::ATTMODE},
    {"$DRAGMODE", Kind::Int16, &H::DRAGMODE},
    {"$PICKSTYLE", Kind::Int16, &H::PICKSTYLE},
    {"$PDMODE", Kind::Int16, &H::PDMODE},
    {"$SPLINESEGS", Kind::Int16, &H::SPLINESEGS},
    {"$SPLINETYPE", Kind::Int16, &H::SPLINETYPE},
    {"$SURFTAB1", Kind::Int16, &H::SURFTAB1},
    {"$SURFTAB2", Kind::Int16, &H::SURFTAB2},
    {"$SURFTYPE", Kind::Int16, &H::SURFTYPE},
    {"$SURFU", Kind::Int16, &H::SURFU},
    {"$SURFV", Kind::Int16, &H::SURFV},
    {"$ISOLINES", Kind::Int16, &H::ISOLINES},
    {"$TEXTQLTY", Kind::Int16, &H::TEXTQLTY},
    {"$SHADEDGE", Kind::Int16, &H::SHADEDGE},
    {"$SHADEDIF", Kind::Int16, &H::SHADEDIF},
    {"$PROXYGRAPHICS", Kind::Int16, &H::PROXYGRAPHICS},
    {"$XCLIPFRAME", Kind::Int16, &H::XCLIPFRAME},
    {"$INDEXCTL", Kind::Int16, &H::INDEXCTL},
    {"$SORTENTS", Kind::Int16, &H::SORTENTS},
    {"$HIDETEXT", Kind::Int16, &H::HIDETEXT},
    {"$HALOGAP", Kind::Int16, &H::HALOGAP},
    {"$OBSCOLOR", Kind::Int16, &H::OBSCOLOR},
    {"$OBSLTYPE", Kind::Int16, &H::OBSLTYPE},
    {"$INTERSECTIONCOLOR", Kind::Int16, &H::INTERSECTIONCOLOR},
    {"$INTERSECTIONDISPLAY", Kind::Int16, &H::INTERSECTIONDISPLAY},
    {"$DWFFRAME", Kind::Int16, &H::DWFFRAME},
    {"$DGNFRAME", Kind::Int16, &H::DGNFRAME},
    {"$ENDCAPS", Kind::Int16, &H::ENDCAPS},
    {"$JOINSTYLE", Kind::Int16, &H::JOINSTYLE},
    {"$TREEDEPTH", Kind::Int16, &H::TREEDEPTH},
    {"$OSMODE", Kind::Int32, &H::OSMODE},
    {"$SKPOLY", Kind::ThreeState, &H::SKPOLY},
    {"$ATTDIA", Kind::Switch, &H::ATTDIA},
    {"$ATTREQ", Kind::Switch, &H::ATTREQ},
    {"$BLIPMODE", Kind::Switch, &H::BLIPMODE},
    {"$FILLMODE", Kind::Switch, &H::FILLMODE},
    {"$MIRRTEXT", Kind::Switch, &H::MIRRTEXT},
    {"$ORTHOMODE", Kind::Switch, &H::ORTHOMODE},
    {"$QTEXTMODE", Kind::Switch, &H::QTEXTMODE},
    {"$REGENMODE", Kind::Switch, &H::REGENMODE},
    {"$DELOBJ", Kind::Switch, &H::DELOBJ},
    {"$DISPSILH", Kind::Switch, &H::DISPSILH},
    {"$SPLFRAME", Kind::Switch, &H::SPLFRAME},
    {"$USRTIMER", Kind::Switch, &H::USRTIMER},
    {"$XEDIT", Kind::Flag, &H::XEDIT},
    {"$LWDISPLAY", Kind::Flag, &H::LWDISPLAY},
    {"$PSTYLEMODE", Kind::Flag, &H::PSTYLEMODE},
    {"$OLESTARTUP", Kind::Flag, &H::OLESTARTUP},
    {"$SKTOLERANCE", Kind::Fraction, &H::SKTOLERANCE},
    // Dates and times.
    {"$TDCREATE", Kind::Real, &H::TDCREATE},
    {"$TDUCREATE", Kind::Real, &H::TDUCREATE},
    {"$TDUPDATE", Kind::Real, &H::TDUPDATE},
    {"$TDUUPDATE", Kind::Real, &H::TDUUPDATE},
    {"$TDINDWG", Kind::Real, &H::TDINDWG},
    {"$TDUSRTIMER", Kind::Real, &H::TDUSRTIMER},
    // User variables.
    {"$USERR1", Kind::Real, &H::USERR1},
    {"$USERR2", Kind::Real, &H::USERR2},
    {"$USERR3", Kind::Real, &H::USERR3},
    {"$USERR4", Kind::Real, &H::USERR4},
    {"$USERR5", Kind::Real, &H::USERR5},
    {"$USERI1", Kind::Int16, &H::USERI1},
    {"$USERI2", Kind::Int16, &H::USERI2},
    {"$USERI3", Kind::Int16, &H::USERI3},
    {"$USERI4", Kind::Int16, &H::USERI4},
    {"$USERI5", Kind::Int16, &H::USERI5},
    // Solids, lofting, history, camera and location.
    {"$LOFTANG1", Kind::Real, &H::LOFTANG1},
    {"$LOFTANG2", Kind::Real, &H::LOFTANG2},
    {"$LOFTMAG1", Kind::Real, &H::LOFTMAG1},
    {"$LOFTMAG2", Kind::Real, &H::LOFTMAG2},
    {"$CAMERAHEIGHT", Kind::Real, &H::CAMERAHEIGHT},
    {"$LENSLENGTH", Kind::Real, &H::LENSLENGTH},
    {"$STEPSIZE", Kind::Real, &H::STEPSIZE},
    {"$STEPSPERSEC", Kind::Real, &H::STEPSPERSEC},
    {"$NORTHDIRECTION", Kind::Real, &H::NORTHDIRECTION},
    {"$LATITUDE", Kind::Real, &H::LATITUDE},
    {"$LONGITUDE", Kind::Real, &H::LONGITUDE},
    {"$SHADOWPLANELOCATION", Kind::Real, &H::SHADOWPLANELOCATION},
    {"$LOFTPARAM", Kind::Int16, &H::LOFTPARAM},
    {"$LOFTNORMALS", Kind::Int16, &H::LOFTNORMALS},
    {"$TIMEZONE", Kind::Int32, &H::TIMEZONE},
    {"$SHOWHIST", Kind::ThreeState, &H::SHOWHIST},
    {"$SOLIDHIST", Kind::Switch, &H::SOLIDHIST},
    {"$CAMERADISPLAY", Kind::Flag, &H::CAMERADISPLAY},
    // Dimension variables.
    {"$DIMALTF", Kind::Real, &H::DIMALTF},
    {"$DIMALTRND", Kind::Real, &H::DIMALTRND},
    {"$DIMASZ", Kind::Real, &H::DIMASZ},
    {"$DIMCEN", Kind::Real, &H::DIMCEN},
    {"$DIMDLE", Kind::Real, &H::DIMDLE},
    {"$DIMDLI", Kind::Real, &H::DIMDLI},
    {"$DIMEXE", Kind::Real, &H::DIMEXE},
    {"$DIMEXO", Kind::Real, &H::DIMEXO},
    {"$DIMGAP", Kind::Real, &H::DIMGAP},
    {"$DIMLFAC", Kind::Real, &H::DIMLFAC},
    {"$DIMRND", Kind::Real, &H::DIMRND},
    {"$DIMSCALE", Kind::Real, &H::DIMSCALE},
    {"$DIMTFAC", Kind::Real, &H::DIMTFAC},
    {"$DIMTM", Kind::Real, &H::DIMTM},
    {"$DIMTP", Kind::Real, &H::DIMTP},
    {"$DIMTSZ", Kind::Real, &H::DIMTSZ},
    {"$DIMTVP", Kind::Real, &H::DIMTVP},
    {"$DIMTXT", Kind::Real, &H::DIMTXT},
    {"$DIMADEC", Kind::Int16, &H::DIMADEC},
    {"$DIMALTD", Kind::Int16, &H::DIMALTD},
    {"$DIMALTTD", Kind::Int16, &H::DIMALTTD},
    {"$DIMALTTZ", Kind::Int16, &H::DIMALTTZ},
    {"$DIMALTU", Kind::Int16, &H::DIMALTU},
    {"$DIMALTZ", Kind::Int16, &H::DIMALTZ},
    {"$DIMASSOC", Kind::Int16, &H::DIMASSOC},
    {"$DIMATFIT", Kind::Int16, &H::DIMFIT},  // $DIMFIT and $DIMATFIT share one field
    {"$DIMAUNIT", Kind::Int16, &H::DIMAUNIT},
    {"$DIMAZIN", Kind::Int16, &H::DIMAZIN},
    {"$DIMDEC", Kind::Int16, &H::DIMDEC},
    {"$DIMFIT", Kind::Int16, &H::DIMFIT},
    {"$DIMFRAC", Kind::Int16, &H::DIMFRAC},
    {"$DIMJUST", Kind::Int16, &H::DIMJUST},
    {"$DIMLUNIT", Kind::Int16, &H::DIMLUNIT},
    {"$DIMLWD", Kind::Int16, &H::DIMLWD},
    {"$DIMLWE", Kind::Int16, &H::DIMLWE},
    {"$DIMTAD", Kind::Int16, &H::DIMTAD},
    {"$DIMTDEC", Kind::Int16, &H::DIMTDEC},
    {"$DIMTMOVE", Kind::Int16, &H::DIMTMOVE},
    {"$DIMTOLJ", Kind::Int16, &H::DIMTOLJ},
    {"$DIMTZIN", Kind::Int16, &H::DIMTZIN},
    {"$DIMZIN", Kind::Int16, &H::DIMZIN},
    {"$DIMALT", Kind::Switch, &H::DIMALT},
    {"$DIMASO", Kind::Switch, &H::DIMASO},
    {"$DIMLIM", Kind::Switch, &H::DIMLIM},
    {"$DIMSAH", Kind::Switch, &H::DIMSAH},
    {"$DIMSD1", Kind::Switch, &H::DIMSD1},
    {"$DIMSD2", Kind::Switch, &H::DIMSD2},
    {"$DIMSE1", Kind::Switch, &H::DIMSE1},
    {"$DIMSE2", Kind::Switch, &H::DIMSE2},
    {"$DIMSHO", Kind::Switch, &H::DIMSHO},
    {"$DIMSOXD", Kind::Switch, &H::DIMSOXD},
    {"$DIMTIH", Kind::Switch, &H::DIMTIH},
    {"$DIMTIX", Kind::Switch, &H::DIMTIX},
    {"$DIMTOFL", Kind::Switch, &H::DIMTOFL},
    {"$DIMTOH", Kind::Switch, &H::DIMTOH},
    {"$DIMTOL", Kind::Switch, &H::DIMTOL},
    {"$DIMUPT", Kind::Switch, &H::DIMUPT},
    {"$DIMCLRD", Kind::Colour, &H::DIMCLRD},
    {"$DIMCLRE", Kind::Colour, &H::DIMCLRE},
    {"$DIMCLRT", Kind::Colour, &H::DIMCLRT},
    {"$DIMDSEP", Kind::Character, &H::DIMDSEP},
    {"$DIMAPOST", Kind::Text, &H::DIMAPOST},
    {"$DIMBLK", Kind::Text, &H::DIMBLK},
    {"$DIMBLK1", Kind::Text, &H::DIMBLK1},
    {"$DIMBLK2", Kind::Text, &H::DIMBLK2},
    {"$DIMLDRBLK", Kind::Text, &H::DIMLDRBLK},
    {"$DIMPOST", Kind::Text, &H::DIMPOST},
};

// The table entry for an exact, case-sensitive variable name, or null when the name is not
// recognised.
const Variable* find_variable(std::string_view name) {
  // Built once; lookups are read-only afterwards, so readers on several threads may share it.
  static const absl::flat_hash_map<std::string_view, const Variable*> index = [] {
    absl::flat_hash_map<std::string_view, const Variable*> map;
    // The keys are views into kVariables, which has static storage, so they stay valid; emplace
    // keeps the first entry should a name repeat.
    for (const Variable& variable : kVariables) map.emplace(variable.name, &variable);
    return map;
  }();
  // Every name in the table is 5 to 20 characters long, from $MENU to $INTERSECTIONDISPLAY, so
  // other lengths are rejected without hashing.
  if (name.size() < 5 || name.size() > 20) return nullptr;
  const auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

// Whether v fits in std::int16_t, that is -32768 to 32767.
bool in_i16(std::int64_t v) noexcept {
  return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
}

// The next pair as a variable's value. A code-0 or code-9 pair is not a value: it is given back so
// that the section and the next variable are read as usual, and the variable keeps its value.
Result<std::optional<DxfCodePair>> read_value(DxfStreamReader& stream) {
  auto pair = stream.read_pair();
  // An error, or the end of input as an empty optional, is passed through unchanged.
  if (!pair || !*pair) return pair;
  // For a name with no value, such as 9 $CLAYER followed at once by 9 $CELTYPE, the second name
  // goes back to the stream and is read as the next variable.
  if ((*pair)->raw_code() == 0 || (*pair)->raw_code() == 9) {
    stream.push_back(std::move(**pair));
    return std::optional<DxfCodePair>();
  }
  return pair;
}

// Stores one single-pair value by the variable's kind.
void store_value(const Variable& variable, const DxfCodePair& pair, HeaderVariables& header) {
  // All three parses are made for every kind; each case below uses the ones it needs.
  const auto as_bool = pair.as_bool();
  const auto as_int = pair.as_i64();
  const auto as_real = pair.as_f64();
  switch (variable.kind) {
    case Kind::Real:
      if (as_real) header.*std::get<double H::*>(variable.field) = *as_real;
      break;
    case Kind::Angle:
      // The stored field holds the file's number multiplied by kTableDegreesToRadians, not the
      // number as written.
      if (as_real) header.*std::get<double H::*>(variable.field) = *as_real * kTableDegreesToRadians;
      break;
    case Kind::Fraction:
      if (as_real) {
        const double v = *as_real;
        // Out-of-range values are clamped and a non-finite one becomes 0.5: 1.7 stores 1.0, -0.2
        // stores 0.0 and NaN stores 0.5.
        header.*std::get<double H::*>(variable.field) = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.5;
      }
      break;
    case Kind::Int16: {
      auto& field = header.*std::get<std::int16_t H::*>(variable.field);
      // When a pair parses both ways the integer is written last and wins; an integer outside the
      // int16 range, such as 40000, leaves whatever the boolean step or the old value put there.
      if (as_bool) field = *as_bool ? 1 : 0;
      if (as_int && in_i16(*as_int)) field = static_cast<std::int16_t>(*as_int);
      break;
    }
    case Kind::Int32: {
      auto& field = header.*std::get<std::int32_t H::*>(variable.field);
      if (as_bool) field = *as_bool ? 1 : 0;
      // The same rule as Int16, with the int32 range as the bound.
      if (as_int && *as_int >= std::numeric_limits<std::int32_t>::min() &&
          *as_int <= std::numeric_limits<std::int32_t>::max()) {
        field = static_cast<std::int32_t>(*as_int);
      }
      break;
    }
    case Kind::Int64:
      // Stored with no range check; a pair that is not an integer leaves the field as it was.
      if (as_int) header.*std::get<std::int64_t H::*>(variable.field) = *as_int;
      break;
    case Kind::ThreeState: {
      auto& field = header.*std::get<std::uint16_t H::*>(variable.field);
      if (as_bool) field = *as_bool ? 1 : 0;
      // Integers within the int16 range are clamped to 0..2: 5 stores 2 and -3 stores 0, while
      // 70000 is ignored apart from any boolean parse.
      if (as_int && in_i16(*as_int)) field = static_cast<std::uint16_t>(std::clamp<std::int64_t>(*as_int, 0, 2));
      break;
    }
    case Kind::Switch: {
      auto& field = header.*std::get<bool H::*>(variable.field);
      // This kind always writes: without a boolean parse the switch is on only for the integer 1,
      // so 2 or text that is not a number turns it off.
      if (as_bool) {
        field = *as_bool;
      } else {
        field = as_int && *as_int == 1;
      }
      break;
    }
    case Kind::Flag:
      // This kind always writes: true only when the pair parses as a boolean true, false for
      // anything else, so the old value is never kept.
      header.*std::get<bool H::*>(variable.field) = as_bool.value_or(false);
      break;
    case Kind::Colour: {
      auto& field = header.*std::get<Color H::*>(variable.field);
      // Both parses go through Color::from_index; the integer, when within the int16 range, is
      // applied last.
      if (as_bool) field = Color::from_index(*as_bool ? 1 : 0);
      if (as_int && in_i16(*as_int)) field = Color::from_index(static_cast<std::int16_t>(*as_int));
      break;
    }
    case Kind::Character: {
      auto& field = header.*std::get<char32_t H::*>(variable.field);
      if (as_bool) field = *as_bool ? 1 : 0;
      // Only the low eight bits of the integer are kept: 46 stores 46, 300 stores 44 and -1 stores
      // 255.
      if (as_int && in_i16(*as_int)) field = static_cast<char32_t>(static_cast<std::uint64_t>(*as_int) & 0xFFu);
      break;
    }
    case Kind::Text:
      // Text always overwrites the field with the pair's own text.
      header.*std::get<std::string H::*>(variable.field) = std::string(pair.text());
      break;
    case Kind::Point2:
    case Kind::Point3:
    case Kind::HandleSeed:
    case Kind::Release:
    case Kind::CodePage:
    case Kind::Ignored:
      break;  // read by read_variable itself
  }
}

// Bundles the two outputs with the flag that records whether $DWGCODEPAGE has been read, which
// read_variable needs across calls.
struct HeaderState {
  HeaderVariables& header;
  DxfVersion& release;
  bool code_page_seen = false;
};

// A code page that encoding_from_code_page does not recognise leaves the stream's encoding
// unchanged.
void apply_code_page(DxfStreamReader& stream, const std::string& code_page) {
  if (const auto encoding = encoding_from_code_page(code_page)) stream.set_encoding(*encoding);
}

// Reads the value of one recognised variable and stores it; points have their own readers because
// they span several pairs.
Result<void> read_variable(DxfStreamReader& stream, const Variable& variable, HeaderState& state) {
  if (variable.kind == Kind::Point2) {
    return read_header_point_2d(stream, state.header.*std::get<Vector2 H::*>(variable.field));
  }
  if (variable.kind == Kind::Point3) {
    return read_header_point_3d(stream, state.header.*std::get<Vector3 H::*>(variable.field));
  }
  auto value = read_value(stream);
  if (!value) return std::unexpected(std::move(value.error()));
  if (!*value) return {};
  const DxfCodePair& pair = **value;
  switch (variable.kind) {
    case Kind::HandleSeed:
      // A seed that is not exact hex text leaves HANDSEED unchanged.
      if (const auto seed = parse_exact_hex(pair.text())) state.header.HANDSEED = Handle{*seed};
      break;
    case Kind::Release:
      // Release text that does not parse sets DxfVersion::Unknown.
      state.release = DxfVersion::parse(pair.text()).value_or(DxfVersion::Unknown);
      // AC1021 and newer read UTF-8 whatever the code page says; for an older release the code
      // page is applied here when it came first, since it was not applied then under a release
      // that was AC1021 or newer.
      if (state.release >= DxfVersion::AC1021) {
        stream.set_encoding(StandardEncoding::Utf8);
      } else if (state.code_page_seen) {
        apply_code_page(stream, state.header.DWGCODEPAGE);
      }
      break;
    case Kind::CodePage:
      state.header.DWGCODEPAGE = std::string(pair.text());
      // The comparison uses the release known so far, which is the caller's value until $ACADVER
      // is read; the text is kept so that a later $ACADVER can still apply it.
      if (state.release < DxfVersion::AC1021) apply_code_page(stream, state.header.DWGCODEPAGE);
      state.code_page_seen = true;
      break;
    case Kind::Ignored:
      break;
    default:
      store_value(variable, pair, state.header);
      break;
  }
  return {};
}

// Drops the value pairs of a variable the reader does not know, up to the next code 0 or 9.
Result<void> skip_variable(DxfStreamReader& stream) {
  // Unlike read_value, every pair not coded 0 or 9 is consumed, so a variable with several value
  // pairs is dropped whole.
  for (;;) {
    auto pair = stream.read_pair();
    if (!pair) return std::unexpected(std::move(pair.error()));
    if (!*pair) return {};
    if ((*pair)->raw_code() == 0 || (*pair)->raw_code() == 9) {
      stream.push_back(std::move(**pair));
      return {};
    }
  }
}

}  // namespace

// Reads up to two real pairs; the code modulo 100 picks the axis, so 10 or 110 sets x and 20 or
// 120 sets y. A third pair such as a Z code is left to the section loop, which skips pairs not
// coded 9.
Result<void> read_header_point_2d(DxfStreamReader& stream, Vector2& point) {
  for (int i = 0; i < 2; ++i) {
    auto value = read_value(stream);
    if (!value) return std::unexpected(std::move(value.error()));
    if (!*value) return {};
    // A pair that does not parse as a real is consumed without changing the point.
    if (const auto v = (*value)->as_f64()) {
      const std::int32_t r = (*value)->raw_code() % 100;
      (r < 20 ? point.x : point.y) = *v;
    }
  }
  return {};
}

// Reads up to three pairs whose code modulo 100 lies in 10..39: 10 sets x, 20 sets y, and 30 or
// 1030 sets z.
Result<void> read_header_point_3d(DxfStreamReader& stream, Vector3& point) {
  for (int i = 0; i < 3; ++i) {
    auto pair = stream.read_pair();
    if (!pair) return std::unexpected(std::move(pair.error()));
    if (!*pair) return {};
    const std::int32_t r = (*pair)->raw_code() % 100;
    // Any other code, such as 9 for the next name, ends the point and goes back to the stream;
    // axes not given keep their values.
    if (r < 10 || r > 39) {
      stream.push_back(std::move(**pair));
      return {};
    }
    if (const auto v = (*pair)->as_f64()) {
      (r < 20 ? point.x : r < 30 ? point.y : point.z) = *v;
    }
  }
  return {};
}

// Reads variables until 0 ENDSEC or the end of input, both of which succeed; the first read error
// is returned, and what was stored before it stays.
Result<void> read_header_section(DxfStreamReader& stream, HeaderVariables& header, DxfVersion& release) {
  HeaderState state{header, release};
  for (;;) {
    auto pair = stream.read_pair();
    if (!pair) return std::unexpected(std::move(pair.error()));
    if (!*pair) return {};
    const DxfCodePair& current = **pair;
    if (current.raw_code() == 0 && current.text() == "ENDSEC") return {};
    // Pairs outside a variable, code 0 pairs other than ENDSEC among them, are skipped.
    if (current.raw_code() != 9) continue;
    // The name is the whole text of the code 9 pair.
    const Variable* variable = find_variable(current.text());
    Result<void> read = variable != nullptr ? read_variable(stream, *variable, state) : skip_variable(stream);
    if (!read) return read;
  }
}

}  // namespace draftkit::dxf
