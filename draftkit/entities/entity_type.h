// The entity value: one of 48 kinds, its shared common data, its operations and the shared,
// copy-on-write holder the document keeps entities in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "draftkit/entities/basic_entities.h"
#include "draftkit/entities/block_entities.h"
#include "draftkit/entities/box.h"
#include "draftkit/entities/dimension_entities.h"
#include "draftkit/entities/entity_common.h"
#include "draftkit/entities/extended_entity.h"
#include "draftkit/entities/hatch_entities.h"
#include "draftkit/entities/image_entities.h"
#include "draftkit/entities/multileader_entities.h"
#include "draftkit/entities/polyline_entities.h"
#include "draftkit/entities/solid3d.h"
#include "draftkit/entities/spline_entities.h"
#include "draftkit/entities/surface_entities.h"
#include "draftkit/entities/table_entities.h"
#include "draftkit/entities/text_entities.h"
#include "draftkit/entities/view_entities.h"
#include "draftkit/types/bounding_box.h"
#include "draftkit/types/matrix.h"

namespace draftkit {

// The kinds in their fixed order (also the order of the operation tables).
enum class EntityKind : std::uint8_t {
  Point,
  Line,
  Circle,
  Arc,
  Ellipse,
  Polyline,
  Polyline2D,
  Polyline3D,
  LwPolyline,
  Text,
  MText,
  Spline,
  Helix,
  Dimension,
  Hatch,
  Solid,
  Face3D,
  Insert,
  Block,
  BlockEnd,
  Ray,
  XLine,
  Viewport,
  AttributeDefinition,
  AttributeEntity,
  Leader,
  MultiLeader,
  MLine,
  Mesh,
  RasterImage,
  Solid3D,
  Region,
  Body,
  Surface,
  Table,
  Tolerance,
  PolyfaceMesh,
  Wipeout,
  Shape,
  Underlay,
  Seqend,
  Ole2Frame,
  PolygonMesh,
  Light,
  SectionSymbol,
  ViewBorder,
  ExtendedEntity,
  UnknownEntity,
};

inline constexpr std::size_t kEntityKindCount = 48;

// The operations every kind offers, reached through one table per kind. Each takes the kind's
// record (the boxed record for boxed kinds, the `Dimension` value for dimensions). Slot order
// follows the interface: accessors, then the type name; the geometric operations join later.
struct EntityOps {
  Handle (*handle)(const void* record);
  void (*set_handle)(void* record, Handle handle);
  std::string_view (*layer)(const void* record);
  void (*set_layer)(void* record, std::string name);
  Color (*color)(const void* record);
  void (*set_color)(void* record, Color color);
  LineWeight (*line_weight)(const void* record);
  void (*set_line_weight)(void* record, LineWeight weight);
  Transparency (*transparency)(const void* record);
  void (*set_transparency)(void* record, Transparency value);
  // Attributes are also invisible when their own attribute flag says so.
  bool (*is_invisible)(const void* record);
  // Writes the common flag only.
  void (*set_invisible)(void* record, bool flag);
  std::string_view (*type_name)(const void* record);
  // The geometric operations; none fails.
  BoundingBox3D (*bounding_box)(const void* record);
  void (*translate)(void* record, const Vector3& offset);
  void (*apply_transform)(void* record, const Matrix4& m);
  void (*apply_mirror)(void* record, const Matrix4& m);
};

// The operation table of one kind.
const EntityOps& entity_ops(EntityKind kind) noexcept;

// How each record type is stored in the variant: large records sit behind a Box.
template <class T>
struct EntityStorage {
  using type = T;
};
#define DRAFTKIT_BOXED_ENTITY(T) \
  template <>                    \
  struct EntityStorage<T> {      \
    using type = Box<T>;         \
  };
DRAFTKIT_BOXED_ENTITY(MText)
DRAFTKIT_BOXED_ENTITY(Helix)
DRAFTKIT_BOXED_ENTITY(Dimension)
DRAFTKIT_BOXED_ENTITY(Hatch)
DRAFTKIT_BOXED_ENTITY(Viewport)
DRAFTKIT_BOXED_ENTITY(MultiLeader)
DRAFTKIT_BOXED_ENTITY(Surface)
DRAFTKIT_BOXED_ENTITY(Table)
DRAFTKIT_BOXED_ENTITY(Ole2Frame)
DRAFTKIT_BOXED_ENTITY(Light)
DRAFTKIT_BOXED_ENTITY(ExtendedEntity)
DRAFTKIT_BOXED_ENTITY(Spline)
DRAFTKIT_BOXED_ENTITY(AttributeDefinition)
DRAFTKIT_BOXED_ENTITY(AttributeEntity)
DRAFTKIT_BOXED_ENTITY(Leader)
DRAFTKIT_BOXED_ENTITY(RasterImage)
DRAFTKIT_BOXED_ENTITY(Solid3D)
DRAFTKIT_BOXED_ENTITY(Region)
DRAFTKIT_BOXED_ENTITY(Body)
#undef DRAFTKIT_BOXED_ENTITY

template <class T>
inline constexpr bool kIsBoxedEntity = !std::is_same_v<typename EntityStorage<T>::type, T>;

class EntityType {
 public:
  using Variant =
      std::variant<Point, Line, Circle, Arc, Ellipse, Polyline, Polyline2D, Polyline3D, LwPolyline,
                   Text, Box<MText>, Box<Spline>, Box<Helix>, Box<Dimension>, Box<Hatch>, Solid, Face3D,
                   Insert, Block, BlockEnd, Ray, XLine, Box<Viewport>, Box<AttributeDefinition>,
                   Box<AttributeEntity>, Box<Leader>, Box<MultiLeader>, MLine, Mesh, Box<RasterImage>, Box<Solid3D>,
                   Box<Region>, Box<Body>, Box<Surface>, Box<Table>, Tolerance, PolyfaceMesh, Wipeout, Shape,
                   Underlay, Seqend, Box<Ole2Frame>, PolygonMesh, Box<Light>, SectionSymbol,
                   ViewBorder, Box<ExtendedEntity>, UnknownEntity>;

  // One converting constructor per kind; boxed kinds are moved into their box.
  EntityType(Point v);
  EntityType(Line v);
  EntityType(Circle v);
  EntityType(Arc v);
  EntityType(Ellipse v);
  EntityType(Polyline v);
  EntityType(Polyline2D v);
  EntityType(Polyline3D v);
  EntityType(LwPolyline v);
  EntityType(Text v);
  EntityType(MText v);
  EntityType(Spline v);
  EntityType(Helix v);
  EntityType(Dimension v);
  EntityType(Hatch v);
  EntityType(Solid v);
  EntityType(Face3D v);
  EntityType(Insert v);
  EntityType(Block v);
  EntityType(BlockEnd v);
  EntityType(Ray v);
  EntityType(XLine v);
  EntityType(Viewport v);
  EntityType(AttributeDefinition v);
  EntityType(AttributeEntity v);
  EntityType(Leader v);
  EntityType(MultiLeader v);
  EntityType(MLine v);
  EntityType(Mesh v);
  EntityType(RasterImage v);
  EntityType(Solid3D v);
  EntityType(Region v);
  EntityType(Body v);
  EntityType(Surface v);
  EntityType(Table v);
  EntityType(Tolerance v);
  EntityType(PolyfaceMesh v);
  EntityType(Wipeout v);
  EntityType(Shape v);
  EntityType(Underlay v);
  EntityType(Seqend v);
  EntityType(Ole2Frame v);
  EntityType(PolygonMesh v);
  EntityType(Light v);
  EntityType(SectionSymbol v);
  EntityType(ViewBorder v);
  EntityType(ExtendedEntity v);
  EntityType(UnknownEntity v);

  // Copies are deep (boxed records are copied; the raw record is shared).
  EntityType(const EntityType& other);
  EntityType(EntityType&& other) noexcept;
  EntityType& operator=(const EntityType& other);
  EntityType& operator=(EntityType&& other) noexcept;
  ~EntityType();

  EntityType clone() const { return *this; }

  EntityKind kind() const noexcept { return static_cast<EntityKind>(value_.index()); }
  const Variant& variant() const noexcept { return value_; }
  Variant& variant_mut() noexcept { return value_; }

  // The record of kind T (looked up through its box for boxed kinds), or null.
  template <class T>
  T* get_if() noexcept {
    auto* stored = std::get_if<typename EntityStorage<T>::type>(&value_);
    if constexpr (kIsBoxedEntity<T>) {
      return stored ? stored->get() : nullptr;
    } else {
      return stored;
    }
  }
  template <class T>
  const T* get_if() const noexcept {
    return const_cast<EntityType*>(this)->get_if<T>();
  }

  // The shared data of any kind: a dimension's through its current kind's record.
  const EntityCommon& common() const noexcept;
  EntityCommon& common_mut() noexcept;

  // The kind's record (boxed records through their box) and its operation table.
  const void* record() const noexcept;
  void* record_mut() noexcept;
  const EntityOps& ops() const noexcept { return entity_ops(kind()); }

  // The operations, through the kind's table.
  Handle handle() const { return ops().handle(record()); }
  void set_handle(Handle h) { ops().set_handle(record_mut(), h); }
  std::string_view layer() const { return ops().layer(record()); }
  void set_layer(std::string name) { ops().set_layer(record_mut(), std::move(name)); }
  Color color() const { return ops().color(record()); }
  void set_color(Color c) { ops().set_color(record_mut(), c); }
  LineWeight line_weight() const { return ops().line_weight(record()); }
  void set_line_weight(LineWeight w) { ops().set_line_weight(record_mut(), w); }
  Transparency transparency() const { return ops().transparency(record()); }
  void set_transparency(Transparency t) { ops().set_transparency(record_mut(), t); }
  bool is_invisible() const { return ops().is_invisible(record()); }
  void set_invisible(bool flag) { ops().set_invisible(record_mut(), flag); }
  // The fixed upper-case type name ("LINE", "MINSERT", "DIMENSION_LINEAR", "UNKNOWN" ...).
  std::string_view type_name() const { return ops().type_name(record()); }

  // An axis-aligned world box: each kind measures a fixed set of its points (an insert only its
  // insertion point, a text an estimated rectangle); kinds without geometry give the zero box.
  BoundingBox3D bounding_box() const { return ops().bounding_box(record()); }
  // Moves the position-like values by a world offset; directions, sizes and angles stay.
  void translate(const Vector3& offset) { ops().translate(record_mut(), offset); }
  // A general 4 x 4 transform (column vectors, translation in the last column).
  void apply_transform(const Matrix4& m) { ops().apply_transform(record_mut(), m); }
  // A transform known to be a mirror: kinds whose mirror does more (texts keep reading forwards,
  // faces keep their winding) correct themselves afterwards.
  void apply_mirror(const Matrix4& m) { ops().apply_mirror(record_mut(), m); }
  // The right-hand rotation about an axis through the origin; the axis need not be unit length.
  void rotate_about_axis(Vector3 axis, double angle);
  void scale_uniform(double factor);
  void scale_by(Vector3 factors);
  // Per-axis scaling that keeps `base` in place.
  void scale_about(Vector3 factors, Vector3 base);
  void mirror_x();
  void mirror_y();
  void mirror_z();
  // The mirror in the vertical plane through the line (its projection on the XY plane).
  void mirror_about_line(Vector3 first, Vector3 second);
  void mirror_about_plane(Vector3 point, Vector3 normal);

 private:
  Variant value_;
};

// The document keeps entities as shared, reference-counted values.
using SharedEntity = std::shared_ptr<EntityType>;

inline SharedEntity make_shared_entity(EntityType entity) {
  return std::make_shared<EntityType>(std::move(entity));
}

// A walk over a document's entities touches each value once, in list order: asking for the value
// a few places ahead keeps it from waiting on memory at every step.
inline void prefetch_entity_ahead(const std::vector<SharedEntity>& entities, std::size_t i) noexcept {
  constexpr std::size_t kAhead = 8;
  if (i + kAhead < entities.size()) {
    if (const EntityType* ahead = entities[i + kAhead].get()) {
      // The kind's index sits at the end of the value, the common data near its start.
      __builtin_prefetch(ahead);
      __builtin_prefetch(reinterpret_cast<const char*>(ahead) + sizeof(EntityType) - 1);
    }
  }
}

// Copy on write: write access to the holder's entity. When the holder is the only owner the
// entity is changed in place; otherwise the holder is pointed at a deep copy first, so other
// holders keep the old value. Null for an empty holder.
EntityType* make_mut(SharedEntity& holder);

}  // namespace draftkit
