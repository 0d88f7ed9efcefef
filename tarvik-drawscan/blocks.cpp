/*
 * Turns a block reference into report objects in one of two ways. The first time a block name is
 * reached, its entities are converted once with the identity transform and cached as a shared
 * definition. A reference whose combined placement is a similarity then emits a light "block"
 * object naming that definition. Any other reference converts the block's entities again inline
 * under the composed transform. Both paths are bounded by depth, and the inline one also by a
 * limit on inline objects kept in the context.
 */
#include <cmath>
#include <string>

#include "tarvik-drawscan/convert.h"
#include "tarvik-drawscan/report_values.h"

namespace drawscan {
namespace {

// Deeper references are counted as missing, which also ends blocks that contain themselves
// through a non-similar placement.
constexpr unsigned kMaxDepth = 8;

// Handles the lookup cannot resolve are passed over without a skip count; each resolved entity
// gets the same transform and depth.
void convert_block_entities(ReportContext& context, const draftkit::BlockRecord& record,
                            const Affine2D& transform, unsigned depth, std::string& out) {
  for (const draftkit::Handle handle : record.entities) {
    if (const draftkit::EntityType* entity = context.lookup.entity(handle)) {
      convert_entity(context, *entity, transform, depth, out);
    }
  }
}

// Uniform scale, rotation, optional mirror in x and translation: the reference can point to
// the shared definition. NaN fails every test.
bool is_similarity(const BlockReference& ref, const Affine2D& m) {
  const double sx = ref.x_scale;
  const double sy = ref.y_scale;
  // Holds when y scale is positive, the two scale magnitudes agree within a tolerance scaled by
  // the larger of |x scale| and 1, x scale is nonzero, and the outer transform has m0 = m3 and m1
  // = -m2; e.g. x scale -2 and y scale 2 under the identity pass as a mirrored similarity.
  return sy > 0.0 && std::fabs(std::fabs(sx) - std::fabs(sy)) <= std::fmax(std::fabs(sx), 1.0) * 1e-9 &&
         std::fabs(m.m[0] - m.m[3]) < 1e-9 && sx != 0.0 && !std::isnan(sx) &&
         std::fabs(m.m[1] + m.m[2]) < 1e-9;
}

}  // namespace

void emit_insert(ReportContext& context, const draftkit::EntityCommon& common,
                 const BlockReference& ref, const Affine2D& transform, unsigned depth,
                 std::string& out) {
  const std::string name(ref.name);
  if (!context.shared_blocks.contains(name)) {
    // names_under_expansion holds the names whose definitions are being built, so a block that
    // reaches itself during its own build is counted missing instead of recursing.
    if (depth >= kMaxDepth || context.names_under_expansion.contains(name)) {
      count_skipped(context, "block(missing)");
      return;
    }
    const draftkit::BlockRecord* record = context.lookup.block(name);
    if (record == nullptr) {
      count_skipped(context, "block(missing)");
      return;
    }
    context.names_under_expansion.insert(name);
    SharedBlock definition{{}, {record->base_point.x, record->base_point.y}};
    convert_block_entities(context, *record, Affine2D::identity(), depth + 1, definition.entities);
    context.names_under_expansion.erase(name);
    context.shared_blocks.insert_or_assign(name, std::move(definition));
  }

  if (is_similarity(ref, transform)) {
    ReportObject& object = common_properties(context, common, "block");
    object.string("name", name);
    object.string("sharedBlock", name);
    object.point("position", transform.apply(ref.position));
    // length_factor is the square root of the outer absolute determinant, so an outer uniform
    // scale of 3 with x scale -2 gives 6.
    object.number("scale", std::fabs(ref.x_scale) * transform.length_factor());
    object.number("rotation", (transform.rotation() + ref.rotation) * kDegreesPerRadian);
    if (ref.x_scale < 0.0) object.boolean("mirror", true);
    object.list("entities", {});
    object.finish_into(out);
    return;
  }

  // Expanded inline: bounded like the definitions, so a block holding a non-similar reference
  // to itself ends after a few levels.
  if (depth >= kMaxDepth || context.inline_objects >= context.max_inline_objects) {
    count_skipped(context, "block(missing)");
    return;
  }
  const draftkit::BlockRecord* record = context.lookup.block(name);
  if (record == nullptr) {
    count_skipped(context, "block(missing)");
    return;
  }
  const double a = ref.x_scale * std::cos(ref.rotation);
  const double b = ref.x_scale * std::sin(ref.rotation);
  const double c = -ref.y_scale * std::sin(ref.rotation);
  const double d = ref.y_scale * std::cos(ref.rotation);
  const double bx = record->base_point.x;
  const double by = record->base_point.y;
  // The linear part scales and rotates the block axes, and the translation maps the base point
  // onto the position: scale 2, rotation 0, base (1, 1) and position (10, 0) give translation (8,
  // -2), so (1, 1) lands on (10, 0).
  const Affine2D placement{
      {a, b, c, d, ref.position.x - (a * bx + c * by), ref.position.y - (b * bx + d * by)}};
  std::string entities;
  // Buffers come from spare_texts and go back empty, so nested inline expansions reuse string
  // capacity.
  if (!context.spare_texts.empty()) {
    entities = std::move(context.spare_texts.back());
    context.spare_texts.pop_back();
  }
  ++context.inline_depth;
  convert_block_entities(context, *record, transform.compose(placement), depth + 1, entities);
  --context.inline_depth;
  ReportObject& object = common_properties(context, common, "block");
  object.string("name", name);
  object.list("entities", entities);
  object.finish_into(out);
  entities.clear();
  context.spare_texts.push_back(std::move(entities));
}

}  // namespace drawscan
