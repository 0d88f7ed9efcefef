/*
 * Tests for the DGN line-style readers. Each test builds an objects section from code/value pairs,
 * reads it into a fresh document, and checks the object stored under handle 7A: its typed fields,
 * the properties no field took, and the document's definition and component maps. dgn_record
 * supplies the shared header, and stored_style and component_of unwrap the stored object,
 * reporting a failure instead of crashing when it has the wrong type.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/dxf_text_test_support.h"
#include "draftkit/io/dxf/reader/objects/readers.h"

namespace draftkit::dxf {
namespace {

using test::Pairs;

// A failed read is reported as a test failure, but the document is still returned so the later
// checks report on whatever was stored.
CadDocument read_dgn_section(const Pairs& pairs) {
  CadDocument document = CadDocument::create();
  XDataRecorder stream{DxfTextReader(test::dxf_text(pairs))};
  SectionReader reader(stream);
  const auto read = read_objects_section(reader, document);
  EXPECT_TRUE(read.has_value()) << read.error().message();
  return document;
}

// Writes the header pairs: the object name under 0, handle 7A under 5, owner C under 330 and the
// subclass under 100. Every lookup in these tests depends on that handle.
Pairs dgn_record(std::string name, std::string subclass, Pairs body) {
  Pairs pairs{{0, std::move(name)}, {5, "7A"}, {330, "C"}, {100, std::move(subclass)}};
  pairs.insert(pairs.end(), body.begin(), body.end());
  return pairs;
}

DgnLineStyle stored_style(const CadDocument& document) {
  // at() throws when nothing was stored under 7A, which fails the test that called it.
  const DgnLineStyle* style = object_as<DgnLineStyle>(document.objects.at(Handle{0x7A}));
  if (style == nullptr) {
    // ADD_FAILURE does not stop the test, so an empty style is returned for the remaining checks.
    ADD_FAILURE() << "not a DGN line style";
    return DgnLineStyle{};
  }
  return *style;
}

DgnLsComponent component_of(const CadDocument& document) {
  const DgnLineStyle style = stored_style(document);
  const auto* component = std::get_if<DgnLsComponent>(&style.data);
  if (component == nullptr) {
    ADD_FAILURE() << "not a component";
    return DgnLsComponent{};
  }
  return *component;
}

// The second 90 under the definition subclass and the 90 under AcDbOther are not taken, so both
// stay in record order. id_310 is checked at byte index 15, which holds the sixteenth byte of the
// hex text.
TEST(DgnLineStyles, DefinitionsInAnyCaseKeepWhatIsNotTaken) {
  const CadDocument document = read_dgn_section(dgn_record(
      "LsDefinition", "AcDbLSDefinition",
      {{1, "Dashed"}, {90, "5"}, {90, "6"}, {310, "0102030405060708090A0B0C0D0E0F101112131415"},
       {40, "2.5"}, {340, "2B"}, {100, "AcDbOther"}, {90, "8"}}));
  const DgnLineStyle style = stored_style(document);
  EXPECT_EQ(style.owner, Handle{0xC});
  const auto* definition = std::get_if<DgnLsDefinition>(&style.data);
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->text_1, "Dashed");
  EXPECT_EQ(definition->int_90, 5);
  EXPECT_EQ(definition->id_310[15], 0x10);
  EXPECT_EQ(definition->real_40, 2.5);
  EXPECT_EQ(definition->handle_340, Handle{0x2B});
  ASSERT_EQ(definition->properties.size(), 2u);
  EXPECT_EQ(definition->properties[0], (SemanticProperty{"AcDbLSDefinition", 90, std::int32_t{6}}));
  EXPECT_EQ(definition->properties[1], (SemanticProperty{"AcDbOther", 90, std::int32_t{8}}));
  ASSERT_TRUE(document.dgn_ls_definitions.contains(Handle{0x7A}));
  EXPECT_EQ(document.dgn_ls_definitions.at(Handle{0x7A}).handle, Handle{0x7A});
}

// 280 = 300 keeps its low byte, 44. With no 40, 41 or 42 present, each reads as 1.0, and the four
// bytes under 310 fill only the first four id bytes.
TEST(DgnLineStyles, ComponentHeadersAndSymbolDefaults) {
  const CadDocument document = read_dgn_section(dgn_record(
      "LSSYMBOLCOMPONENT", "AcDbLSSymbolComponent", {{280, "300"}, {310, "A1B2C3D4"}}));
  const DgnLsComponent& c = component_of(document);
  EXPECT_EQ(c.kind, DgnLsComponent::kSymbol);
  EXPECT_EQ(c.real_40, 1.0);
  EXPECT_EQ(c.byte_280, 44u);
  EXPECT_EQ(c.id_310, (DgnLsId{0xA1, 0xB2, 0xC3, 0xD4}));
  const auto& symbol = std::get<DgnLsSymbolData>(c.data.value);
  EXPECT_EQ(symbol.real_41, 1.0);
  EXPECT_EQ(symbol.real_42, 1.0);
  EXPECT_TRUE(document.dgn_ls_components.contains(Handle{0x7A}));
}

TEST(DgnLineStyles, CompoundPointAndStrokeListsFollowTheirCounts) {
  {
    const DgnLsComponent& c = component_of(read_dgn_section(dgn_record(
        "LSCOMPOUNDCOMPONENT", "AcDbLSCompoundComponent",
        {{340, "1"}, {41, "0.5"}, {340, "2"}, {340, "3"}})));
    const auto& compound = std::get<DgnLsCompoundData>(c.data.value);
    // The three handles and the single offset pair by position, so the later entries get offset
    // 0.0.
    EXPECT_EQ(compound.entries, (std::vector<DgnLsCompoundEntry>{
                                    {Handle{1}, 0.5}, {Handle{2}, 0.0}, {Handle{3}, 0.0}}));
  }
  struct PointCase {
    const char* count;
    std::size_t references;
  };
  // A count of -4 gives no symbols. A count of 2 gives two, and INT32_MAX is cut to 2 because the
  // longest list, 290, has two values.
  for (const PointCase p : {PointCase{"-4", 0}, PointCase{"2", 2}, PointCase{"2147483647", 2}}) {
    const DgnLsComponent& c = component_of(read_dgn_section(dgn_record(
        "LSPOINTCOMPONENT", "AcDbLSPointComponent",
        {{93, p.count}, {340, "9"}, {341, "4"}, {290, "1"}, {290, "0"}, {96, "7"}})));
    const auto& point = std::get<DgnLsPointData>(c.data.value);
    EXPECT_EQ(point.handle_340, Handle{9});
    ASSERT_EQ(point.symbols.size(), p.references) << p.count;
    if (p.references == 2) {
      EXPECT_EQ(point.symbols[0].handle_341, Handle{4});
      EXPECT_TRUE(point.symbols[0].flags_290_295[0]);
      EXPECT_EQ(point.symbols[0].int_96, 7);
      EXPECT_EQ(point.symbols[1].handle_341, Handle{});
    } else {
      // With no symbols, the 341, 290 and 96 values are still taken and dropped, and 93 and 340
      // were taken too, so nothing is left with the record.
      EXPECT_TRUE(c.properties.empty());  // the taken values are dropped
    }
  }
  {
    // Code 281 is cut to its low two bits, and the count of 3 pads the missing third 43 with 0.0.
    const DgnLsComponent& c = component_of(read_dgn_section(dgn_record(
        "LSSTROKEPATTERNCOMPONENT", "AcDbLSStrokePatternComponent",
        {{281, "7"}, {93, "3"}, {43, "1.5"}, {43, "2.5"}, {94, "1"}, {94, "2"}, {94, "3"}})));
    const auto& pattern = std::get<DgnLsStrokePatternComponent>(c.data.value).pattern;
    EXPECT_EQ(pattern.bits_281, 3u);
    ASSERT_EQ(pattern.strokes.size(), 3u);
    EXPECT_EQ(pattern.strokes[1].real_43, 2.5);
    EXPECT_EQ(pattern.strokes[2].real_43, 0.0);
    EXPECT_EQ(pattern.strokes[2].int_94, 3);
  }
  {
    // A lowercase record name still reads as an internal component, whose stroke list and extra
    // fields are checked below.
    const DgnLsComponent& c = component_of(read_dgn_section(dgn_record(
        "lsinternalcomponent", "AcDbLSInternalComponent", {{93, "1"}, {44, "4"}, {97, "9"}})));
    const auto& internal = std::get<DgnLsInternalData>(c.data.value);
    ASSERT_EQ(internal.pattern.strokes.size(), 1u);
    EXPECT_EQ(internal.pattern.strokes[0].real_44, 4.0);
    EXPECT_EQ(internal.int_97, 9);
  }
}

}  // namespace
}  // namespace draftkit::dxf
