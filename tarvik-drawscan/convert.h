// Conversion of drawing entities into report objects, under a 2D transform and a nesting depth.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "draftkit/entities/entity_type.h"
#include "tarvik-drawscan/affine.h"
#include "tarvik-drawscan/report.h"
#include "tarvik-drawscan/tessellation.h"

namespace drawscan {

// Appends zero or more objects for `entity` to `out`, the comma-separated JSON text of a list's
// objects, or counts it as skipped.
void convert_entity(ReportContext& context, const draftkit::EntityType& entity,
                    const Affine2D& transform, unsigned depth, std::string& out);

// A "polyline" object when there are at least 2 points; nothing otherwise.
void emit_polyline(ReportContext& context, const draftkit::EntityCommon& common,
                   std::span<const Point> points, bool closed, const Affine2D& transform,
                   std::string& out);

// Parameters of a block reference (an Insert, or the block of a Dimension).
struct BlockReference {
  std::string_view name;
  Point position;
  double x_scale = 1.0;
  double y_scale = 1.0;
  double rotation = 0.0;  // radians
};

void emit_insert(ReportContext& context, const draftkit::EntityCommon& common,
                 const BlockReference& reference, const Affine2D& transform, unsigned depth,
                 std::string& out);

struct TextPlacement {
  std::string_view align;
  Point position;
  double height = 0.0;
  double rotation = 0.0;  // radians
  double width_factor = 1.0;
};

void emit_text(ReportContext& context, const draftkit::EntityCommon& common, std::string text,
               const TextPlacement& placement, const Affine2D& transform, std::string& out);

void convert_text(ReportContext& context, const draftkit::Text& text, const Affine2D& transform,
                  std::string& out);
void convert_mtext(ReportContext& context, const draftkit::MText& mtext,
                   const Affine2D& transform, std::string& out);
// A standalone attribute with a mirrored extrusion is mirrored in x; an insert's attributes
// follow the insert's transform as they are.
void convert_attribute(ReportContext& context, const draftkit::AttributeEntity& attribute,
                       const Affine2D& transform, std::string& out, bool standalone);

void convert_hatch(ReportContext& context, const draftkit::Hatch& hatch,
                   const Affine2D& transform, std::string& out);
void convert_solid(ReportContext& context, const draftkit::Solid& solid,
                   const Affine2D& transform, std::string& out);

// A negative normal z mirrors x; -0.0 and NaN do not.
inline bool is_mirrored(const draftkit::Vector3& normal) noexcept { return normal.z < 0.0; }

}  // namespace drawscan
