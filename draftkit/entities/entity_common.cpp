#include "draftkit/entities/entity_common.h"

namespace draftkit {

DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(EntityCommon);

}  // namespace draftkit
