/*
 * Reads surface entity bodies. Each body is an ACIS record, then the u and v isoline counts, then
 * a block chosen by the `kind` number: extruded, lofted, revolved, swept, or the NURBS layout for
 * any other kind. Profiles, paths, cross sections and guides nested in these blocks come from
 * `read_surface_entity`. That function either reads an inline ACIS body for type codes 15 and 16,
 * or hands a bit-sized entity to `read_embedded_entity`. Sweep options and the 4×4 transforms use
 * shared helpers.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/surface.h"

#include <utility>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/embedded.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::entities {

using detail::more_items;
using detail::read_bs;

namespace {

// The fewest bits of one cross section or guide: a BL type code and one more field.
constexpr std::int64_t kMinSurfaceEntityBits = 3;

// A BS count taken as signed 16-bit through the record's count guard.
std::int64_t read_signed_short_count(DwgMergedReader& r) {
  // The cast makes a stored 0xFFFF reach the guard as -1 rather than 65535.
  return r.check_array_count(static_cast<std::int16_t>(read_bs(r)));
}

void read_entity_list(DwgMergedReader& r, DwgVersion family, DxfVersion release,
                      std::int64_t count, std::vector<EmbeddedEntity>& out) {
  // The reservation is bounded by a minimum of 3 bits per entity.
  detail::reserve_items(out, count, kMinSurfaceEntityBits, r);
  for (std::int64_t k = 0; more_items(r, k, count); ++k) {
    // An entity that returns no value is skipped, so the list can come out shorter than `count`.
    if (auto entity = read_surface_entity(r, family, release)) out.push_back(std::move(*entity));
  }
}

DwgLoftedSurfaceData read_lofted(DwgMergedReader& r, DwgVersion family, DxfVersion release) {
  DwgLoftedSurfaceData d;
  d.transform = read_surface_matrix(r);
  // Both counts are read here, but their lists come only after the draft values and flags.
  const std::int64_t sections = read_signed_short_count(r);
  const std::int64_t guides = read_signed_short_count(r);
  d.path_present = r.read_bit();
  d.start_draft_angle = r.read_bit_double();
  d.end_draft_angle = r.read_bit_double();
  d.start_draft_magnitude = r.read_bit_double();
  d.end_draft_magnitude = r.read_bit_double();
  d.arc_length_parameterization = r.read_bit();
  d.no_twist = r.read_bit();
  d.align_direction = r.read_bit();
  d.simple_surfaces = r.read_bit();
  d.closed_surfaces = r.read_bit();
  d.solid = r.read_bit();
  d.ruled_surface = r.read_bit();
  d.virtual_guide = r.read_bit();
  d.plane_normal_lofting_type = r.read_bit_long();
  read_entity_list(r, family, release, sections, d.cross_sections);
  read_entity_list(r, family, release, guides, d.guides);
  // The path is read only when the bit read earlier says one is present.
  if (d.path_present) d.path = read_surface_entity(r, family, release);
  return d;
}

DwgRevolvedSurfaceData read_revolved(DwgMergedReader& r, DwgVersion family, DxfVersion release) {
  DwgRevolvedSurfaceData d;
  d.draft_angle = r.read_bit_double();
  d.start_draft_distance = r.read_bit_double();
  d.end_draft_distance = r.read_bit_double();
  d.twist_angle = r.read_bit_double();
  d.solid = r.read_bit();
  d.close_to_axis = r.read_bit();
  d.axis_point = r.read_3bit_double();
  d.axis_vector = r.read_3bit_double();
  d.revolve_angle = r.read_bit_double();
  d.start_angle = r.read_bit_double();
  d.profile_transform = read_surface_matrix(r);
  d.profile = read_surface_entity(r, family, release);
  return d;
}

}  // namespace

DwgSurfaceData read_surface(DwgMergedReader& r, DwgVersion family, DxfVersion release,
                            bool has_ds_data, std::uint32_t kind) {
  DwgSurfaceData d;
  // A surface may keep a second modeler-data block after its display data, announced by a
  // trailing bit of 0 as in embedded bodies; the isoline counts follow that block.
  AcisReadMode mode;
  mode.has_ds_data = has_ds_data;
  mode.read_modeler_data = true;
  // Outside embedded mode the reader always gives a record.
  d.acis = *read_acis_data(r, family, release, mode);
  // The isoline counts come after the modeler-data block that the mode lets `read_acis_data` read.
  d.u_isolines = read_bs(r);
  d.v_isolines = read_bs(r);
  switch (kind) {
    // Kinds 0 and 1 carry nothing after the isoline counts.
    case 0:
    case 1:
      break;
    case 2: {
      DwgExtrudedSurfaceData e;
      e.sweep_options = read_sweep_options(r);
      e.sweep_vector = r.read_3bit_double();
      e.profile_transform = read_surface_matrix(r);
      e.profile = read_surface_entity(r, family, release);
      d.kind_data = std::move(e);
      break;
    }
    case 3:
      d.kind_data = read_lofted(r, family, release);
      break;
    case 4:
      d.kind_data = read_revolved(r, family, release);
      break;
    case 5: {
      DwgSweptSurfaceData s;
      s.sweep_options = read_sweep_options(r);
      s.profile_transform = read_surface_matrix(r);
      s.path_transform = read_surface_matrix(r);
      s.profile = read_surface_entity(r, family, release);
      s.path = read_surface_entity(r, family, release);
      d.kind_data = std::move(s);
      break;
    }
    // Any kind above 5 takes this layout. Its fields exist only from AC1027; for earlier releases
    // the block stays at its defaults.
    default: {
      DwgNurbSurfaceData n;
      if (release >= DxfVersion::AC1027) {
        n.nurbs_value = read_bs(r);
        n.nurbs_flag = r.read_bit();
        for (Vector3& p : n.nurbs_points) p = r.read_3bit_double();
      }
      d.kind_data = n;
      break;
    }
  }
  return d;
}

SweepOptionsData read_sweep_options(DwgMergedReader& r) {
  SweepOptionsData o;
  o.draft_angle = r.read_bit_double();
  o.draft_start_distance = r.read_bit_double();
  o.draft_end_distance = r.read_bit_double();
  o.twist_angle = r.read_bit_double();
  o.scale_factor = r.read_bit_double();
  o.align_angle = r.read_bit_double();
  o.solid = r.read_bit();
  o.sweep_alignment = read_bs(r);
  o.sweep_alignment_extra = read_bs(r);
  o.align_start = r.read_bit();
  o.bank = r.read_bit();
  o.base_point_set = r.read_bit();
  o.sweep_transform_computed = r.read_bit();
  o.path_transform_computed = r.read_bit();
  o.reference_vector = r.read_3bit_double();
  o.sweep_entity_transform = read_surface_matrix(r);
  o.path_entity_transform = read_surface_matrix(r);
  return o;
}

Matrix4 read_surface_matrix(DwgMergedReader& r) {
  Matrix4 m;
  for (int column = 0; column < 4; ++column) {
    // The stream stores the matrix column by column, while `m` is indexed row*4+column. For
    // example, the second value read (row 1, column 0) lands at index 4.
    for (int row = 0; row < 4; ++row) m.m[static_cast<std::size_t>(row * 4 + column)] = r.read_bit_double();
  }
  return m;
}

std::optional<EmbeddedEntity> read_surface_entity(DwgMergedReader& r, DwgVersion family,
                                                  DxfVersion release) {
  const auto type_code = static_cast<std::uint32_t>(r.read_bit_long());
  // Codes 15 and 16 are an inline ACIS body. A set bit means no modeler data follows, and the body
  // keeps only its type code.
  if (type_code == 15 || type_code == 16) {
    EmbeddedEntity::AcisBody body;
    body.type_code = type_code;
    if (!r.read_bit()) {
      // If the modeler data fails to read, `body.acis` keeps its default, but the body is still
      // returned.
      if (auto data = read_acis_modeler_data(r, false, 0)) body.acis = std::move(*data);
    }
    return EmbeddedEntity{std::move(body)};
  }
  // Every other code carries a BL bit size. That size passes through the count guard before the
  // embedded reader is given it.
  const std::int64_t bits = r.check_array_count(r.read_bit_long());
  return read_embedded_entity(r, type_code, static_cast<std::uint64_t>(bits), family, release);
}

}  // namespace draftkit::dwg::object_reader::entities
