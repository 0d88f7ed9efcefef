// Records through which a drawing names its other objects: dictionaries, dictionaries with a
// default entry, extension records, groups, dictionary variables and placeholders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "draftkit/objects/object_common.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"

namespace draftkit {

struct DictionaryEntry {
  std::string key;
  Handle handle;
  friend bool operator==(const DictionaryEntry&, const DictionaryEntry&) = default;
};

// ObjectType::Dictionary.
struct Dictionary {
  std::optional<Handle> xdictionary;
  std::vector<DictionaryEntry> entries;  // file order; keys may repeat
  std::vector<std::string> hard_owner_keys;
  std::vector<Handle> reactors;
  Handle handle;
  Handle owner;
  std::int16_t cloning_flag = 0;
  bool hard_owner = false;

  // Handle of the first entry whose key equals `key` ignoring ASCII case.
  std::optional<Handle> get(std::string_view key) const noexcept;
  // Drops every listed hard-owner key equal to `key` ignoring ASCII case, then appends `key`
  // when `hard` is set.
  void set_entry_hard_owner(std::string_view key, bool hard);
  // The one key that is always owned hard: "ACAD_FIELD" in any ASCII case.
  static bool is_canonical_hard_owner_key(std::string_view key) noexcept;
  // Records an entry read from DXF: the key becomes a hard-owner key when the handle came in
  // group 360, when the dictionary's group 280 said it owns hard, or for the canonical key.
  void add_dxf_entry(std::string key, Handle handle, bool from_hard_owner_group,
                     bool dictionary_owns_hard);
};

// ObjectType::DictionaryWithDefault.
struct DictionaryWithDefault {
  std::vector<DictionaryEntry> entries;
  Handle handle;
  Handle owner;
  Handle default_entry;
  std::int16_t cloning_flag = 0;
  bool hard_owner = false;

  std::optional<Handle> get(std::string_view key) const noexcept;
};

// The kind of value a group code carries in an extension record.
struct XRecordValueType {
  enum class Kind : std::uint8_t {
    Text = 0,
    Point3 = 1,
    Real = 2,
    Byte = 3,
    Int16 = 4,
    Int32 = 5,
    Int64 = 6,
    Handle = 7,
    ObjectReference = 8,
    Bool = 9,
    Binary = 10,
    Other = 11,
  };
  static Kind from_code(std::int32_t code) noexcept;
};

// One value of an extension record; the alternatives are in this fixed order.
using XRecordValue = std::variant<std::string,                 // Text
                                  double,                      // Real
                                  std::int16_t,                // Int16
                                  std::int32_t,                // Int32
                                  std::int64_t,                // Int64
                                  std::uint8_t,                // Byte
                                  bool,                        // Bool
                                  Handle,                      // Handle
                                  Vector3,                     // Point3
                                  std::vector<std::uint8_t>>;  // Binary

struct XRecordEntry {
  XRecordValue value;
  std::int32_t code = 0;
  friend bool operator==(const XRecordEntry&, const XRecordEntry&) = default;
};

// The value that a group code's text gives in an extension record: kinds 0 and 11 give text,
// numbers and handles that do not parse give the text as read, a point takes only its x here
// (the reader adds y and z from the following pairs), binary text is read as hexadecimal digit
// pairs.
XRecordValue xrecord_value_from_text(std::int32_t code, std::string_view text);

// ObjectType::XRecord.
struct XRecord {
  std::optional<Handle> xdictionary;
  std::vector<Handle> reactors;
  std::string name;
  std::vector<XRecordEntry> entries;
  std::vector<ProxyObjectReference> references;
  std::vector<std::uint8_t> data;
  std::optional<std::vector<std::uint8_t>> raw_data;
  Handle handle;
  Handle owner;
  std::uint64_t type_code = 0;
  bool from_dwg = false;
  bool codes_known = true;
  std::uint8_t cloning_flag = 0;
  std::uint8_t raw_version = kNoRawVersion;
  // Size in bits of the handle stream inside `raw_data` (DWG only).
  std::uint64_t raw_handle_stream_bits = 0;

  // Cloning flags 0..5 are kept; any other value is stored as 0.
  static std::uint8_t clamp_cloning_flag(std::int64_t value) noexcept;
};

// ObjectType::Group.
struct Group {
  std::string name;
  std::string description;
  std::vector<Handle> entities;
  Handle handle;
  Handle owner;
  bool unnamed = false;
  bool selectable = false;
};

// ObjectType::DictionaryVariable.
struct DictionaryVariable {
  std::string value;
  std::string name;
  Handle handle;
  Handle owner;
  std::int16_t schema = 0;

  static DictionaryVariable create(std::string_view name, std::string_view value);
};

// ObjectType::Placeholder.
struct Placeholder {
  Handle handle;
  Handle owner;
};

}  // namespace draftkit
