// Body readers of the entity records that carry an outside picture, an embedded document or a
// foreign application's data: IMAGE and WIPEOUT, the three underlays, OLE2FRAME, the older
// OLEFRAME and ACAD_PROXY_ENTITY.
#pragma once

#include <cstdint>
#include <vector>

#include "draftkit/compound_file/structured_storage.h"
#include "draftkit/entities/extended_entity.h"
#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/types/dxf_version.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"

namespace draftkit::dwg::object_reader::entities {

// IMAGE and WIPEOUT as stored; handles hold the value read (0 is none).
struct DwgRasterImageData {
  std::int32_t class_version = 0;
  Vector3 insertion_point;
  Vector3 u_vector;
  Vector3 v_vector;
  double width = 0.0;
  double height = 0.0;
  std::int16_t display_properties = 0;
  bool clipping_on = false;
  std::uint8_t brightness = 0;
  std::uint8_t contrast = 0;
  std::uint8_t fade = 0;
  bool clip_mode = false;  // read from the AC1024 family on
  std::uint16_t clip_boundary_type = 0;
  std::vector<Vector2> clip_vertices;
  Handle image_definition_handle;
  Handle image_definition_reactor_handle;
};

// PDFUNDERLAY, DWFUNDERLAY and DGNUNDERLAY as stored.
struct DwgUnderlayData {
  Vector3 extrusion;
  Vector3 insertion_point;
  double rotation = 0.0;
  double scale_x = 0.0;
  double scale_y = 0.0;
  double scale_z = 0.0;
  std::uint8_t flags = 0;
  std::uint8_t contrast = 0;
  std::uint8_t fade = 0;
  Handle definition_handle;
  std::vector<Vector2> clip_vertices;
};

struct DwgOle2FrameData {
  Ole2FrameData data;
  std::int16_t ole_version = 0;
  std::int16_t mode = 0;              // 0 before AC1015
  std::uint8_t trailing_byte = 0;     // 0 before AC1015
};

DwgRasterImageData read_raster_image(DwgMergedReader& r, DwgVersion family);
DwgUnderlayData read_underlay(DwgMergedReader& r);
DwgOle2FrameData read_ole2frame(DwgMergedReader& r, DwgVersion family);
OleFramePayload read_ole_frame(DwgMergedReader& r, DwgVersion family);

// The proxy-entity payload, or the registered-class payload (a `ClassEntityPayload`) when the
// data bits hold one. `graphics` are the proxy-graphics bytes of the common entity data.
ExtendedPayload read_proxy_entity(DwgMergedReader& r, DwgVersion family, DxfVersion release,
                                  std::vector<std::uint8_t> graphics, Handle own_handle);

// `count` bits of `source` packed most significant bit first into ceil(count / 8) bytes.
std::vector<std::uint8_t> read_packed_bits(DwgBitReader& source, std::int64_t count);

// A bit count as the 32-bit field of a payload, saturated.
std::uint32_t saturated_bit_count(std::int64_t bits);

}  // namespace draftkit::dwg::object_reader::entities
