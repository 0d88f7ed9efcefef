// Every shared value type in one include.
#pragma once

#include "draftkit/types/bounding_box.h"
#include "draftkit/types/color.h"
#include "draftkit/types/dxf_version.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/line_weight.h"
#include "draftkit/types/matrix.h"
#include "draftkit/types/numeric.h"
#include "draftkit/types/transparency.h"
#include "draftkit/types/vector.h"
