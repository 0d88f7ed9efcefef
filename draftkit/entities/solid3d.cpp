/*
 * Defines the out-of-line members that AcisData and ModelerEntity declare through their macro.
 */
#include "draftkit/entities/solid3d.h"

namespace draftkit {

DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(AcisData);
DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(ModelerEntity);

}  // namespace draftkit
