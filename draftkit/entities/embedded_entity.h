// An entity kept as DWG bits inside another record (surface profiles, paths, solid history).
#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "draftkit/entities/basic_entities.h"
#include "draftkit/entities/polyline_entities.h"
#include "draftkit/entities/solid3d.h"
#include "draftkit/entities/spline_entities.h"

namespace draftkit {

struct EmbeddedEntity {
  // Solid-model data that came without DWG bits (from ACIS text).
  struct AcisBody {
    std::uint32_t type_code = 0;
    AcisData acis;
  };
  // Bits that did not decode (or a region that does not re-encode exactly), kept as given:
  // the first `bit_count` bits of `bytes`, most significant bit of each byte first.
  struct Raw {
    std::vector<std::uint8_t> bytes;
    std::uint64_t bit_count = 0;
    std::uint32_t type_code = 0;
  };

  std::variant<Point, Line, Arc, Circle, Ellipse, Spline, LwPolyline, Region, Ray, XLine, AcisBody,
               Raw>
      value;

  static EmbeddedEntity raw(std::uint32_t type_code, std::uint64_t bit_count,
                            std::span<const std::uint8_t> bytes);
};

}  // namespace draftkit
