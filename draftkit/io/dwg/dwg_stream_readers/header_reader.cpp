/*
 * Decodes the header variables section into HeaderVariables. read_header_section_data checks the
 * frame (length, 16-byte sentinel, size word, data extent), hands the data to a SectionReader, and
 * read_header_fields then walks kLayout once in stored order, reading each field the release
 * stores and storing or dropping its value through the Store visitor. SectionReader hides the two
 * stream setups: a single bit stream before AC1021, and from AC1021 a merged reader whose texts
 * and handles come from their own streams. Reads do not fail one by one; the reader's error is
 * checked once after the whole layout.
 */
#include "draftkit/io/dwg/dwg_stream_readers/header_reader.h"

#include <algorithm>
#include <array>
#include <memory>

#include <fmt/format.h>

#include "draftkit/io/dwg/dwg_stream_readers/section_frame.h"
#include "draftkit/types/byte_cursor.h"
#include "draftkit/types/line_weight.h"

namespace draftkit::dwg {
namespace header_reader {

// The main bit stream of either setup; numbers, colours and dates are always read from here.
DwgBitReader& SectionReader::main() noexcept {
  if (auto* merged = std::get_if<DwgMergedReader>(&reader_)) return merged->main();
  return std::get<DwgBitReader>(reader_);
}

// Before AC1021 a text is an inline TV in the main stream; the merged reader takes it from its
// string stream instead.
std::string SectionReader::read_text() {
  if (auto* merged = std::get_if<DwgMergedReader>(&reader_)) return merged->read_text();
  return std::get<DwgBitReader>(reader_).read_variable_text();
}

// A handle reference with base handle 0; the single stream reads it inline, the merged reader from
// wherever it keeps handles.
Handle SectionReader::read_handle() {
  if (auto* merged = std::get_if<DwgMergedReader>(&reader_)) return merged->read_handle();
  return std::get<DwgBitReader>(reader_).read_handle_reference(Handle{}).handle;
}

// The same read as read_handle for the single stream; with the merged reader it stays in the main
// stream, which the HANDSEED field relies on.
Handle SectionReader::read_main_handle() {
  if (auto* merged = std::get_if<DwgMergedReader>(&reader_)) return merged->read_main_handle();
  return std::get<DwgBitReader>(reader_).read_handle_reference(Handle{}).handle;
}

// Reports the error state of whichever reader is active; callers check it once after a run of
// reads rather than after each read.
Result<void> SectionReader::check_error() const {
  if (const auto* merged = std::get_if<DwgMergedReader>(&reader_)) return merged->check_error();
  return std::get<DwgBitReader>(reader_).check_error();
}

// Fails only when the release maps to no DWG version family. The bytes are copied into a shared
// buffer that the reader holds, so the span need not outlive it.
Result<SectionReader> SectionReader::with_encoding(std::span<const std::uint8_t> data,
                                                   DxfVersion release,
                                                   const dxf::LegacyEncoding& encoding) {
  auto family = DwgVersion::from_dxf_version(release);
  if (!family) return std::unexpected(std::move(family.error()));
  auto bytes = std::make_shared<const ByteBuffer>(data.begin(), data.end());
  // AC1021 is the first release with split streams; anything older reads everything from one
  // stream.
  if (release < DxfVersion::AC1021) {
    return SectionReader(DwgBitReader(std::move(bytes), *family, release, encoding), release);
  }
  auto merged = DwgMergedReader::over_bytes(std::move(bytes), *family, release, encoding);
  // Bit positions count from the start of the data, this RL included; the main stream goes on
  // right after it.
  const std::int64_t main_and_string_bits = merged.main().read_raw_long();
  // Places the string and handle streams from that count before any field is read, so later texts
  // and handles come from their own streams.
  merged.setup_text_and_handle(main_and_string_bits);
  return SectionReader(std::move(merged), release);
}

namespace {

using HV = HeaderVariables;

// Which releases store a field.
enum class When : std::uint8_t {
  All,
  R13_14,        // AC1012, AC1014
  Before2004,    // before AC1018
  R2000Plus,     // AC1015 and later
  R2004Plus,     // AC1018 and later
  R2007Plus,     // AC1021 and later
  R2010Plus,     // AC1024 and later
  R2013Plus,     // AC1027 and later
  UpTo2000,      // AC1012 to AC1015
  R2000And2004,  // AC1015 and AC1018
  R14Plus,       // AC1014 and later
};

// Compares the release with the bounds of each set; R13_14 and UpTo2000 also hold for any value
// below AC1012, and a value outside the enum is never stored.
bool stored_in(When when, DxfVersion v) noexcept {
  switch (when) {
    case When::All: return true;
    case When::R13_14: return v <= DxfVersion::AC1014;
    case When::Before2004: return v < DxfVersion::AC1018;
    case When::R2000Plus: return v >= DxfVersion::AC1015;
    case When::R2004Plus: return v >= DxfVersion::AC1018;
    case When::R2007Plus: return v >= DxfVersion::AC1021;
    case When::R2010Plus: return v >= DxfVersion::AC1024;
    case When::R2013Plus: return v >= DxfVersion::AC1027;
    case When::UpTo2000: return v <= DxfVersion::AC1015;
    case When::R2000And2004: return v == DxfVersion::AC1015 || v == DxfVersion::AC1018;
    case When::R14Plus: return v >= DxfVersion::AC1014;
  }
  return false;
}

// How a field is stored; most are the plain DWG value codes.
enum class Code : std::uint8_t {
  B,
  BS,
  BL,
  BLL,
  BD,
  RC,
  RD2,       // 2RD
  BD3,       // 3BD
  T,         // a text (TV, or TU from the string stream)
  H,         // handle reference, base 0
  HMain,     // handle reference always from the main stream
  CMC,
  Date,      // BL day + BL milliseconds as days
  Flags,     // the R2000 flags word: CELWEIGHT, ENDCAPS, JOINSTYLE and five switches
  PlotStyleId,  // a handle present only when CEPSNTYPE is 3
  BSChar,    // BS whose low byte is a character
  RCShowHist,  // RC: 0 and 1 kept, larger values 2
};

using Target = std::variant<std::monostate, bool HV::*, std::int16_t HV::*, std::uint16_t HV::*,
                            std::int32_t HV::*, std::int64_t HV::*, double HV::*, Vector2 HV::*,
                            Vector3 HV::*, std::string HV::*, Handle HV::*, Color HV::*,
                            char32_t HV::*>;

// One stored value of the layout. A field without target is read and dropped; `also` receives a
// copy (the universal dates).
struct Field {
  // Tested against the release before any bit is read, so a field the release does not store
  // consumes nothing.
  When when;
  Code code;
  // Left empty, the value is still read to keep the stream aligned and is then dropped.
  Target target{};
  // Receives the same value after target; in kLayout only the creation and update dates set it.
  Target also{};
};

using enum When;
using enum Code;

// The header layout, in stored order. Comments number the groups of the published layout.
constexpr Field kLayout[] = {
    {R2013Plus, BLL, &HV::REQUIREDVERSIONS},
    // Unknown values every release carries.
    {All, BD}, {All, BD}, {All, BD}, {All, BD},
    {All, T}, {All, T}, {All, T}, {All, T},
    {All, BL}, {All, BL},
    {R13_14, BS},
    {Before2004, H, &HV::CURRENT_VIEWPORT_HANDLE},
    {All, B, &HV::DIMASO}, {All, B, &HV::DIMSHO},
    {R13_14, B},  // DIMSAV
    {All, B, &HV::PLINEGEN}, {All, B, &HV::ORTHOMODE}, {All, B, &HV::REGENMODE},
    {All, B, &HV::FILLMODE}, {All, B, &HV::QTEXTMODE}, {All, B, &HV::PSLTSCALE},
    {All, B, &HV::LIMCHECK},
    {R13_14, B, &HV::BLIPMODE},
    {R2004Plus, B},
    {All, B, &HV::USRTIMER}, {All, B, &HV::SKPOLY}, {All, B, &HV::ANGDIR},
    {All, B, &HV::SPLFRAME},
    {R13_14, B, &HV::ATTREQ}, {R13_14, B, &HV::ATTDIA},
    {All, B, &HV::MIRRTEXT}, {All, B, &HV::WORLDVIEW},
    {R13_14, B},  // WIREFRAME
    {All, B, &HV::TILEMODE}, {All, B, &HV::PLIMCHECK}, {All, B, &HV::VISRETAIN},
    {R13_14, B, &HV::DELOBJ},
    {All, B, &HV::DISPSILH},
    {All, B},  // PELLIPSE
    {All, BS, &HV::PROXYGRAPHICS},
    {R13_14, BS, &HV::DRAGMODE},
    {All, BS, &HV::TREEDEPTH}, {All, BS, &HV::LUNITS}, {All, BS, &HV::LUPREC},
    {All, BS, &HV::AUNITS}, {All, BS, &HV::AUPREC},
    {R13_14, BS, &HV::OSMODE},
    {All, BS, &HV::ATTMODE},
    {R13_14, BS, &HV::COORDS},
    {All, BS, &HV::PDMODE},
    {R13_14, BS, &HV::PICKSTYLE},
    {R2004Plus, BL}, {R2004Plus, BL}, {R2004Plus, BL},
    {All, BS, &HV::USERI1}, {All, BS, &HV::USERI2}, {All, BS, &HV::USERI3},
    {All, BS, &HV::USERI4}, {All, BS, &HV::USERI5}, {All, BS, &HV::SPLINESEGS},
    {All, BS, &HV::SURFU}, {All, BS, &HV::SURFV}, {All, BS, &HV::SURFTYPE},
    {All, BS, &HV::SURFTAB1}, {All, BS, &HV::SURFTAB2}, {All, BS, &HV::SPLINETYPE},
    {All, BS, &HV::SHADEDGE}, {All, BS, &HV::SHADEDIF},
    {All, BS},  // UNITMODE
    {All, BS, &HV::MAXACTVP}, {All, BS, &HV::ISOLINES}, {All, BS, &HV::CMLJUST},
    {All, BS, &HV::TEXTQLTY},
    {All, BD, &HV::LTSCALE}, {All, BD, &HV::TEXTSIZE}, {All, BD, &HV::TRACEWID},
    {All, BD, &HV::SKETCHINC}, {All, BD, &HV::FILLETRAD}, {All, BD, &HV::THICKNESS},
    {All, BD, &HV::ANGBASE}, {All, BD, &HV::PDSIZE}, {All, BD, &HV::PLINEWID},
    {All, BD, &HV::USERR1}, {All, BD, &HV::USERR2}, {All, BD, &HV::USERR3},
    {All, BD, &HV::USERR4}, {All, BD, &HV::USERR5}, {All, BD, &HV::CHAMFERA},
    {All, BD, &HV::CHAMFERB}, {All, BD, &HV::CHAMFERC}, {All, BD, &HV::CHAMFERD},
    {All, BD, &HV::FACETRES}, {All, BD, &HV::CMLSCALE}, {All, BD, &HV::CELTSCALE},
    {All, T, &HV::MENU},
    {All, Date, &HV::TDCREATE, &HV::TDUCREATE},
    {All, Date, &HV::TDUPDATE, &HV::TDUUPDATE},
    {R2004Plus, BL}, {R2004Plus, BL}, {R2004Plus, BL},
    {All, Date, &HV::TDINDWG}, {All, Date, &HV::TDUSRTIMER},
    {All, CMC, &HV::CECOLOR},
    {All, HMain, &HV::HANDSEED},
    {All, H, &HV::CLAYER_HANDLE}, {All, H, &HV::TEXTSTYLE_HANDLE},
    {All, H, &HV::CELTYPE_HANDLE},
    {R2007Plus, H, &HV::CMATERIAL_HANDLE},
    {All, H, &HV::DIMSTYLE_HANDLE}, {All, H, &HV::CMLSTYLE_HANDLE},
    {R2000Plus, BD, &HV::PSVPSCALE},
    // Paper space.
    {All, BD3, &HV::PINSBASE}, {All, BD3, &HV::PEXTMIN}, {All, BD3, &HV::PEXTMAX},
    {All, RD2, &HV::PLIMMIN}, {All, RD2, &HV::PLIMMAX}, {All, BD, &HV::PELEVATION},
    {All, BD3, &HV::PUCSORG}, {All, BD3, &HV::PUCSXDIR}, {All, BD3, &HV::PUCSYDIR},
    {All, H},  // PUCSNAME
    {R2000Plus, H, &HV::PUCSORTHOREF_HANDLE}, {R2000Plus, BS, &HV::PUCSORTHOVIEW},
    {R2000Plus, H},  // PUCSBASE, then the six orthographic origins
    {R2000Plus, BD3}, {R2000Plus, BD3}, {R2000Plus, BD3},
    {R2000Plus, BD3}, {R2000Plus, BD3}, {R2000Plus, BD3},
    // Model space.
    {All, BD3, &HV::INSBASE}, {All, BD3, &HV::EXTMIN}, {All, BD3, &HV::EXTMAX},
    {All, RD2, &HV::LIMMIN}, {All, RD2, &HV::LIMMAX}, {All, BD, &HV::ELEVATION},
    {All, BD3, &HV::UCSORG}, {All, BD3, &HV::UCSXDIR}, {All, BD3, &HV::UCSYDIR},
    {All, H},  // UCSNAME
    {R2000Plus, H, &HV::UCSORTHOREF_HANDLE}, {R2000Plus, BS, &HV::UCSORTHOVIEW},
    {R2000Plus, H},  // UCSBASE, then the six orthographic origins
    {R2000Plus, BD3}, {R2000Plus, BD3}, {R2000Plus, BD3},
    {R2000Plus, BD3}, {R2000Plus, BD3}, {R2000Plus, BD3},
    {R2000Plus, T, &HV::DIMPOST}, {R2000Plus, T, &HV::DIMAPOST},
    // Dimension variables of R13 and R14.
    {R13_14, B, &HV::DIMTOL}, {R13_14, B, &HV::DIMLIM}, {R13_14, B, &HV::DIMTIH},
    {R13_14, B, &HV::DIMTOH}, {R13_14, B, &HV::DIMSE1}, {R13_14, B, &HV::DIMSE2},
    {R13_14, B, &HV::DIMALT}, {R13_14, B, &HV::DIMTOFL}, {R13_14, B, &HV::DIMSAH},
    {R13_14, B, &HV::DIMTIX}, {R13_14, B, &HV::DIMSOXD},
    {R13_14, RC, &HV::DIMALTD}, {R13_14, RC, &HV::DIMZIN},
    {R13_14, B, &HV::DIMSD1}, {R13_14, B, &HV::DIMSD2},
    {R13_14, RC, &HV::DIMTOLJ}, {R13_14, RC, &HV::DIMJUST}, {R13_14, RC, &HV::DIMFIT},
    {R13_14, B, &HV::DIMUPT},
    {R13_14, RC, &HV::DIMTZIN}, {R13_14, RC, &HV::DIMALTZ}, {R13_14, RC, &HV::DIMALTTZ},
    {R13_14, RC, &HV::DIMTAD},
    {R13_14, BS},  // DIMUNIT
    {R13_14, BS, &HV::DIMAUNIT}, {R13_14, BS, &HV::DIMDEC}, {R13_14, BS, &HV::DIMTDEC},
    {R13_14, BS, &HV::DIMALTU}, {R13_14, BS, &HV::DIMALTTD},
    {R13_14, H, &HV::DIMTXSTY_HANDLE},
    {All, BD, &HV::DIMSCALE}, {All, BD, &HV::DIMASZ}, {All, BD, &HV::DIMEXO},
    {All, BD, &HV::DIMDLI}, {All, BD, &HV::DIMEXE}, {All, BD, &HV::DIMRND},
    {All, BD, &HV::DIMDLE}, {All, BD, &HV::DIMTP}, {All, BD, &HV::DIMTM},
    {R2007Plus, BD}, {R2007Plus, BD}, {R2007Plus, BS}, {R2007Plus, CMC},  // DIMFXL .. DIMTFILLCLR
    {R2000Plus, B, &HV::DIMTOL}, {R2000Plus, B, &HV::DIMLIM}, {R2000Plus, B, &HV::DIMTIH},
    {R2000Plus, B, &HV::DIMTOH}, {R2000Plus, B, &HV::DIMSE1}, {R2000Plus, B, &HV::DIMSE2},
    {R2000Plus, BS, &HV::DIMTAD}, {R2000Plus, BS, &HV::DIMZIN}, {R2000Plus, BS, &HV::DIMAZIN},
    {R2007Plus, BS},  // DIMARCSYM
    {All, BD, &HV::DIMTXT}, {All, BD, &HV::DIMCEN}, {All, BD, &HV::DIMTSZ},
    {All, BD, &HV::DIMALTF}, {All, BD, &HV::DIMLFAC}, {All, BD, &HV::DIMTVP},
    {All, BD, &HV::DIMTFAC}, {All, BD, &HV::DIMGAP},
    {R13_14, T, &HV::DIMPOST}, {R13_14, T, &HV::DIMAPOST}, {R13_14, T, &HV::DIMBLK},
    {R13_14, T, &HV::DIMBLK1}, {R13_14, T, &HV::DIMBLK2},
    {R2000Plus, BD, &HV::DIMALTRND}, {R2000Plus, B, &HV::DIMALT},
    {R2000Plus, BS, &HV::DIMALTD}, {R2000Plus, B, &HV::DIMTOFL}, {R2000Plus, B, &HV::DIMSAH},
    {R2000Plus, B, &HV::DIMTIX}, {R2000Plus, B, &HV::DIMSOXD},
    {All, CMC, &HV::DIMCLRD}, {All, CMC, &HV::DIMCLRE}, {All, CMC, &HV::DIMCLRT},
    {R2000Plus, BS, &HV::DIMADEC}, {R2000Plus, BS, &HV::DIMDEC}, {R2000Plus, BS, &HV::DIMTDEC},
    {R2000Plus, BS, &HV::DIMALTU}, {R2000Plus, BS, &HV::DIMALTTD},
    {R2000Plus, BS, &HV::DIMAUNIT}, {R2000Plus, BS, &HV::DIMFRAC},
    {R2000Plus, BS, &HV::DIMLUNIT},
    {R2000Plus, BSChar, &HV::DIMDSEP},
    {R2000Plus, BS, &HV::DIMTMOVE}, {R2000Plus, BS, &HV::DIMJUST},
    {R2000Plus, B, &HV::DIMSD1}, {R2000Plus, B, &HV::DIMSD2},
    {R2000Plus, BS, &HV::DIMTOLJ}, {R2000Plus, BS, &HV::DIMTZIN},
    {R2000Plus, BS, &HV::DIMALTZ}, {R2000Plus, BS, &HV::DIMALTTZ},
    {R2000Plus, B, &HV::DIMUPT}, {R2000Plus, BS, &HV::DIMFIT},  // DIMATFIT
    {R2000And2004, H, &HV::DIMTXSTY_HANDLE},
    {R2000And2004, H}, {R2000And2004, H}, {R2000And2004, H}, {R2000And2004, H},  // DIMLDRBLK ..
    {R2007Plus, B},  // DIMFXLON
    {R2010Plus, B}, {R2010Plus, BD}, {R2010Plus, T}, {R2010Plus, BD}, {R2010Plus, T},
    {R2007Plus, H, &HV::DIMTXSTY_HANDLE},
    {R2007Plus, H}, {R2007Plus, H}, {R2007Plus, H}, {R2007Plus, H},  // DIMLDRBLK .. DIMBLK2
    {R2007Plus, H, &HV::DIMLTYPE_HANDLE}, {R2007Plus, H, &HV::DIMLTEX1_HANDLE},
    {R2007Plus, H, &HV::DIMLTEX2_HANDLE},
    {R2000Plus, BS, &HV::DIMLWD}, {R2000Plus, BS, &HV::DIMLWE},
    // Table control objects.
    {All, H, &HV::BLOCK_CONTROL_HANDLE}, {All, H, &HV::LAYER_CONTROL_HANDLE},
    {All, H, &HV::STYLE_CONTROL_HANDLE}, {All, H, &HV::LINETYPE_CONTROL_HANDLE},
    {All, H, &HV::VIEW_CONTROL_HANDLE}, {All, H, &HV::UCS_CONTROL_HANDLE},
    {All, H, &HV::VPORT_CONTROL_HANDLE}, {All, H, &HV::APPID_CONTROL_HANDLE},
    {All, H, &HV::DIMSTYLE_CONTROL_HANDLE},
    {UpTo2000, H, &HV::VX_CONTROL_HANDLE},
    // Dictionaries.
    {All, H, &HV::ACAD_GROUP_HANDLE}, {All, H, &HV::ACAD_MLINESTYLE_HANDLE},
    {All, H, &HV::NAMED_OBJECTS_DICTIONARY_HANDLE},
    {R2000Plus, BS}, {R2000Plus, BS},  // TSTACKALIGN, TSTACKSIZE
    {R2000Plus, T, &HV::HYPERLINKBASE}, {R2000Plus, T, &HV::STYLESHEET},
    {R2000Plus, H, &HV::ACAD_LAYOUT_HANDLE}, {R2000Plus, H, &HV::ACAD_PLOTSETTINGS_HANDLE},
    {R2000Plus, H, &HV::ACAD_PLOTSTYLENAME_HANDLE},
    {R2004Plus, H, &HV::ACAD_MATERIAL_HANDLE}, {R2004Plus, H, &HV::ACAD_COLOR_HANDLE},
    {R2007Plus, H, &HV::ACAD_VISUALSTYLE_HANDLE},
    {R2013Plus, H},
    {R2000Plus, Flags},
    {R2000Plus, BS, &HV::INSUNITS}, {R2000Plus, BS, &HV::CEPSNTYPE},
    {R2000Plus, PlotStyleId},  // CPSNID
    {R2000Plus, T, &HV::FINGERPRINTGUID}, {R2000Plus, T, &HV::VERSIONGUID},
    {R2004Plus, RC, &HV::SORTENTS}, {R2004Plus, RC, &HV::INDEXCTL},
    {R2004Plus, RC, &HV::HIDETEXT}, {R2004Plus, RC, &HV::XCLIPFRAME},
    {R2004Plus, RC, &HV::DIMASSOC}, {R2004Plus, RC, &HV::HALOGAP},
    {R2004Plus, BS, &HV::OBSCOLOR}, {R2004Plus, BS, &HV::INTERSECTIONCOLOR},
    {R2004Plus, RC, &HV::OBSLTYPE}, {R2004Plus, RC, &HV::INTERSECTIONDISPLAY},
    {R2004Plus, T, &HV::PROJECTNAME},
    // Block records and the three standard line types.
    {All, H, &HV::PAPER_SPACE_BLOCK_HANDLE}, {All, H, &HV::MODEL_SPACE_BLOCK_HANDLE},
    {All, H, &HV::BYLAYER_LINETYPE_HANDLE}, {All, H, &HV::BYBLOCK_LINETYPE_HANDLE},
    {All, H, &HV::CONTINUOUS_LINETYPE_HANDLE},
    // Cameras, solids, lofts and geography (R2007 and later).
    {R2007Plus, B, &HV::CAMERADISPLAY},
    {R2007Plus, BL}, {R2007Plus, BL}, {R2007Plus, BD},
    {R2007Plus, BD, &HV::STEPSPERSEC}, {R2007Plus, BD, &HV::STEPSIZE},
    {R2007Plus, BD},  // 3DDWFPREC
    {R2007Plus, BD, &HV::LENSLENGTH}, {R2007Plus, BD, &HV::CAMERAHEIGHT},
    {R2007Plus, RC, &HV::SOLIDHIST}, {R2007Plus, RCShowHist, &HV::SHOWHIST},
    {R2007Plus, BD}, {R2007Plus, BD},  // PSOLWIDTH, PSOLHEIGHT
    {R2007Plus, BD, &HV::LOFTANG1}, {R2007Plus, BD, &HV::LOFTANG2},
    {R2007Plus, BD, &HV::LOFTMAG1}, {R2007Plus, BD, &HV::LOFTMAG2},
    {R2007Plus, BS, &HV::LOFTPARAM}, {R2007Plus, RC, &HV::LOFTNORMALS},
    {R2007Plus, BD, &HV::LATITUDE}, {R2007Plus, BD, &HV::LONGITUDE},
    {R2007Plus, BD, &HV::NORTHDIRECTION}, {R2007Plus, BL, &HV::TIMEZONE},
    {R2007Plus, RC}, {R2007Plus, RC},  // LIGHTGLYPHDISPLAY, TILEMODELIGHTSYNCH
    {R2007Plus, RC, &HV::DWFFRAME}, {R2007Plus, RC, &HV::DGNFRAME},
    {R2007Plus, B}, {R2007Plus, CMC},  // INTERFERECOLOR
    {R2007Plus, H}, {R2007Plus, H}, {R2007Plus, H},  // INTERFEREOBJVS, INTERFEREVPVS, DRAGVS
    {R2007Plus, RC},  // CSHADOW
    {R2007Plus, BD, &HV::SHADOWPLANELOCATION},
    {R14Plus, BS}, {R14Plus, BS}, {R14Plus, BS}, {R14Plus, BS},
    {R2004Plus, BL}, {R2004Plus, BL}, {R2004Plus, B},
};

// A value as read, before it is stored in its field's type.
using Value = std::variant<std::monostate, std::int64_t, double, Vector2, Vector3, std::string,
                           Handle, Color>;

// Stores a value in a field of the matching kind. Integers narrow to the field's width: they
// come from codes (B, RC, BS, BL) that fit it.
struct Store {
  // Both references live only for one std::visit call in read_header_fields.
  HV& header;
  Value& value;

  // No target: the value is dropped.
  void operator()(std::monostate) const {}
  // Any nonzero integer is true; a value that is not an integer gives false.
  void operator()(bool HV::*m) const { header.*m = as_int() != 0; }
  void operator()(std::int16_t HV::*m) const { header.*m = static_cast<std::int16_t>(as_int()); }
  void operator()(std::uint16_t HV::*m) const {
    header.*m = static_cast<std::uint16_t>(as_int());
  }
  void operator()(std::int32_t HV::*m) const { header.*m = static_cast<std::int32_t>(as_int()); }
  void operator()(std::int64_t HV::*m) const { header.*m = as_int(); }
  // Keeps only the low byte of the BS: 0x012E is stored as 0x2E.
  void operator()(char32_t HV::*m) const { header.*m = static_cast<char32_t>(as_int() & 0xFF); }
  // Floating, vector, text, handle and colour fields take the value only when it holds exactly
  // that type; otherwise the field keeps its default.
  void operator()(double HV::*m) const { assign(header.*m); }
  void operator()(Vector2 HV::*m) const { assign(header.*m); }
  void operator()(Vector3 HV::*m) const { assign(header.*m); }
  void operator()(std::string HV::*m) const { assign(header.*m); }
  void operator()(Handle HV::*m) const { assign(header.*m); }
  void operator()(Color HV::*m) const { assign(header.*m); }

  // An absent or non-integer value reads as 0.
  std::int64_t as_int() const {
    const auto* v = std::get_if<std::int64_t>(&value);
    return v != nullptr ? *v : 0;
  }
  // Copies on an exact type match and does nothing otherwise, so a layout entry whose code does
  // not match its field leaves the header default in place.
  template <class Kind>
  void assign(Kind& field) const {
    if (auto* v = std::get_if<Kind>(&value)) field = *v;
  }
};

// Bits 0 to 4 index the line weight, bits 5 and 6 give ENDCAPS and bits 7 and 8 JOINSTYLE. Bits 9
// and 10 are inverted, so a set bit turns LWDISPLAY or XEDIT off, while bits 11, 13 and 14 set
// their switch directly; bit 12 is not read. For example 0x221 gives line weight index 1, ENDCAPS
// 1 and LWDISPLAY false.
void read_flags(DwgBitReader& r, HV& h) {
  const auto flags = static_cast<std::uint32_t>(r.read_bit_long());
  h.CELWEIGHT = LineWeight::from_index(flags & 0x1F).value;
  h.ENDCAPS = static_cast<std::int16_t>((flags >> 5) & 0x3);
  h.JOINSTYLE = static_cast<std::int16_t>((flags >> 7) & 0x3);
  h.LWDISPLAY = (flags & (1u << 9)) == 0;
  h.XEDIT = (flags & (1u << 10)) == 0;
  h.EXTNAMES = (flags & (1u << 11)) != 0;
  h.PSTYLEMODE = (flags & (1u << 13)) != 0;
  h.OLESTARTUP = (flags & (1u << 14)) != 0;
}

// A Julian date: BL day number and BL milliseconds into the day.
double read_date(DwgBitReader& r) {
  // The day number as a double; any fraction of a day comes only from the milliseconds.
  const double day = r.read_bit_long();
  const double ms = r.read_bit_long();
  // 86400000 milliseconds make one day: day 2451545 with 43200000 ms gives 2451545.5.
  return day + ms / 86400000.0;
}

// Reads one value of the given code and returns it untyped for Store. Numbers, colours and dates
// come from the main stream; texts and handles go through the section reader so that AC1021 and
// later take them from their own streams. Integer codes widen to int64 so one alternative serves
// every integer field.
Value read_value(SectionReader& reader, Code code, HV& header) {
  DwgBitReader& r = reader.main();
  switch (code) {
    case B: return std::int64_t{r.read_bit() ? 1 : 0};
    case BS: return std::int64_t{r.read_bit_short()};
    case BL: return std::int64_t{r.read_bit_long()};
    case BLL: return static_cast<std::int64_t>(r.read_bit_long_long());
    case BD: return r.read_bit_double();
    case RC: return std::int64_t{r.read_byte()};
    case RD2: return r.read_2raw_double();
    case BD3: return r.read_3bit_double();
    case T: return reader.read_text();
    case H: return reader.read_handle();
    case HMain: return reader.read_main_handle();
    case CMC: return r.read_cm_color();
    case Date: return read_date(r);
    // The flags word writes its eight header fields directly and returns nothing for Store to set.
    case Flags: read_flags(r, header); return {};
    case PlotStyleId:
      // CEPSNTYPE was stored by its BS field earlier in the same pass; the handle is read only to
      // keep the stream aligned and is dropped. For any other CEPSNTYPE nothing is read here.
      if (header.CEPSNTYPE == 3) reader.read_handle();
      return {};
    // The whole BS is returned; Store keeps its low byte for the char32_t field.
    case BSChar: return std::int64_t{r.read_bit_short()};
    case RCShowHist: {
      const std::int64_t v = r.read_byte();
      // 0 and 1 pass through and anything larger becomes 2: a stored 5 reads as 2.
      return v > 1 ? std::int64_t{2} : v;
    }
  }
  // Reached only for a code outside the enum.
  return {};
}

}  // namespace

// Reads the whole header in kLayout order and writes each field in place. The order matters: each
// read starts where the previous one stopped, and PlotStyleId depends on CEPSNTYPE read before it.
// Fields listed twice, such as DIMTOL for R13_14 and again for R2000Plus, sit at different places
// of the stream for different releases. Nothing is checked here; errors surface through
// check_error afterwards.
void read_header_fields(SectionReader& reader, DxfVersion release, HeaderVariables& header) {
  for (const Field& field : kLayout) {
    // A field the release does not store is skipped without reading, keeping the later fields
    // aligned.
    if (!stored_in(field.when, release)) continue;
    // read_value may also write the header itself (the flags word) and return nothing.
    Value value = read_value(reader, field.code, header);
    std::visit(Store{header, value}, field.target);
    // also gets the same value, so TDUCREATE equals TDCREATE as read.
    std::visit(Store{header, value}, field.also);
  }
}

}  // namespace header_reader

// Checks the frame, then decodes the data inside it. Fails with Parse for a short, negative-size
// or overlong section, with InvalidSentinel for a wrong start, and with the reader's error for an
// unknown release or a failed read.
Result<HeaderVariables> read_header_section_data(std::span<const std::uint8_t> section,
                                                 DxfVersion release,
                                                 std::uint8_t maintenance_version,
                                                 const dxf::LegacyEncoding& encoding) {
  // Compared byte for byte with the first 16 bytes of the section.
  static constexpr std::array<std::uint8_t, 16> kSentinel = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE,
                                                             0x38, 0xA9, 0x5F, 0x7C, 0x68, 0xB8,
                                                             0x4E, 0x6D, 0x33, 0x5F};
  // Fewer than 36 bytes are rejected before the sentinel is compared.
  if (section.size() <= 35) return std::unexpected(DxfError::parse("Header section too short"));
  if (!std::equal(kSentinel.begin(), kSentinel.end(), section.begin())) {
    return std::unexpected(DxfError::invalid_sentinel("Header section start sentinel mismatch"));
  }
  // The data size, read as 32 bits right after the sentinel.
  const std::uint32_t size = ByteCursor(section, 16).u32();
  // A set top bit means the value is negative as a signed 32-bit size, as for 0x80000000.
  if ((size & 0x80000000u) != 0) {
    return std::unexpected(DxfError::parse("Header section has a negative size"));
  }
  // Where the data starts depends on release and maintenance version; section_data_offset decides
  // it.
  const std::size_t offset = section_data_offset(release, maintenance_version);
  // The data must fit in the section: with offset 20 and size 100 it needs at least 120 bytes.
  if (offset + size > section.size()) {
    return std::unexpected(DxfError::parse(fmt::format(
        "Header section extends past input: offset={}, size={}, data_len={}", offset, size,
        section.size())));
  }
  // The reader sees only the size bytes of data, nothing of the frame around them.
  auto reader = header_reader::SectionReader::with_encoding(section.subspan(offset, size), release,
                                                            encoding);
  // Fails here when the release maps to no DWG version.
  if (!reader) return std::unexpected(std::move(reader.error()));
  HeaderVariables header;  // the defaults of a new drawing, overwritten field by field
  header_reader::read_header_fields(*reader, release, header);
  if (auto ok = reader->check_error(); !ok) {
    // The section reader's messages come out of check_error as Parse already.
    return std::unexpected(std::move(ok.error()));
  }
  return header;
}

}  // namespace draftkit::dwg
