/*
 * Number, colour and unit notation for the report, plus the hatch boundary-loop helpers:
 * deduplicating points, shoelace area, and ordering loops largest first.
 */
#include "tarvik-drawscan/report_values.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace drawscan {
std::optional<double> rounded_coordinate_value(double v) {
  // A value that is not finite becomes 0; a finite value that overflows when scaled, like 1e305,
  // gives nullopt.
  if (!std::isfinite(v)) return 0.0;
  const double scaled = v * 10000.0;
  if (!std::isfinite(scaled)) return std::nullopt;
  // For example, 1.23456 scales to 12345.6, rounds to 12346 and gives 1.2346; -0.00005 gives
  // -0.0001.
  return std::round(scaled) / 10000.0;  // std::round takes halves away from zero
}

nlohmann::json number_json(double value) {
  if (!std::isfinite(value)) return nullptr;
  return value;
}

std::string color_hex(draftkit::Rgb rgb) {
  constexpr char kHexDigits[] = "0123456789abcdef";
  // {255, 0, 16} becomes "#ff0010".
  std::string text(7, '#');
  const std::uint8_t parts[] = {rgb.red, rgb.green, rgb.blue};
  for (std::size_t i = 0; i < 3; ++i) {
    text[1 + 2 * i] = kHexDigits[parts[i] >> 4];
    text[2 + 2 * i] = kHexDigits[parts[i] & 0xF];
  }
  return text;
}

std::string units_name(std::int16_t insunits) {
  switch (insunits) {
    case 1: return "in";
    case 2: return "ft";
    case 4: return "mm";
    case 5: return "cm";
    case 6: return "m";
    case 7: return "km";
    // 0 and every other code give "mm".
    default: return "mm";
  }
}

std::vector<Point> dedup_points(std::span<const Point> points) {
  std::vector<Point> kept;
  kept.reserve(points.size());
  for (const Point& p : points) {
    if (!kept.empty()) {
      const Point& last = kept.back();
      // Points are compared with the last kept point, not the previous input: with steps of
      // 0.6e-9, the second point is dropped but the third (1.2e-9 away) is kept.
      if (std::fabs(p.x - last.x) < 1e-9 && std::fabs(p.y - last.y) < 1e-9) continue;
    }
    kept.push_back(p);
  }
  return kept;
}

double loop_area(std::span<const Point> loop) {
  const std::size_t n = loop.size();
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const Point& a = loop[i];
    // The modulo closes the loop from last to first. The unit square (0,0),(1,0),(1,1),(0,1) sums
    // to 2, giving area 1.
    const Point& b = loop[(i + 1) % n];
    sum += a.x * b.y - b.x * a.y;
  }
  return std::fabs(sum) / 2.0;
}

void sort_loops_by_area(std::vector<std::vector<Point>>& loops) {
  // Areas are computed once; a NaN area compares as neither larger nor smaller, which keeps the
  // sort's ordering strict-weak only if NaN sorts to a fixed place: treat it as the smallest.
  std::vector<std::pair<double, std::size_t>> keyed;
  keyed.reserve(loops.size());
  for (std::size_t i = 0; i < loops.size(); ++i) {
    const double a = loop_area(loops[i]);
    keyed.emplace_back(std::isnan(a) ? -std::numeric_limits<double>::infinity() : a, i);
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& l, const auto& r) { return l.first > r.first; });
  std::vector<std::vector<Point>> sorted;
  sorted.reserve(loops.size());
  // Loops with equal areas keep their input order. Each loop is moved, not copied.
  for (const auto& [area, index] : keyed) sorted.push_back(std::move(loops[index]));
  loops = std::move(sorted);
}

}  // namespace drawscan
