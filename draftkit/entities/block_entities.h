// The records that open and close block content and sequences, and block references.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draftkit/entities/entity_common.h"
#include "draftkit/entities/out_of_line.h"
#include "draftkit/entities/text_entities.h"
#include "draftkit/types/vector.h"

namespace draftkit {

// BLOCK: opens a block definition.
struct Block {
  EntityCommon common;
  std::string name;
  std::string description;
  std::string xref_path;  // path of an external reference
  Vector3 base_point;

  Block() = default;
  explicit Block(std::string block_name);
};

// ENDBLK.
struct BlockEnd {
  EntityCommon common;
};

// SEQEND: the end of a record sequence.
struct Seqend {
  EntityCommon common;
};

// INSERT, or MINSERT (a block array) with the attributes that follow it.
struct Insert {
  DRAFTKIT_OUT_OF_LINE_MEMBERS(Insert);

  EntityCommon common;
  std::optional<Handle> seqend_handle;        // DWG: when the record has attributes
  std::optional<Handle> block_record_handle;  // DWG: the referenced block record
  // DWG: the record a block reference stored under another class name is associated with.
  std::optional<Handle> associated_handle;
  std::string block_name;
  std::vector<AttributeEntity> attributes;  // in record order
  Vector3 insertion_point;                  // object coordinates
  double x_scale = 1.0;
  double y_scale = 1.0;
  double z_scale = 1.0;
  double rotation = 0.0;  // radians
  Vector3 normal = Vector3::unit_z();
  double column_spacing = 0.0;
  double row_spacing = 0.0;
  std::uint16_t column_count = 1;
  std::uint16_t row_count = 1;
  bool is_minsert = false;  // read from a MINSERT record

  Insert(std::string block, Vector3 insertion);

  // A block array: more than one column or row, or read from a MINSERT.
  bool is_block_array() const noexcept { return column_count > 1 || row_count > 1 || is_minsert; }
};

}  // namespace draftkit
