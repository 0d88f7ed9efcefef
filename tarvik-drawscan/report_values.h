// Number, point and colour notation of the JSON report, and the boundary-loop helpers of hatches.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "draftkit/types/color.h"
#include "tarvik-drawscan/tessellation.h"

namespace drawscan {

inline constexpr double kDegreesPerRadian = 57.29577951308232;

// A coordinate rounded to four decimals with halves away from zero; one that is not finite
// becomes 0, one too large to scale gives nothing (written as null).
std::optional<double> rounded_coordinate_value(double v);

// A float, or null when it is not finite.
nlohmann::json number_json(double value);



// "#rrggbb" in lower-case hexadecimal.
std::string color_hex(draftkit::Rgb rgb);

// The "units" text for $INSUNITS.
std::string units_name(std::int16_t insunits);

// Drops each point within 1e-9 in x and y of the last point kept; first and last are not compared.
std::vector<Point> dedup_points(std::span<const Point> points);

// Shoelace area, absolute; an empty loop has area 0.
double loop_area(std::span<const Point> loop);

// Stable, largest area first.
void sort_loops_by_area(std::vector<std::vector<Point>>& loops);

}  // namespace drawscan
