/*
 * Decodes a viewport's status word into ViewportStatusFlags: one named flag per bit plus a two-bit
 * UCS icon mode.
 */
#include "draftkit/entities/view_entities.h"

namespace draftkit {

DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(Viewport);
DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(Light);

ViewportStatusFlags ViewportStatusFlags::from_bits(std::uint32_t bits) {
  const auto bit = [bits](unsigned n) { return ((bits >> n) & 1u) != 0; };
  ViewportStatusFlags f;
  f.perspective = bit(0);
  f.front_clipping = bit(1);
  f.back_clipping = bit(2);
  f.ucs_follow = bit(3);
  f.front_clip_not_at_eye = bit(4);
  f.ucs_icon_visible = bit(5);
  // Bit 7 is read here and again as fast_zoom, so 0xC0 gives mode 3 with fast_zoom set.
  f.ucs_icon_mode = static_cast<std::uint8_t>((bits >> 6) & 3u);
  f.fast_zoom = bit(7);
  f.snap = bit(8);
  f.grid = bit(9);
  f.isometric_snap = bit(10);
  f.hide_plot = bit(11);
  f.isopair_top = bit(12);
  f.isopair_right = bit(13);
  f.zoom_locked = bit(14);
  f.on = bit(15);
  f.non_rectangular_clipping = bit(16);
  return f;
}

}  // namespace draftkit
