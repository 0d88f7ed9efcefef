#include "tarvik-drawscan/report_values.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace drawscan {
std::optional<double> rounded_coordinate_value(double v) {
  if (!std::isfinite(v)) return 0.0;
  const double scaled = v * 10000.0;
  if (!std::isfinite(scaled)) return std::nullopt;
  return std::round(scaled) / 10000.0;  // std::round takes halves away from zero
}

nlohmann::json rounded_coordinate(double v) {
  const std::optional<double> rounded = rounded_coordinate_value(v);
  if (!rounded) return nullptr;
  return *rounded;
}

nlohmann::json number_json(double value) {
  if (!std::isfinite(value)) return nullptr;
  return value;
}

nlohmann::json point_json(Point p) {
  nlohmann::json point(nlohmann::json::value_t::object);
  auto& members = point.get_ref<nlohmann::json::object_t&>();
  members.emplace_hint(members.end(), "x", rounded_coordinate(p.x));
  members.emplace_hint(members.end(), "y", rounded_coordinate(p.y));
  return point;
}

nlohmann::json points_json(std::span<const Point> points) {
  nlohmann::json array = nlohmann::json::array();
  auto& list = array.get_ref<nlohmann::json::array_t&>();
  list.reserve(points.size());
  for (const Point& p : points) list.push_back(point_json(p));
  return array;
}

std::string color_hex(draftkit::Rgb rgb) {
  return fmt::format("#{:02x}{:02x}{:02x}", rgb.red, rgb.green, rgb.blue);
}

std::string units_name(std::int16_t insunits) {
  switch (insunits) {
    case 1: return "in";
    case 2: return "ft";
    case 4: return "mm";
    case 5: return "cm";
    case 6: return "m";
    case 7: return "km";
    default: return "mm";
  }
}

std::vector<Point> dedup_points(std::span<const Point> points) {
  std::vector<Point> kept;
  kept.reserve(points.size());
  for (const Point& p : points) {
    if (!kept.empty()) {
      const Point& last = kept.back();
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
  for (const auto& [area, index] : keyed) sorted.push_back(std::move(loops[index]));
  loops = std::move(sorted);
}

}  // namespace drawscan
