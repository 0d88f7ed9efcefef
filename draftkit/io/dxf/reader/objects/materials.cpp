// Render materials: seven texture maps of one shape, the colour channels and the advanced
// settings. The diffuse and normal maps share their group codes, as do the bump and refraction
// settings and the four advanced integers: the first advanced group switches their meaning.
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "draftkit/io/dxf/reader/objects/readers.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {
namespace {

// These readers give 0 when the pair does not parse. Callers assign the result unconditionally, so
// a bad value resets the field instead of leaving it as it was.
double material_real(const DxfCodePair& pair) noexcept { return pair.as_f64().value_or(0.0); }

std::int16_t material_i16(const DxfCodePair& pair) noexcept { return pair_i16(pair).value_or(0); }

std::int32_t material_i32(const DxfCodePair& pair) noexcept { return pair_i32(pair).value_or(0); }

// An 8-bit setting written as a 16-bit integer: the low byte is kept.
std::uint8_t material_u8(const DxfCodePair& pair) noexcept {
  // The cast keeps the low eight bits: 300 becomes 44, and -1 becomes 255.
  return static_cast<std::uint8_t>(material_i16(pair));
}

// An integer that fits 32 bits (signed or unsigned), as its 32-bit pattern.
std::optional<std::int32_t> material_word(const DxfCodePair& pair) noexcept {
  const auto v = pair.as_i64();
  // Accepts INT32_MIN up to 0xFFFFFFFF, so unsigned values keep their bits. For example,
  // 4278190080 becomes the int32 -16777216, while 4294967296 gives nullopt.
  if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::int64_t{0xFFFFFFFF}) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(*v));
}

// As above, a flag counting as 0 or 1 and anything else as 0.
std::int32_t material_word_or_zero(const DxfCodePair& pair) noexcept {
  // Text that as_bool accepts becomes 0 or 1. Any other text is read as a 32-bit word, or 0 when
  // that fails, so "5" gives 5.
  if (const auto flag = pair.as_bool()) return *flag ? 1 : 0;
  return material_word(pair).value_or(0);
}

Color material_true_color(const DxfCodePair& pair) noexcept {
  // Bits 16 to 23 are red, 8 to 15 green and 0 to 7 blue. For example, 65280 is 0x00FF00 and gives
  // rgb(0, 255, 0). A value that does not parse gives black.
  const auto bits = static_cast<std::uint32_t>(material_word(pair).value_or(0));
  return Color::rgb(static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 8),
                    static_cast<std::uint8_t>(bits));
}

// The group codes of one texture map.
struct MapCodes {
  std::int32_t blend;
  std::int32_t source;
  std::int32_t file;
  std::int32_t projection;
  std::int32_t tiling;
  std::int32_t auto_transform;
  std::int32_t matrix;
  // Member pointer to the map these codes fill. take_map_pair compares it to recognise the diffuse
  // entry.
  MaterialMap Material::*map;
};

// The diffuse map's codes fill the normal map once the advanced switch is on.
constexpr std::array<MapCodes, 6> kMapCodes{{
    {42, 72, 3, 73, 74, 75, 43, &Material::diffuse_map},
    {46, 77, 4, 78, 79, 170, 47, &Material::specular_map},
    {48, 171, 6, 172, 173, 174, 49, &Material::reflection_map},
    {141, 175, 7, 176, 177, 178, 142, &Material::opacity_map},
    {143, 179, 8, 270, 271, 272, 144, &Material::bump_map},
    {146, 273, 9, 274, 275, 276, 147, &Material::refraction_map},
}};

// Matrix values past the sixteenth are dropped.
constexpr std::size_t kMaxMatrixValues = 16;

struct MaterialState {
  Material material;
  // Set by the first advanced group. From then on, the diffuse codes fill the normal map, and 270
  // to 273 and 465 are advanced settings.
  bool advanced = false;
  // Ensures only the first 90 after an ambient method of 1 counts as the ambient value.
  bool ambient_value_read = false;
};

// A pair of one of the map codes; false when the code belongs to no map.
Result<bool> take_map_pair(SectionReader& reader, const DxfCodePair& pair, MaterialState& state) {
  const std::int32_t code = pair.raw_code();
  for (const MapCodes& codes : kMapCodes) {
    const bool is_diffuse = codes.map == &Material::diffuse_map;
    // Once advanced, only the diffuse entry is redirected, to the normal map; the other five maps
    // keep their own fields.
    MaterialMap& map =
        is_diffuse && state.advanced ? state.material.normal_map : state.material.*codes.map;
    if (code == codes.blend) {
      map.blend_factor = material_real(pair);
    } else if (code == codes.source) {
      // The source is stored as its low byte. Source 2 means a procedural map follows: it is read
      // from the stream at once, at depth 0, before the object loop sees any further pair.
      const std::int16_t source = material_i16(pair);
      map.source = static_cast<std::uint8_t>(source);
      if (source == 2) {
        auto procedural = read_procedural_map(reader, 0);
        if (!procedural) return std::unexpected(std::move(procedural.error()));
        map.procedural = std::move(*procedural);
      }
    } else if (code == codes.file) {
      map.file_name.assign(pair.text());
    } else if (code == codes.projection) {
      map.projection = material_u8(pair);
    } else if (code == codes.tiling) {
      map.tiling = material_u8(pair);
    } else if (code == codes.auto_transform) {
      map.auto_transform = material_u8(pair);
    } else if (code == codes.matrix) {
      // An unparsable matrix value is stored as 0.0.
      if (map.matrix.size() < kMaxMatrixValues) map.matrix.push_back(material_real(pair));
    } else {
      // This entry has no such code, so the scan moves to the next map. The first entry that owns
      // the code takes it.
      continue;
    }
    return true;
  }
  return false;
}

// Groups that only advanced materials write; the first of them switches the shared codes over.
bool take_advanced_pair(const DxfCodePair& pair, MaterialState& state) {
  Material& m = state.material;
  const std::int32_t code = pair.raw_code();
  // Only after the switch do 270 to 273 and 465 mean advanced settings. Before it, 270 to 273 fall
  // through to the map codes, and 465 matches nothing and is dropped.
  if (state.advanced) {
    switch (code) {
      case 270: m.luminance_mode = material_i16(pair); return true;
      case 271: m.normal_map_method = material_i16(pair); return true;
      case 272: m.global_illumination_mode = material_i16(pair); return true;
      case 273: m.final_gather_mode = material_i16(pair); return true;
      case 465: m.normal_map_strength = material_real(pair); return true;
      default: break;
    }
  }
  // These codes count as advanced in any state, and any one of them turns the switch on.
  switch (code) {
    case 460: m.color_bleed_scale = material_real(pair); break;
    case 461: m.indirect_bump_scale = material_real(pair); break;
    case 462: m.reflectance_scale = material_real(pair); break;
    case 463: m.transmittance_scale = material_real(pair); break;
    case 464: m.luminance = material_real(pair); break;
    case 290: m.two_sided = pair.as_bool().value_or(false); break;
    case 293: m.anonymous = pair.as_bool().value_or(false); break;
    default: return false;
  }
  // The switch is set after the value is stored, so the switching pair itself keeps its advanced
  // meaning.
  state.advanced = true;
  m.has_advanced_data = true;
  return true;
}

// The remaining single-valued groups; false for a code that is none of them.
bool take_material_value(const DxfCodePair& pair, MaterialState& state) {
  Material& m = state.material;
  // Unknown codes return false, and read_material_object ignores them.
  switch (pair.raw_code()) {
    case 1: m.name.assign(pair.text()); break;
    case 2: m.description.assign(pair.text()); break;
    case 70: m.ambient_color.method = material_u8(pair); break;
    case 40: m.ambient_color.factor = material_real(pair); break;
    case 71: m.diffuse_color.method = material_u8(pair); break;
    case 41: m.diffuse_color.factor = material_real(pair); break;
    case 91: m.diffuse_color.value = material_word(pair); break;
    case 76: m.specular_color.method = material_u8(pair); break;
    case 45: m.specular_color.factor = material_real(pair); break;
    case 92: m.specular_color.value = material_word(pair); break;
    case 44: m.specular_gloss = material_real(pair); break;
    case 140: m.opacity = material_real(pair); break;
    case 145: m.refraction_index = material_real(pair); break;
    case 148: m.translucence = material_real(pair); break;
    case 149: m.self_illumination = material_real(pair); break;
    case 468: m.reflectivity = material_real(pair); break;
    case 93: m.illumination_model = material_i32(pair); break;
    case 94: m.channel_flags = material_i32(pair); break;
    case 282: m.mode = material_i32(pair); break;
    case 90:
      // The first 90 after an ambient method of 1 is the ambient colour; every other 90 is the
      // self-illumination older files wrote as an integer.
      if (m.ambient_color.method == 1 && !state.ambient_value_read) {
        m.ambient_color.value = material_word(pair);
        state.ambient_value_read = true;
      } else {
        m.self_illumination = static_cast<double>(material_word_or_zero(pair));
      }
      break;
    default:
      return false;
  }
  return true;
}

// The next pair when it has the code; any other pair is given back, and the end gives none.
Result<std::optional<DxfCodePair>> material_pair_of(SectionReader& reader, std::int32_t code) {
  auto next = reader.stream().read_pair();
  // A read error and the end of the stream pass straight through. A pair with another code is
  // pushed back so the caller's loop still reads it.
  if (!next || !*next || (**next).raw_code() == code) return next;
  reader.stream().push_back(std::move(**next));
  return std::optional<DxfCodePair>();
}

Result<MaterialTextureTable> read_procedural_table(SectionReader& reader, std::string name,
                                                   int depth) {
  MaterialTextureTable table;
  table.name = std::move(name);
  for (;;) {
    // Each child sits one level deeper. A child of nullopt ends the table, whether the stream
    // ended, the depth limit was passed or the next pair is not a 277.
    auto child = read_procedural_map(reader, depth + 1);
    if (!child) return std::unexpected(std::move(child.error()));
    if (!*child) break;
    table.children.push_back(std::move(**child));
    // After each child, a 300 announces another child, and a 292 closes the table with its flag.
    // Anything else is pushed back and ends the table with no flag.
    auto next = reader.stream().read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    if ((*next)->raw_code() == 300) continue;  // the next child's name is not kept
    if ((*next)->raw_code() == 292) {
      table.end_flag = (*next)->as_bool().value_or(false);
      break;
    }
    reader.stream().push_back(std::move(**next));
    break;
  }
  return table;
}

// The one generic value of a kind-2 texture.
Result<MaterialTextureValue> read_procedural_value(SectionReader& reader, int depth) {
  auto first = reader.stream().read_pair();
  if (!first) return std::unexpected(std::move(first.error()));
  // At the end of the stream the value stays empty.
  if (!*first) return MaterialTextureValue{};
  DxfCodePair& pair = **first;
  switch (pair.raw_code()) {
    case 62: {
      // An index that does not parse falls back to 256. A 420 directly after it replaces the index
      // colour with a true colour.
      Color color = Color::from_index(pair_i16(pair).value_or(256));
      auto true_color = material_pair_of(reader, 420);
      if (!true_color) return std::unexpected(std::move(true_color.error()));
      if (*true_color) color = material_true_color(**true_color);
      return MaterialTextureValue{color};
    }
    case 420:
      return MaterialTextureValue{material_true_color(pair)};
    case 271:
      return MaterialTextureValue{material_i16(pair)};
    case 291:
      return MaterialTextureValue{pair.as_bool().value_or(false)};
    case 469:
      return MaterialTextureValue{material_real(pair)};
    case 301:
      return MaterialTextureValue{std::string(pair.text())};
    case 300: {
      auto table = read_procedural_table(reader, std::string(pair.text()), depth);
      if (!table) return std::unexpected(std::move(table.error()));
      return MaterialTextureValue{std::move(*table)};
    }
    default:
      // A code that starts no value is pushed back for the object loop, and the value stays empty.
      reader.stream().push_back(std::move(pair));
      return MaterialTextureValue{};
  }
}

}  // namespace

Result<MaterialColor> read_material_color(SectionReader& reader, std::int32_t method_code,
                                          std::int32_t factor_code, std::int32_t value_code) {
  MaterialColor color;
  // The method pair must come first. Without it nothing is consumed, and the colour keeps its
  // defaults.
  auto method = material_pair_of(reader, method_code);
  if (!method) return std::unexpected(std::move(method.error()));
  if (!*method) return color;
  const std::int16_t method_value = material_i16(**method);
  color.method = static_cast<std::uint8_t>(method_value);
  auto factor = material_pair_of(reader, factor_code);
  if (!factor) return std::unexpected(std::move(factor.error()));
  // The factor is optional and is taken only when it is the very next pair.
  if (*factor) color.factor = material_real(**factor);
  // Only method 1 carries a value. For any other method a following value code stays in the
  // stream; after method 0, for example, a 98 is left to the object loop.
  if (method_value != 1) return color;
  auto value = material_pair_of(reader, value_code);
  if (!value) return std::unexpected(std::move(value.error()));
  if (*value) color.value = material_word_or_zero(**value);
  return color;
}

Result<std::optional<MaterialTexture>> read_procedural_map(SectionReader& reader, int depth) {
  // Past the depth limit nothing is consumed, so the pending 277 and what follows stay in the
  // stream for the caller.
  if (depth > kMaxProceduralMapDepth) return std::optional<MaterialTexture>();
  auto first = material_pair_of(reader, 277);
  if (!first) return std::unexpected(std::move(first.error()));
  if (!*first) return std::optional<MaterialTexture>();
  MaterialTexture texture;
  texture.kind = static_cast<std::uint16_t>(material_i16(**first));
  // Kinds 0 and 1 are two colours with separate codes: kind 0 uses 278/460/95 and 279/461/96, kind
  // 1 uses 280/465/97 and 281/466/98. Because they are read here, a 460 or 465 inside a texture
  // never reaches take_advanced_pair.
  if (texture.kind == 0 || texture.kind == 1) {
    const bool first_kind = texture.kind == 0;
    auto color1 = read_material_color(reader, first_kind ? 278 : 280, first_kind ? 460 : 465,
                                      first_kind ? 95 : 97);
    if (!color1) return std::unexpected(std::move(color1.error()));
    texture.color1 = *color1;
    auto color2 = read_material_color(reader, first_kind ? 279 : 281, first_kind ? 461 : 466,
                                      first_kind ? 96 : 98);
    if (!color2) return std::unexpected(std::move(color2.error()));
    texture.color2 = *color2;
  } else if (texture.kind == 2) {
    auto value = read_procedural_value(reader, depth);
    if (!value) return std::unexpected(std::move(value.error()));
    texture.value = std::move(*value);
  }
  return std::optional<MaterialTexture>(std::move(texture));
}

Result<Material> read_material_object(SectionReader& reader) {
  MaterialState state;
  // Unlike the decoded record's default, a DXF material names no channels it does not write.
  state.material.channel_flags = 0;
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    Material& m = state.material;
    // The order matters: common groups, then handle and owner, then advanced codes before map
    // codes. After the switch, 270 to 273 therefore become advanced settings instead of bump or
    // refraction map codes.
    if (pair.raw_code() == 102) return read_common_group(reader, pair, m.reactors, m.xdictionary);
    if (take_handle_and_owner(pair, m.handle, m.owner)) return {};
    if (take_advanced_pair(pair, state)) return {};
    // A map pair may read a whole procedural map from the stream, so its error is passed up. Only
    // codes that no map owns go on to the single values.
    auto map = take_map_pair(reader, pair, state);
    if (!map) return std::unexpected(std::move(map.error()));
    if (!*map) take_material_value(pair, state);
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return std::move(state.material);
}

}  // namespace draftkit::dxf
