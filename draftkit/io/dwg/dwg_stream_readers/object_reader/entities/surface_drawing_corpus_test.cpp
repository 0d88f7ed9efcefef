// The AC1018 surface drawing of the corpus, saved by the CAD application: its lofted surface
// and the associative records that build its surfaces read to their ends, with the values the
// same drawing saved as DXF shows.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/corpus_drawings_test_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/surface.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/associative_readers.h"
#include "draftkit/testing/corpus_test_support.h"

namespace draftkit::dwg::object_reader {
namespace {

constexpr const char* kSurfaceDrawing = "libredwg/test/test-data/2004/Surface.dwg";

struct SurfaceDrawing {
  test::CorpusDrawing drawing;
  std::optional<DwgObjectReader> reader;

  // The framed record of `handle`; fails the test when the drawing has none.
  std::optional<DwgFramedRecord> record(std::uint64_t handle) const {
    for (const auto& [h, offset] : drawing.offsets) {
      if (h != handle) continue;
      auto framed = reader->read_record_at(offset);
      if (framed) return std::move(*framed);
    }
    ADD_FAILURE() << "no record 0x" << std::hex << handle;
    return std::nullopt;
  }

  // The associative record of `handle`, which must read soundly to the end of its main data.
  AssociativeData associative(std::uint64_t handle, std::string_view class_name) const {
    auto framed = record(handle);
    if (!framed) return {};
    DwgMergedReader& r = framed->reader;
    reader->read_common_non_entity_data(r, framed->type_code);
    auto value = associative::read_associative_data(r, class_name, reader->family(),
                                                    drawing.release);
    EXPECT_EQ(test::record_end_problem(r), "") << class_name;
    return value.value_or(AssociativeData{});
  }
};

std::optional<SurfaceDrawing> open_surface_drawing() {
  const auto path = draftkit::test::corpus_dir() / kSurfaceDrawing;
  SurfaceDrawing out;
  if (!std::filesystem::exists(path) || !test::load_corpus_drawing(path.string(), out.drawing)) {
    return std::nullopt;
  }
  RecordOffsetMap map;
  for (const auto& [h, offset] : out.drawing.offsets) map[h] = offset;
  auto reader = DwgObjectReader::create(out.drawing.objects, out.drawing.release, std::move(map),
                                        out.drawing.encoding);
  if (!reader) return std::nullopt;
  out.reader = std::move(*reader);
  return out;
}

double real_token(const AssocCurveValue& token) { return std::get<double>(token.value); }

TEST(SurfaceDrawingCorpus, LoftedSurfaceReadsPastItsSecondModelerBlock) {
  const auto drawing = open_surface_drawing();
  if (!drawing) GTEST_SKIP() << "corpus drawing absent";
  auto framed = drawing->record(0x34D);
  ASSERT_TRUE(framed);
  DwgMergedReader& r = framed->reader;
  const DwgCommonEntityData common = drawing->reader->read_common_entity_data(r, framed->type_code);
  const auto d = entities::read_surface(r, drawing->reader->family(), drawing->drawing.release,
                                        common.has_ds_data, 3);
  EXPECT_EQ(test::record_end_problem(r), "");

  EXPECT_FALSE(d.acis.sab_bytes.empty());
  ASSERT_TRUE(d.acis.modeler_data.has_value());
  EXPECT_FALSE(d.acis.modeler_data->sab.empty());
  EXPECT_EQ(d.u_isolines, 6);
  EXPECT_EQ(d.v_isolines, 6);
  const auto* loft = std::get_if<entities::DwgLoftedSurfaceData>(&d.kind_data);
  ASSERT_NE(loft, nullptr);
  EXPECT_EQ(loft->transform.m[0], 1.0);
  EXPECT_EQ(loft->transform.m[15], 1.0);
  EXPECT_DOUBLE_EQ(loft->start_draft_angle, std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(loft->end_draft_angle, std::numbers::pi / 2);
  EXPECT_EQ(loft->start_draft_magnitude, 0.0);
  const std::array<bool, 8> flags{loft->arc_length_parameterization, loft->no_twist,
                                  loft->align_direction, loft->simple_surfaces,
                                  loft->closed_surfaces, loft->solid, loft->ruled_surface,
                                  loft->virtual_guide};
  EXPECT_EQ(flags, (std::array<bool, 8>{false, true, true, true, false, false, false, true}));
  EXPECT_EQ(loft->plane_normal_lofting_type, 0);
  // Two closed four-sided profiles, embedded as LWPOLYLINE bits; no guides and no path.
  ASSERT_EQ(loft->cross_sections.size(), 2u);
  for (const EmbeddedEntity& section : loft->cross_sections) {
    const auto* outline = std::get_if<LwPolyline>(&section.value);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->vertices.size(), 4u);
  }
  EXPECT_TRUE(loft->guides.empty());
  EXPECT_FALSE(loft->path.has_value());
}

TEST(SurfaceDrawingCorpus, EdgeParametersHoldTheirArcs) {
  const auto drawing = open_surface_drawing();
  if (!drawing) GTEST_SKIP() << "corpus drawing absent";
  // A full ellipse: three points, then two radii and two angles.
  const auto ellipse = drawing->associative(0x2E3, "ACDBASSOCEDGEACTIONPARAM");
  const auto* edge = std::get_if<AssociativeData::EdgeActionParam>(&ellipse.value);
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->subent.curve_kind, 17);
  ASSERT_EQ(edge->subent.values.size(), 7u);
  const Vector3 centre = std::get<Vector3>(edge->subent.values[0].value);
  EXPECT_NEAR(centre.x, 1791.25022532106, 1e-9);
  EXPECT_NEAR(centre.y, 1740.365869994849, 1e-9);
  EXPECT_NEAR(real_token(edge->subent.values[3]), 123.3056676625019, 1e-9);
  EXPECT_NEAR(real_token(edge->subent.values[4]), 76.54301205949717, 1e-9);
  EXPECT_NEAR(real_token(edge->subent.values[6]), 2 * std::numbers::pi, 1e-12);

  // A composite of four circular arcs: each a kind token, three points, a radius, two angles.
  const auto arcs = drawing->associative(0x36B, "ACDBASSOCEDGEACTIONPARAM");
  edge = std::get_if<AssociativeData::EdgeActionParam>(&arcs.value);
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->subent.curve_kind, 47);
  ASSERT_EQ(edge->subent.values.size(), 1u + 4 * 7);
  EXPECT_NEAR(real_token(edge->subent.values[5]), 307.1542507810532, 1e-9);
  EXPECT_NEAR(real_token(edge->subent.values.back()), 5.586023852436849, 1e-9);
}

TEST(SurfaceDrawingCorpus, SurfaceActionBodies) {
  const auto drawing = open_surface_drawing();
  if (!drawing) GTEST_SKIP() << "corpus drawing absent";
  // A plane body whose value-parameter list is empty: its surface fields follow at once.
  const auto plane = drawing->associative(0x50C, "ACDBASSOCPLANESURFACEACTIONBODY");
  const auto* body = std::get_if<AssociativeData::SurfaceActionBody>(&plane.value);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->body.param_body.dependency_handles, std::vector<Handle>{Handle(0x50E)});
  EXPECT_TRUE(body->body.param_body.value_params.empty());
  EXPECT_EQ(body->body.surface_handle, Handle(0x50D));
  EXPECT_EQ(body->body.third_value, 7);

  // A revolved body with its revolve angle as a value parameter and its closing flag.
  const auto revolved = drawing->associative(0x368, "ACDBASSOCREVOLVEDSURFACEACTIONBODY");
  body = std::get_if<AssociativeData::SurfaceActionBody>(&revolved.value);
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(body->body.param_body.value_params.size(), 1u);
  const AssocValueParam& angle = body->body.param_body.value_params[0];
  ASSERT_EQ(angle.variables.size(), 1u);
  const auto* value = std::get_if<AssocEvalValue::Real>(&angle.variables[0].value.value);
  ASSERT_NE(value, nullptr);
  EXPECT_NEAR(value->value, 0.1929873338236447, 1e-12);
  EXPECT_EQ(body->body.surface_handle, Handle(0x369));
  EXPECT_EQ(body->body.third_value, 4);
}

}  // namespace
}  // namespace draftkit::dwg::object_reader
