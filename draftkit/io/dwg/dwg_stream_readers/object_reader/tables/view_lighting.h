// The default-lighting block that VIEWPORT entities and VIEW and VPORT table records store alike
// from AC1021 on.
#pragma once

#include <cstdint>

#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/types/color.h"

namespace draftkit::dwg::object_reader {

// The defaults are those of a table record; a VIEWPORT starts from its own.
struct DwgDefaultLighting {
  bool use_default_lights = true;
  std::uint8_t default_lighting_type = 1;
  double brightness = 0.0;
  double contrast = 0.0;
  Color ambient_color = Color::index(250);
  friend bool operator==(const DwgDefaultLighting&, const DwgDefaultLighting&) = default;
};

inline DwgDefaultLighting read_default_lighting(DwgMergedReader& r) {
  DwgDefaultLighting out;
  out.use_default_lights = r.read_bit();
  out.default_lighting_type = r.read_byte();
  out.brightness = r.read_bit_double();
  out.contrast = r.read_bit_double();
  out.ambient_color = r.main().read_cm_color();
  return out;
}

}  // namespace draftkit::dwg::object_reader
