// Dynamic-block and solid-history objects of the OBJECTS section. Each record is gathered into a
// subclass pair index first and then built by the builder its name selects: parameters, grips
// and actions (objects/dynamic_blocks.cpp), evaluation graphs, visibility parameters and
// representation data (objects/dynamic_graphs.cpp) and solid-history nodes
// (objects/solid_history.cpp).
#pragma once

#include <optional>
#include <string_view>

#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dxf/reader/section_reader.h"
#include "draftkit/io/dxf/reader/subclass_pair_index.h"
#include "draftkit/objects/dynamic_block.h"
#include "draftkit/objects/object_type.h"
#include "draftkit/types/dxf_version.h"

namespace draftkit {
class CadDocument;
}

namespace draftkit::dxf {

// Whether the name (exact case) is one of the dynamic-block or solid-history object names.
bool is_dynamic_block_object_name(std::string_view name) noexcept;

// Gathers the record after its (0, name) pair and builds it. A polar stretch action carrying
// extension data (code 77 not 0) is not modelled: that record fails with NotImplemented.
Result<DynamicBlockObject> read_dynamic_block_object(SectionReader& reader, std::string_view name,
                                                     DxfVersion version);

// What the OBJECTS section stores for such a record: the visibility parameter as its own object
// (and in the document's map of visibility parameters), every other record as a dynamic-block
// object. The polar stretch action with extension data is kept raw as an unknown object, with a
// notification, and the read goes on.
Result<ObjectType> read_dynamic_block_entry(SectionReader& reader, CadDocument& document,
                                            std::string_view name);

// The payload of a gathered record; none for the polar stretch action with extension data.
// Solid-history groups kept as DWG bits go through `decoder`.
std::optional<DynamicBlockData> build_dynamic_block_data(const GatheredObject& object, DxfVersion version,
                                                         const EmbeddedEntityDecoder& decoder);

// ---- Parts several records share, each read from its own subclass.

EvalExpr read_eval_expr(const SubclassPairIndex& index);
BlockElement read_block_element(const SubclassPairIndex& index);
BlockOnePointParameter read_block_1pt_parameter(const SubclassPairIndex& index);

// ---- Graphs, visibility and representation records (objects/dynamic_graphs.cpp).

DynamicBlockData::EvaluationGraph build_evaluation_graph(const SubclassPairIndex& index);
BlockVisibilityParameter build_visibility_parameter(const GatheredObject& object);

// ---- Solid history (objects/solid_history.cpp): the sixteen "ACSH_..._CLASS" names.

bool is_solid_history_name(std::string_view name) noexcept;
// Groups kept as DWG bits go through `decoder` (none: kept raw).
DynamicBlockData build_solid_history(std::string_view name, const SubclassPairIndex& index,
                                     DxfVersion version, const EmbeddedEntityDecoder& decoder);

// Small conversions the builders share: the low 16 or 8 bits of a 32-bit value.
constexpr std::int16_t low16(std::int32_t v) noexcept {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v)));
}
constexpr std::uint8_t low8(std::int32_t v) noexcept {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v));
}

}  // namespace draftkit::dxf
