#include "draftkit/entities/spline_entities.h"

#include <algorithm>

namespace draftkit {

DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(Spline);
DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(Helix);

std::pair<std::int32_t, std::vector<double>> Spline::clamped_knots_with_degree(
    std::int32_t degree, std::uint64_t count) {
  if (count <= 1) return {degree, {}};
  // count - 1 may exceed the 32-bit range: only its comparison with the degree matters.
  const std::uint64_t max_degree = count - 1;
  const std::uint64_t p =
      degree < 1 ? 1 : std::min<std::uint64_t>(static_cast<std::uint64_t>(degree), max_degree);
  const std::uint64_t inner = count - p;  // >= 1
  std::vector<double> knots;
  // No list of control points can be that long; an impossible count gives no knots rather than
  // a wrapped size or an allocation failure.
  if (count > knots.max_size() - p - 1) return {degree, {}};
  knots.reserve(count + p + 1);
  knots.insert(knots.end(), p + 1, 0.0);
  for (std::uint64_t j = 1; j < inner; ++j) {
    knots.push_back(static_cast<double>(j) / static_cast<double>(inner));
  }
  knots.insert(knots.end(), p + 1, 1.0);
  return {static_cast<std::int32_t>(p), std::move(knots)};
}

}  // namespace draftkit
