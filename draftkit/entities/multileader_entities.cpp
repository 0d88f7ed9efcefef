/*
 * Defines the defaulted special members of MultiLeaderContextData and MultiLeader.
 */
#include "draftkit/entities/multileader_entities.h"

namespace draftkit {

DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(MultiLeaderContextData);
DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(MultiLeader);

}  // namespace draftkit
