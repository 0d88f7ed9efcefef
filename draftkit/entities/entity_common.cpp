/*
 * Implements copying, moving and destroying the common entity data, and the lazily allocated block
 * of rarely set fields. A copy duplicates the extras block so each entity owns its own, while
 * `raw_record` stays a shared pointer to the same bytes. Reads go through `extras()`, which falls
 * back to one static default block. Writes go through `extras_mut()`, which allocates on first
 * use, and `compact_extras()` frees the block once every field is back at its default.
 */
#include "draftkit/entities/entity_common.h"

namespace draftkit {

EntityCommon::EntityCommon() = default;
// Written out because the `unique_ptr` member has no copy. A field added to the struct but missing
// from this list would be default-initialised in copies rather than copied.
EntityCommon::EntityCommon(const EntityCommon& other)
    : layer_handle(other.layer_handle),
      handle(other.handle),
      owner_handle(other.owner_handle),
      layer(other.layer),
      line_type(other.line_type),
      line_type_scale(other.line_type_scale),
      color(other.color),
      line_weight(other.line_weight),
      transparency(other.transparency),
      invisible(other.invisible),
      space(other.space),
      material_flags(other.material_flags),
      shadow_flags(other.shadow_flags),
      plot_style_flags(other.plot_style_flags),
      ds_data_flag(other.ds_data_flag),
      raw_record(other.raw_record),
      extras_(other.extras_ ? std::make_unique<EntityCommonExtras>(*other.extras_) : nullptr) {}
EntityCommon::EntityCommon(EntityCommon&&) noexcept = default;
EntityCommon& EntityCommon::operator=(const EntityCommon& other) {
  if (this != &other) {
    // Building the copy first means a throwing allocation leaves `*this` untouched, and the move
    // that follows is noexcept.
    EntityCommon copy(other);
    *this = std::move(copy);
  }
  return *this;
}
EntityCommon& EntityCommon::operator=(EntityCommon&&) noexcept = default;
EntityCommon::~EntityCommon() = default;

bool EntityCommonExtras::empty() const noexcept {
  return !color_name && !color_book_handle && xdata.empty() && reactors.empty() &&
         !xdictionary_handle && !line_type_handle && !full_visual_style_handle &&
         !face_visual_style_handle && !edge_visual_style_handle && !material_handle &&
         !plot_style_handle && !graphics_data;
}

const EntityCommonExtras& EntityCommon::extras() const noexcept {
  // A function-local static, built once. Every entity without its own block returns this same
  // object, so const reads never allocate.
  static const EntityCommonExtras kNone;
  return extras_ ? *extras_ : kNone;
}

EntityCommonExtras& EntityCommon::extras_mut() {
  if (!extras_) extras_ = std::make_unique<EntityCommonExtras>();
  return *extras_;
}

void EntityCommon::compact_extras() noexcept {
  if (extras_ && extras_->empty()) extras_.reset();
}

}  // namespace draftkit
