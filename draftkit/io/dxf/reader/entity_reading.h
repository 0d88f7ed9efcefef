// Shared pieces of the DXF entity readers: the record loop of the entity-reader protocol and the
// point rule.
#pragma once

#include <utility>

#include "draftkit/io/dxf/reader/section_reader.h"
#include "draftkit/types/vector.h"

namespace draftkit::dxf {

// Numbers that a file writes in degrees are stored in radians.
inline constexpr double kDegreesToRadians = 0.017453292519943295;

// One point given by three codes: the last real of each code and whether it came. The point is
// written only when both X and Y came (Z defaults to 0); otherwise the target keeps its default.
struct PointAccumulator {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  bool has_x = false;
  bool has_y = false;
  bool has_z = false;

  void set_x(const DxfCodePair& pair) noexcept {
    if (const auto v = pair.as_f64()) x = *v, has_x = true;
  }
  void set_y(const DxfCodePair& pair) noexcept {
    if (const auto v = pair.as_f64()) y = *v, has_y = true;
  }
  void set_z(const DxfCodePair& pair) noexcept {
    if (const auto v = pair.as_f64()) z = *v, has_z = true;
  }
  void finish(Vector3& target) const noexcept {
    if (has_x && has_y) target = Vector3{x, y, has_z ? z : 0.0};
  }
};

// Sets `target` from a pair that parsed as a real; anything else changes nothing.
inline void set_real(const DxfCodePair& pair, double& target) noexcept {
  if (const auto v = pair.as_f64()) target = *v;
}

// The loop of the entity-reader protocol: pulls pairs until a code 0 pair (given back) or the end
// of the input; `own(pair)` applies the reader's codes and returns false for the others, which go
// to the common entity codes (a code they do not take is ignored).
template <class Own>
Result<void> read_entity_pairs(SectionReader& reader, EntityCommon& common, Own&& own) {
  XDataRecorder& stream = reader.stream();
  for (;;) {
    auto next = stream.read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    DxfCodePair& pair = **next;
    if (pair.raw_code() == 0) {
      stream.push_back(std::move(pair));
      return {};
    }
    if (own(pair)) continue;
    if (auto taken = reader.read_common_entity_code(pair, common); !taken) {
      return std::unexpected(std::move(taken.error()));
    }
  }
}

}  // namespace draftkit::dxf
