// Readers of the drawn DXF entity kinds: block references with their attributes, polylines,
// texts, attributes, splines and helices, the simple fixed-layout kinds, hatches, dimensions,
// leaders, tolerances and tables. Each is entered after the record's (0, name) pair, reads its
// pairs through the section reader's stream, gives the code-0 pair that ends the record back and
// hands the codes it does not take to the common entity codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "draftkit/entities/basic_entities.h"
#include "draftkit/entities/block_entities.h"
#include "draftkit/entities/dimension_entities.h"
#include "draftkit/entities/entity_type.h"
#include "draftkit/entities/hatch_entities.h"
#include "draftkit/entities/polyline_entities.h"
#include "draftkit/entities/solid3d.h"
#include "draftkit/entities/spline_entities.h"
#include "draftkit/entities/table_entities.h"
#include "draftkit/entities/text_entities.h"
#include "draftkit/io/dxf/reader/section_reader.h"
#include "draftkit/types/dxf_version.h"

namespace draftkit::dxf {

// Block references (INSERT and its two other names), with the ATTRIB records and SEQEND that
// follow when the record says attributes follow (66 = 1).
Result<Insert> read_insert_entity(SectionReader& reader);
// Drops the pairs of a record up to the next code-0 pair, which is given back.
Result<void> skip_to_next_record(DxfStreamReader& stream);

// POLYLINE with its VERTEX and SEQEND records: a 2D or 3D polyline, a polyface or polygon mesh.
Result<EntityType> read_polyline_entity(SectionReader& reader);
Result<LwPolyline> read_lwpolyline_entity(SectionReader& reader);

Result<Text> read_text_entity(SectionReader& reader);
Result<MText> read_mtext_entity(SectionReader& reader);
Result<AttributeEntity> read_attrib_entity(SectionReader& reader);
Result<AttributeDefinition> read_attdef_entity(SectionReader& reader);
// The multiline text an attribute carries after its 101 pair; ends before a code 0 or a code
// outside 1..999.
Result<MText> read_embedded_mtext(DxfStreamReader& stream);

Result<Spline> read_spline_entity(SectionReader& reader);
Result<Helix> read_helix_entity(SectionReader& reader);

Result<Ellipse> read_ellipse_entity(SectionReader& reader);
// SOLID and TRACE share their reader; a TRACE comes back marked as one.
Result<Solid> read_solid_entity(SectionReader& reader);
Result<Solid> read_trace_entity(SectionReader& reader);
// XLINE and RAY share their reader and their fields.
Result<XLine> read_xline_entity(SectionReader& reader);
Result<Ray> read_ray_entity(SectionReader& reader);
Result<Face3D> read_face3d_entity(SectionReader& reader);
Result<Shape> read_shape_entity(SectionReader& reader);

// HATCH (polygon false) and MPOLYGON (polygon true). `version` is the drawing's release when
// known: from AC1024 on a spline edge always carries its fit-point count.
Result<Hatch> read_hatch_entity(SectionReader& reader, bool polygon,
                                DxfVersion version = DxfVersion::Unknown);

Result<Dimension> read_dimension_entity(SectionReader& reader);
// ARC_DIMENSION (any letter case) gives the arc kind, any other name the large radial kind.
Result<Dimension> read_arc_dimension_entity(SectionReader& reader, std::string_view name);

Result<Leader> read_leader_entity(SectionReader& reader);
Result<Tolerance> read_tolerance_entity(SectionReader& reader);

// ACAD_TABLE and TABLE: settings and overrides, then the cells placed into rows by the declared
// column count; the merged ranges come from the cells' merge extents.
Result<Table> read_table_entity(SectionReader& reader);

Result<MLine> read_mline_entity(SectionReader& reader);
Result<Mesh> read_mesh_entity(SectionReader& reader);

// Solid-model text of groups 1 and 3: a 1 starts a line, a 3 continues the line before it. The
// object readers that carry such text use the same rule.
void append_modeler_text(std::string& sat, bool continues_line, std::string_view value);
// The collected text as stored: swapped back when the modeler version's low byte is 1, then cut
// before its end marker.
std::string finish_modeler_text(std::string sat, std::int16_t modeler_version);

// What REGION, BODY and 3DSOLID records share.
struct ModelerGeometry {
  EntityCommon common;
  std::optional<Handle> history_handle;
  std::string name;  // group 2
  std::string sat;
};
Result<ModelerGeometry> read_modeler_geometry(SectionReader& reader);
// REGION, or BODY when `body`; both drop the group-2 text.
Result<EntityType> read_region_entity(SectionReader& reader, bool body);
Result<Solid3D> read_3dsolid_entity(SectionReader& reader);

}  // namespace draftkit::dxf
