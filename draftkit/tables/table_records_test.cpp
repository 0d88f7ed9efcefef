/*
 * Checks the start values of the table records: the default layer "0", every dimension variable of
 * the standard dimension style, a line-type element switched to complex, and a fresh block record.
 * The dimension-style test keeps one table per field type, each row holding a label and a pointer
 * to a member. One loop per table then compares each field, and the label names the field that
 * failed.
 */
#include <cstdint>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "draftkit/tables/table_records.h"

namespace draftkit {
namespace {

TEST(Layer, ZeroIsTheDefaultLayer) {
  const Layer layer = Layer::zero();
  EXPECT_EQ(layer.name, "0");
  EXPECT_EQ(layer.line_type, "Continuous");
  EXPECT_EQ(layer.color, Color::index(7));
  EXPECT_EQ(layer.line_weight, LineWeight::default_weight());
  EXPECT_EQ(layer.transparency, Transparency::opaque());
  EXPECT_TRUE(layer.plot);
  // The five layer state flags are or-ed into one check, so all five must be false for it to pass.
  EXPECT_FALSE(layer.frozen || layer.locked || layer.frozen_in_new_viewports || layer.off ||
               layer.xref_dependent);
  EXPECT_EQ(layer.handle, Handle{});
  // The optional colour-book and colour names must hold no value, not an empty string.
  EXPECT_FALSE(layer.color_book_name.has_value());
  EXPECT_FALSE(layer.color_name.has_value());
  EXPECT_TRUE(layer.description.empty());
  EXPECT_TRUE(layer.plot_style_name.empty());
}

TEST(DimStyle, StandardCarriesEveryDefault) {
  const DimStyle s = DimStyle::standard();
  // The standard style is named "Standard" and carries a null handle, like the default layer.
  EXPECT_EQ(s.name, "Standard");
  EXPECT_EQ(s.handle, Handle{});

  // One row per text field: the variable's label for the failure message, a pointer to the member,
  // and the expected default.
  struct TextCase {
    const char* var;
    // A pointer to a string member of DimStyle; `s.*c.field` below reads that member of the
    // standard style.
    std::string DimStyle::*field;
    const char* value;
  };
  const TextCase texts[] = {
      {"DIMPOST", &DimStyle::dimpost, "<>"},
      {"DIMAPOST", &DimStyle::dimapost, ""},
      {"DIMBLK", &DimStyle::dimblk, ""},
      {"DIMBLK1", &DimStyle::dimblk1, ""},
      {"DIMBLK2", &DimStyle::dimblk2, ""},
      {"text style", &DimStyle::text_style_name, "Standard"},
      {"DIMALTMZS", &DimStyle::dimaltmzs, ""},
      {"DIMMZS", &DimStyle::dimmzs, ""},
  };
  for (const auto& c : texts) EXPECT_EQ(s.*c.field, c.value) << c.var;

  struct RealCase {
    const char* var;
    double DimStyle::*field;
    double value;
  };
  // Reals are compared with exact equality, so each default must give the very same double as the
  // literal here, pi/4 included.
  const RealCase reals[] = {
      {"DIMSCALE", &DimStyle::dimscale, 1.0},
      {"DIMASZ", &DimStyle::dimasz, 0.18},
      {"DIMEXO", &DimStyle::dimexo, 0.625},
      {"DIMDLI", &DimStyle::dimdli, 3.75},
      {"DIMEXE", &DimStyle::dimexe, 1.25},
      {"DIMRND", &DimStyle::dimrnd, 0.0},
      {"DIMDLE", &DimStyle::dimdle, 0.0},
      {"DIMTP", &DimStyle::dimtp, 0.0},
      {"DIMTM", &DimStyle::dimtm, 0.0},
      {"DIMFXL", &DimStyle::dimfxl, 1.0},
      {"DIMJOGANG", &DimStyle::dimjogang, std::numbers::pi / 4.0},
      {"DIMTXT", &DimStyle::dimtxt, 0.18},
      {"DIMCEN", &DimStyle::dimcen, 0.09},
      {"DIMTSZ", &DimStyle::dimtsz, 0.0},
      {"DIMALTF", &DimStyle::dimaltf, 25.4},
      {"DIMLFAC", &DimStyle::dimlfac, 1.0},
      {"DIMTVP", &DimStyle::dimtvp, 0.0},
      {"DIMTFAC", &DimStyle::dimtfac, 1.0},
      {"DIMGAP", &DimStyle::dimgap, 0.625},
      {"DIMALTRND", &DimStyle::dimaltrnd, 0.0},
  };
  for (const auto& c : reals) EXPECT_EQ(s.*c.field, c.value) << c.var;

  struct IntCase {
    const char* var;
    int16_t DimStyle::*field;
    int16_t value;
  };
  const IntCase ints[] = {
      {"DIMTFILL", &DimStyle::dimtfill, 0}, {"DIMTFILLCLR", &DimStyle::dimtfillclr, 0},
      {"DIMTAD", &DimStyle::dimtad, 1},     {"DIMZIN", &DimStyle::dimzin, 8},
      {"DIMAZIN", &DimStyle::dimazin, 0},   {"DIMARCSYM", &DimStyle::dimarcsym, 0},
      {"DIMCLRD", &DimStyle::dimclrd, 0},   {"DIMCLRE", &DimStyle::dimclre, 0},
      {"DIMCLRT", &DimStyle::dimclrt, 0},   {"DIMADEC", &DimStyle::dimadec, 0},
      {"DIMALTD", &DimStyle::dimaltd, 3},   {"DIMUNIT", &DimStyle::dimunit, 2},
      {"DIMDEC", &DimStyle::dimdec, 2},     {"DIMTDEC", &DimStyle::dimtdec, 2},
      {"DIMALTU", &DimStyle::dimaltu, 2},   {"DIMALTTD", &DimStyle::dimalttd, 3},
      {"DIMAUNIT", &DimStyle::dimaunit, 0}, {"DIMFRAC", &DimStyle::dimfrac, 0},
      {"DIMLUNIT", &DimStyle::dimlunit, 2}, {"DIMDSEP", &DimStyle::dimdsep, 46},
      {"DIMTMOVE", &DimStyle::dimtmove, 0}, {"DIMJUST", &DimStyle::dimjust, 0},
      {"DIMTOLJ", &DimStyle::dimtolj, 0},   {"DIMTZIN", &DimStyle::dimtzin, 8},
      {"DIMALTZ", &DimStyle::dimaltz, 0},   {"DIMALTTZ", &DimStyle::dimalttz, 0},
      {"DIMFIT", &DimStyle::dimfit, 0},     {"DIMATFIT", &DimStyle::dimatfit, 3},
      {"DIMLWD", &DimStyle::dimlwd, -2},    {"DIMLWE", &DimStyle::dimlwe, -2},
  };
  for (const auto& c : ints) EXPECT_EQ(s.*c.field, c.value) << c.var;

  struct FlagCase {
    const char* var;
    bool DimStyle::*field;
    bool value;
  };
  // Only DIMSAH starts true; every other flag in this table starts false.
  const FlagCase flags[] = {
      {"DIMTOL", &DimStyle::dimtol, false},
      {"DIMLIM", &DimStyle::dimlim, false},
      {"DIMTIH", &DimStyle::dimtih, false},
      {"DIMTOH", &DimStyle::dimtoh, false},
      {"DIMSE1", &DimStyle::dimse1, false},
      {"DIMSE2", &DimStyle::dimse2, false},
      {"DIMALT", &DimStyle::dimalt, false},
      {"DIMTOFL", &DimStyle::dimtofl, false},
      {"DIMSAH", &DimStyle::dimsah, true},
      {"DIMTIX", &DimStyle::dimtix, false},
      {"DIMSOXD", &DimStyle::dimsoxd, false},
      {"DIMSD1", &DimStyle::dimsd1, false},
      {"DIMSD2", &DimStyle::dimsd2, false},
      {"DIMUPT", &DimStyle::dimupt, false},
      {"DIMFXLON", &DimStyle::dimfxlon, false},
      {"DIMTXTDIRECTION", &DimStyle::dimtxtdirection, false},
      {"xref dependent", &DimStyle::xref_dependent, false},
      {"annotative", &DimStyle::annotative, false},
  };
  for (const auto& c : flags) EXPECT_EQ(s.*c.field, c.value) << c.var;

  // All eight Handle fields of the standard style start as the null Handle{}.
  for (Handle DimStyle::*field :
       {&DimStyle::dimtxsty, &DimStyle::dimldrblk, &DimStyle::dimblk_handle,
        &DimStyle::dimblk1_handle, &DimStyle::dimblk2_handle, &DimStyle::dimltype,
        &DimStyle::dimltex1, &DimStyle::dimltex2}) {
    EXPECT_EQ(s.*field, Handle{});
  }
  // None of the four colour RGB members may convert to true on the standard style.
  EXPECT_FALSE(s.dimclrd_rgb || s.dimclre_rgb || s.dimclrt_rgb || s.dimtfillclr_rgb);
}

TEST(LineTypeElement, MakeComplexStartsAShapeOnlyOnce) {
  LineTypeElement element;
  element.length = 0.5;
  element.scale = 3.0;
  EXPECT_FALSE(element.is_complex());
  // On a simple element, make_complex sets the shape to shape number 0 and resets the scale from
  // 3.0 to 1.0.
  element.make_complex();
  // The comparison is on the variant type LineTypeElement::Shape, so it checks both the
  // alternative chosen, ShapeNumber, and its value 0.
  EXPECT_EQ(element.shape, LineTypeElement::Shape{LineTypeElement::ShapeNumber{0}});
  EXPECT_EQ(element.scale, 1.0);
  // The shape becomes text and the scale 2.0 before the second call, so the test can show that
  // call changes neither.
  element.shape = LineTypeElement::Text{"GAS"};
  element.scale = 2.0;
  element.make_complex();  // already complex: unchanged
  EXPECT_EQ(element.shape, LineTypeElement::Shape{LineTypeElement::Text{"GAS"}});
  EXPECT_EQ(element.scale, 2.0);
  // Neither call touches the length.
  EXPECT_EQ(element.length, 0.5);
}

TEST(BlockRecord, StartValues) {
  const BlockRecord record;
  EXPECT_TRUE(record.explodable);
  EXPECT_FALSE(record.scalable);
  EXPECT_EQ(record.units, 0);
  EXPECT_EQ(record.base_point, Vector3{});
  // The three containers of a fresh record must all start empty; one check covers them together.
  EXPECT_TRUE(record.entities.empty() && record.references.empty() && record.preview.empty());
}

}  // namespace
}  // namespace draftkit
