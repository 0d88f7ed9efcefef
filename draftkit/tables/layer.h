#pragma once

#include <optional>
#include <string>

#include "draftkit/types/color.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/line_weight.h"
#include "draftkit/types/transparency.h"

namespace draftkit {

struct Layer {
  std::string name;
  std::string line_type = "Continuous";  // line-type name (DXF group 6)
  std::string plot_style_name;           // kept for the readers that fill it; empty by default
  std::string description;               // from the "AcAecLayerStandard" extended data
  // The two parts of a DXF group 430 colour name ("book$colour").
  std::optional<std::string> color_book_name;
  std::optional<std::string> color_name;
  Handle handle;
  Handle plot_style_handle;
  Handle material_handle;
  Handle xref_block_handle;
  LineWeight line_weight = LineWeight::default_weight();
  Color color = Color::index(7);
  Transparency transparency = Transparency::opaque();
  bool frozen = false;                   // group 70 bit 0
  bool locked = false;                   // group 70 bit 2
  bool frozen_in_new_viewports = false;  // group 70 bit 1
  bool off = false;                      // a negative group-62 colour number
  bool xref_dependent = false;           // group 70 bit 4
  bool plot = true;                      // group 290

  // The default layer "0".
  [[nodiscard]] static Layer zero() {
    Layer layer;
    layer.name = "0";
    return layer;
  }

  friend bool operator==(const Layer&, const Layer&) = default;
};

}  // namespace draftkit
