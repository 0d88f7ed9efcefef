// Solid-history objects: the history record of a 3-D solid and the nodes of its construction
// (primitives, booleans, fillets, sweeps, lofts, ...). Profiles and paths stored as DWG bits are
// decoded through the document's embedded-entity decoder, which the DWG area installs.
#include <algorithm>
#include <array>
#include <cstdint>
#include <numbers>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/dynamic_block_readers.h"
#include "draftkit/io/dxf/reader/entities/drawn.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {
namespace {

using Node = SolidHistoryNode;

// Subclass markers under which the index files each pair. Every lookup below names one, so a value
// filed under another marker is not found by that lookup.
constexpr std::string_view kHistoryNode = "AcDbShHistoryNode";
constexpr std::string_view kSweepBase = "AcDbShSweepBase";
constexpr std::string_view kLoft = "AcDbShLoft";
constexpr std::string_view kRevolve = "AcDbShRevolve";
constexpr std::string_view kBrep = "AcDbShBrep";

// The file lists a matrix column by column; the record keeps it row by row.
void place_column_major(Matrix4& matrix, std::size_t k, double value) noexcept {
  // Element k in file order lands at row k % 4, column k / 4 of the row-major array. For example,
  // k = 1 goes to m[4] (row 1, column 0) and k = 12 goes to m[3] (row 0, column 3).
  matrix.m[(k % 4) * 4 + k / 4] = value;
}

// The first sixteen values of one code, 0.0 for each that is missing or does not read.
Matrix4 matrix_of_values(const SubclassPairIndex& index, std::string_view subclass,
                         std::int32_t code) {
  Matrix4 matrix;
  // Starting from all zeros means a short list leaves the trailing positions at 0 rather than at
  // identity: seven values leave m[10] and m[15] at 0.
  matrix.m.fill(0.0);
  const auto values = index.values_of(subclass, code);
  // Values past the sixteenth are ignored, and one that does not parse still takes its position as
  // 0.
  for (std::size_t k = 0; k < std::min<std::size_t>(values.size(), 16); ++k) {
    place_column_major(matrix, k, parse_decimal_f64(values[k]).value_or(0.0));
  }
  return matrix;
}

Matrix4 node_matrix(const SubclassPairIndex& index) {
  // The presence of code 41 picks the layout. Without it, repeats of code 40 hold the matrix in
  // order; with it, codes 40 to 55 each hold one element.
  if (!index.has(kHistoryNode, 41)) return matrix_of_values(index, kHistoryNode, 40);
  // One code per element; the rotation parts of codes 50 to 55 are written in degrees.
  Matrix4 matrix;
  for (std::size_t k = 0; k < 16; ++k) {
    // Element k reads code 40 + k, so code 45 is element 5 at m[5], and code 50 is element 10 at
    // m[(10 % 4) * 4 + 10 / 4] = m[10].
    const auto code = static_cast<std::int32_t>(40 + k);
    double value = index.f64_of(kHistoryNode, code);
    // Worked value: 180 under code 50 becomes pi, while 2 under code 45 stays 2 because it is
    // below 50.
    if (code >= 50) value *= std::numbers::pi / 180.0;
    place_column_major(matrix, k, value);
  }
  return matrix;
}

Color node_color(const SubclassPairIndex& index) {
  // A true colour under 420 wins over the index under 62, and the last 420 is the one used. Its
  // low 24 bits split into red, green and blue, so 16711680 gives (255, 0, 0); text that does not
  // parse gives 0, which is black.
  if (const auto rgb = index.last_of(kHistoryNode, 420)) {
    const auto value = static_cast<std::uint32_t>(parse_dxf_int(*rgb).value_or(0));
    return Color::rgb(static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                      static_cast<std::uint8_t>(value));
  }
  // Only the low 16 bits of code 62 reach the index rule.
  return Color::from_index(low16(index.i32_of(kHistoryNode, 62)));
}

// Fills the fields shared by every construction node from the history-node marker;
// build_solid_history then replaces kind with the class-specific part.
Node read_history_node(const SubclassPairIndex& index) {
  Node node;
  node.eval = read_eval_expr(index);
  node.node_matrix = node_matrix(index);
  node.color = node_color(index);
  node.node_ints = {index.i32_of(kHistoryNode, 90), index.i32_of(kHistoryNode, 91)};
  node.node_int = index.i32_of(kHistoryNode, 92);
  node.material_handle = index.handle_of(kHistoryNode, 347);
  return node;
}

std::array<std::int32_t, 2> ints_90_91(const SubclassPairIndex& index, std::string_view subclass) {
  return {index.i32_of(subclass, 90), index.i32_of(subclass, 91)};
}

// Negative values become 0 and values above 255 become 255, so 300 gives 255 and -2 gives 0.
std::uint8_t clamp_to_byte(std::int32_t value) noexcept {
  return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// One entity stored as DWG bits (or, in a sweep, as solid-model text).
struct EmbeddedGroup {
  // The code that opened the group; in a loft it decides whether the entity is a cross section, a
  // guide or the path.
  std::int32_t opened_by = 0;
  std::int32_t type_code = 0;
  // Length in bits. Only the first (bit_count + 7) / 8 bytes are handed to the decoder.
  std::uint64_t bit_count = 0;
  std::vector<std::uint8_t> bytes;
  // Filled only by sweeps, for groups whose type code is 15 or 16.
  std::string sat;
};

// Pairs the caller's decoder with the file version so each reader passes only a group. It holds
// the decoder by reference, so it must not outlive the decoder given to build_solid_history, where
// it is a local.
class GroupDecoder {
 public:
  GroupDecoder(const EmbeddedEntityDecoder& decoder, DxfVersion version) : decoder_(decoder), version_(version) {}

  // None when the group holds no type, no bits or fewer bytes than its bit count needs, and
  // when the read was given no decoder.
  std::optional<EmbeddedEntity> decode(const EmbeddedGroup& group) const {
    if (group.type_code == 0 || group.bit_count == 0 || !decoder_) return std::nullopt;
    // A count larger than the bytes held, such as 9 bits over one byte, is rejected before the
    // decoder is called.
    if (group.bit_count > static_cast<std::uint64_t>(group.bytes.size()) * 8) return std::nullopt;
    // Rounds up: 9 bits need 2 bytes. Bytes beyond that are collected but not passed.
    const auto needed = static_cast<std::size_t>((group.bit_count + 7) / 8);
    return decoder_(static_cast<std::uint32_t>(group.type_code), group.bit_count,
                    std::span<const std::uint8_t>(group.bytes.data(), needed), version_);
  }

 private:
  const EmbeddedEntityDecoder& decoder_;
  DxfVersion version_;
};

// Keeps the type code even when decoding gave nothing, so the record still shows what kind of
// entity the group held.
SolidHistoryEntity history_entity(std::int32_t type_code, std::optional<EmbeddedEntity> entity) {
  SolidHistoryEntity out;
  out.type_code = type_code;
  out.entity = std::move(entity);
  return out;
}

Node::Brep read_brep(const SubclassPairIndex& index) {
  constexpr std::string_view kModeler = "AcDbModelerGeometry";
  // When the modeler subclass is present at all, it supplies the text and any text under
  // AcDbShBrep is ignored. The two ints below always come from AcDbShBrep.
  const std::string_view source = index.pairs_of(kModeler) != nullptr ? kModeler : kBrep;
  std::string sat;
  if (const auto* pairs = index.pairs_of(source)) {
    for (const IndexedPair& pair : *pairs) {
      // Code 1 starts a new line and code 3 continues the current one; the tests show 1 "a", 1
      // "b", 3 "c" joining as "a\nbc\n".
      if (pair.code == 1 || pair.code == 3) append_modeler_text(sat, pair.code == 3, pair.text);
    }
  }
  Node::Brep brep;
  // Only a text-form version of exactly 1 marks the swapped characters here.
  const bool swapped = low16(index.i32_of(source, 70)) == 1;
  brep.acis.sat = finish_modeler_text(std::move(sat), swapped ? 1 : 0);
  brep.ints = ints_90_91(index, kBrep);
  return brep;
}

Node::Loft read_loft(const SubclassPairIndex& index, const GroupDecoder& decoder) {
  std::vector<EmbeddedGroup> groups;
  if (const auto* pairs = index.pairs_of(kLoft)) {
    for (const IndexedPair& pair : *pairs) {
      // Codes 93, 96 and 98 each open a new group carrying its type code: 93 for a cross section,
      // 96 for a guide and 98 for the path.
      switch (pair.code) {
        case 93:
        case 96:
        case 98:
          groups.push_back(EmbeddedGroup{pair.code, parse_strict_i32(pair.text).value_or(0), 0,
                                         {}, {}});
          break;
        case 94:
        case 97:
        case 99:
          // The count goes to the last group whatever code opened it.
          if (!groups.empty()) groups.back().bit_count = parse_unsigned_or_zero(pair.text);
          break;
        case 310:
          // Hex lines append, so a group's bytes may span several 310 pairs. A 310 before any
          // group is dropped, as is a count before any group.
          if (!groups.empty()) append_hex_bytes(pair.text, groups.back().bytes);
          break;
        default:
          break;
      }
    }
  }
  Node::Loft loft;
  for (const EmbeddedGroup& group : groups) {
    auto entity = decoder.decode(group);
    // Every 98 group overwrites the path, so the last one decides, and a 98 group that does not
    // decode clears a path set earlier.
    if (group.opened_by == 98) {
      loft.path = entity ? std::optional(history_entity(group.type_code, std::move(entity)))
                         : std::nullopt;
    } else if (entity) {
      auto& list = group.opened_by == 93 ? loft.cross_sections : loft.guides;
      list.push_back(history_entity(group.type_code, std::move(entity)));
    }
  }
  loft.ints = ints_90_91(index, kLoft);
  LoftOptions options;
  // Without code 41 the options are those a file without loft options implies.
  if (index.has(kLoft, 41)) {
    options.int_70 = index.i32_of(kLoft, 70);
    options.real_41 = index.f64_of(kLoft, 41);
    options.real_42 = index.f64_of(kLoft, 42);
    options.real_43 = index.f64_of(kLoft, 43);
    options.real_44 = index.f64_of(kLoft, 44);
    for (std::size_t k = 0; k < options.flags.size(); ++k) {
      // Flag k reads code 290 + k, and any nonzero value counts as true.
      options.flags[k] = index.i32_of(kLoft, static_cast<std::int32_t>(290 + k)) != 0;
    }
  }
  // Options are set in both cases, so a loft never reports them as absent.
  loft.options = std::move(options);
  return loft;
}

Node::Revolve read_revolve(const SubclassPairIndex& index, const GroupDecoder& decoder) {
  const auto values_90 = index.values_of(kRevolve, 90);
  EmbeddedGroup group;
  // The first 90 is the int and the second the profile's bit count. With a single 90 the count is
  // 0, so decode returns nothing without calling the decoder.
  group.bit_count = values_90.size() >= 2 ? parse_unsigned_or_zero(values_90[1]) : 0;
  group.type_code = index.i32_of(kRevolve, 92);
  // All 310 lines under the marker join into one byte run.
  for (const std::string_view text : index.values_of(kRevolve, 310)) {
    append_hex_bytes(text, group.bytes);
  }
  Node::Revolve revolve;
  revolve.entity = history_entity(group.type_code, decoder.decode(group));
  revolve.ints = {values_90.empty() ? 0 : parse_strict_i32(values_90[0]).value_or(0),
                  index.i32_of(kRevolve, 91)};
  revolve.point_1 = index.point_of(kRevolve, 10);
  revolve.point_2 = index.point_of(kRevolve, 11);
  revolve.reals = {index.f64_of(kRevolve, 40), index.f64_of(kRevolve, 41),
                   index.f64_of(kRevolve, 43), index.f64_of(kRevolve, 44),
                   index.f64_of(kRevolve, 45), index.f64_of(kRevolve, 46)};
  revolve.flags = {index.i32_of(kRevolve, 290) != 0, index.i32_of(kRevolve, 291) != 0};
  return revolve;
}

SolidHistorySweep read_sweep_base(const SubclassPairIndex& index, const GroupDecoder& decoder) {
  SolidHistorySweep sweep;
  // Each matrix is the sixteen values of one code, 46 or 47, placed column by column.
  sweep.matrices = {matrix_of_values(index, kSweepBase, 46),
                    matrix_of_values(index, kSweepBase, 47)};
  std::array<EmbeddedGroup, 2> groups{};
  // The group that the last 92 or 93 selected; codes 90, 310, 1 and 3 apply to it, and they are
  // ignored while it is null.
  EmbeddedGroup* current = nullptr;
  bool after_290 = false;
  std::int32_t kept_70 = 0;
  std::int32_t int_90 = 0;
  if (const auto* pairs = index.pairs_of(kSweepBase)) {
    for (const IndexedPair& pair : *pairs) {
      switch (pair.code) {
        case 92:
        case 93:
          // A 92 always selects the first slot and a 93 the second. A repeated code reopens the
          // same slot, replacing its type and appending to its bytes and text.
          current = &groups[pair.code == 92 ? 0 : 1];
          current->type_code = parse_strict_i32(pair.text).value_or(0);
          break;
        case 90:
          // A 90 seen before any group is the int; after one, it is that group's bit count.
          if (current != nullptr) {
            current->bit_count = parse_unsigned_or_zero(pair.text);
          } else {
            int_90 = parse_strict_i32(pair.text).value_or(0);
          }
          break;
        case 310:
          if (current != nullptr) append_hex_bytes(pair.text, current->bytes);
          break;
        case 1:
        case 3:
          if (current != nullptr) append_modeler_text(current->sat, pair.code == 3, pair.text);
          break;
        case 290:
          after_290 = true;
          break;
        case 70:
          // A 70 counts only once a 290 has been seen.
          if (after_290) kept_70 = parse_strict_i32(pair.text).value_or(0);
          break;
        default:
          break;
      }
    }
  }
  for (std::size_t i = 0; i < groups.size(); ++i) {
    EmbeddedGroup& group = groups[i];
    std::optional<EmbeddedEntity> entity;
    // Groups of type 15 or 16 never reach the decoder, and without collected text they hold no
    // entity.
    if (group.type_code == 15 || group.type_code == 16) {
      // These kinds carry solid-model text instead of bits.
      if (!group.sat.empty()) {
        EmbeddedEntity::AcisBody body;
        body.type_code = static_cast<std::uint32_t>(group.type_code);
        // Unlike read_brep, the text here is always finished in swapped mode, with no version
        // check.
        body.acis.sat = finish_modeler_text(std::move(group.sat), 1);
        entity = EmbeddedEntity{std::move(body)};
      }
    } else {
      entity = decoder.decode(group);
    }
    sweep.entities[i] = history_entity(group.type_code, std::move(entity));
  }
  sweep.ints = {int_90, index.i32_of(kSweepBase, 91)};
  sweep.point_1 = index.point_of(kSweepBase, 10);
  sweep.reals = {index.f64_of(kSweepBase, 42), index.f64_of(kSweepBase, 43),
                 index.f64_of(kSweepBase, 44), index.f64_of(kSweepBase, 45),
                 index.f64_of(kSweepBase, 48), index.f64_of(kSweepBase, 49)};
  // Worked case from the tests: a late 70 of 300 clamps to 255, and a 71 of -4 stays -4 through
  // low16 and then clamps to 0.
  sweep.shorts = {clamp_to_byte(kept_70), clamp_to_byte(low16(index.i32_of(kSweepBase, 71)))};
  sweep.flag_1 = index.i32_of(kSweepBase, 290) != 0;
  sweep.flags = {index.i32_of(kSweepBase, 292) != 0, index.i32_of(kSweepBase, 293) != 0,
                 index.i32_of(kSweepBase, 294) != 0, index.i32_of(kSweepBase, 295) != 0};
  sweep.flag_2 = index.i32_of(kSweepBase, 296) != 0;
  sweep.point_2 = index.point_of(kSweepBase, 11);
  return sweep;
}

// Kind must carry an ints pair and a reals array of at least N. Real i comes from real_codes[i]
// under the given subclass.
template <class Kind, std::size_t N>
Kind ints_and_reals(const SubclassPairIndex& index, std::string_view subclass,
                    std::array<std::int32_t, N> real_codes) {
  Kind kind;
  kind.ints = ints_90_91(index, subclass);
  for (std::size_t i = 0; i < N; ++i) kind.reals[i] = index.f64_of(subclass, real_codes[i]);
  return kind;
}

// Returns the class-specific part. History falls through to Unspecified; build_solid_history
// handles that class before calling here.
Node::Kind read_kind(SolidHistoryClass kind, const SubclassPairIndex& index,
                     const GroupDecoder& decoder) {
  switch (kind) {
    case SolidHistoryClass::Box:
      return ints_and_reals<Node::Box, 3>(index, "AcDbShBox", {40, 41, 42});
    case SolidHistoryClass::Wedge:
      return ints_and_reals<Node::Wedge, 3>(index, "AcDbShWedge", {40, 41, 42});
    case SolidHistoryClass::Sphere: {
      Node::Sphere sphere;
      sphere.ints = ints_90_91(index, "AcDbShSphere");
      sphere.real = index.f64_of("AcDbShSphere", 40);
      return sphere;
    }
    case SolidHistoryClass::Cylinder:
      return ints_and_reals<Node::Cylinder, 4>(index, "AcDbShCylinder", {40, 41, 42, 43});
    case SolidHistoryClass::Cone: {
      // Some writers file a cone's values under the cylinder's marker.
      const std::string_view subclass =
          index.has("AcDbShCone", 40) ? std::string_view("AcDbShCone") : "AcDbShCylinder";
      return ints_and_reals<Node::Cone, 4>(index, subclass, {40, 41, 42, 43});
    }
    case SolidHistoryClass::Pyramid: {
      constexpr std::string_view kPyramid = "AcDbShPyramid";
      Node::Pyramid pyramid;
      pyramid.ints = ints_90_91(index, kPyramid);
      pyramid.real_1 = index.f64_of(kPyramid, 40);
      pyramid.value = index.i32_of(kPyramid, 92);
      pyramid.reals = {index.f64_of(kPyramid, 41), index.f64_of(kPyramid, 42)};
      return pyramid;
    }
    case SolidHistoryClass::Torus:
      return ints_and_reals<Node::Torus, 2>(index, "AcDbShTorus", {40, 41});
    case SolidHistoryClass::Boolean: {
      constexpr std::string_view kBoolean = "AcDbShBoolean";
      Node::Boolean boolean;
      boolean.ints = ints_90_91(index, kBoolean);
      boolean.operation = clamp_to_byte(index.i32_of(kBoolean, 280));
      boolean.values = {index.i32_of(kBoolean, 92), index.i32_of(kBoolean, 93)};
      return boolean;
    }
    case SolidHistoryClass::Brep: return read_brep(index);
    case SolidHistoryClass::Fillet: {
      constexpr std::string_view kFillet = "AcDbShFillet";
      Node::Fillet fillet;
      fillet.ints = ints_90_91(index, kFillet);
      fillet.value = index.i32_of(kFillet, 92);
      // As the tests show, entries that do not parse are skipped, so 94 values of 3, x and 7 give
      // {3, 7}.
      fillet.int_list = ints_of(index, kFillet, 94);
      fillet.real_lists = {reals_of(index, kFillet, 41), reals_of(index, kFillet, 42),
                           reals_of(index, kFillet, 43)};
      return fillet;
    }
    case SolidHistoryClass::Chamfer: {
      constexpr std::string_view kChamfer = "AcDbShChamfer";
      Node::Chamfer chamfer;
      chamfer.ints = ints_90_91(index, kChamfer);
      chamfer.value = index.i32_of(kChamfer, 92);
      chamfer.reals = {index.f64_of(kChamfer, 41), index.f64_of(kChamfer, 42)};
      chamfer.int_list = ints_of(index, kChamfer, 94);
      chamfer.trailing = index.i32_of(kChamfer, 95);
      return chamfer;
    }
    // Sweep and extrusion share one reader and differ only in the variant alternative they fill.
    case SolidHistoryClass::Sweep: return Node::Sweep{read_sweep_base(index, decoder)};
    case SolidHistoryClass::Extrusion: return Node::Extrusion{read_sweep_base(index, decoder)};
    case SolidHistoryClass::Loft: return read_loft(index, decoder);
    case SolidHistoryClass::Revolve: return read_revolve(index, decoder);
    case SolidHistoryClass::History: break;
  }
  return Node::Unspecified{};
}

}  // namespace

bool is_solid_history_name(std::string_view name) noexcept {
  return solid_history_class(name).has_value();
}

// Unknown names yield an empty DynamicBlockData. The history record is read from its own marker
// alone; every other class gets the common node fields and then its kind.
DynamicBlockData build_solid_history(std::string_view name, const SubclassPairIndex& index,
                                     DxfVersion version, const EmbeddedEntityDecoder& decoder) {
  const auto kind = solid_history_class(name);
  if (!kind) return DynamicBlockData{};
  if (*kind == SolidHistoryClass::History) {
    constexpr std::string_view kHistory = "AcDbShHistory";
    SolidHistory history;
    history.ints = ints_90_91(index, kHistory);
    history.handle = index.handle_of(kHistory, 360);
    history.value = index.i32_of(kHistory, 92);
    history.flags = {index.i32_of(kHistory, 280) != 0, index.i32_of(kHistory, 281) != 0};
    return DynamicBlockData{std::move(history)};
  }
  // Built only for node kinds; it refers to the decoder argument and lives only for this call.
  const GroupDecoder groups(decoder, version);
  Node node = read_history_node(index);
  node.kind = read_kind(*kind, index, groups);
  return DynamicBlockData{std::move(node)};
}

}  // namespace draftkit::dxf
