/*
 * Table-driven tests for the two legacy round-trip passes. Each case builds a fresh document
 * holding a single hatch or multiline text at handle 0x800 and gives it extended data. Hatches
 * also get an extension dictionary at 0x900 whose entries point at extension records numbered from
 * 0x901. The case then runs the pass, reads the entity back by handle and compares it with the
 * case's expectations.
 */
#include "draftkit/document/roundtrip_restores_legacy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace draftkit {
namespace {

using V = XDataValue;

ExtendedDataRecord app(std::string name, std::vector<XDataValue> values) {
  return ExtendedDataRecord{std::move(name), std::move(values)};
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// ---- Gradients.

struct GradientCase {
  const char* name;
  std::vector<ExtendedDataRecord> xdata;
  // Dictionary entries: key and the xrecord data it names (none: the entry names no xrecord).
  std::vector<std::pair<std::string, std::optional<std::vector<std::uint8_t>>>> entries;
  // Cases are written positionally, so this field order is the order of each case's values.
  bool solid = true;
  bool already_gradient = false;
  // Expected: empty name when the hatch must stay as it was.
  std::string gradient;
  bool single_color = false;
  // The expected second gradient stop; the first stop is index 5 in every restoring case.
  Color second = Color::index(5);
};

std::vector<ExtendedDataRecord> colors(std::int16_t first, std::int16_t second) {
  // The second group uses a lower-case application name and puts a string value first. This checks
  // that the lookup ignores case and skips values that are not 16-bit integers.
  return {app("GradientColor1ACI", {V::Integer16{first}}), app("gradientcolor2aci", {V::String{"x"}, V::Integer16{second}})};
}

TEST(RecoverRoundTripGradients, SolidHatchesBecomeGradients) {
  // Little-endian 127 lies in the stored-number range and selects "HEMISPHERICAL".
  const std::vector<std::uint8_t> hemispherical{127, 0, 0, 0};
  const GradientCase cases[] = {
      {"text names the gradient", colors(5, 5), {{"ACAD_XREC_ROUNDTRIP", bytes_of("x invspherical y")}}, true, false,
       "INVSPHERICAL", true},
      {"unprintable bytes split a name", colors(5, 5), {{"ACAD_XREC_ROUNDTRIP", bytes_of("INV\x01SPHERICAL")}}, true,
       false, "SPHERICAL", true},
      {"number names the gradient, colour 0 is by block", colors(5, 0x100), {{"ACAD_XREC_ROUNDTRIP", hemispherical}},
       true, false, "HEMISPHERICAL", false, Color::by_block()},
      {"no xrecord behind the entry", colors(5, 5), {{"ACAD_XREC_ROUNDTRIP", std::nullopt}}, true, false, "LINEAR",
       true},
      {"every matching key restores, the last wins", colors(5, 5),
       {{"acad_xrec_roundtrip_1", bytes_of("CURVED")}, {"OTHER", bytes_of("LINEAR")},
        {"ACAD_XREC_ROUNDTRIP2", bytes_of("CYLINDER")}},
       true, false, "CYLINDER", true},
      {"key too short", colors(5, 5), {{"ACAD_XREC_ROUNDTRI", bytes_of("CURVED")}}, true, false, ""},
      {"second colour missing", {app("GradientColor1ACI", {V::Integer16{5}})},
       {{"ACAD_XREC_ROUNDTRIP", bytes_of("CURVED")}}, true, false, ""},
      {"colour group without a 16-bit integer", {app("GradientColor1ACI", {V::Integer32{5}}), colors(5, 5)[1]},
       {{"ACAD_XREC_ROUNDTRIP", bytes_of("CURVED")}}, true, false, ""},
      {"not solid", colors(5, 5), {{"ACAD_XREC_ROUNDTRIP", bytes_of("CURVED")}}, false, false, ""},
      {"already a gradient", colors(5, 5), {{"ACAD_XREC_ROUNDTRIP", bytes_of("CURVED")}}, true, true, ""},
  };
  for (const GradientCase& c : cases) {
    SCOPED_TRACE(c.name);
    CadDocument doc = CadDocument::create();
    Hatch hatch;
    hatch.common.handle = Handle{0x800};
    // Must match the handle of the dictionary inserted at 0x900 below.
    hatch.common.extras_mut().xdictionary_handle = Handle{0x900};
    hatch.common.extras_mut().xdata.records = c.xdata;
    hatch.is_solid = c.solid;
    hatch.gradient_enabled = c.already_gradient;
    (void)doc.add_entity(std::move(hatch));
    Dictionary dictionary;
    dictionary.handle = Handle{0x900};
    // Entries take consecutive handles from 0x901. An entry without data gets a handle that
    // resolves to nothing, which tests the "LINEAR" fallback.
    std::uint64_t next = 0x901;
    for (const auto& [key, data] : c.entries) {
      dictionary.entries.push_back({key, Handle{next}});
      if (data) {
        XRecord record;
        record.handle = Handle{next};
        record.data = *data;
        doc.objects.insert_or_assign(Handle{next}, std::move(record));
      }
      ++next;
    }
    doc.objects.insert_or_assign(Handle{0x900}, std::move(dictionary));

    recover_roundtrip_gradients(doc);

    // The hatch stays in the document in every case, so the dereference is not guarded.
    const Hatch& done = *doc.entity(Handle{0x800})->get_if<Hatch>();
    EXPECT_EQ(done.gradient_name, c.gradient);
    // An empty expected name marks an untouched hatch: its gradient flag is as it was and it has
    // no colour stops.
    if (c.gradient.empty()) {
      EXPECT_EQ(done.gradient_enabled, c.already_gradient);
      EXPECT_TRUE(done.gradient_colors.empty());
      continue;
    }
    EXPECT_TRUE(done.gradient_enabled);
    EXPECT_EQ(done.gradient_single_color, c.single_color);
    ASSERT_EQ(done.gradient_colors.size(), 2u);
    EXPECT_EQ(done.gradient_colors[0].value, 0.0);
    EXPECT_EQ(done.gradient_colors[0].color, Color::index(5));
    EXPECT_EQ(done.gradient_colors[1].value, 1.0);
    EXPECT_EQ(done.gradient_colors[1].color, c.second);
  }
}

// ---- Text backgrounds.

std::int32_t stored_color(std::uint32_t value) { return static_cast<std::int32_t>(value); }

TEST(RecoverMTextBackground, ReadsTheRunBetweenTheMarkers) {
  struct Case {
    const char* name;
    std::vector<ExtendedDataRecord> xdata;
    // The fill flags the text has before the pass; the expected values follow.
    std::uint32_t flags_before = 0;
    // Expected.
    std::uint32_t flags;
    Color color = Color::by_layer();
    double scale = 1.0;
    std::uint32_t transparency = 0;
  };
  const V bbrt = V::String{"ACAD_MTEXT_BBRT"};
  const V bert = V::String{"ACAD_MTEXT_BERT"};
  // The "by block" case has no end marker. "A code without its value" leaves a lone code that the
  // walk cannot pair. In "only the first ACAD group", the markers sit in a second ACAD record that
  // is never read.
  const Case cases[] = {
      {"index colour",
       {app("ACAD", {bbrt, V::Integer16{91}, V::Integer32{3}, V::Integer16{64}, V::Integer32{stored_color(0xC3000005)},
                     bert})},
       0, 3, Color::index(5)},
      {"every code, lower-case application",
       {app("acad", {V::Integer16{91}, bbrt, V::Integer16{46}, V::Real{1.25}, V::Integer16{442}, V::Integer32{7},
                     V::Integer16{64}, V::Integer32{stored_color(0x00102030)}, V::Integer16{91}, V::Integer32{1},
                     bert})},
       0, 1, Color::rgb(0x10, 0x20, 0x30), 1.25, 7},
      {"by block, index 0 and a stray record passed over singly",
       {app("ACAD", {bbrt, V::String{"x"}, V::Integer16{64}, V::Integer32{stored_color(0xC3000000)}, V::Integer16{91},
                     V::Integer32{2}})},
       0, 2, Color::by_block()},
      {"by block", {app("ACAD", {bbrt, V::Integer16{91}, V::Integer32{2}, V::Integer16{64},
                                 V::Integer32{stored_color(0xC1000000)}})},
       0, 2, Color::by_block()},
      {"a value of another kind is ignored",
       {app("ACAD", {bbrt, V::Integer16{46}, V::Integer32{2}, V::Integer16{91}, V::Integer32{2}})}, 0, 2},
      {"codes after the end marker are not read",
       {app("ACAD", {bbrt, V::Integer16{64}, V::Integer32{stored_color(0xC1000000)}, bert, V::Integer16{91},
                     V::Integer32{2}})},
       0, 0},
      {"a code without its value ends the walk", {app("ACAD", {bbrt, V::Integer16{91}})}, 0, 0},
      {"only the first ACAD group counts",
       {app("ACAD", {V::String{"other"}}), app("ACAD", {bbrt, V::Integer16{91}, V::Integer32{2}})}, 0, 0},
      {"flags 0 restore nothing", {app("ACAD", {bbrt, V::Integer16{91}, V::Integer32{0}, V::Integer16{46}, V::Real{2.0}})},
       0, 0},
      {"a text with a background keeps it",
       {app("ACAD", {bbrt, V::Integer16{91}, V::Integer32{3}, V::Integer16{46}, V::Real{2.0}})}, 1, 1,
       Color::by_layer(), 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CadDocument doc = CadDocument::create();
    MText text;
    text.common.handle = Handle{0x800};
    text.common.extras_mut().xdata.records = c.xdata;
    text.background_fill_flags = c.flags_before;
    // Captured before the text is moved into the document.
    const double scale_before = text.background_scale;
    (void)doc.add_entity(std::move(text));

    recover_mtext_bg_roundtrip(doc);

    const MText& done = *doc.entity(Handle{0x800})->get_if<MText>();
    EXPECT_EQ(done.background_fill_flags, c.flags);
    // Unchanged flags mean nothing was restored, so only the scale is checked against its prior
    // value.
    if (c.flags == c.flags_before) {
      EXPECT_EQ(done.background_scale, scale_before);
      continue;
    }
    EXPECT_EQ(done.background_color, c.color);
    EXPECT_EQ(done.background_scale, c.scale);
    EXPECT_EQ(done.background_transparency, c.transparency);
  }
}

}  // namespace
}  // namespace draftkit
