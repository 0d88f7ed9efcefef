// Typed access to the record an `ObjectType` holds, whether the kind stores it directly or
// behind a `Box`: the passes of the document reach object records only through these.
#pragma once

#include <type_traits>
#include <variant>

#include "draftkit/entities/box.h"
#include "draftkit/objects/object_type.h"

namespace draftkit::document_detail {

template <class T, class... Ts>
constexpr bool is_alternative(const std::variant<Ts...>*) noexcept {
  return (std::is_same_v<T, Ts> || ...);
}

template <class T>
inline constexpr bool kStoredDirectly = is_alternative<T>(static_cast<const ObjectType*>(nullptr));
template <class T>
inline constexpr bool kStoredBoxed =
    is_alternative<Box<T>>(static_cast<const ObjectType*>(nullptr));

// The record of kind T, or null when the object holds another kind.
template <class T>
T* record_of(ObjectType& object) noexcept {
  if constexpr (kStoredDirectly<T>) {
    return std::get_if<T>(&object);
  } else {
    static_assert(kStoredBoxed<T>, "not a record kind of ObjectType");
    auto* boxed = std::get_if<Box<T>>(&object);
    return boxed ? boxed->get() : nullptr;
  }
}

template <class T>
const T* record_of(const ObjectType& object) noexcept {
  return record_of<T>(const_cast<ObjectType&>(object));
}

}  // namespace draftkit::document_detail
