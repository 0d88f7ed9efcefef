// Body reader of MATERIAL objects: name, description, the three colour channels, six of the
// seven texture maps (procedural textures nest through named lists), the scalar factors and,
// from AC1021 on, six more values.
//
// Takes the record's merged reader standing just after the common non-entity data and never
// fails; the record decoder fills the object's handle, owner and links.
#pragma once

#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/objects/other_objects.h"

namespace draftkit::dwg::object_reader::objects {

Material read_material(DwgMergedReader& r, DwgVersion family);
MaterialMap read_material_map(DwgMergedReader& r);
// `depth` 0 for a map's own texture; a list met deeper than `MaterialTexture::kMaxDepth` is
// left unread.
MaterialTexture read_material_texture(DwgMergedReader& r, int depth);

}  // namespace draftkit::dwg::object_reader::objects
