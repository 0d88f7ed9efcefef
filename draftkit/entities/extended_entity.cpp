/*
 * Defines the defaulted copy, move and destruction members of ExtendedEntity.
 */
#include "draftkit/entities/extended_entity.h"

namespace draftkit {

DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(ExtendedEntity);

}  // namespace draftkit
