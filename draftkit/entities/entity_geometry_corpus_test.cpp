// Every entity of the corpus DXF drawings goes through the geometric operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "draftkit/entities/entity_geometry.h"
#include "draftkit/io/dxf/reader/dxf_reader.h"
#include "draftkit/testing/corpus_test_support.h"

namespace draftkit {
namespace {

// Non-finite values must match exactly, with NaN equal to NaN. Finite values pass within 1e-9
// scaled by the larger magnitude, but never by less than 1, so the test is absolute near zero and
// relative for large coordinates.
bool coordinate_close(double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b)) return a == b || (std::isnan(a) && std::isnan(b));
  return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// Boxes here may hold the largest double or NaN; `coordinate_close` handles both.
bool boxes_close(const BoundingBox3D& a, const BoundingBox3D& b) {
  return coordinate_close(a.min.x, b.min.x) && coordinate_close(a.min.y, b.min.y) &&
         coordinate_close(a.min.z, b.min.z) && coordinate_close(a.max.x, b.max.x) &&
         coordinate_close(a.max.y, b.max.y) && coordinate_close(a.max.z, b.max.z);
}

// Translated there and back, every entity keeps its box; a rotation, a non-uniform scale and
// each mirror run on a copy of each.
TEST(EntityGeometryCorpus, EveryEntityMovesAndTransforms) {
  // Skips rather than fails when the corpus files are absent.
  if (!test::corpus_available()) GTEST_SKIP() << "no corpus";
  const Vector3 offset{123.25, -45.5, 6.75};
  std::size_t entities = 0;
  for (const auto& path : test::corpus_files({".dxf"})) {
    auto stream = dxf::open_dxf_stream(test::read_file_text(path));
    // Files that fail to open or read are passed over. The count checked at the end stops the test
    // passing on no entities at all.
    if (!stream) continue;
    dxf::DxfReaderOptions options;
    options.lenient = true;
    auto document = dxf::DxfReader(std::move(*stream), std::move(options)).read();
    if (!document) continue;
    for (const SharedEntity& shared : document->entities) {
      // Works on a clone so the document's shared entity stays unchanged.
      EntityType entity = shared->clone();
      const BoundingBox3D before = entity.bounding_box();
      entity.translate(offset);
      // Moving back by the negated offset must restore the box within `coordinate_close`'s
      // tolerance.
      entity.translate(-offset);
      const BoundingBox3D after = entity.bounding_box();
      EXPECT_TRUE(boxes_close(before, after)) << path << " " << entity.type_name() << " "
                                              << entity.handle().value;
      // Each operation gets its own fresh clone and then has its box taken. Results are not
      // compared, so these runs only require that nothing throws or crashes.
      const auto each = [&](auto&& op) {
        EntityType copy = shared->clone();
        op(copy);
        (void)copy.bounding_box();
      };
      each([](EntityType& e) { e.rotate_about_axis({1, 2, 3}, 0.7); });
      each([](EntityType& e) { e.scale_by({2, 0.5, 3}); });
      each([](EntityType& e) { e.mirror_x(); });
      each([](EntityType& e) { e.mirror_y(); });
      each([](EntityType& e) { e.mirror_z(); });
      each([](EntityType& e) { e.mirror_about_line({1, 2, 0}, {4, -1, 0}); });
      each([](EntityType& e) { e.mirror_about_plane({1, 1, 1}, {1, 2, 3}); });
      ++entities;
    }
  }
  // Guards against every file having been skipped.
  EXPECT_GT(entities, 0u);
}

}  // namespace
}  // namespace draftkit
