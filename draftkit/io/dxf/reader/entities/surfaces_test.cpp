/*
 * Tests read surface records from pair lists through read_surface_entity, with a decoder that
 * notes each call and returns raw bits, so each test can check both the parameters and what
 * reached the decoder. The cases cover the modeler text and its version, isolines and proxy
 * graphics, the profile and path groups of extruded and swept surfaces, lofted entries with their
 * handles and extended-data references, and the revolved, NURBS and plane groups. Two more tests
 * read through the section dispatch and through a whole drawing, checking that the shared decoder
 * and the drawing's release reach the surface reader.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "draftkit/document/roundtrip_restores.h"
#include "draftkit/entities/acis/placement.h"
#include "draftkit/io/dxf/reader/dxf_reader.h"
#include "draftkit/io/dxf/reader/entities/entities_test_support.h"
#include "draftkit/io/dxf/reader/entities/surfaces.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;
using test::Pairs;
using test::read_one;

// What the surface reader asked the embedded-entity decoder.
struct DecodeCall {
  // The type code, size in bits and number of bytes the reader passed, along with the release.
  std::uint32_t type_code;
  std::uint64_t bit_count;
  std::size_t bytes;
  DxfVersion release;
  // Defaulted equality lets EXPECT_EQ compare whole call lists.
  bool operator==(const DecodeCall&) const = default;
};

// A decoder that notes each call and gives raw bits back (none for an empty type or size, as the
// DWG decoder does).
EmbeddedEntityDecoder noting_decoder(std::vector<DecodeCall>& calls) {
  // Captures the list by reference, so the list must outlive the decoder.
  return [&calls](std::uint32_t type, std::uint64_t bits, std::span<const std::uint8_t> bytes,
                  DxfVersion release) -> std::optional<EmbeddedEntity> {
    calls.push_back({type, bits, bytes.size(), release});
    if (type == 0 || bits == 0) return std::nullopt;
    // Every byte given is kept, even past what the size needs.
    return EmbeddedEntity::raw(type, bits, bytes);
  };
}

Surface read_surface(std::string_view name, const Pairs& pairs, std::vector<DecodeCall>* calls = nullptr,
                     DxfVersion release = DxfVersion::AC1018) {
  // Calls land here when the caller does not ask for them; the vector lives for the whole read.
  std::vector<DecodeCall> ignored;
  const EmbeddedEntityDecoder decoder = noting_decoder(calls != nullptr ? *calls : ignored);
  // Writes the pairs out as DXF text and reads one entity from it.
  return read_one(dxf_text(pairs), [&](SectionReader& r) { return read_surface_entity(r, name, release, decoder); });
}

// Embedded modeler text is stored as the solids store theirs: swapped back and cut.
std::string stored_text(std::string_view raw) { return acis::strip_sat_terminator(acis::decode_dxf_sat_text(raw)); }

const std::string& sat_of(const std::optional<EmbeddedEntity>& entity) {
  // Static, so the returned reference stays valid; it never equals real modeler text.
  static const std::string none = "<none>";
  if (!entity) return none;
  // Raw entities also give the marker.
  const auto* body = std::get_if<EmbeddedEntity::AcisBody>(&entity->value);
  return body != nullptr ? body->acis.sat : none;
}

TEST(SurfaceReader, ExtrudedSubclassesProfileTextAndMatrices) {
  // Pairs for every subclass in one record; the 310 under the entity subclass goes to proxy
  // graphics.
  Pairs pairs = {{100, "AcDbEntity"}, {8, "SHELL"}, {310, "0A0B"},
                 {100, "AcDbModelerGeometry"}, {70, "2"}, {1, "AB"}, {3, "CD"}, {1, "End-of-ACIS-data"}, {1, "tail"},
                 {100, "AcDbSurface"}, {71, "6"}, {72, "70000"},
                 {100, "AcDbExtrudedSurface"}, {90, "7"}, {70, "1"}, {1, "pq"}, {3, "rs"}, {1, "tu"},
                 {10, "1"}, {20, "2"}};
  // Seventeen 40s, of which only the first sixteen fill the matrix.
  for (int k = 1; k <= 17; ++k) pairs.emplace_back(40, std::to_string(k));
  // "wide" is not a real, so the scale factor falls back to 1; the 70 3 after the profile text is
  // the sweep alignment and 71 4 the alignment value.
  pairs.insert(pairs.end(), {{48, "wide"}, {70, "3"}, {71, "4"}, {290, "1"}, {292, "0"}, {0, "LINE"}});
  std::vector<DecodeCall> calls;
  const Surface surface = read_surface("EXTRUDEDSURFACE", pairs, &calls);

  EXPECT_EQ(surface.kind, SurfaceKind::Extruded);
  EXPECT_EQ(surface.common.layer, "SHELL");
  // Version 2 text is kept as written; a 3 starts a line of its own; the end marker cuts.
  EXPECT_EQ(surface.acis.sat, "AB\nCD\n");
  EXPECT_EQ(surface.acis.modeler_format, kModelerFormatBinary);
  EXPECT_EQ(surface.u_isolines, 6);
  EXPECT_EQ(surface.v_isolines, 0);  // beyond 16 bits
  // Bytes without a declared size leave an empty proxy-graphics block.
  ASSERT_TRUE(surface.common.extras().graphics_data.has_value());
  EXPECT_TRUE(surface.common.extras().graphics_data->empty());

  const auto& extruded = std::get<ExtrudedSurfaceParameters>(surface.parameters);
  EXPECT_TRUE(calls.empty());  // the profile came as text
  // 1 "pq", 3 "rs", 1 "tu" join as "pqrs\ntu".
  EXPECT_EQ(sat_of(extruded.profile), stored_text("pqrs\ntu"));
  // Type 7 comes from the 90 before the 70 that switched the profile to text.
  EXPECT_EQ(std::get<EmbeddedEntity::AcisBody>(extruded.profile->value).type_code, 7u);
  // No 30 is given, so Z is 0.
  EXPECT_EQ(extruded.sweep_vector, (Vector3{1, 2, 0}));
  EXPECT_EQ(extruded.options.reference_vector, Vector3::unit_z());
  const Matrix4& m = extruded.extruded_matrix;
  // File value k sits at row k % 4, column k / 4: row 0 holds 1, 5, 9, 13 and at(1, 0) is 2.
  EXPECT_EQ((std::vector<double>{m.at(0, 0), m.at(0, 1), m.at(0, 2), m.at(0, 3), m.at(1, 0)}),
            (std::vector<double>{1, 5, 9, 13, 2}));
  EXPECT_EQ(extruded.options.scale_factor, 1.0);
  EXPECT_EQ(extruded.options.sweep_alignment, 3);
  EXPECT_EQ(extruded.options.sweep_alignment_value, 4);
  EXPECT_TRUE(extruded.options.solid);
  EXPECT_FALSE(extruded.options.align_start);
}

TEST(SurfaceReader, ModelerVersionAndProxySize) {
  const struct {
    const char* version;
    bool swapped;
    std::uint8_t format;
  } cases[] = {{nullptr, true, kModelerFormatText}, {"1", true, kModelerFormatText},
               {"2", false, kModelerFormatBinary}, {"7", false, kModelerFormatText},
               {"257", false, kModelerFormatText}};
  // A missing version or 1 goes through finish_modeler_text; 2 is kept as written and marked
  // binary; 7 and 257 are kept as written but marked text.
  for (const auto& c : cases) {
    Pairs pairs = {{100, "AcDbModelerGeometry"}};
    if (c.version != nullptr) pairs.emplace_back(70, c.version);
    pairs.emplace_back(1, "ABC");
    const Surface surface = read_surface("SURFACE", pairs);
    // Text kept as written still ends each line with a break.
    EXPECT_EQ(surface.acis.sat, c.swapped ? stored_text("ABC") : "ABC\n") << (c.version ? c.version : "none");
    EXPECT_EQ(surface.acis.modeler_format, c.format);
  }

  // The test expects the proxy block cut to the two bytes that the 92 declares, with the 160 and
  // the second entity subclass changing nothing.
  const Surface sized = read_surface("SURFACE", {{100, "AcDbEntity"}, {92, "2"}, {310, "0A0B0C"}, {160, "-4"},
                                                 {100, "AcDbEntity"}, {92, "2"}});
  EXPECT_EQ(sized.common.extras().graphics_data, (std::vector<std::uint8_t>{0x0A, 0x0B}));
  // A record without proxy groups has no graphics block.
  EXPECT_FALSE(read_surface("SURFACE", {{8, "0"}}).common.extras().graphics_data.has_value());
}

TEST(SurfaceReader, SweptCollectsProfileAndPathGroups) {
  {
    std::vector<DecodeCall> calls;
    // Two 90s give type 37 and size 1200, then two 310s give three bytes; 91 19 and 90 18 start
    // the path, which gets three more bytes.
    const Surface surface = read_surface("SWEPTSURFACE",
                                         {{90, "37"}, {90, "1200"}, {310, "0102"}, {310, "03"}, {91, "19"},
                                          {90, "18"}, {310, "6AAA40"}},
                                         &calls, DxfVersion::Unknown);
    // With a decoder, the reader passes the three bytes it has, although 1200 bits would need 150;
    // the Unknown release is passed through as given.
    EXPECT_EQ(calls, (std::vector<DecodeCall>{{37, 1200, 3, DxfVersion::Unknown}, {19, 18, 3, DxfVersion::Unknown}}));
    const auto& swept = std::get<SweptSurfaceParameters>(surface.parameters);
    // Only two 90s came, so there is no leading number.
    EXPECT_EQ(swept.leading_value, 0);
    EXPECT_TRUE(swept.profile && swept.path);
  }
  {
    std::vector<DecodeCall> calls;
    // Three 90s: leading number 5, type 37, size 1200.
    const Surface surface = read_surface("SWEPTSURFACE", {{90, "5"}, {90, "37"}, {90, "1200"}, {310, "01"}}, &calls);
    EXPECT_EQ(std::get<SweptSurfaceParameters>(surface.parameters).leading_value, 5);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], (DecodeCall{37, 1200, 1, DxfVersion::AC1018}));
  }
  {
    // A 70 after the 90s turns the profile into text; one after the path's type code the path.
    const Surface surface = read_surface("SWEPTSURFACE", {{90, "5"}, {90, "37"}, {70, "1"}, {1, "ab"}, {90, "9"},
                                                          {91, "19"}, {70, "0"}, {1, "cd"}, {3, "ef"}, {70, "2"}});
    // The 90 9 after the profile text is taken as the path size and 91 19 as the path type; the 70
    // 0 after that starts the path text, and the final 70 2 is the alignment.
    const auto& swept = std::get<SweptSurfaceParameters>(surface.parameters);
    EXPECT_EQ(swept.leading_value, 5);
    EXPECT_EQ(sat_of(swept.profile), stored_text("ab"));
    EXPECT_EQ(std::get<EmbeddedEntity::AcisBody>(swept.profile->value).type_code, 37u);
    EXPECT_EQ(sat_of(swept.path), stored_text("cdef"));
    EXPECT_EQ(swept.options.sweep_alignment, 2);
  }
}

TEST(SurfaceReader, LoftedEntriesHandlesAndReferences) {
  // The first entry is a cross section with too few bytes, the second a complete cross section, 91
  // 36 a text guide and 92 a binary path; then 70 2 starts the settings, whose 310s and 350 are
  // handles.
  const Pairs entries = {{90, "31"}, {90, "1200"}, {310, std::string(200, 'A')},  // 150 bytes needed, 100 given
                         {90, "19"}, {90, "18"}, {310, "6AAA40"},
                         {91, "36"}, {70, "1"}, {1, "ab"}, {3, "cd"},
                         {92, "19"}, {90, "18"}, {310, "6AAA40"},
                         {70, "2"}, {310, "1A"}, {310, "1B"}, {310, "zz"}, {350, "1C"}, {310, "1D"},
                         {91, "4"}, {41, "0.5"}, {290, "1"}, {297, "1"}};
  std::vector<DecodeCall> calls;
  const Surface surface = read_surface("LOFTEDSURFACE", entries, &calls);
  const LoftedSurfaceParameters& loft = *surface.lofted();
  // Only the two complete binary entries reach the decoder; the short one is dropped first, and
  // the text guide needs no decoding.
  EXPECT_EQ(calls, (std::vector<DecodeCall>{{19, 18, 3, DxfVersion::AC1018}, {19, 18, 3, DxfVersion::AC1018}}));
  EXPECT_EQ(loft.cross_section_curves.size(), 1u);
  ASSERT_EQ(loft.guide_curves.size(), 1u);
  EXPECT_EQ(std::get<EmbeddedEntity::AcisBody>(loft.guide_curves[0].value).acis.sat, stored_text("abcd"));
  EXPECT_TRUE(loft.path_curve.has_value());
  EXPECT_EQ(loft.plane_normal_lofting_type, 2);
  // "zz" is not a handle and adds nothing; 1D follows the 350, so it is a guide.
  EXPECT_EQ(loft.cross_section_handles, (std::vector<Handle>{Handle(0x1A), Handle(0x1B)}));
  EXPECT_EQ(loft.guide_handles, (std::vector<Handle>{Handle(0x1D)}));
  EXPECT_EQ(loft.path_handle, Handle(0x1C));
  EXPECT_EQ(loft.start_draft_angle, 0.5);
  EXPECT_TRUE(loft.arc_length_parameterization);
  EXPECT_TRUE(loft.virtual_guide);

  // The loft references in the extended data replace the handles only when complete.
  for (const bool complete : {true, false}) {
    Pairs pairs = entries;
    // Counts 2, 1, 1 need four handles after the marker and the counts.
    pairs.insert(pairs.end(), {{1001, "MORVELIX_LOFT_REFERENCES"}, {1070, "1"}, {1071, "2"}, {1071, "1"},
                               {1071, "1"}, {1005, "A1"}, {1005, "A2"}, {1005, "A3"}});
    // Only the complete case adds the fourth handle.
    if (complete) pairs.emplace_back(1005, "A4");
    const Surface referenced = read_surface("LOFTEDSURFACE", pairs);
    const LoftedSurfaceParameters& got = *referenced.lofted();
    if (complete) {
      EXPECT_EQ(got.cross_section_handles, (std::vector<Handle>{Handle(0xA1), Handle(0xA2)}));
      EXPECT_EQ(got.guide_handles, (std::vector<Handle>{Handle(0xA3)}));
      EXPECT_EQ(got.path_handle, Handle(0xA4));
    } else {
      // Three handles where the counts need four: the record is ignored, and the 310 and 350
      // handles stay.
      EXPECT_EQ(got.cross_section_handles, loft.cross_section_handles);
      EXPECT_EQ(got.guide_handles, loft.guide_handles);
      EXPECT_EQ(got.path_handle, loft.path_handle);
    }
  }
}

TEST(SurfaceReader, RevolvedNurbsAndPlaneGroups) {
  std::vector<DecodeCall> calls;
  // There are no 100 groups, so every pair reaches the revolved handler; the mixed-case name still
  // gives a revolved surface.
  const Surface revolved = read_surface(
      "revolvedSurface", {{90, "33"}, {90, "64"}, {10, "1"}, {20, "2"}, {30, "3"}, {11, "5"}, {40, "1.5"},
                          {290, "1"}, {291, "0"}},
      &calls);
  ASSERT_EQ(revolved.kind, SurfaceKind::Revolved);
  const auto& r = std::get<RevolvedSurfaceParameters>(revolved.parameters);
  // Neither bytes nor text: only the type code and size are kept.
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(r.profile.has_value());
  EXPECT_EQ(r.profile_type_code, 33u);
  EXPECT_EQ(r.profile_size, 64u);
  EXPECT_EQ(r.axis_point, (Vector3{1, 2, 3}));
  EXPECT_EQ(r.axis_vector, Vector3::unit_z());  // an X alone is no vector
  EXPECT_EQ(r.revolve_angle, 1.5);
  EXPECT_TRUE(r.solid);
  EXPECT_FALSE(r.close_to_axis);

  // 13, 23, 33 fill only the fourth point; the first stays at zero.
  const Surface nurbs = read_surface("NURBSURFACE", {{13, "4"}, {23, "5"}, {33, "6"}, {170, "3"}, {290, "1"}});
  const auto& n = std::get<NurbsSurfaceParameters>(nurbs.parameters);
  EXPECT_EQ(n.fourth_point, (Vector3{4, 5, 6}));
  EXPECT_EQ(n.first_point, Vector3{});
  EXPECT_EQ(n.value, 3);
  EXPECT_TRUE(n.flag);

  // A plane's 90 is read as 32 bits, so 70000 is kept.
  const Surface plane = read_surface("PLANESURFACE", {{90, "70000"}});
  EXPECT_EQ(std::get<PlaneSurfaceParameters>(plane.parameters).value, 70000);
}

// The dispatch reads surfaces only in the ENTITIES section, with the decoder the document was
// given and the drawing's release.
TEST(SurfaceReader, DispatchUsesTheSharedDecoderInEntitiesOnly) {
  std::vector<DecodeCall> calls;
  const EmbeddedEntityDecoder decoder = noting_decoder(calls);
  const std::string record = dxf_text({{100, "AcDbExtrudedSurface"}, {90, "19"}, {90, "18"}, {310, "6AAA40"}});
  // In a block the dispatch leaves the surface unknown and does not use the decoder.
  for (const EntityScope scope : {EntityScope::Entities, EntityScope::Block}) {
    XDataRecorder stream{DxfTextReader(record)};
    SectionReader reader(stream);
    // The Unknown release set here is the one the decoder receives.
    reader.set_version(DxfVersion::Unknown);
    reader.share_embedded_decoder(decoder);
    auto dispatched = reader.dispatch_entity("EXTRUDEDSURFACE", scope);
    ASSERT_TRUE(dispatched.has_value());
    if (scope == EntityScope::Block) {
      EXPECT_FALSE(dispatched->known);
      continue;
    }
    ASSERT_TRUE(dispatched->known);
    const auto* surface = dispatched->entity->get_if<Surface>();
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(std::get<ExtrudedSurfaceParameters>(surface->parameters).profile.has_value());
  }
  // One call in all: only the pass in entities scope decoded the profile.
  EXPECT_EQ(calls, (std::vector<DecodeCall>{{19, 18, 3, DxfVersion::Unknown}}));
}

// A drawing whose lofted surface keeps its profiles, its history link and its loft options only in
// the package's round-trip records: the read gives all of them back to the surface and its loft
// node, with the decoder the document was given.
TEST(SurfaceReader, LoftedSurfaceDrawingGetsItsRoundTripDataBack) {
  // The header's release, AC1032, is the one the decoder should receive.
  const Pairs header = {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1032"}, {0, "ENDSEC"}};
  // Lines A0 and A1 serve as the cross sections; the surface A2 has no entry groups of its own,
  // only the extension dictionary B0.
  Pairs entities = {{0, "SECTION"}, {2, "ENTITIES"},
                    {0, "LINE"}, {5, "A0"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbLine"},
                    {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "0"}, {31, "0"},
                    {0, "LINE"}, {5, "A1"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbLine"},
                    {10, "0"}, {20, "0"}, {30, "5"}, {11, "1"}, {21, "0"}, {31, "5"},
                    {0, "LOFTEDSURFACE"}, {5, "A2"}, {102, "{ACAD_XDICTIONARY"}, {360, "B0"}, {102, "}"},
                    {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbModelerGeometry"}, {70, "1"}, {1, "body"},
                    {100, "AcDbSurface"}, {71, "2"}, {72, "2"}, {100, "AcDbLoftedSurface"}};
  // An identity loft matrix.
  for (const char* v : {"1", "0", "0", "0", "0", "1", "0", "0", "0", "0", "1", "0", "0", "0", "0", "1"}) {
    entities.emplace_back(40, v);
  }
  // The 70 starts the settings at once; 291 1 sets no-twist.
  const Pairs loft_settings = {{70, "1"}, {41, "0"}, {42, "0"}, {43, "0"}, {44, "0"}, {290, "0"}, {291, "1"},
                               {292, "1"}, {293, "1"}, {294, "0"}, {295, "0"}, {296, "0"}, {297, "0"},
                               {0, "ENDSEC"}};
  entities.insert(entities.end(), loft_settings.begin(), loft_settings.end());
  const Pairs objects = {
      {0, "SECTION"}, {2, "OBJECTS"},
      {0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"},
      // The surface's extension dictionary and its three records.
      {0, "DICTIONARY"}, {5, "B0"}, {330, "A2"}, {100, "AcDbDictionary"}, {280, "1"},
      {3, "MORVELIX_LOFT_REFERENCES_V1"}, {360, "B1"}, {3, "MORVELIX_LOFT_CURVES_V1"}, {360, "B2"},
      {3, "MORVELIX_SURFACE_HISTORY_V1"}, {360, "B3"},
      {0, "XRECORD"}, {5, "B1"}, {330, "B0"}, {100, "AcDbXrecord"}, {280, "1"},
      {90, "1"}, {91, "2"}, {92, "0"}, {93, "0"}, {330, "A0"}, {330, "A1"},
      {0, "XRECORD"}, {5, "B2"}, {330, "B0"}, {100, "AcDbXrecord"}, {280, "1"}, {90, "1"},
      {70, "0"}, {91, "19"}, {92, "18"}, {310, "6AAA40"},
      {70, "0"}, {91, "19"}, {92, "18"}, {310, "6AAA40"},
      {0, "XRECORD"}, {5, "B3"}, {330, "B0"}, {100, "AcDbXrecord"}, {280, "1"}, {90, "1"}, {330, "C0"},
      // The surface's history and the loft node, whose options sit in its own extension dictionary.
      {0, "ACSH_HISTORY_CLASS"}, {5, "C0"}, {330, "A2"}, {100, "AcDbShHistory"}, {90, "1"}, {91, "2"},
      {360, "C1"}, {92, "3"}, {280, "1"}, {281, "0"},
      {0, "ACSH_LOFT_CLASS"}, {5, "C1"}, {102, "{ACAD_XDICTIONARY"}, {360, "D0"}, {102, "}"}, {330, "C0"},
      {100, "AcDbShHistoryNode"}, {100, "AcDbShLoft"}, {90, "1"}, {290, "0"}, {291, "0"},
      {0, "DICTIONARY"}, {5, "D0"}, {330, "C1"}, {100, "AcDbDictionary"}, {280, "1"},
      {3, "MORVELIX_LOFT_OPTIONS_V1"}, {360, "D1"},
      {0, "XRECORD"}, {5, "D1"}, {330, "D0"}, {100, "AcDbXrecord"}, {280, "1"}, {90, "1"}, {70, "3"},
      {40, "0.5"}, {41, "-0.25"}, {42, "1.0"}, {43, "2.0"}, {290, "1"}, {291, "0"}, {292, "1"},
      {0, "ENDSEC"}, {0, "EOF"}};
  // The three sections joined into one drawing text.
  std::string text = dxf_text(header) + dxf_text(entities) + dxf_text(objects);

  std::vector<DecodeCall> calls;
  auto stream = open_dxf_stream(std::move(text));
  ASSERT_TRUE(stream.has_value());
  DxfReaderOptions with_decoder;
  // The decoder reaches the read through the reader options.
  with_decoder.embedded_decoder = noting_decoder(calls);
  auto outcome = DxfReader(std::move(*stream), std::move(with_decoder)).read_with_stats();
  ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
  const CadDocument& doc = outcome->document;

  // Both profiles went through the decoder, with the drawing's release.
  EXPECT_EQ(calls, (std::vector<DecodeCall>{{19, 18, 3, DxfVersion::AC1032}, {19, 18, 3, DxfVersion::AC1032}}));
  const EntityType* entity = doc.entity(Handle{0xA2});
  ASSERT_NE(entity, nullptr);
  const Surface* surface = entity->get_if<Surface>();
  ASSERT_NE(surface, nullptr);
  const LoftedSurfaceParameters* loft = surface->lofted();
  ASSERT_NE(loft, nullptr);
  // The handles come from the first round-trip record, since the entity carries none.
  EXPECT_EQ(loft->cross_section_handles, (std::vector<Handle>{Handle{0xA0}, Handle{0xA1}}));
  EXPECT_TRUE(loft->guide_handles.empty());
  EXPECT_FALSE(loft->path_handle.has_value());
  // Both curves come from the curves record, and the decoder returned them as raw bits.
  ASSERT_EQ(loft->cross_section_curves.size(), 2u);
  const auto* curve = std::get_if<EmbeddedEntity::Raw>(&loft->cross_section_curves[1].value);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->bytes, (std::vector<std::uint8_t>{0x6A, 0xAA, 0x40}));
  EXPECT_TRUE(loft->guide_curves.empty());
  // Set by the entity's own 291.
  EXPECT_TRUE(loft->no_twist);
  // The history handle comes from the third round-trip record.
  EXPECT_EQ(surface->solid_history_handle, Handle{0xC0});

  const auto node_at = doc.objects.find(Handle{0xC1});
  ASSERT_NE(node_at, doc.objects.end());
  const auto* object = object_as<DynamicBlockObject>(node_at->second);
  ASSERT_NE(object, nullptr);
  // The loft node's options come from the record in its own extension dictionary: 70 3, 41 -0.25,
  // 43 2.0 and flags 1, 0, 1.
  const auto& options = std::get<SolidHistoryNode::Loft>(std::get<SolidHistoryNode>(object->data.value).kind).options;
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->int_70, 3);
  EXPECT_EQ(options->real_41, -0.25);
  EXPECT_EQ(options->real_43, 2.0);
  EXPECT_EQ((std::array<bool, 3>{options->flags[0], options->flags[1], options->flags[2]}),
            (std::array<bool, 3>{true, false, true}));
}

}  // namespace
}  // namespace draftkit::dxf
