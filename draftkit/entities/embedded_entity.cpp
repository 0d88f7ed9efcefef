/*
 * Builds an EmbeddedEntity of the Raw kind, copying the caller's bytes so the result owns them.
 */
#include "draftkit/entities/embedded_entity.h"

namespace draftkit {

EmbeddedEntity EmbeddedEntity::raw(std::uint32_t type_code, std::uint64_t bit_count,
                                   std::span<const std::uint8_t> bytes) {
  return EmbeddedEntity{
      Raw{std::vector<std::uint8_t>(bytes.begin(), bytes.end()), bit_count, type_code}};
}

}  // namespace draftkit
