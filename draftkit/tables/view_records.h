/*
 * Declares plain value records, with their defaults, for named user coordinate systems, named
 * views and viewport configurations. The trailing numbers are the group codes each field is stored
 * under. View and VPort inherit ViewModeFlags, which decodes four bits of a stored view-mode
 * value. Each record compares with a defaulted operator==, which also compares that base. Several
 * bool fields stand for single bits of the flag group they are filed under.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "draftkit/types/color.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"

namespace draftkit {

// A named user coordinate system.
struct Ucs {
  std::string name;
  Handle handle;
  Vector3 origin;                      // 10
  // The axes default to the unit X and unit Y vectors rather than to Vector3{}, so a record that
  // reads no axes still has two axes set.
  Vector3 x_axis = Vector3::unit_x();  // 11
  Vector3 y_axis = Vector3::unit_y();  // 12
  int16_t orthographic_type = 0;       // 71
  int16_t orthographic_view_type = 0;  // 79
  double elevation = 0.0;              // 146
  Handle named_ucs_handle;             // 345
  Handle base_ucs_handle;              // 346
  bool xref_dependent = false;
  bool xref_resolved = false;
  bool referenced = false;

  friend bool operator==(const Ucs&, const Ucs&) = default;
};

// The view-mode bits (group 71) that named views and viewport configurations share.
struct ViewModeFlags {
  // The trailing numbers are bit values within group 71, not bit positions.
  bool perspective = false;            // 1
  bool front_clipping = false;         // 2
  bool back_clipping = false;          // 4
  bool front_clip_not_at_eye = false;  // 16

  // Takes these four from a stored view mode; its other bits are left to the record.
  void set_view_mode(std::uint8_t bits) noexcept {
    // Each flag tests its own bit. For a stored 19 (16 + 2 + 1), perspective, front_clipping and
    // front_clip_not_at_eye come out true and back_clipping false. Bit 8 is left to
    // VPort::ucs_follow.
    perspective = (bits & 1) != 0;
    front_clipping = (bits & 2) != 0;
    back_clipping = (bits & 4) != 0;
    front_clip_not_at_eye = (bits & 16) != 0;
  }

  friend bool operator==(const ViewModeFlags&, const ViewModeFlags&) = default;
};

// A named view; its view mode is the base.
struct View : ViewModeFlags {
  // Kept in the spelling read; a symbol table keys the record by the upper-cased form of this
  // name.
  std::string name;
  Handle handle;
  Vector3 center;                              // 10
  Vector3 view_direction = Vector3::unit_z();  // 11
  Vector3 target;                              // 12
  double height = 1.0;                         // 40
  double width = 1.0;                          // 41
  double lens_length = 50.0;                   // 42
  double front_clip = 0.0;                     // 43
  double back_clip = 0.0;                      // 44
  double twist = 0.0;                          // 50, radians
  // Group 70.
  bool paper_space = false;
  // These three, like paper_space, are bits of group 70 held as separate bools.
  bool xref_dependent = false;
  bool xref_resolved = false;
  bool referenced = false;
  bool ucs_associated = false;              // 72
  bool camera_plottable = false;            // 73
  int16_t orthographic_type = 0;            // 79
  Vector3 ucs_origin;                       // 110
  Vector3 ucs_x_axis = Vector3::unit_x();   // 111
  Vector3 ucs_y_axis = Vector3::unit_y();   // 112
  double elevation = 0.0;                   // 146
  uint8_t render_mode = 0;                  // 281
  int16_t default_lighting_type = 1;        // 282
  bool default_lighting_on = true;          // 292
  double brightness = 0.0;                  // 141
  double contrast = 0.0;                    // 142
  Color ambient_color = Color::index(250);  // 63 / 421
  Handle background_handle;                 // 332
  Handle live_section_handle;               // 334
  Handle named_ucs_handle;                  // 345
  Handle base_ucs_handle;                   // 346
  Handle visual_style_handle;               // 348
  Handle sun_handle;                        // 361

  friend bool operator==(const View&, const View&) = default;
};

// A viewport configuration; several may share a name ("*Active"). Its view mode is the base,
// with `ucs_follow` (8) besides.
struct VPort : ViewModeFlags {
  std::string name;
  Handle handle;
  Vector2 lower_left;                                         // 10
  Vector2 upper_right{1.0, 1.0};                              // 11
  Vector2 view_center;                                        // 12
  Vector2 snap_base;                                          // 13
  Vector2 snap_spacing{0.5, 0.5};                             // 14
  Vector2 grid_spacing{10.0, 10.0};                           // 15
  Vector3 view_direction = Vector3::unit_z();                 // 16
  Vector3 view_target;                                        // 17
  double view_height = 10.0;                                  // 40
  double aspect_ratio = 1.0;                                  // 41
  double lens_length = 50.0;                                  // 42
  double front_clip = 0.0;                                    // 43
  double back_clip = 0.0;                                     // 44
  double snap_rotation = 0.0;                                 // 50, radians
  double view_twist = 0.0;                                    // 51, radians
  // Group 60 is held as four bools indexed by bit position, not as an integer; the default sets
  // only index 1.
  std::array<bool, 4> grid_flags{false, true, false, false};  // 60, bits 0..3
  int16_t major_grid_lines = 5;                               // 61
  Color ambient_color = Color::index(250);                    // 63 / 421
  bool ucs_per_viewport = true;                               // 65
  // Group 70.
  bool xref_dependent = false;
  bool xref_resolved = false;
  bool referenced = false;
  // ucs_follow carries view-mode bit 8, which set_view_mode does not read, so code that fills a
  // VPort from group 71 must set it apart from the base flags.
  bool ucs_follow = false;                 // 71, view mode 8
  int16_t circle_sides = 100;              // 72, circle zoom percent
  bool fast_zoom = true;                   // 73
  // Bits 0 and 1 of group 74 become these two separate bools, and both default to on.
  bool ucs_icon_on = true;                 // 74 bit 0
  bool ucs_icon_at_origin = true;          // 74 bit 1
  bool snap_on = false;                    // 75
  bool grid_on = false;                    // 76
  bool snap_style = false;                 // 77
  int16_t snap_isopair = 0;                // 78
  int16_t orthographic_type = 0;           // 79
  Vector3 ucs_origin;                      // 110
  Vector3 ucs_x_axis = Vector3::unit_x();  // 111
  Vector3 ucs_y_axis = Vector3::unit_y();  // 112
  double elevation = 0.0;                  // 146
  uint8_t render_mode = 0;                 // 281
  int16_t default_lighting_type = 1;       // 282
  bool default_lighting_on = true;         // 292
  double brightness = 0.0;                 // 141
  double contrast = 0.0;                   // 142
  Handle background_handle;                // 332
  Handle named_ucs_handle;                 // 345
  Handle base_ucs_handle;                  // 346
  Handle visual_style_handle;              // 348
  Handle sun_handle;                       // 361

  // Defaulted equality compares the ViewModeFlags base first, then every field in declaration
  // order, so two configurations that differ only in one view-mode bit compare unequal.
  friend bool operator==(const VPort&, const VPort&) = default;
};

}  // namespace draftkit
