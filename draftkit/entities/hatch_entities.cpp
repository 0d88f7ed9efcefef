/*
 * Defines the defaulted copy, move and destruction members of Hatch.
 */
#include "draftkit/entities/hatch_entities.h"

namespace draftkit {

DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(Hatch);

}  // namespace draftkit
