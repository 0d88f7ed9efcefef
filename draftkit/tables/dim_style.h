#pragma once

#include <cstdint>
#include <numbers>
#include <optional>
#include <string>

#include "draftkit/types/color.h"
#include "draftkit/types/handle.h"

namespace draftkit {

// A dimension style: one field per dimension variable, named after the variable. The member
// defaults are the values of the "Standard" style, so a default-constructed style differs from
// DimStyle::standard() only in its (empty) name.
struct DimStyle {
  std::string name;
  Handle handle;  // DXF group 105 (group 5 holds the DIMBLK name in this record)
  // Table flags of the first group 70.
  bool xref_dependent = false;
  bool xref_resolved = false;
  bool referenced = false;
  bool annotative = false;

  // Texts.
  std::string dimpost = "<>";  // 3
  std::string dimapost;        // 4
  std::string dimblk;          // 5, block name
  std::string dimblk1;         // 6
  std::string dimblk2;         // 7
  std::string text_style_name = "Standard";
  std::string dimaltmzs;  // alternate-unit sub-zero suffix
  std::string dimmzs;     // sub-zero suffix

  // Reals.
  double dimscale = 1.0;                      // 40
  double dimasz = 0.18;                       // 41
  double dimexo = 0.625;                      // 42
  double dimdli = 3.75;                       // 43
  double dimexe = 1.25;                       // 44
  double dimrnd = 0.0;                        // 45
  double dimdle = 0.0;                        // 46
  double dimtp = 0.0;                         // 47
  double dimtm = 0.0;                         // 48
  double dimfxl = 1.0;                        // 49
  double dimjogang = std::numbers::pi / 4.0;  // 50, radians
  double dimtxt = 0.18;                       // 140
  double dimcen = 0.09;                       // 141
  double dimtsz = 0.0;                        // 142
  double dimaltf = 25.4;                      // 143
  double dimlfac = 1.0;                       // 144
  double dimtvp = 0.0;                        // 145
  double dimtfac = 1.0;                       // 146
  double dimgap = 0.625;                      // 147
  double dimaltrnd = 0.0;                     // 148

  // 16-bit integers.
  int16_t dimtfill = 0;     // 69
  int16_t dimtfillclr = 0;  // a second group 70: text fill colour number
  int16_t dimtad = 1;       // 77
  int16_t dimzin = 8;       // 78
  int16_t dimazin = 0;      // 79
  int16_t dimarcsym = 0;    // 90
  int16_t dimclrd = 0;      // 176, colour number (0 by block)
  int16_t dimclre = 0;      // 177
  int16_t dimclrt = 0;      // 178
  int16_t dimadec = 0;      // 179
  int16_t dimaltd = 3;      // 171
  int16_t dimunit = 2;      // 270
  int16_t dimdec = 2;       // 271
  int16_t dimtdec = 2;      // 272
  int16_t dimaltu = 2;      // 273
  int16_t dimalttd = 3;     // 274
  int16_t dimaunit = 0;     // 275
  int16_t dimfrac = 0;      // 276
  int16_t dimlunit = 2;     // 277
  int16_t dimdsep = '.';    // 278, a character code
  int16_t dimtmove = 0;     // 279
  int16_t dimjust = 0;      // 280
  int16_t dimtolj = 0;      // 283
  int16_t dimtzin = 8;      // 284
  int16_t dimaltz = 0;      // 285
  int16_t dimalttz = 0;     // 286
  int16_t dimfit = 0;       // 287
  int16_t dimatfit = 3;     // 289
  int16_t dimlwd = -2;      // 371, line-weight number (-2 by block)
  int16_t dimlwe = -2;      // 372

  // Flags.
  bool dimtol = false;           // 71
  bool dimlim = false;           // 72
  bool dimtih = false;           // 73
  bool dimtoh = false;           // 74
  bool dimse1 = false;           // 75
  bool dimse2 = false;           // 76
  bool dimalt = false;           // 170
  bool dimtofl = false;          // 172
  bool dimsah = true;            // 173
  bool dimtix = false;           // 174
  bool dimsoxd = false;          // 175
  bool dimsd1 = false;           // 281
  bool dimsd2 = false;           // 282
  bool dimupt = false;           // 288
  bool dimfxlon = false;         // 290
  bool dimtxtdirection = false;  // 295

  // Handles.
  Handle dimtxsty;        // 340
  Handle dimldrblk;       // 341
  Handle dimblk_handle;   // 342
  Handle dimblk1_handle;  // 343
  Handle dimblk2_handle;  // 344
  Handle dimltype;        // 345
  Handle dimltex1;        // 346
  Handle dimltex2;        // 347

  // True colours beside the colour numbers, when the style has them.
  std::optional<Rgb> dimclrd_rgb;
  std::optional<Rgb> dimclre_rgb;
  std::optional<Rgb> dimclrt_rgb;
  std::optional<Rgb> dimtfillclr_rgb;

  // The "Standard" style of a new drawing.
  [[nodiscard]] static DimStyle standard() {
    DimStyle style;
    style.name = "Standard";
    return style;
  }

  friend bool operator==(const DimStyle&, const DimStyle&) = default;
};

}  // namespace draftkit
