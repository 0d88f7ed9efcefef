// ObjectType: one non-graphical object of one of 36 kinds, and what every kind offers: its
// handle and owner, deep copy (plain values), and the references reference resolution remaps.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "draftkit/entities/box.h"
#include "draftkit/entities/table_entities.h"
#include "draftkit/objects/associative.h"
#include "draftkit/objects/class_object.h"
#include "draftkit/objects/context_data.h"
#include "draftkit/objects/dgn_linestyle.h"
#include "draftkit/objects/dictionary.h"
#include "draftkit/objects/dynamic_block.h"
#include "draftkit/objects/field.h"
#include "draftkit/objects/layout.h"
#include "draftkit/objects/other_objects.h"
#include "draftkit/objects/proxy.h"
#include "draftkit/objects/styles.h"
#include "draftkit/objects/visual_style.h"

namespace draftkit {

// ObjectType::TableContent: the table data of a TABLECONTENT object, in the table entity's type;
// its handle, owner, extension dictionary and reactors live in the table's common data.
struct TableContent {
  Table table;
};

// The kinds in declaration order; the value is the variant index of `ObjectType`.
enum class ObjectKind : std::uint8_t {
  Dictionary = 0,
  Layout,
  XRecord,
  Group,
  MLineStyle,
  ImageDefinition,
  UnderlayDefinition,
  PlotSettings,
  MultiLeaderStyle,
  TableStyle,
  TableContent,
  Scale,
  ObjectContextData,
  SortEntitiesTable,
  DictionaryVariable,
  VisualStyle,
  Material,
  ImageDefinitionReactor,
  GeoData,
  SpatialFilter,
  RasterVariables,
  BookColor,
  Placeholder,
  DictionaryWithDefault,
  WipeoutVariables,
  BlockVisibilityParameter,
  DynamicBlock,
  Associative,
  ClassObject,
  Generic,
  Field,
  FieldList,
  Stub,
  DgnLineStyle,
  Proxy,
  Unknown,
};

inline constexpr std::size_t kObjectKindCount = 36;

// Alternatives in the order of `ObjectKind`; code matches on the alternative, never on a number.
// The large, rarer records sit behind a `Box` so that the map of small records (dictionaries,
// extension records) stays compact; `object_as` and `visit_record` see through the box.
using ObjectType =
    std::variant<Dictionary, Box<Layout>, XRecord, Group, MLineStyle, ImageDefinition,
                 UnderlayDefinition, Box<PlotSettings>, Box<MultiLeaderStyle>, Box<TableStyle>,
                 Box<TableContent>, Scale, Box<ObjectContextDataObject>, SortEntitiesTable,
                 DictionaryVariable, VisualStyle, Box<Material>, ImageDefinitionReactor,
                 Box<GeoData>, Box<SpatialFilter>, RasterVariables, BookColor, Placeholder,
                 DictionaryWithDefault, WipeoutVariables, Box<BlockVisibilityParameter>,
                 Box<DynamicBlockObject>, Box<AssociativeObject>, Box<ClassObject>, DataObject,
                 Box<Field>, FieldList, StubObject, DgnLineStyle, ProxyObject, UnknownObject>;

namespace object_detail {
template <class T, class... Ts>
constexpr bool is_alternative(const std::variant<Ts...>*) noexcept {
  return (std::is_same_v<T, Ts> || ...);
}
template <class T>
T& unbox(T& record) noexcept {
  return record;
}
template <class T>
const T& unbox(const T& record) noexcept {
  return record;
}
template <class T>
T& unbox(Box<T>& record) noexcept {
  return *record;
}
template <class T>
const T& unbox(const Box<T>& record) noexcept {
  return *record;
}
}  // namespace object_detail

// The record of kind `T` held by `object` (boxed or not), or null when it holds another kind.
template <class T>
T* object_as(ObjectType& object) noexcept {
  constexpr const ObjectType* tag = nullptr;
  if constexpr (object_detail::is_alternative<T>(tag)) {
    return std::get_if<T>(&object);
  } else {
    static_assert(object_detail::is_alternative<Box<T>>(tag), "not a record of ObjectType");
    auto* boxed = std::get_if<Box<T>>(&object);
    return boxed ? boxed->get() : nullptr;
  }
}
template <class T>
const T* object_as(const ObjectType& object) noexcept {
  return object_as<T>(const_cast<ObjectType&>(object));
}

// Calls `f` with the record the object holds, seen through its box.
template <class F>
decltype(auto) visit_record(F&& f, ObjectType& object) {
  return std::visit(
      [&f](auto& alternative) -> decltype(auto) { return f(object_detail::unbox(alternative)); },
      object);
}
template <class F>
decltype(auto) visit_record(F&& f, const ObjectType& object) {
  return std::visit(
      [&f](const auto& alternative) -> decltype(auto) {
        return f(object_detail::unbox(alternative));
      },
      object);
}

static_assert(std::variant_size_v<ObjectType> == kObjectKindCount);

ObjectKind object_kind(const ObjectType& object) noexcept;
// The kind's name as written in code ("Dictionary", "TableContent", …).
std::string_view object_kind_name(ObjectKind kind) noexcept;

Handle object_handle(const ObjectType& object) noexcept;
void set_object_handle(ObjectType& object, Handle handle) noexcept;
Handle object_owner(const ObjectType& object) noexcept;
void set_object_owner(ObjectType& object, Handle owner) noexcept;
// The extension dictionary, for the kinds that keep one (none otherwise).
std::optional<Handle> object_xdictionary(const ObjectType& object) noexcept;
// The reactors, for the kinds that keep them (empty otherwise).
std::span<const Handle> object_reactors(const ObjectType& object) noexcept;

// Hands every reference that reference resolution remaps in this object to `visit`, which may
// change it in place. Kinds whose references are left as read (groups, styles, definitions, …)
// visit nothing, not even their owner; an object's own handle is never visited.
void visit_references(ObjectType& object, HandleVisitor visit);
// The same for the records that the document keeps in side maps (a visibility parameter is
// visited by the dynamic-block family's own `visit_references`).
void visit_references(FieldDef& definition, HandleVisitor visit);
void visit_references(Table& table, HandleVisitor visit);

// Finds an object by handle for the passes below; null when the handle names none.
using ObjectLookup = std::function<ObjectType*(Handle)>;

// Rebuilds the full 58-entry property list of every old-form (24-entry) visual style among
// `handles` from the "ACAD_XREC_ROUNDTRIP" extension record under its extension dictionary.
// Candidates are collected before anything changes; running it twice changes nothing more.
// The document calls it with the handles of its object map and a lookup into that map.
void restore_visual_style_roundtrip(std::span<const Handle> handles, const ObjectLookup& find);

}  // namespace draftkit
