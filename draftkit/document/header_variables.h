/*
 * Declares a plain value type that holds every drawing-wide setting as a public field, so code
 * reads and assigns each one directly by name. The member initialisers are the single source of
 * new-drawing values, and defaults() returns a value built from them. The defaulted equality
 * compares the fields one by one in declaration order, so two headers are equal only when every
 * field matches. The test file pins these initial values field by field, so changing an
 * initialiser here means updating the matching test row.
 */
#pragma once

#include <cstdint>
#include <numbers>
#include <string>

#include "draftkit/types/color.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"

namespace draftkit {

// The drawing-wide settings: one field per header variable, named as the variable without its
// dollar sign ($LTSCALE is LTSCALE), plus the handle seed and the handles of the header.
// The member initialisers are the values of a new drawing. Angles are radians, dates Julian days.
struct HeaderVariables {
  // ---- Handles. All 0 in a new header except HANDSEED.
  Handle UCSORTHOREF_HANDLE;
  Handle PUCSORTHOREF_HANDLE;
  // The handle seed starts at 1 rather than 0. It is the one handle field a new header sets; the
  // test checks it against Handle{1}, and every other handle against Handle{}.
  Handle HANDSEED{1};
  Handle CLAYER_HANDLE;
  Handle TEXTSTYLE_HANDLE;
  Handle CELTYPE_HANDLE;
  Handle DIMSTYLE_HANDLE;
  Handle CMLSTYLE_HANDLE;
  Handle CMATERIAL_HANDLE;
  Handle DIMTXSTY_HANDLE;
  Handle DIMLTYPE_HANDLE;
  Handle DIMLTEX1_HANDLE;
  Handle DIMLTEX2_HANDLE;
  Handle BLOCK_CONTROL_HANDLE;
  Handle LAYER_CONTROL_HANDLE;
  Handle STYLE_CONTROL_HANDLE;
  Handle LINETYPE_CONTROL_HANDLE;
  Handle VIEW_CONTROL_HANDLE;
  Handle UCS_CONTROL_HANDLE;
  Handle VPORT_CONTROL_HANDLE;
  Handle APPID_CONTROL_HANDLE;
  Handle DIMSTYLE_CONTROL_HANDLE;
  Handle VX_CONTROL_HANDLE;
  Handle CURRENT_VIEWPORT_HANDLE;
  // ensure_model_layout uses this handle as the owner of a layout dictionary it creates. If the
  // root dictionary exists there, it also adds an ACAD_LAYOUT entry to it.
  Handle NAMED_OBJECTS_DICTIONARY_HANDLE;
  Handle ACAD_GROUP_HANDLE;
  Handle ACAD_MLINESTYLE_HANDLE;
  // ensure_model_layout reuses this handle when it names a Dictionary. Otherwise it allocates a
  // new dictionary and overwrites this field with that dictionary's handle.
  Handle ACAD_LAYOUT_HANDLE;
  Handle ACAD_PLOTSETTINGS_HANDLE;
  Handle ACAD_PLOTSTYLENAME_HANDLE;
  Handle ACAD_MATERIAL_HANDLE;
  Handle ACAD_COLOR_HANDLE;
  Handle ACAD_VISUALSTYLE_HANDLE;
  Handle MODEL_SPACE_BLOCK_HANDLE;
  Handle PAPER_SPACE_BLOCK_HANDLE;
  Handle BYLAYER_LINETYPE_HANDLE;
  Handle BYBLOCK_LINETYPE_HANDLE;
  Handle CONTINUOUS_LINETYPE_HANDLE;

  // ---- Texts.
  std::string PROJECTNAME;
  // A new drawing pairs the text "1:1" with CANNOSCALEVALUE 1.0. Nothing in this struct keeps the
  // two in step when one of them is changed.
  std::string CANNOSCALE = "1:1";
  std::string DIMPOST;
  std::string DIMAPOST;
  std::string DIMBLK;
  std::string DIMBLK1;
  std::string DIMBLK2;
  std::string DIMLDRBLK;
  std::string UCSBASE;
  std::string UCSNAME;
  std::string PUCSNAME;
  std::string FINGERPRINTGUID;
  std::string VERSIONGUID;
  std::string MENU;
  std::string DWGCODEPAGE = "ANSI_1252";
  std::string LASTSAVEDBY;
  std::string HYPERLINKBASE;
  std::string STYLESHEET;
  std::string CMLSTYLE = "Standard";
  // These current-record settings are stored as names. The matching *_HANDLE fields above all
  // start at zero, so a new header names its current layer and styles without linking to any
  // record.
  std::string CELTYPE = "ByLayer";
  std::string CLAYER = "0";
  std::string TEXTSTYLE = "Standard";
  std::string DIMSTYLE = "Standard";
  std::string CTABLESTYLE = "Standard";
  std::string CMLEADERSTYLE = "Standard";

  // ---- 64-bit floats.
  double LTSCALE = 1.0;
  double TEXTSIZE = 2.5;
  double TRACEWID = 0.05;
  double SKETCHINC = 0.1;
  double SKTOLERANCE = 0.5;
  double THICKNESS = 0.0;
  double PDSIZE = 0.0;
  double PLINEWID = 0.0;
  double CELTSCALE = 1.0;
  double VIEWTWIST = 0.0;
  double FILLETRAD = 0.0;
  double CHAMFERA = 0.0;
  double CHAMFERB = 0.0;
  double CHAMFERC = 0.0;
  double CHAMFERD = 0.0;
  double ANGBASE = 0.0;
  double ELEVATION = 0.0;
  double PELEVATION = 0.0;
  double FACETRES = 0.5;
  double CMLSCALE = 1.0;
  double USERR1 = 0.0;
  double USERR2 = 0.0;
  double USERR3 = 0.0;
  double USERR4 = 0.0;
  double USERR5 = 0.0;
  double PSVPSCALE = 0.0;
  double CANNOSCALEVALUE = 1.0;
  double SHADOWPLANELOCATION = 0.0;
  // Holds pi / 2 radians, a right angle, following the struct's rule that angles are radians.
  double LOFTANG1 = std::numbers::pi / 2.0;
  double LOFTANG2 = std::numbers::pi / 2.0;
  double LOFTMAG1 = 0.0;
  double LOFTMAG2 = 0.0;
  double LATITUDE = 37.795;
  double LONGITUDE = -122.394;
  double NORTHDIRECTION = 0.0;
  double STEPSPERSEC = 2.0;
  double STEPSIZE = 6.0;
  double LENSLENGTH = 50.0;
  double CAMERAHEIGHT = 0.0;
  double DIMSCALE = 1.0;
  double DIMASZ = 0.18;
  double DIMEXO = 0.0625;
  double DIMDLI = 0.38;
  double DIMEXE = 0.18;
  double DIMRND = 0.0;
  double DIMDLE = 0.0;
  double DIMTP = 0.0;
  double DIMTM = 0.0;
  double DIMTXT = 0.18;
  double DIMCEN = 0.09;
  double DIMTSZ = 0.0;
  double DIMALTF = 25.4;
  double DIMLFAC = 1.0;
  double DIMTVP = 0.0;
  double DIMTFAC = 1.0;
  double DIMGAP = 0.09;
  double DIMALTRND = 0.0;
  // All six date and timer fields start at 0.0.
  double TDCREATE = 0.0;
  double TDUPDATE = 0.0;
  double TDUCREATE = 0.0;
  double TDUUPDATE = 0.0;
  double TDINDWG = 0.0;
  double TDUSRTIMER = 0.0;

  // ---- 3-D points. The extents start inverted (minimum above maximum).
  Vector3 INSBASE;
  // With minimum 1e20 and maximum -1e20, taking the per-axis min and max against a first point
  // inside that range, such as (3, 4, 5), gives exactly that point for both bounds. The test also
  // checks directly that EXTMIN.x is greater than EXTMAX.x.
  Vector3 EXTMIN{1e20, 1e20, 1e20};
  Vector3 EXTMAX{-1e20, -1e20, -1e20};
  Vector3 PINSBASE;
  Vector3 PEXTMIN{1e20, 1e20, 1e20};
  Vector3 PEXTMAX{-1e20, -1e20, -1e20};
  Vector3 UCSORG;
  // The model-space axes start as the unit x and y vectors, with the origin left
  // default-constructed. The paper-space set below repeats the same values.
  Vector3 UCSXDIR = Vector3::unit_x();
  Vector3 UCSYDIR = Vector3::unit_y();
  Vector3 PUCSORG;
  Vector3 PUCSXDIR = Vector3::unit_x();
  Vector3 PUCSYDIR = Vector3::unit_y();

  // ---- 2-D points.
  Vector2 LIMMIN;
  Vector2 LIMMAX;
  Vector2 PLIMMIN;
  Vector2 PLIMMAX;

  // ---- Unsigned 16-bit integers.
  uint16_t SKPOLY = 0;
  uint16_t SHOWHIST = 1;

  // ---- Signed 16-bit integers.
  int16_t DRAGMODE = 2;
  int16_t LUNITS = 2;
  int16_t LUPREC = 4;
  int16_t AUNITS = 0;
  int16_t AUPREC = 0;
  int16_t INSUNITS = 0;
  int16_t ATTMODE = 1;
  int16_t PDMODE = 0;
  int16_t USERI1 = 0;
  int16_t USERI2 = 0;
  int16_t USERI3 = 0;
  int16_t USERI4 = 0;
  int16_t USERI5 = 0;
  int16_t COORDS = 2;
  int16_t PICKSTYLE = 1;
  int16_t SPLINETYPE = 6;
  int16_t SPLINESEGS = 8;
  int16_t SURFU = 6;
  int16_t SURFV = 6;
  int16_t SURFTYPE = 6;
  int16_t SURFTAB1 = 6;
  int16_t SURFTAB2 = 6;
  int16_t SHADEDGE = 3;
  int16_t SHADEDIF = 70;
  int16_t MAXACTVP = 64;
  int16_t ISOLINES = 4;
  int16_t CMLJUST = 0;
  int16_t TEXTQLTY = 50;
  int16_t SORTENTS = 127;
  int16_t INDEXCTL = 0;
  int16_t HIDETEXT = 1;
  int16_t XCLIPFRAME = 2;
  int16_t DWFFRAME = 2;
  int16_t DGNFRAME = 0;
  int16_t HALOGAP = 0;
  int16_t OBSCOLOR = 257;
  int16_t OBSLTYPE = 0;
  int16_t INTERSECTIONDISPLAY = 0;
  int16_t INTERSECTIONCOLOR = 257;
  int16_t DIMASSOC = 2;
  int16_t ANGDIR = 0;
  int16_t LOFTPARAM = 7;
  int16_t LOFTNORMALS = 1;
  int16_t CELWEIGHT = -1;  // line-weight number: by layer
  int16_t CEPSNTYPE = 0;
  int16_t ENDCAPS = 0;
  int16_t JOINSTYLE = 0;
  int16_t DIMTAD = 0;
  int16_t DIMZIN = 0;
  int16_t DIMAZIN = 0;
  int16_t DIMALTD = 2;
  int16_t DIMADEC = 0;
  int16_t DIMDEC = 4;
  int16_t DIMTDEC = 4;
  int16_t DIMALTU = 2;
  int16_t DIMALTTD = 4;
  int16_t DIMAUNIT = 0;
  int16_t DIMFRAC = 0;
  int16_t DIMLUNIT = 2;
  int16_t DIMTMOVE = 0;
  int16_t DIMJUST = 0;
  int16_t DIMTOLJ = 1;
  int16_t DIMTZIN = 0;
  int16_t DIMALTZ = 0;
  int16_t DIMALTTZ = 0;
  int16_t DIMFIT = 3;  // one field for both $DIMFIT and $DIMATFIT
  int16_t UCSORTHOVIEW = 0;
  int16_t PUCSORTHOVIEW = 0;
  int16_t DIMLWD = -2;  // line-weight numbers: by block
  int16_t DIMLWE = -2;
  int16_t MEASUREMENT = 0;
  int16_t PROXYGRAPHICS = 1;
  int16_t TREEDEPTH = 3020;

  // ---- Wider integers.
  int32_t OSMODE = 0;
  int32_t TIMEZONE = -8000;
  int64_t REQUIREDVERSIONS = 0;

  // ---- Colours.
  Color CECOLOR = Color::by_layer();
  Color DIMCLRD = Color::by_block();
  Color DIMCLRE = Color::by_block();
  Color DIMCLRT = Color::by_block();

  // ---- Character, stored as its code point.
  char32_t DIMDSEP = U'.';

  // ---- Flags, true by default.
  bool DIMASO = true;
  bool DIMSHO = true;
  bool FILLMODE = true;
  bool REGENMODE = true;
  bool PSLTSCALE = true;
  bool TILEMODE = true;
  bool USRTIMER = true;
  bool WORLDVIEW = true;
  bool VISRETAIN = true;
  bool DISPSILH = true;
  bool DELOBJ = true;
  bool ATTREQ = true;
  bool ATTDIA = true;
  bool XEDIT = true;
  bool EXTNAMES = true;
  bool PSTYLEMODE = true;
  bool DIMTIH = true;
  bool DIMTOH = true;
  // ---- Flags, false by default.
  bool ORTHOMODE = false;
  bool QTEXTMODE = false;
  bool MIRRTEXT = false;
  bool LIMCHECK = false;
  bool PLIMCHECK = false;
  bool PLINEGEN = false;
  bool SPLFRAME = false;
  bool SOLIDHIST = false;
  bool BLIPMODE = false;
  bool CAMERADISPLAY = false;
  bool LWDISPLAY = false;
  bool OLESTARTUP = false;
  bool DIMTOL = false;
  bool DIMLIM = false;
  bool DIMSE1 = false;
  bool DIMSE2 = false;
  bool DIMALT = false;
  bool DIMTOFL = false;
  bool DIMSAH = false;
  bool DIMTIX = false;
  bool DIMSOXD = false;
  bool DIMSD1 = false;
  bool DIMSD2 = false;
  bool DIMUPT = false;

  // The header of a new drawing (the member initialisers above).
  [[nodiscard]] static HeaderVariables defaults();

  // The defaulted operator compares each field with its own ==, so one changed float or string
  // makes two headers unequal. Doubles compare by value, so a NaN in any float field makes a
  // header unequal even to itself.
  friend bool operator==(const HeaderVariables&, const HeaderVariables&) = default;
};

}  // namespace draftkit
