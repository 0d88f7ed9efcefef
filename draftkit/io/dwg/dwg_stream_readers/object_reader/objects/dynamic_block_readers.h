// Body readers of the dynamic-block records (parameters, grips, actions, constraint parameters,
// the evaluation graph and the small records around it) and of the solid-history records of 3D
// solids. None of these classes has a type code of its own: each record is told apart by the
// DXF name of its class. The layer readers decode the nested parts most of the records share,
// innermost part first, as the records store them.
//
// Every reader takes the record's merged reader standing just after the common data and never
// fails: short data gives zeros, empty texts and empty lists with the first message latched in
// the record's streams, which the caller checks once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "draftkit/entities/dynamic_block/dynamic_block_data.h"
#include "draftkit/entities/embedded_entity.h"
#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/types/dxf_version.h"

namespace draftkit::dwg::object_reader::dynamic_block {

// ---- Layers shared by the dynamic-block records

EvalValue read_eval_expr_value(DwgMergedReader& r, std::uint16_t value_code);
EvalExpr read_eval_expr(DwgMergedReader& r);
BlockElement read_block_element(DwgMergedReader& r);
BlockParameter read_block_parameter(DwgMergedReader& r);
BlockConnection read_block_connection(DwgMergedReader& r);
// A BL count, then that many connections.
std::vector<BlockConnection> read_block_connections(DwgMergedReader& r);
BlockOnePointParameter read_block_1pt_parameter(DwgMergedReader& r);
BlockTwoPointParameter read_block_2pt_parameter(DwgMergedReader& r);
BlockValueSet read_block_value_set(DwgMergedReader& r);
BlockGrip read_block_grip(DwgMergedReader& r);
BlockAction read_block_action(DwgMergedReader& r);
BlockActionWithBasePoint read_block_action_with_base_pt(DwgMergedReader& r);
// The two reals and the byte that close the move and stretch actions.
struct BlockActionOffsets {
  std::array<double, 2> reals{};
  std::uint8_t byte = 0;
};
BlockActionOffsets read_block_action_offsets(DwgMergedReader& r);
// The two-point parameter, the constraint handle, two texts, a real and a value set.
BlockDimensionConstraint read_block_constraint_parameter(DwgMergedReader& r);

// ---- Records

// The record of an upper-case class name ("BLOCKXYGRIP", "EVALUATION_GRAPH", ...; ASCII letters
// are folded here as well); none, reading nothing, for a name that is not a dynamic-block record.
// The entity class of the angular constraint parameter is read under the name
// "BLOCKANGULARCONSTRAINTPARAMETERENTITY".
std::optional<DynamicBlockData> read_dynamic_block_data(DwgMergedReader& r,
                                                        std::string_view class_name);

// The record of a solid-history class name ("ACSH_BOX_CLASS", ...), compared exactly as given;
// none, reading nothing, for any other name. `family` and `version` are the drawing's own.
std::optional<DynamicBlockData> read_solid_history_data(DwgMergedReader& r,
                                                        std::string_view class_name,
                                                        DwgVersion family, DxfVersion version);

// One entity a history step stores: none for type code 0; modeler data for codes 15 and 16;
// an entity of DWG bits otherwise.
std::optional<EmbeddedEntity> read_history_entity(DwgMergedReader& r, DwgVersion family,
                                                  DxfVersion version);

// The sweep part of a sweep or extrusion step, after its history node.
SolidHistorySweep read_history_sweep_data(DwgMergedReader& r, DwgVersion family,
                                          DxfVersion version);

// `read_dynamic_block_data` for the record decoder: the record is read on a copy of `r`, and
// only a record that reads without any stream message is taken (and `r` moved past it); one that
// does not fit gives none and leaves `r` as it was, so the record stays as it would be without
// this reader.
std::optional<DynamicBlockData> read_dynamic_block_record(DwgMergedReader& r,
                                                          std::string_view class_name);
// The same for `read_solid_history_data`.
std::optional<DynamicBlockData> read_solid_history_record(DwgMergedReader& r,
                                                          std::string_view class_name,
                                                          DwgVersion family, DxfVersion version);

}  // namespace draftkit::dwg::object_reader::dynamic_block
