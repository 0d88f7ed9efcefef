/*
 * Decodes MATERIAL bodies. The reader takes the name, description, several colours and scalars,
 * and six maps, then four scalars and three integers that are present only from AC21. A map can
 * point to a file or carry a procedural texture. Textures recurse through tables of named child
 * textures, and depth checks against MaterialTexture::kMaxDepth stop the recursion.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/material_reader.h"

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::objects {

namespace {

using entities::detail::more_items;
using entities::detail::read_bs;

MaterialColor read_material_color(DwgMergedReader& r) {
  MaterialColor c;
  c.method = r.read_byte();
  c.factor = r.read_bit_double();
  // A value follows only when the method is 1; otherwise it keeps its default.
  if (c.method == 1) c.value = r.read_bit_long();
  return c;
}

// The least a list entry takes of the main stream: a texture's kind code.
constexpr std::int64_t kMinTextureBits = 2;

}  // namespace

MaterialTexture read_material_texture(DwgMergedReader& r, int depth) {
  MaterialTexture t;
  t.kind = read_bs(r);
  // Kinds 0 and 1 carry two colours. Kind 2 carries one typed value chosen by the next code, and
  // any other kind reads nothing more.
  if (t.kind == 0 || t.kind == 1) {
    t.color1 = read_material_color(r);
    t.color2 = read_material_color(r);
    return t;
  }
  if (t.kind != 2) return t;
  switch (read_bs(r)) {
    case 1:
      t.value = r.read_bit();
      break;
    case 2:
      t.value = r.read_bit_short();
      break;
    case 3:
      t.value = r.read_bit_double();
      break;
    case 4:
      t.value = r.read_cm_color_with_names().color;
      break;
    case 5:
      t.value = r.read_text();
      break;
    case 6: {
      // Past the depth limit the table is not read at all, so value and list_flag keep their
      // defaults.
      if (depth > MaterialTexture::kMaxDepth) break;
      MaterialTextureTable table;
      const std::int64_t count = r.check_array_count(r.read_bit_short());
      entities::detail::reserve_items(table.children, count, kMinTextureBits, r);
      for (std::int64_t k = 0; more_items(r, k, count); ++k) {
        // The name comes first in the stream but is set after the recursive call, which returns a
        // fresh texture.
        std::string name = r.read_text();
        MaterialTexture child = read_material_texture(r, depth + 1);
        child.name = std::move(name);
        table.children.push_back(std::move(child));
      }
      t.list_flag = r.read_bit();
      t.value = std::move(table);
      break;
    }
    default:
      break;
  }
  return t;
}

MaterialMap read_material_map(DwgMergedReader& r) {
  MaterialMap m;
  m.blend_factor = r.read_bit_double();
  m.projection = r.read_byte();
  m.tiling = r.read_byte();
  m.auto_transform = r.read_byte();
  // The map transform is always 16 bit doubles.
  m.matrix.resize(16);
  for (double& v : m.matrix) v = r.read_bit_double();
  m.source = r.read_byte();
  // Source 1 is a file name and 2 a procedural texture at depth 0. Any other source reads nothing
  // more.
  if (m.source == 1) {
    m.file_name = r.read_text();
  } else if (m.source == 2) {
    m.procedural = read_material_texture(r, 0);
  }
  return m;
}

Material read_material(DwgMergedReader& r, DwgVersion family) {
  Material m;
  m.name = r.read_text();
  m.description = r.read_text();
  m.ambient_color = read_material_color(r);
  m.diffuse_color = read_material_color(r);
  m.diffuse_map = read_material_map(r);
  m.specular_color = read_material_color(r);
  m.specular_map = read_material_map(r);
  m.specular_gloss = r.read_bit_double();
  m.reflection_map = read_material_map(r);
  m.opacity = r.read_bit_double();
  m.opacity_map = read_material_map(r);
  m.bump_map = read_material_map(r);
  m.refraction_index = r.read_bit_double();
  m.refraction_map = read_material_map(r);
  // These six values exist only from AC21; older families keep the defaults.
  if (family >= DwgVersion::AC21) {
    m.translucence = r.read_bit_double();
    m.self_illumination = r.read_bit_double();
    m.reflectivity = r.read_bit_double();
    m.illumination_model = r.read_bit_long();
    m.channel_flags = r.read_bit_long();
    m.mode = r.read_bit_long();
  }
  return m;
}

}  // namespace draftkit::dwg::object_reader::objects
