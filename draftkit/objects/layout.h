// Page setups and layouts: how a drawing is laid out on paper.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "draftkit/objects/object_common.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"

namespace draftkit {

// The plot flag word of a page setup: bits 256 and 32768 stay in `flags`; each of the other
// fourteen bits from 1 to 16384 is one boolean, in bit order (1..128, then 512..16384).
using PlotFlagBits = std::array<bool, 14>;
// Positions in `PlotFlagBits`, with the bit each stands for.
enum PlotFlag : std::size_t {
  kPlotViewportBorders = 0,  // 1
  kShowPlotStyles,           // 2
  kPlotCentered,             // 4
  kPlotHidden,               // 8
  kUseStandardScale,         // 16
  kPlotPlotStyles,           // 32
  kScaleLineweights,         // 64
  kPrintLineweights,         // 128
  kDrawViewportsFirst,       // 512
  kModelType,                // 1024
  kUpdatePaper,              // 2048
  kZoomToPaperOnUpdate,      // 4096
  kInitializing,             // 8192
  kPrevPlotInit,             // 16384
};
void split_plot_flags(std::int32_t word, std::int32_t& flags, PlotFlagBits& bits) noexcept;
// The inverse: the flag word that `flags` and `bits` stand for.
std::int32_t join_plot_flags(std::int32_t flags, const PlotFlagBits& bits) noexcept;

// The page-setup values that a page setup and a layout hold alike, with one type and one
// default each. The small settings are not among them: a page setup folds them into their ranges
// as bytes, a layout keeps them as read in 16 bits, and the two start from other defaults (plot
// type 4 and 5, shade-plot resolution 2 and 0).
struct PageSetup {
  std::string page_setup_name;
  std::string printer_name;
  std::string paper_size;
  std::string plot_view_name;
  std::string style_sheet;
  double paper_width = 0.0;
  double paper_height = 0.0;
  double margin_left = 0.0;
  double margin_bottom = 0.0;
  double margin_right = 0.0;
  double margin_top = 0.0;
  double origin_x = 0.0;
  double origin_y = 0.0;
  double window_min_x = 0.0;
  double window_min_y = 0.0;
  double window_max_x = 0.0;
  double window_max_y = 0.0;
  double scale_numerator = 1.0;
  double scale_denominator = 1.0;
  double standard_scale_factor = 1.0;
  double image_origin_x = 0.0;
  double image_origin_y = 0.0;
  Handle plot_view;
  Handle shade_plot;
  std::int32_t flags = 0;
  PlotFlagBits flag_bits{};
};

// ObjectType::PlotSettings: a named page setup.
struct PlotSettings : PageSetup {
  std::optional<Handle> xdictionary;
  std::optional<Handle> extra_handle;  // no reader fills it; kept for records that carry one
  std::vector<Handle> reactors;
  Handle handle;
  Handle owner;
  std::uint16_t shade_plot_dpi = 300;
  std::uint8_t paper_units = 0;
  std::uint8_t rotation = 0;
  std::uint8_t shade_plot_mode = 0;
  std::uint8_t plot_type = 4;
  std::uint8_t shade_plot_resolution = 2;
  std::uint8_t standard_scale_type = 0;

  static PlotSettings create(std::string_view page_setup_name);

  // How a page setup stores the small settings read from a file (a layout keeps them as read).
  static std::uint8_t paper_units_from(std::int64_t value) noexcept;  // 1, 2 kept; else 0
  static std::uint8_t rotation_from(std::int64_t value) noexcept;     // 0..3 kept; else 0
  static std::uint8_t plot_type_from(std::int64_t value) noexcept;    // 0..5 kept; else 4
  static std::uint8_t standard_scale_type_from(
      std::int64_t value) noexcept;                                       // 0, 16..31 kept; else 1
  static std::uint8_t shade_plot_mode_from(std::int64_t value) noexcept;  // 0..3 kept; else 0
  static std::uint8_t shade_plot_resolution_from(std::int64_t value) noexcept;  // 0..5 kept; else 2
};

// ObjectType::Layout: a paper-space or model-space layout with its own page setup.
struct Layout : PageSetup {
  std::optional<Handle> xdictionary;
  std::string name;
  std::vector<Handle> viewports;
  std::vector<Handle> reactors;
  std::optional<RawPairs> raw_pairs;
  Handle handle;
  Handle owner;
  Vector2 limits_min;
  Vector2 limits_max;
  Vector3 insertion_base;
  Vector3 extents_min;
  Vector3 extents_max{12.0, 9.0, 0.0};
  double elevation = 0.0;
  Vector3 ucs_origin;
  Vector3 ucs_x_axis = Vector3::unit_x();
  Vector3 ucs_y_axis = Vector3::unit_y();
  Handle block_record;
  Handle last_viewport;
  Handle base_ucs;
  Handle named_ucs;
  std::int16_t layout_flags = 0;
  std::int16_t tab_order = 0;
  std::int16_t ucs_ortho_type = 0;
  std::int16_t rotation = 0;
  std::int16_t paper_units = 0;
  std::int16_t plot_type = 5;
  std::int16_t standard_scale_type = 0;
  std::int16_t shade_plot_mode = 0;
  std::int16_t shade_plot_resolution = 0;
  std::int16_t shade_plot_dpi = 300;

  static Layout create(std::string_view name);
};

}  // namespace draftkit
