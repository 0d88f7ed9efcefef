// The solid-history records of 3D solids: the history record and one record per construction
// step (primitives, booleans, fillets, chamfers, sweeps, extrusions, lofts, revolutions and a
// step holding solid-model data). Every step starts with the history-node layer. The release
// matters only to the entities a step embeds and to the solid-model data of the BREP step.
#include <string>
#include <utility>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/acis.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/embedded.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/dynamic_block_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::dynamic_block {

namespace {

using Node = SolidHistoryNode;
using entities::detail::more_items;
using entities::detail::read_counted_list;
using entities::detail::reserve_items;

// The fewest main-stream bits of a BL, a BD or a history entity (its BL type code).
constexpr std::int64_t kShistCodeBits = 2;

// Release family and DXF version, passed down together to the readers of embedded entities and
// solid-model data.
struct ShistVersions {
  DwgVersion family;
  DxfVersion version;
};

// Fills each slot in order with a BL; T lets the same loop fill arrays of another integer type.
template <std::size_t N, class T>
void read_shist_longs(DwgMergedReader& r, std::array<T, N>& out) {
  for (T& v : out) v = r.read_bit_long();
}

template <std::size_t N>
void read_shist_reals(DwgMergedReader& r, std::array<double, N>& out) {
  for (double& v : out) v = r.read_bit_double();
}

// Sixteen BD kept in stream order.
Matrix4 read_shist_matrix(DwgMergedReader& r) {
  Matrix4 m;
  read_shist_reals(r, m.m);
  return m;
}

SolidHistoryEntity read_shist_entity(DwgMergedReader& r, const ShistVersions& v) {
  SolidHistoryEntity out;
  out.type_code = r.read_bit_long();
  // Type 0 means no entity: only the type code is read and entity stays empty, which the callers
  // use to drop or skip it.
  if (out.type_code == 0) return out;
  // Types 15 and 16 hold solid-model data instead of a sized entity: a bit, then the data only
  // when that bit is clear; with the bit set the body keeps empty data.
  if (out.type_code == 15 || out.type_code == 16) {
    out.flag = r.read_bit();
    EmbeddedEntity::AcisBody body;
    body.type_code = static_cast<std::uint32_t>(out.type_code);
    // The block is not bounded: its own lengths and markers end it.
    if (!out.flag) {
      if (auto data = entities::read_acis_modeler_data(r, false, 0)) body.acis = std::move(*data);
    }
    // The body is stored even when the modeler data read gives none, so types 15 and 16 always
    // yield an entity.
    out.entity = EmbeddedEntity{std::move(body)};
    return out;
  }
  // Other types carry a BL bit size for the entity, which goes through the array-count guard
  // first; a size of 0x7FFFFFFF is rejected with a message and no entity results.
  const std::int64_t bits = r.check_array_count(r.read_bit_long());
  out.entity = entities::read_embedded_entity(r, static_cast<std::uint32_t>(out.type_code),
                                              static_cast<std::uint64_t>(bits), v.family,
                                              v.version);
  return out;
}

// A guarded BL count, then that many history entities; those that come out as none are dropped.
std::vector<SolidHistoryEntity> read_shist_entity_list(DwgMergedReader& r,
                                                       const ShistVersions& v) {
  std::vector<SolidHistoryEntity> out;
  const std::int64_t count = r.read_array_count();
  // Each entity takes at least its BL type code, so kShistCodeBits is the per-item minimum handed
  // to reserve_items and to the list helpers below.
  reserve_items(out, count, kShistCodeBits, r);
  // The loop runs only while more_items allows, so it may stop before count items.
  for (std::int64_t k = 0; more_items(r, k, count); ++k) {
    SolidHistoryEntity e = read_shist_entity(r, v);
    // Entries without an entity are dropped, so the list can be shorter than its count: count 3
    // with one type-0 entry gives 2.
    if (e.entity) out.push_back(std::move(e));
  }
  return out;
}

std::vector<std::int32_t> read_shist_long_list(DwgMergedReader& r) {
  return read_counted_list<std::int32_t>(r, r.read_array_count(), kShistCodeBits,
                                         [&] { return r.read_bit_long(); });
}

std::vector<double> read_shist_real_list(DwgMergedReader& r) {
  return read_counted_list<double>(r, r.read_array_count(), kShistCodeBits,
                                   [&] { return r.read_bit_double(); });
}

SolidHistory read_shist_history(DwgMergedReader& r) {
  SolidHistory h;
  // Two ints, the handle, a BL, then one bit per flag slot; the history record is read without the
  // node layer.
  read_shist_longs(r, h.ints);
  h.handle = r.read_handle();
  h.value = r.read_bit_long();
  for (bool& f : h.flags) f = r.read_bit();
  return h;
}

// The history-node layer every step starts with.
Node read_shist_node(DwgMergedReader& r) {
  Node n;
  n.eval = read_eval_expr(r);
  read_shist_longs(r, n.node_ints);
  n.node_matrix = read_shist_matrix(r);
  // The colour is read from the main stream directly, not through the merged reader.
  n.color = r.main().read_cm_color();
  n.node_int = r.read_bit_long();
  n.material_handle = r.read_handle();
  return n;
}

// The primitives: two numbers, then their reals.
template <class Kind>
Kind read_shist_ints_reals(DwgMergedReader& r) {
  Kind k;
  read_shist_longs(r, k.ints);
  read_shist_reals(r, k.reals);
  return k;
}

// Picks the step layout from the class; each case reads the fields that follow the node layer.
Node::Kind read_shist_step(DwgMergedReader& r, SolidHistoryClass id, const ShistVersions& v) {
  switch (id) {
    case SolidHistoryClass::Box: return read_shist_ints_reals<Node::Box>(r);
    case SolidHistoryClass::Wedge: return read_shist_ints_reals<Node::Wedge>(r);
    case SolidHistoryClass::Cylinder: return read_shist_ints_reals<Node::Cylinder>(r);
    case SolidHistoryClass::Cone: return read_shist_ints_reals<Node::Cone>(r);
    case SolidHistoryClass::Torus: return read_shist_ints_reals<Node::Torus>(r);
    case SolidHistoryClass::Sphere: {
      Node::Sphere s;
      read_shist_longs(r, s.ints);
      s.real = r.read_bit_double();
      return s;
    }
    case SolidHistoryClass::Pyramid: {
      Node::Pyramid p;
      read_shist_longs(r, p.ints);
      p.real_1 = r.read_bit_double();
      p.value = r.read_bit_long();
      read_shist_reals(r, p.reals);
      return p;
    }
    case SolidHistoryClass::Boolean: {
      Node::Boolean b;
      read_shist_longs(r, b.ints);
      b.operation = r.read_byte();
      read_shist_longs(r, b.values);
      return b;
    }
    case SolidHistoryClass::Brep: {
      Node::Brep b;
      // Only this step reads its data through the release-aware history reader and then converts
      // it by version.
      b.acis = entities::acis_data_from(
          entities::read_history_acis_data(r, v.family, v.version), v.version);
      return b;
    }
    case SolidHistoryClass::Fillet: {
      Node::Fillet f;
      read_shist_longs(r, f.ints);
      f.value = r.read_bit_long();
      f.int_list = read_shist_long_list(r);
      // Each real list has its own count, so a count of 0 gives an empty list while the lists
      // around it still fill.
      for (auto& list : f.real_lists) list = read_shist_real_list(r);
      return f;
    }
    case SolidHistoryClass::Chamfer: {
      Node::Chamfer c;
      read_shist_longs(r, c.ints);
      c.value = r.read_bit_long();
      read_shist_reals(r, c.reals);
      c.int_list = read_shist_long_list(r);
      c.trailing = r.read_bit_long();
      return c;
    }
    case SolidHistoryClass::Sweep: return Node::Sweep{read_history_sweep_data(r, v.family, v.version)};
    case SolidHistoryClass::Extrusion:
      return Node::Extrusion{read_history_sweep_data(r, v.family, v.version)};
    case SolidHistoryClass::Loft: {
      Node::Loft l;
      l.cross_sections = read_shist_entity_list(r, v);
      l.guides = read_shist_entity_list(r, v);
      // A path with no entity, such as type 0, leaves l.path empty instead of storing an empty
      // entry.
      SolidHistoryEntity path = read_shist_entity(r, v);
      if (path.entity) l.path = std::move(path);
      read_shist_reals(r, l.reals);
      for (std::size_t k = 0; k < 8; ++k) l.flags[k] = r.read_bit();
      l.value = r.read_bit_long();
      return l;
    }
    case SolidHistoryClass::Revolve: {
      Node::Revolve rv;
      read_shist_longs(r, rv.ints);
      rv.point_1 = r.read_3bit_double();
      rv.point_2 = r.read_3bit_double();
      read_shist_reals(r, rv.reals);
      for (bool& f : rv.flags) f = r.read_bit();
      // Unlike the loft path, the revolve keeps the entity record with its type code even when it
      // holds no entity.
      rv.entity = read_shist_entity(r, v);
      return rv;
    }
    // read_solid_history_data handles the history record before this switch, so reaching it here
    // gives Unspecified.
    case SolidHistoryClass::History:
      break;
  }
  return Node::Unspecified{};
}

}  // namespace

std::optional<EmbeddedEntity> read_history_entity(DwgMergedReader& r, DwgVersion family,
                                                  DxfVersion version) {
  // Only the entity is returned; the type code and flag are dropped, and type 0 gives none.
  return read_shist_entity(r, ShistVersions{family, version}).entity;
}

SolidHistorySweep read_history_sweep_data(DwgMergedReader& r, DwgVersion family,
                                          DxfVersion version) {
  const ShistVersions v{family, version};
  SolidHistorySweep s;
  read_shist_longs(r, s.ints);
  s.point_1 = r.read_3bit_double();
  read_shist_reals(r, s.reals);
  s.flag_1 = r.read_bit();
  for (std::int16_t& x : s.shorts) x = r.read_bit_short();
  for (bool& f : s.flags) f = r.read_bit();
  s.point_2 = r.read_3bit_double();
  s.flag_2 = r.read_bit();
  // Sixteen BD per matrix, in stream order.
  for (Matrix4& m : s.matrices) m = read_shist_matrix(r);
  // Each entity slot is kept even when its entity is none.
  for (SolidHistoryEntity& e : s.entities) e = read_shist_entity(r, v);
  return s;
}

std::optional<DynamicBlockData> read_solid_history_data(DwgMergedReader& r,
                                                        std::string_view class_name,
                                                        DwgVersion family, DxfVersion version) {
  const auto id = solid_history_class(class_name);
  // An unknown name returns before anything is read, so the reader stays where it was.
  if (!id) return std::nullopt;
  // The history record has no node layer.
  if (*id == SolidHistoryClass::History) return DynamicBlockData{read_shist_history(r)};
  // Every step reads the node layer first, then its own fields.
  Node node = read_shist_node(r);
  node.kind = read_shist_step(r, *id, ShistVersions{family, version});
  return DynamicBlockData{std::move(node)};
}

std::optional<DynamicBlockData> read_solid_history_record(DwgMergedReader& r,
                                                          std::string_view class_name,
                                                          DwgVersion family, DxfVersion version) {
  if (!solid_history_class(class_name)) return std::nullopt;
  // The read runs on a copy: on error the copy is dropped and r is untouched, and on success the
  // copy replaces r. read_solid_history_data alone would return what it read even when the reader
  // ends in error.
  DwgMergedReader probe = r;
  auto data = read_solid_history_data(probe, class_name, family, version);
  if (probe.has_error()) return std::nullopt;
  r = std::move(probe);
  return data;
}

}  // namespace draftkit::dwg::object_reader::dynamic_block
