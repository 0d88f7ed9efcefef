// Where a hatch's pattern is anchored. The hatch record has no field for it, so the origin lives
// as a point in the hatch's "ACAD" extended data, where the drawing package keeps it too.
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "draftkit/entities/hatch_entities.h"

namespace draftkit {
namespace {

// The application name that marks the extended-data record holding the origin; reading and writing
// both match on it exactly.
constexpr std::string_view kOriginApplication = "ACAD";

// Only the first record with that name counts. record_pattern_origin also stops at the first such
// record, so reads and writes always use the same record.
const ExtendedDataRecord* origin_group(const ExtendedData& xdata) noexcept {
  for (const ExtendedDataRecord& record : xdata.records) {
    if (record.application_name == kOriginApplication) return &record;
  }
  return nullptr;
}

// The position of the first point value outside every brace list, or none.
std::optional<std::size_t> origin_position(const std::vector<XDataValue>& values) noexcept {
  // Counts the brace lists that are still open. A "}" at depth 0 is ignored, so a stray closing
  // brace cannot wrap the unsigned counter. Example: "{", (9,9), "}", (1,1) puts (9,9) at depth 1,
  // where it is skipped, and returns index 3.
  std::size_t depth = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const XDataValue& value = values[i];
    if (const auto* control = value.get_if<XDataValue::ControlString>()) {
      if (control->value == "{") {
        ++depth;
      } else if (control->value == "}" && depth > 0) {
        --depth;
      }
    } else if (depth == 0 && value.kind() == XDataKind::Point) {
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace

// Returns none when there is no ACAD record, the record has no point at depth 0, or that point's x
// or y is not finite. The stored z is dropped.
std::optional<Vector2> Hatch::stored_pattern_origin() const {
  const ExtendedDataRecord* group = origin_group(common.extras().xdata);
  if (group == nullptr) return std::nullopt;
  const auto at = origin_position(group->values);
  if (!at) return std::nullopt;
  // origin_position only returns an index whose kind is Point, so the value is read as a point
  // here.
  const Vector3 point = group->values[*at].get_if<XDataValue::Point>()->value;
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return std::nullopt;
  return Vector2{point.x, point.y};
}

// Checks x and y before extras_mut is called, so a rejected call leaves the hatch's extras as they
// were. Otherwise it writes (x, y, 0): it replaces the record's top-level point in place, appends
// one when the record has none, or adds a new record when there is no ACAD record.
bool Hatch::record_pattern_origin(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  const XDataValue point{XDataValue::Point{Vector3{x, y, 0.0}}};
  ExtendedData& xdata = common.extras_mut().xdata;
  for (ExtendedDataRecord& record : xdata.records) {
    if (record.application_name != kOriginApplication) continue;
    if (const auto at = origin_position(record.values)) {
      record.values[*at] = point;
    } else {
      record.values.push_back(point);
    }
    // Only the first ACAD record is changed; any later ones are left as they are.
    return true;
  }
  xdata.add_record(ExtendedDataRecord{std::string(kOriginApplication), {point}});
  return true;
}

// Moves every pattern line's base point by the difference between the new origin and the stored
// one, then records the new origin. Every check runs before anything changes, so a false return
// leaves both the lines and the extras untouched.
bool Hatch::set_pattern_origin(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  // A missing or non-finite stored origin counts as (0, 0). Example: with none stored, setting (2,
  // 3) moves a base point of (1, 0) to (3, 3). Setting (2, 3) again gives a step of (0, 0).
  const Vector2 current = stored_pattern_origin().value_or(Vector2{});
  const Vector2 step{x - current.x, y - current.y};
  // The difference can overflow even when both ends are finite, for example 1.7e308 - (-1.7e308).
  if (!std::isfinite(step.x) || !std::isfinite(step.y)) return false;
  // Every moved point is tried before any is written, which keeps the update all-or-nothing.
  for (const HatchPatternLine& line : pattern_lines) {
    const Vector2 moved = line.base_point + step;
    if (!std::isfinite(moved.x) || !std::isfinite(moved.y)) return false;
  }
  for (HatchPatternLine& line : pattern_lines) line.base_point = line.base_point + step;
  return record_pattern_origin(x, y);
}

}  // namespace draftkit
