/*
 * Checks that HeaderVariables::defaults() yields the intended new-drawing value for each field,
 * grouped by field type, and that copies behave as independent values. Each table-driven test
 * pairs a variable name with a pointer-to-member and the expected value, then loops over the rows
 * with h.*field. The name is streamed into the failure message, so a mismatch reports which
 * variable failed. Points, colours and handles are checked one at a time because their types
 * differ. The last test edits a copy and confirms that equality notices the change while the
 * source keeps its value.
 */
#include <cstdint>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "draftkit/document/header_variables.h"

namespace draftkit {
namespace {

using H = HeaderVariables;

TEST(HeaderVariables, TextDefaults) {
  const H h = H::defaults();
  // One row per variable: var only labels a failure, field selects the member on any H, and value
  // is the expected text.
  struct Case {
    const char* var;
    std::string H::*field;
    const char* value;
  };
  // The table includes empty-string defaults, so a stray initialiser on those fields fails just as
  // a wrong value on the named fields would.
  const Case cases[] = {
      {"CANNOSCALE", &H::CANNOSCALE, "1:1"},
      {"DWGCODEPAGE", &H::DWGCODEPAGE, "ANSI_1252"},
      {"CMLSTYLE", &H::CMLSTYLE, "Standard"},
      {"CELTYPE", &H::CELTYPE, "ByLayer"},
      {"CLAYER", &H::CLAYER, "0"},
      {"TEXTSTYLE", &H::TEXTSTYLE, "Standard"},
      {"DIMSTYLE", &H::DIMSTYLE, "Standard"},
      {"CTABLESTYLE", &H::CTABLESTYLE, "Standard"},
      {"CMLEADERSTYLE", &H::CMLEADERSTYLE, "Standard"},
      {"PROJECTNAME", &H::PROJECTNAME, ""},
      {"DIMPOST", &H::DIMPOST, ""},
      {"DIMBLK", &H::DIMBLK, ""},
      {"MENU", &H::MENU, ""},
      {"LASTSAVEDBY", &H::LASTSAVEDBY, ""},
      {"STYLESHEET", &H::STYLESHEET, ""},
  };
  // Comparing a std::string with a const char* uses string equality, not pointer equality. The
  // appended c.var makes each failing row report its variable.
  for (const auto& c : cases) EXPECT_EQ(h.*c.field, c.value) << c.var;
}

TEST(HeaderVariables, RealDefaults) {
  const H h = H::defaults();
  struct Case {
    const char* var;
    double H::*field;
    double value;
  };
  // Exact double equality is intended here, because the rows repeat the initialisers' literals.
  // For example, pi / 2 here and pi / 2.0 in the header give the same double, since the 2 is
  // converted to double first.
  const Case cases[] = {
      {"LTSCALE", &H::LTSCALE, 1.0},
      {"TEXTSIZE", &H::TEXTSIZE, 2.5},
      {"TRACEWID", &H::TRACEWID, 0.05},
      {"SKETCHINC", &H::SKETCHINC, 0.1},
      {"SKTOLERANCE", &H::SKTOLERANCE, 0.5},
      {"CELTSCALE", &H::CELTSCALE, 1.0},
      {"FACETRES", &H::FACETRES, 0.5},
      {"CMLSCALE", &H::CMLSCALE, 1.0},
      {"CANNOSCALEVALUE", &H::CANNOSCALEVALUE, 1.0},
      {"LOFTANG1", &H::LOFTANG1, std::numbers::pi / 2},
      {"LOFTANG2", &H::LOFTANG2, std::numbers::pi / 2},
      {"LATITUDE", &H::LATITUDE, 37.795},
      {"LONGITUDE", &H::LONGITUDE, -122.394},
      {"STEPSPERSEC", &H::STEPSPERSEC, 2.0},
      {"STEPSIZE", &H::STEPSIZE, 6.0},
      {"LENSLENGTH", &H::LENSLENGTH, 50.0},
      {"DIMSCALE", &H::DIMSCALE, 1.0},
      {"DIMASZ", &H::DIMASZ, 0.18},
      {"DIMEXO", &H::DIMEXO, 0.0625},
      {"DIMDLI", &H::DIMDLI, 0.38},
      {"DIMEXE", &H::DIMEXE, 0.18},
      {"DIMTXT", &H::DIMTXT, 0.18},
      {"DIMCEN", &H::DIMCEN, 0.09},
      {"DIMALTF", &H::DIMALTF, 25.4},
      {"DIMLFAC", &H::DIMLFAC, 1.0},
      {"DIMTFAC", &H::DIMTFAC, 1.0},
      {"DIMGAP", &H::DIMGAP, 0.09},
      {"THICKNESS", &H::THICKNESS, 0.0},
      {"ANGBASE", &H::ANGBASE, 0.0},
      {"PSVPSCALE", &H::PSVPSCALE, 0.0},
      {"CAMERAHEIGHT", &H::CAMERAHEIGHT, 0.0},
      {"DIMALTRND", &H::DIMALTRND, 0.0},
      {"TDCREATE", &H::TDCREATE, 0.0},
      {"TDUSRTIMER", &H::TDUSRTIMER, 0.0},
  };
  // Every row is checked even after a failure, because EXPECT_EQ does not stop the loop.
  for (const auto& c : cases) EXPECT_EQ(h.*c.field, c.value) << c.var;
}

TEST(HeaderVariables, IntegerDefaults) {
  const H h = H::defaults();
  struct Case {
    const char* var;
    int16_t H::*field;
    int16_t value;
  };
  // Rows include negative defaults such as CELWEIGHT -1 and DIMLWD -2, which the signed int16_t
  // holds directly. The single DIMFIT row also covers $DIMATFIT, since one field stores both.
  const Case cases[] = {
      {"DRAGMODE", &H::DRAGMODE, 2},
      {"LUNITS", &H::LUNITS, 2},
      {"LUPREC", &H::LUPREC, 4},
      {"AUNITS", &H::AUNITS, 0},
      {"ATTMODE", &H::ATTMODE, 1},
      {"COORDS", &H::COORDS, 2},
      {"PICKSTYLE", &H::PICKSTYLE, 1},
      {"SPLINETYPE", &H::SPLINETYPE, 6},
      {"SPLINESEGS", &H::SPLINESEGS, 8},
      {"SURFU", &H::SURFU, 6},
      {"SURFV", &H::SURFV, 6},
      {"SURFTYPE", &H::SURFTYPE, 6},
      {"SURFTAB1", &H::SURFTAB1, 6},
      {"SURFTAB2", &H::SURFTAB2, 6},
      {"SHADEDGE", &H::SHADEDGE, 3},
      {"SHADEDIF", &H::SHADEDIF, 70},
      {"MAXACTVP", &H::MAXACTVP, 64},
      {"ISOLINES", &H::ISOLINES, 4},
      {"TEXTQLTY", &H::TEXTQLTY, 50},
      {"SORTENTS", &H::SORTENTS, 127},
      {"HIDETEXT", &H::HIDETEXT, 1},
      {"XCLIPFRAME", &H::XCLIPFRAME, 2},
      {"DWFFRAME", &H::DWFFRAME, 2},
      {"DGNFRAME", &H::DGNFRAME, 0},
      {"OBSCOLOR", &H::OBSCOLOR, 257},
      {"INTERSECTIONCOLOR", &H::INTERSECTIONCOLOR, 257},
      {"DIMASSOC", &H::DIMASSOC, 2},
      {"LOFTPARAM", &H::LOFTPARAM, 7},
      {"LOFTNORMALS", &H::LOFTNORMALS, 1},
      {"CELWEIGHT", &H::CELWEIGHT, -1},
      {"DIMTAD", &H::DIMTAD, 0},
      {"DIMZIN", &H::DIMZIN, 0},
      {"DIMALTD", &H::DIMALTD, 2},
      {"DIMDEC", &H::DIMDEC, 4},
      {"DIMTDEC", &H::DIMTDEC, 4},
      {"DIMALTU", &H::DIMALTU, 2},
      {"DIMALTTD", &H::DIMALTTD, 4},
      {"DIMLUNIT", &H::DIMLUNIT, 2},
      {"DIMTOLJ", &H::DIMTOLJ, 1},
      {"DIMTZIN", &H::DIMTZIN, 0},
      {"DIMFIT", &H::DIMFIT, 3},
      {"DIMLWD", &H::DIMLWD, -2},
      {"DIMLWE", &H::DIMLWE, -2},
      {"MEASUREMENT", &H::MEASUREMENT, 0},
      {"PROXYGRAPHICS", &H::PROXYGRAPHICS, 1},
      {"TREEDEPTH", &H::TREEDEPTH, 3020},
  };
  for (const auto& c : cases) EXPECT_EQ(h.*c.field, c.value) << c.var;
  // These fields are uint16_t, int32_t, int64_t or char32_t, so they cannot share the int16_t
  // member-pointer table and are checked one by one.
  EXPECT_EQ(h.SKPOLY, 0);
  EXPECT_EQ(h.SHOWHIST, 1);
  EXPECT_EQ(h.OSMODE, 0);
  EXPECT_EQ(h.TIMEZONE, -8000);
  EXPECT_EQ(h.REQUIREDVERSIONS, 0);
  EXPECT_EQ(h.DIMDSEP, U'.');
  // Also checks the raw code point, so the test does not depend on how a char32_t is printed; '.'
  // is 46.
  EXPECT_EQ(static_cast<uint32_t>(h.DIMDSEP), 46u);
}

TEST(HeaderVariables, FlagDefaults) {
  const H h = H::defaults();
  // Each braced list of member pointers deduces std::initializer_list<bool H::*>, so each group of
  // flags is checked against its default without a named table.
  for (bool H::*on :
       {&H::DIMASO, &H::DIMSHO, &H::FILLMODE, &H::REGENMODE, &H::PSLTSCALE, &H::TILEMODE,
        &H::USRTIMER, &H::WORLDVIEW, &H::VISRETAIN, &H::DISPSILH, &H::DELOBJ, &H::ATTREQ,
        &H::ATTDIA, &H::XEDIT, &H::EXTNAMES, &H::PSTYLEMODE, &H::DIMTIH, &H::DIMTOH}) {
    EXPECT_TRUE(h.*on);
  }
  for (bool H::*off :
       {&H::ORTHOMODE, &H::QTEXTMODE,  &H::MIRRTEXT,  &H::LIMCHECK, &H::PLIMCHECK,
        &H::PLINEGEN,  &H::SPLFRAME,   &H::SOLIDHIST, &H::BLIPMODE, &H::CAMERADISPLAY,
        &H::LWDISPLAY, &H::OLESTARTUP, &H::DIMTOL,    &H::DIMLIM,   &H::DIMSE1,
        &H::DIMSE2,    &H::DIMALT,     &H::DIMTOFL,   &H::DIMSAH,   &H::DIMTIX,
        &H::DIMSOXD,   &H::DIMSD1,     &H::DIMSD2,    &H::DIMUPT}) {
    EXPECT_FALSE(h.*off);
  }
}

TEST(HeaderVariables, PointsColoursAndHandles) {
  const H h = H::defaults();
  // The extra parentheses keep the commas of the braced Vector3 from splitting the macro's
  // arguments.
  EXPECT_EQ(h.EXTMIN, (Vector3{1e20, 1e20, 1e20}));
  EXPECT_EQ(h.EXTMAX, (Vector3{-1e20, -1e20, -1e20}));
  EXPECT_EQ(h.PEXTMIN, (Vector3{1e20, 1e20, 1e20}));
  EXPECT_EQ(h.PEXTMAX, (Vector3{-1e20, -1e20, -1e20}));
  // Confirms the inversion directly: the minimum x of 1e20 lies above the maximum x of -1e20.
  EXPECT_GT(h.EXTMIN.x, h.EXTMAX.x);
  EXPECT_EQ(h.UCSXDIR, (Vector3{1, 0, 0}));
  EXPECT_EQ(h.UCSYDIR, (Vector3{0, 1, 0}));
  EXPECT_EQ(h.PUCSXDIR, (Vector3{1, 0, 0}));
  EXPECT_EQ(h.PUCSYDIR, (Vector3{0, 1, 0}));
  EXPECT_EQ(h.INSBASE, Vector3{});
  EXPECT_EQ(h.UCSORG, Vector3{});
  EXPECT_EQ(h.LIMMAX, Vector2{});

  EXPECT_EQ(h.CECOLOR, Color::by_layer());
  EXPECT_EQ(h.DIMCLRD, Color::by_block());
  EXPECT_EQ(h.DIMCLRE, Color::by_block());
  EXPECT_EQ(h.DIMCLRT, Color::by_block());

  EXPECT_EQ(h.HANDSEED, Handle{1});
  // Every handle field except HANDSEED must equal a default-constructed Handle.
  for (Handle H::*field : {&H::UCSORTHOREF_HANDLE,
                           &H::PUCSORTHOREF_HANDLE,
                           &H::CLAYER_HANDLE,
                           &H::TEXTSTYLE_HANDLE,
                           &H::CELTYPE_HANDLE,
                           &H::DIMSTYLE_HANDLE,
                           &H::CMLSTYLE_HANDLE,
                           &H::CMATERIAL_HANDLE,
                           &H::DIMTXSTY_HANDLE,
                           &H::DIMLTYPE_HANDLE,
                           &H::DIMLTEX1_HANDLE,
                           &H::DIMLTEX2_HANDLE,
                           &H::BLOCK_CONTROL_HANDLE,
                           &H::LAYER_CONTROL_HANDLE,
                           &H::STYLE_CONTROL_HANDLE,
                           &H::LINETYPE_CONTROL_HANDLE,
                           &H::VIEW_CONTROL_HANDLE,
                           &H::UCS_CONTROL_HANDLE,
                           &H::VPORT_CONTROL_HANDLE,
                           &H::APPID_CONTROL_HANDLE,
                           &H::DIMSTYLE_CONTROL_HANDLE,
                           &H::VX_CONTROL_HANDLE,
                           &H::CURRENT_VIEWPORT_HANDLE,
                           &H::NAMED_OBJECTS_DICTIONARY_HANDLE,
                           &H::ACAD_GROUP_HANDLE,
                           &H::ACAD_MLINESTYLE_HANDLE,
                           &H::ACAD_LAYOUT_HANDLE,
                           &H::ACAD_PLOTSETTINGS_HANDLE,
                           &H::ACAD_PLOTSTYLENAME_HANDLE,
                           &H::ACAD_MATERIAL_HANDLE,
                           &H::ACAD_COLOR_HANDLE,
                           &H::ACAD_VISUALSTYLE_HANDLE,
                           &H::MODEL_SPACE_BLOCK_HANDLE,
                           &H::PAPER_SPACE_BLOCK_HANDLE,
                           &H::BYLAYER_LINETYPE_HANDLE,
                           &H::BYBLOCK_LINETYPE_HANDLE,
                           &H::CONTINUOUS_LINETYPE_HANDLE}) {
    EXPECT_EQ(h.*field, Handle{});
  }
}

TEST(HeaderVariables, CopiesAreIndependentValues) {
  H a = H::defaults();
  H b = a;
  // Equality right after the copy relies on the defaulted operator comparing every field.
  EXPECT_EQ(a, b);
  // Changing one float and one string on b must make the headers unequal, while a.CLAYER keeps
  // "0". This shows the copy shares no state with the original for these fields.
  b.LTSCALE = 2.0;
  b.CLAYER = "Walls";
  EXPECT_NE(a, b);
  EXPECT_EQ(a.CLAYER, "0");
}

}  // namespace
}  // namespace draftkit
