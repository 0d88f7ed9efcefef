/*
 * EntityType keeps one entity record in a variant, some kinds held directly and the rest through
 * Box. It reaches the record without naming its kind through a table of per-kind operations.
 * make_table builds kOps at compile time, one EntityOps per alternative; each entry casts a void
 * pointer back to the record type and forwards to common_of, type_name_of, invisible_of,
 * bounding_box_of, translate_record, transform_record or mirror_record. record_mut and common_mut
 * unbox the active alternative to reach that same record, and make_mut gives a holder its own copy
 * before a change.
 */
#include "draftkit/entities/entity_type.h"

#include "draftkit/entities/entity_geometry.h"

#include <array>
#include <memory>
#include <utility>

namespace draftkit {
namespace {

// The kind count must equal the number of alternatives, so both tables indexed by kind cover the
// variant exactly.
static_assert(std::variant_size_v<EntityType::Variant> == kEntityKindCount);

// Maps a stored alternative to the record it holds: Box<T> gives T, and any other type gives
// itself.
template <class Alt>
struct Unboxed {
  using type = Alt;
};
template <class T>
struct Unboxed<Box<T>> {
  using type = T;
};

template <class R>
const EntityCommon& common_of(const R& r) noexcept {
  return r.common;
}
template <class R>
EntityCommon& common_of(R& r) noexcept {
  return r.common;
}
// Dimension reaches its common fields through accessors; these non-template overloads win over the
// templates for it.
const EntityCommon& common_of(const Dimension& d) noexcept {
  return d.common();
}
EntityCommon& common_of(Dimension& d) noexcept {
  return d.common_mut();
}

// The index of a record type's storage in the variant: the kind number.
template <class Stored, std::size_t I = 0>
constexpr std::size_t kind_index() {
  if constexpr (std::is_same_v<std::variant_alternative_t<I, EntityType::Variant>, Stored>) {
    return I;
  } else {
    return kind_index<Stored, I + 1>();
  }
}

// Fixed type names by kind; Insert, Dimension and Underlay choose by their fields.
constexpr std::array<std::string_view, kEntityKindCount> kTypeNames{
    "POINT",       "LINE",        "CIRCLE",          "ARC",
    "ELLIPSE",     "POLYLINE",    "POLYLINE",        "POLYLINE",
    "LWPOLYLINE",  "TEXT",        "MTEXT",           "SPLINE",
    "HELIX",       "DIMENSION",   "HATCH",           "SOLID",
    "3DFACE",      "INSERT",      "BLOCK",           "ENDBLK",
    "RAY",         "XLINE",       "VIEWPORT",        "ATTDEF",
    "ATTRIB",      "LEADER",      "MULTILEADER",     "MLINE",
    "MESH",        "IMAGE",       "3DSOLID",         "REGION",
    "BODY",        "SURFACE",     "ACAD_TABLE",      "TOLERANCE",
    "POLYLINE",    "WIPEOUT",     "SHAPE",           "PDFUNDERLAY",
    "SEQEND",      "OLE2FRAME",   "POLYLINE",        "LIGHT",
    "SECTIONLINE", "DRAWINGVIEW", "EXTENDED_ENTITY", "UNKNOWN",
};

template <class R>
std::string_view type_name_of(const R&) noexcept {
  // The lookup uses the storage type, because a boxed kind appears in the variant as Box<R>, not
  // R. The name comes from the same position in kTypeNames, so that table must follow the
  // variant's order.
  return kTypeNames[kind_index<typename EntityStorage<R>::type>()];
}
// A block array reports MINSERT, and any other insert reports INSERT.
std::string_view type_name_of(const Insert& r) noexcept {
  return r.is_block_array() ? "MINSERT" : "INSERT";
}
std::string_view type_name_of(const Dimension& r) noexcept {
  return r.type_name();
}
// Any underlay kind other than the DWF and DGN constants reports PDFUNDERLAY.
std::string_view type_name_of(const Underlay& r) noexcept {
  switch (r.kind) {
    case kUnderlayDwf:
      return "DWFUNDERLAY";
    case kUnderlayDgn:
      return "DGNUNDERLAY";
    default:
      return "PDFUNDERLAY";
  }
}

template <class R>
bool invisible_of(const R& r) noexcept {
  return common_of(r).invisible;
}
// Attributes count as invisible when either the common flag or their own flag is set.
bool invisible_of(const AttributeEntity& r) noexcept {
  return r.common.invisible || r.flags.invisible;
}
bool invisible_of(const AttributeDefinition& r) noexcept {
  return r.common.invisible || r.flags.invisible;
}

// These casts hold only for a pointer to an R; make_ops pairs each entry with its own kind.
template <class R>
const R& rec(const void* p) noexcept {
  return *static_cast<const R*>(p);
}
template <class R>
R& rec_mut(void* p) noexcept {
  return *static_cast<R*>(p);
}

// The braces fill EntityOps positionally, so the order of the lambdas must follow its field order.
// No lambda captures anything, so each one works from the void pointer alone.
template <class R>
constexpr EntityOps make_ops() {
  return EntityOps{
      [](const void* p) { return common_of(rec<R>(p)).handle; },
      [](void* p, Handle h) { common_of(rec_mut<R>(p)).handle = h; },
      [](const void* p) { return std::string_view(common_of(rec<R>(p)).layer); },
      [](void* p, std::string name) { common_of(rec_mut<R>(p)).layer = std::move(name); },
      [](const void* p) { return common_of(rec<R>(p)).color; },
      [](void* p, Color c) { common_of(rec_mut<R>(p)).color = c; },
      [](const void* p) { return common_of(rec<R>(p)).line_weight; },
      [](void* p, LineWeight w) { common_of(rec_mut<R>(p)).line_weight = w; },
      [](const void* p) { return common_of(rec<R>(p)).transparency; },
      [](void* p, Transparency t) { common_of(rec_mut<R>(p)).transparency = t; },
      [](const void* p) { return invisible_of(rec<R>(p)); },
      [](void* p, bool flag) { common_of(rec_mut<R>(p)).invisible = flag; },
      [](const void* p) { return type_name_of(rec<R>(p)); },
      [](const void* p) { return bounding_box_of(rec<R>(p)); },
      [](void* p, const Vector3& t) { translate_record(rec_mut<R>(p), t); },
      [](void* p, const Matrix4& m) { transform_record(rec_mut<R>(p), m); },
      [](void* p, const Matrix4& m) { mirror_record(rec_mut<R>(p), m); },
  };
}

// Expands to one make_ops call per alternative, unboxing Box<T> so that the operations work on T.
template <std::size_t... I>
constexpr std::array<EntityOps, kEntityKindCount> make_table(std::index_sequence<I...>) {
  return {
      make_ops<typename Unboxed<std::variant_alternative_t<I, EntityType::Variant>>::type>()...};
}

constexpr std::array<EntityOps, kEntityKindCount> kOps =
    make_table(std::make_index_sequence<kEntityKindCount>{});

// Gives the record's own address: a directly held record is its own, and a boxed one is reached
// through get().
template <class Alt>
void* unbox(Alt& alt) noexcept {
  if constexpr (std::is_same_v<typename Unboxed<Alt>::type, Alt>) {
    return &alt;
  } else {
    return alt.get();
  }
}

}  // namespace

const EntityOps& entity_ops(EntityKind kind) noexcept {
  const auto i = static_cast<std::size_t>(kind);
  // A kind number past the end falls back to the last entry, the UNKNOWN kind in kTypeNames. For
  // example, kEntityKindCount + 3 reads index kEntityKindCount - 1.
  return kOps[i < kEntityKindCount ? i : kEntityKindCount - 1];
}

EntityType::EntityType(Point v) : value_(std::move(v)) {}
EntityType::EntityType(Line v) : value_(std::move(v)) {}
EntityType::EntityType(Circle v) : value_(std::move(v)) {}
EntityType::EntityType(Arc v) : value_(std::move(v)) {}
EntityType::EntityType(Ellipse v) : value_(std::move(v)) {}
EntityType::EntityType(Polyline v) : value_(std::move(v)) {}
EntityType::EntityType(Polyline2D v) : value_(std::move(v)) {}
EntityType::EntityType(Polyline3D v) : value_(std::move(v)) {}
EntityType::EntityType(LwPolyline v) : value_(std::move(v)) {}
EntityType::EntityType(Text v) : value_(std::move(v)) {}
// From here on, some kinds are wrapped in Box as they enter the variant. The constructor chooses,
// so callers pass plain records either way.
EntityType::EntityType(MText v) : value_(Box<MText>(std::move(v))) {}
EntityType::EntityType(Spline v) : value_(Box<Spline>(std::move(v))) {}
EntityType::EntityType(Helix v) : value_(Box<Helix>(std::move(v))) {}
EntityType::EntityType(Dimension v) : value_(Box<Dimension>(std::move(v))) {}
EntityType::EntityType(Hatch v) : value_(Box<Hatch>(std::move(v))) {}
EntityType::EntityType(Solid v) : value_(std::move(v)) {}
EntityType::EntityType(Face3D v) : value_(std::move(v)) {}
EntityType::EntityType(Insert v) : value_(std::move(v)) {}
EntityType::EntityType(Block v) : value_(std::move(v)) {}
EntityType::EntityType(BlockEnd v) : value_(std::move(v)) {}
EntityType::EntityType(Ray v) : value_(std::move(v)) {}
EntityType::EntityType(XLine v) : value_(std::move(v)) {}
EntityType::EntityType(Viewport v) : value_(Box<Viewport>(std::move(v))) {}
EntityType::EntityType(AttributeDefinition v) : value_(Box<AttributeDefinition>(std::move(v))) {}
EntityType::EntityType(AttributeEntity v) : value_(Box<AttributeEntity>(std::move(v))) {}
EntityType::EntityType(Leader v) : value_(Box<Leader>(std::move(v))) {}
EntityType::EntityType(MultiLeader v) : value_(Box<MultiLeader>(std::move(v))) {}
EntityType::EntityType(MLine v) : value_(std::move(v)) {}
EntityType::EntityType(Mesh v) : value_(std::move(v)) {}
EntityType::EntityType(RasterImage v) : value_(Box<RasterImage>(std::move(v))) {}
EntityType::EntityType(Solid3D v) : value_(Box<Solid3D>(std::move(v))) {}
EntityType::EntityType(Region v) : value_(Box<Region>(std::move(v))) {}
EntityType::EntityType(Body v) : value_(Box<Body>(std::move(v))) {}
EntityType::EntityType(Surface v) : value_(Box<Surface>(std::move(v))) {}
EntityType::EntityType(Table v) : value_(Box<Table>(std::move(v))) {}
EntityType::EntityType(Tolerance v) : value_(std::move(v)) {}
EntityType::EntityType(PolyfaceMesh v) : value_(std::move(v)) {}
EntityType::EntityType(Wipeout v) : value_(std::move(v)) {}
EntityType::EntityType(Shape v) : value_(std::move(v)) {}
EntityType::EntityType(Underlay v) : value_(std::move(v)) {}
EntityType::EntityType(Seqend v) : value_(std::move(v)) {}
EntityType::EntityType(Ole2Frame v) : value_(Box<Ole2Frame>(std::move(v))) {}
EntityType::EntityType(PolygonMesh v) : value_(std::move(v)) {}
EntityType::EntityType(Light v) : value_(Box<Light>(std::move(v))) {}
EntityType::EntityType(SectionSymbol v) : value_(std::move(v)) {}
EntityType::EntityType(ViewBorder v) : value_(std::move(v)) {}
EntityType::EntityType(ExtendedEntity v) : value_(Box<ExtendedEntity>(std::move(v))) {}
EntityType::EntityType(UnknownEntity v) : value_(std::move(v)) {}

EntityType::EntityType(const EntityType& other) = default;
EntityType::EntityType(EntityType&& other) noexcept = default;
// Assignment rebuilds the value from the other's: the variant's own assignments would compile a
// second copy of every kind's copy and move code.
static_assert(std::is_nothrow_move_constructible_v<EntityType::Variant>);

EntityType& EntityType::operator=(const EntityType& other) {
  // The copy is built into a temporary first and then moved in, so if copying throws, *this keeps
  // its old value.
  if (this != &other) *this = EntityType(other);
  return *this;
}

EntityType& EntityType::operator=(EntityType&& other) noexcept {
  // The self check matters: destroying value_ first would destroy the source too. Reconstructing
  // in place can stay noexcept because the static_assert above requires the variant's move not to
  // throw, so value_ is never left destroyed.
  if (this != &other) {
    std::destroy_at(&value_);
    std::construct_at(&value_, std::move(other.value_));
  }
  return *this;
}
EntityType::~EntityType() = default;

const void* EntityType::record() const noexcept {
  // The const_cast only reuses the mutable path; nothing is written through it.
  return const_cast<EntityType*>(this)->record_mut();
}

void* EntityType::record_mut() noexcept {
  return std::visit([](auto& alt) { return unbox(alt); }, value_);
}

const EntityCommon& EntityType::common() const noexcept {
  return const_cast<EntityType*>(this)->common_mut();
}

// Each alternative is unboxed and cast to its record type, so the matching common_of overload, the
// Dimension one included, is chosen at compile time.
EntityCommon& EntityType::common_mut() noexcept {
  return std::visit(
      [](auto& alt) -> EntityCommon& {
        using R = typename Unboxed<std::decay_t<decltype(alt)>>::type;
        return common_of(*static_cast<R*>(unbox(alt)));
      },
      value_);
}

// An empty holder gives nullptr. A holder that shares its entity is pointed at a fresh copy, and
// only a sole owner is changed in place, so edits through the result do not reach other holders.
EntityType* make_mut(SharedEntity& holder) {
  if (!holder) return nullptr;
  if (holder.use_count() != 1) holder = std::make_shared<EntityType>(*holder);
  return holder.get();
}

}  // namespace draftkit
