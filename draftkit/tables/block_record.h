#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"

namespace draftkit {

struct BlockRecord {
  std::string name;  // "*Model_Space", "*Paper_Space", "*Paper_Space0", ... or a block name
  std::vector<Handle> entities;             // the block's entities, in insertion order
  std::string xref_path;                    // group 1 of the BLOCK record
  std::string description;                  // group 4 of the BLOCK record
  std::vector<uint8_t> preview;             // group 310 of the BLOCK_RECORD
  std::vector<uint8_t> insert_count_bytes;  // kept as the DWG record holds them
  std::vector<Handle> references;           // block references using the block ("{BLKREFS")
  Handle handle;
  Handle block_begin;  // the BLOCK entity
  Handle block_end;    // the ENDBLK entity
  Handle layout;       // group 340
  Vector3 base_point;
  // Block-type flags: bits 0..3 of the BLOCK record's group 70, then two further ones.
  bool anonymous = false;
  bool has_attributes = false;
  bool is_xref = false;
  bool is_xref_overlay = false;
  bool xref_dependent = false;
  bool loaded = false;
  int16_t units = 0;       // insertion units (BLOCK_RECORD group 70)
  bool explodable = true;  // group 280
  bool scalable = false;   // group 281

  // Exactly "*Model_Space", ignoring ASCII letter case.
  [[nodiscard]] bool is_model_space() const noexcept;
  // Starts with "*Paper_Space", ignoring ASCII letter case ("*Paper_Space12" counts).
  [[nodiscard]] bool is_paper_space() const noexcept;

  friend bool operator==(const BlockRecord&, const BlockRecord&) = default;
};

}  // namespace draftkit
