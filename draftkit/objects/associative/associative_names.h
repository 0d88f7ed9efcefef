// Names of the associative framework's objects. Files store them with or without an "ACDB"
// prefix, in any letter case and in a few older or misspelt forms; these pure functions turn any
// such form into one canonical upper-case name, tell whether it belongs to the family, and give
// the class name its objects carry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace draftkit {

// ASCII upper-casing (other bytes unchanged); a name longer than 8 bytes beginning "ACDBASSOC"
// becomes "ASSOC" + the rest; then "ACDBDIMASSOC" -> "DIMASSOC", "ACDBPERSSUBENTMANAGER" ->
// "PERSUBENTMGR", "ASSOCALIGNEDIMACTIONBODY" -> "ASSOCALIGNEDDIMACTIONBODY".
std::string associative_canonical_name(std::string_view name);

// The class name of the canonical form of `name` ("AcDbAssocNetwork", ...), or none when the
// canonical name is not one of the 57 members.
std::optional<std::string_view> associative_cpp_class_name(std::string_view name);

// True exactly when the canonical form of `name` is one of the 57 members.
bool is_associative_object_name(std::string_view name);

}  // namespace draftkit
