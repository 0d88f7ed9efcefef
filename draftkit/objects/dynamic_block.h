// Dynamic-block data, visibility parameters and the dynamic-block object record live with the
// dynamic-block family; this header is the objects area's door to them.
#pragma once

#include "draftkit/objects/dynamic_block/dynamic_block_data.h"
