// The class-kept objects of the OBJECTS section (render settings, suns, sections, point clouds,
// data tables, view representations and view styles). Each record is gathered whole into a value
// bag and its kind's values are taken in a fixed order: the order of the takes decides which
// occurrence of a repeated code lands in which field. The kind readers of one family live in one
// file; the frame that gathers the record and picks the kind is in objects/class_objects.cpp.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "draftkit/io/dxf/reader/padding_budget.h"
#include "draftkit/io/dxf/reader/subclass_value_bag.h"
#include "draftkit/objects/class_object/class_object_data.h"
#include "draftkit/types/color.h"
#include "draftkit/types/dxf_version.h"

namespace draftkit::dxf {

inline constexpr std::size_t kClassListCap = 100'000;

// A declared count as a list length: below 1 none, else at most `cap`.
constexpr std::size_t class_list_length(std::int32_t declared,
                                        std::size_t cap = kClassListCap) noexcept {
  return declared < 1 ? 0 : std::min(static_cast<std::size_t>(declared), cap);
}

// The entries a list declared with `declared` (cut to `cap`) gets while `present` values of its
// leading code are there: entries beyond them only within the padding budget.
inline std::size_t class_list_entries(ObjectPadding& padding, std::int32_t declared,
                                      std::size_t present,
                                      std::size_t cap = kClassListCap) noexcept {
  return padding.entries(class_list_length(declared, cap), present);
}

inline Color take_class_color(SubclassValueBag& bag, std::string_view subclass, std::int32_t code) {
  return Color::from_index(bag.take_i16(subclass, code));
}
// A byte taken from a 16-bit (or 32-bit) value: its low 8 bits.
inline std::uint8_t take_byte_of_i16(SubclassValueBag& bag, std::string_view subclass,
                                     std::int32_t code) {
  return static_cast<std::uint8_t>(bag.take_i16(subclass, code) & 0xFF);
}
inline std::uint8_t take_byte_of_i32(SubclassValueBag& bag, std::string_view subclass,
                                     std::int32_t code) {
  return static_cast<std::uint8_t>(bag.take_i32(subclass, code) & 0xFF);
}
// Integers kept in unsigned fields keep their bits.
inline std::uint32_t take_u32(SubclassValueBag& bag, std::string_view subclass, std::int32_t code) {
  return static_cast<std::uint32_t>(bag.take_i32(subclass, code));
}
inline std::uint16_t take_u16(SubclassValueBag& bag, std::string_view subclass, std::int32_t code) {
  return static_cast<std::uint16_t>(bag.take_i16(subclass, code));
}

// What one kind reader gets: the bag, the record's padding budget and the drawing's release.
struct ClassKindInput {
  SubclassValueBag& bag;
  ObjectPadding& padding;
  DxfVersion version;
};

// The kind of a class-object type name (the names of the section's second table), none for any
// other name.
std::optional<ClassObjectKind> class_object_kind(std::string_view name) noexcept;

// The render, lighting and sun family (objects/class_objects.cpp): fills `data` when `kind` is
// one of its kinds and says whether it was.
bool read_render_class_kind(ClassObjectKind kind, ClassKindInput in, ClassObjectData::Value& data);

// Sections, point clouds, data links, paths, indexes and the data-less kinds
// (objects/class_data.cpp). A data table is read by `read_class_data_table`.
bool read_data_class_kind(ClassObjectKind kind, ClassKindInput in, ClassObjectData::Value& data);

// A data table; a column cell type outside 1 to 5 gives `DxfError::NotImplemented` with the
// text "DATATABLE cell type {}".
Result<DataTable> read_class_data_table(ClassKindInput in);

// View representations and view styles (objects/class_views.cpp).
bool read_view_class_kind(ClassObjectKind kind, ClassKindInput in, ClassObjectData::Value& data);

}  // namespace draftkit::dxf
