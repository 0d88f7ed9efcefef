/*
 * Maps DXF surface type names to a SurfaceKind and builds surfaces whose parameter variant holds
 * that kind's default alternative. The constructor fills parameters through default_parameters,
 * and lofted() reads that variant back.
 */
#include "draftkit/entities/surface_entities.h"

#include <array>
#include <utility>

namespace draftkit {

DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(Surface);

namespace {

bool equals_upper(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

SurfaceParameters default_parameters(SurfaceKind kind) {
  switch (kind) {
    case SurfaceKind::Generic:
      return GenericSurfaceParameters{};
    case SurfaceKind::Plane:
      return PlaneSurfaceParameters{};
    case SurfaceKind::Extruded:
      return ExtrudedSurfaceParameters{};
    case SurfaceKind::Lofted:
      return LoftedSurfaceParameters{};
    case SurfaceKind::Revolved:
      return RevolvedSurfaceParameters{};
    case SurfaceKind::Swept:
      return SweptSurfaceParameters{};
    case SurfaceKind::Nurbs:
      return NurbsSurfaceParameters{};
  }
  // Reached only for a value outside the enumerators, which gets the generic parameters.
  return GenericSurfaceParameters{};
}

}  // namespace

SurfaceKind surface_kind_from_dxf_name(std::string_view name) {
  // SURFACE itself is not listed; it and any unknown name both give Generic.
  static constexpr std::array<std::pair<std::string_view, SurfaceKind>, 6> kNames{{
      {"NURBSURFACE", SurfaceKind::Nurbs},
      {"PLANESURFACE", SurfaceKind::Plane},
      {"SWEPTSURFACE", SurfaceKind::Swept},
      {"LOFTEDSURFACE", SurfaceKind::Lofted},
      {"EXTRUDEDSURFACE", SurfaceKind::Extruded},
      {"REVOLVEDSURFACE", SurfaceKind::Revolved},
  }};
  for (const auto& [text, kind] : kNames) {
    if (equals_upper(name, text)) return kind;
  }
  return SurfaceKind::Generic;
}

Surface::Surface(SurfaceKind surface_kind)
    : parameters(default_parameters(surface_kind)), kind(surface_kind) {}

// Null when parameters holds any other alternative, whatever kind says.
LoftedSurfaceParameters* Surface::lofted() noexcept {
  return std::get_if<LoftedSurfaceParameters>(&parameters);
}

const LoftedSurfaceParameters* Surface::lofted() const noexcept {
  return std::get_if<LoftedSurfaceParameters>(&parameters);
}

}  // namespace draftkit
