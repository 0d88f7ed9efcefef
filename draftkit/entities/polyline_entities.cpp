/*
 * Defines the defaulted special members of PolyfaceMesh and PolygonMesh.
 */
#include "draftkit/entities/polyline_entities.h"

namespace draftkit {

DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(PolyfaceMesh);
DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(PolygonMesh);

}  // namespace draftkit
