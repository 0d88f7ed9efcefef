/*
 * Collects the hex-written binary solid-model blocks of the section's data-store records and hands
 * each block to the entity whose handle its record names. Blocks are gathered while the pairs are
 * read and attached only once the section has ended. attach_acds_block moves a block's bytes into
 * a Solid3D, Region, Body or Surface. For the first three kinds it also recomputes the entity's
 * centre from the new data.
 */
#include "draftkit/io/dxf/reader/acds_data_section.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/entities/acis/placement.h"
#include "draftkit/entities/surface_entities.h"

namespace draftkit::dxf {
namespace {

struct AcdsBlock {
  Handle handle;
  std::vector<std::uint8_t> bytes;
};

void hold_binary_acis(AcisData& acis, std::vector<std::uint8_t> bytes) {
  acis.sab = std::move(bytes);
  acis.modeler_format = kModelerFormatBinary;
  acis.is_binary = true;
}

// The kinds are tried in the order Solid3D, Region, Body, then Surface. A missing handle or any
// other kind leaves the block unused. The centre comes from the geometry's box, or failing that
// from the placement origin, and stays unchanged when the data yields neither.
void attach_acds_block(CadDocument& document, AcdsBlock& block) {
  EntityType* entity = document.get_entity_mut(block.handle);
  if (entity == nullptr) return;
  ModelerEntity* modeler = entity->get_if<Solid3D>();
  if (modeler == nullptr) modeler = entity->get_if<Region>();
  if (modeler == nullptr) modeler = entity->get_if<Body>();
  if (modeler != nullptr) {
    hold_binary_acis(modeler->acis, std::move(block.bytes));
    auto point = acis::geometry_centre(modeler->acis);
    if (!point) point = acis::placement_origin(modeler->acis);
    if (point) modeler->center = *point;
  } else if (auto* surface = entity->get_if<Surface>()) {
    hold_binary_acis(surface->acis, std::move(block.bytes));
  }
}

}  // namespace

Result<void> read_acds_data_section(SectionReader& reader, CadDocument& document) {
  XDataRecorder& stream = reader.stream();
  std::vector<AcdsBlock> found;
  std::vector<std::uint8_t> block;
  bool asm_data = false;
  bool has_handle = false;
  std::uint64_t handle = 0;
  // Set by each 0 pair; the first pair after it resets the record's flags. A 310 that comes before
  // the record's (2, "ASM_Data") is therefore dropped, and a later 2 with another name drops the
  // whole block.
  bool record_starts = false;
  for (;;) {
    auto next = stream.read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    // The end of the input drops the block of a record it cuts short.
    if (!*next) break;
    const DxfCodePair& pair = **next;
    const std::int32_t code = pair.raw_code();
    if (code == 0) {
      // A block is kept only when the record's last 2 pair named ASM_Data, a handle parsed and
      // some bytes were appended. The block is cleared after the move so that the next record
      // starts empty.
      if (asm_data && has_handle && !block.empty()) found.push_back({Handle(handle), std::move(block)});
      block.clear();
      if (pair.text() == "ENDSEC") break;
      record_starts = true;
      continue;
    }
    if (record_starts) {
      asm_data = false;
      has_handle = false;
      record_starts = false;
    }
    if (code == 2) {
      asm_data = pair.text() == "ASM_Data";
    } else if (code == 320) {
      // A 320 whose text does not parse leaves any handle already read in this record in place.
      if (const auto h = parse_handle_text(pair.text())) {
        handle = *h;
        has_handle = true;
      }
    } else if (code == 310 && asm_data) {
      append_hex_bytes(pair.text(), block);
    }
  }
  // In file order, so that a later block for the same entity replaces an earlier one.
  for (AcdsBlock& b : found) attach_acds_block(document, b);
  return {};
}

}  // namespace draftkit::dxf
