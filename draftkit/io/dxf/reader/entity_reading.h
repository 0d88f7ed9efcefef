// Shared pieces of the DXF entity readers: the record loop of the entity-reader protocol and the
// point rule.
#pragma once

#include <cstdint>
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
  // Takes the X, Y or Z code of the point whose X code is `x_code` (Y and Z are 10 and 20 above
  // it); false for any other code.
  bool take(const DxfCodePair& pair, std::int32_t x_code) noexcept {
    const std::int32_t code = pair.raw_code();
    if (code == x_code) {
      set_x(pair);
    } else if (code == x_code + 10) {
      set_y(pair);
    } else if (code == x_code + 20) {
      set_z(pair);
    } else {
      return false;
    }
    return true;
  }
  void finish(Vector3& target) const noexcept {
    if (has_x && has_y) target = Vector3{x, y, has_z ? z : 0.0};
  }
};

// Sets `target` from a pair that parsed as a real; anything else changes nothing.
inline void set_real(const DxfCodePair& pair, double& target) noexcept {
  if (const auto v = pair.as_f64()) target = *v;
}

// What one step of a record loop asks for: the next pair, or a stop (its pair closed a block).
enum class RecordStep : std::uint8_t { Next, Stop };

// The frame of the entity-reader protocol: pulls pairs until a code 0 pair (given back) or the
// end of the input and hands each to `step`, which returns a `RecordStep` or an error (returned
// at once). True when a step stopped, false when the record ended.
template <class Step>
Result<bool> read_record_pairs(XDataRecorder& stream, Step&& step) {
  for (;;) {
    auto next = stream.read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return false;
    DxfCodePair& pair = **next;
    if (pair.raw_code() == 0) {
      stream.push_back(std::move(pair));
      return false;
    }
    auto stepped = step(pair);
    if (!stepped) return std::unexpected(std::move(stepped.error()));
    if (*stepped == RecordStep::Stop) return true;
  }
}

// The loop of the entity-reader protocol: `own(pair)` applies the reader's codes and returns false
// for the others, which go to the common entity codes (a code they do not take is ignored).
template <class Own>
Result<void> read_entity_pairs(SectionReader& reader, EntityCommon& common, Own&& own) {
  auto read = read_record_pairs(reader.stream(), [&](DxfCodePair& pair) -> Result<RecordStep> {
    if (!own(pair)) {
      if (auto taken = reader.read_common_entity_code(pair, common); !taken) {
        return std::unexpected(std::move(taken.error()));
      }
    }
    return RecordStep::Next;
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return {};
}

}  // namespace draftkit::dxf
