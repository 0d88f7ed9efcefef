// The kinds that place outside content: raster images, wipeouts, underlays and OLE frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draftkit/entities/entity_common.h"
#include "draftkit/entities/out_of_line.h"
#include "draftkit/compound_file/structured_storage.h"
#include "draftkit/types/vector.h"

namespace draftkit {

// IMAGE.
struct RasterImage {
  EntityCommon common;
  std::optional<Handle> definition_handle;          // IMAGEDEF
  std::optional<Handle> definition_reactor_handle;  // IMAGEDEF_REACTOR
  std::vector<Vector2> clip_boundary;               // pixel coordinates
  std::uint16_t clip_boundary_type = 1;             // 1 rectangle, 2 polygon
  std::uint8_t clip_mode = 0;
  std::string file_path;
  Vector3 insertion_point;
  Vector3 u_vector = Vector3::unit_x();  // one pixel along the image's x axis
  Vector3 v_vector = Vector3::unit_y();  // one pixel along the image's y axis
  double width = 0.0;                    // pixels
  double height = 0.0;
  std::uint32_t class_version = 0;
  // 1 show image, 2 show when not aligned, 4 use clipping boundary, 8 transparency on.
  std::uint16_t display_flags = 5;
  std::uint8_t clipping_enabled = 0;
  std::uint8_t brightness = 50;
  std::uint8_t contrast = 50;
  std::uint8_t fade = 0;

  RasterImage() : RasterImage(std::string(), Vector3{}, 0.0, 0.0) {}
  // The clip boundary spans the image: (-0.5, -0.5) to (width - 0.5, height - 0.5).
  RasterImage(std::string path, Vector3 insertion, double width_px, double height_px);
};

// WIPEOUT: a masking image.
struct Wipeout {
  EntityCommon common;
  std::optional<Handle> definition_handle;
  std::optional<Handle> definition_reactor_handle;
  std::vector<Vector2> clip_boundary{{-0.5, -0.5}, {0.5, 0.5}};
  Vector3 insertion_point;
  Vector3 u_vector = Vector3::unit_x();
  Vector3 v_vector = Vector3::unit_y();
  double width = 1.0;
  double height = 1.0;
  std::uint32_t class_version = 0;
  std::uint16_t clip_boundary_type = 1;
  std::uint16_t display_flags = 7;
  std::uint8_t clipping_enabled = 1;
  std::uint8_t clip_mode = 0;
  std::uint8_t brightness = 50;
  std::uint8_t contrast = 50;
  std::uint8_t fade = 0;
};

inline constexpr std::uint8_t kUnderlayPdf = 0;
inline constexpr std::uint8_t kUnderlayDwf = 1;
inline constexpr std::uint8_t kUnderlayDgn = 2;

// PDF, DWF or DGN underlay.
struct Underlay {
  EntityCommon common;
  std::vector<Vector2> clip_boundary;
  Handle definition_handle;  // 0 = none
  Vector3 insertion_point;
  double x_scale = 1.0;
  double y_scale = 1.0;
  double z_scale = 1.0;
  double rotation = 0.0;
  Vector3 normal = Vector3::unit_z();
  std::uint8_t clip_inside = 0;
  std::uint8_t kind = kUnderlayPdf;  // 0 PDF, 1 DWF, 2 DGN
  // 1 clipping on, 2 underlay on, 4 monochrome, 8 adjust for background.
  std::uint8_t flags = 2;
  std::uint8_t contrast = 100;
  std::uint8_t fade = 0;

  Underlay() = default;
  explicit Underlay(std::uint8_t underlay_kind) : kind(underlay_kind) {}
};

// OLE2FRAME with its embedded compound-file data.
struct Ole2Frame {
  DRAFTKIT_OUT_OF_LINE_MEMBERS(Ole2Frame);

  EntityCommon common;
  std::vector<std::uint8_t> binary_data;  // the OLE data as stored
  std::string ole_type;
  std::optional<Ole2FrameData> decoded;
  Vector3 upper_left{1.0, 1.0, 0.0};
  Vector3 lower_right;
  std::uint16_t version = 2;
  std::uint16_t object_type = 2;  // 1 link, 2 embedded, 3 static
  std::uint8_t tile_mode = 0;
  bool paper_space = false;
  std::uint8_t trailing_byte = 0;  // DXF 73
};

}  // namespace draftkit
