// The entity arms of the record decoder: one body reader per entity code, its record turned
// into the entity, which goes to the chunk's entities or to a pending collection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "draftkit/entities/extended_entity.h"
#include "draftkit/io/dwg/builder/builder.h"

namespace draftkit::dwg {

// One entity record in the hands of its arm: where it comes from, its body reader and common
// parts, and the chunk the entity goes to.
struct EntityArm {
  const DecodeContext& context;
  std::uint16_t raw_type;  // as stored; a class number for class-based records
  std::uint16_t type;
  DwgMergedReader& r;
  EntityCommon& common;
  const DwgCommonEntityData& data;
  DecodedChunk& chunk;

  DwgVersion family() const { return context.reader->family(); }
  DxfVersion release() const { return context.reader->release(); }
  const NameLookups& names() const { return *context.names; }

  // The entity with the record's common part.
  template <class T>
  void emit(T entity) {
    entity.common = std::move(common);
    chunk.entities.push_back(make_shared_in<EntityType>(chunk.slabs, std::move(entity)));
  }
  // An entity whose common part is already in place.
  void emit_entity(EntityType entity) {
    chunk.entities.push_back(make_shared_in<EntityType>(chunk.slabs, std::move(entity)));
  }
  void emit_payload(ExtendedPayload payload) {
    ExtendedEntity out;
    out.payload = std::move(payload);
    emit(std::move(out));
  }
  std::uint64_t handle_stream_bits(std::size_t byte_count) const {
    return raw_record_size(context, r, byte_count);
  }
};

void decode_entity_arm(const DecodeContext& context, std::uint16_t raw_type, std::uint16_t type,
                       DwgMergedReader& reader, EntityCommon common,
                       const DwgCommonEntityData& data, DecodedChunk& chunk);

}  // namespace draftkit::dwg
