/*
 * Splits a page setup's plot flag word into kept bits plus fourteen booleans and joins it back,
 * folds small settings read from a file into the ranges a page setup stores, and makes named page
 * setups and layouts with every other value at its default.
 */
#include "draftkit/objects/layout.h"

namespace draftkit {

namespace {
// The fourteen flag bits that get a boolean each, in bit order (256 and 32768 are left out).
constexpr std::array<std::int32_t, 14> kPlotFlagBits{1,   2,   4,    8,    16,   32,   64,
                                                     128, 512, 1024, 2048, 4096, 8192, 16384};
// These bits pass through split and join as they are; a bit in neither set is dropped by the
// split.
constexpr std::int32_t kKeptPlotFlags = 256 | 32768;
}  // namespace

// Example: word 769 (256 | 512 | 1) gives flags 256, bits[0] (bit 1) and bits[8] (bit 512) true,
// all others false.
void split_plot_flags(std::int32_t word, std::int32_t& flags, PlotFlagBits& bits) noexcept {
  flags = word & kKeptPlotFlags;
  for (std::size_t i = 0; i < kPlotFlagBits.size(); ++i) bits[i] = (word & kPlotFlagBits[i]) != 0;
}

std::int32_t join_plot_flags(std::int32_t flags, const PlotFlagBits& bits) noexcept {
  // Masking flags first stops a boolean bit left in flags from turning on a bit the array says is
  // off.
  std::int32_t word = flags & kKeptPlotFlags;
  for (std::size_t i = 0; i < kPlotFlagBits.size(); ++i) {
    if (bits[i]) word |= kPlotFlagBits[i];
  }
  return word;
}

PlotSettings PlotSettings::create(std::string_view page_setup_name) {
  PlotSettings settings;
  settings.page_setup_name = std::string(page_setup_name);
  return settings;
}

std::uint8_t PlotSettings::paper_units_from(std::int64_t value) noexcept {
  return (value == 1 || value == 2) ? static_cast<std::uint8_t>(value) : 0;
}
std::uint8_t PlotSettings::rotation_from(std::int64_t value) noexcept {
  return (value >= 0 && value < 4) ? static_cast<std::uint8_t>(value) : 0;
}
std::uint8_t PlotSettings::plot_type_from(std::int64_t value) noexcept {
  return (value >= 0 && value < 6) ? static_cast<std::uint8_t>(value) : 4;
}
std::uint8_t PlotSettings::standard_scale_type_from(std::int64_t value) noexcept {
  // Zero is kept before the range test; 5 or -1 become 1, while 16 and 31 pass.
  if (value == 0) return 0;
  return (value >= 16 && value <= 31) ? static_cast<std::uint8_t>(value) : 1;
}
std::uint8_t PlotSettings::shade_plot_mode_from(std::int64_t value) noexcept {
  return (value >= 0 && value < 4) ? static_cast<std::uint8_t>(value) : 0;
}
std::uint8_t PlotSettings::shade_plot_resolution_from(std::int64_t value) noexcept {
  return (value >= 0 && value < 6) ? static_cast<std::uint8_t>(value) : 2;
}

Layout Layout::create(std::string_view name) {
  Layout layout;
  layout.name = std::string(name);
  return layout;
}

}  // namespace draftkit
