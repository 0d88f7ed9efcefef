// Property-set streams of a compound file (summary information and the like): sections of
// typed properties, anything unreadable kept as raw records inside the values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "draftkit/compound_file/binary_record.h"

namespace draftkit {

using Guid = std::array<std::uint8_t, 16>;

struct CompoundDictionaryEntry {
  std::uint32_t id = 0;
  std::string name;
  friend bool operator==(const CompoundDictionaryEntry&, const CompoundDictionaryEntry&) = default;
};

// One property value, by the value's type word.
struct CompoundPropertyValue {
  struct Empty {
    friend bool operator==(const Empty&, const Empty&) = default;
  };
  struct Null {
    friend bool operator==(const Null&, const Null&) = default;
  };
  struct Int16 {
    std::int16_t value = 0;
    friend bool operator==(const Int16&, const Int16&) = default;
  };
  struct Int32 {  // types 3 and 10
    std::int32_t value = 0;
    friend bool operator==(const Int32&, const Int32&) = default;
  };
  struct Float32 {
    float value = 0.0F;
    friend bool operator==(const Float32&, const Float32&) = default;
  };
  struct Float64 {  // types 5 and 7
    double value = 0.0;
    friend bool operator==(const Float64&, const Float64&) = default;
  };
  struct Bool {
    bool value = false;
    friend bool operator==(const Bool&, const Bool&) = default;
  };
  struct UInt16 {
    std::uint16_t value = 0;
    friend bool operator==(const UInt16&, const UInt16&) = default;
  };
  struct UInt32 {
    std::uint32_t value = 0;
    friend bool operator==(const UInt32&, const UInt32&) = default;
  };
  struct Int64 {
    std::int64_t value = 0;
    friend bool operator==(const Int64&, const Int64&) = default;
  };
  struct UInt64 {
    std::uint64_t value = 0;
    friend bool operator==(const UInt64&, const UInt64&) = default;
  };
  // A string in the section's code page: the decoded text and the bytes it came from, so a
  // later code-page correction can decode them again.
  struct CodePageString {
    std::string text;
    std::vector<BinaryRecord> raw;
    std::uint16_t code_page = 1252;
    friend bool operator==(const CodePageString&, const CodePageString&) = default;
  };
  struct Utf16String {
    std::string text;
    friend bool operator==(const Utf16String&, const Utf16String&) = default;
  };
  struct FileTime {
    std::uint64_t value = 0;
    friend bool operator==(const FileTime&, const FileTime&) = default;
  };
  struct Blob {
    std::vector<BinaryRecord> data;
    friend bool operator==(const Blob&, const Blob&) = default;
  };
  struct ClipboardData {
    std::int32_t format = 0;
    std::vector<BinaryRecord> data;  // the bytes after the format
    friend bool operator==(const ClipboardData&, const ClipboardData&) = default;
  };
  struct GuidValue {
    Guid value{};
    friend bool operator==(const GuidValue&, const GuidValue&) = default;
  };
  struct Vector {
    std::uint16_t element_type = 0;  // the low 12 bits of the type word
    std::vector<CompoundPropertyValue> values;
    friend bool operator==(const Vector&, const Vector&) = default;
  };
  // The dictionary of property id 0.
  struct Dictionary {
    std::vector<CompoundDictionaryEntry> entries;
    friend bool operator==(const Dictionary&, const Dictionary&) = default;
  };
  // An unknown type or a value too short for its type: the type word and all its bytes.
  struct Raw {
    std::uint32_t type = 0;
    std::vector<BinaryRecord> data;
    friend bool operator==(const Raw&, const Raw&) = default;
  };

  std::variant<Empty, Null, Int16, Int32, Float32, Float64, Bool, UInt16, UInt32, Int64, UInt64,
               CodePageString, Utf16String, FileTime, Blob, ClipboardData, GuidValue, Vector,
               Dictionary, Raw>
      value;

  friend bool operator==(const CompoundPropertyValue&, const CompoundPropertyValue&) = default;
};

struct CompoundProperty {
  std::uint32_t id = 0;
  CompoundPropertyValue value;
  friend bool operator==(const CompoundProperty&, const CompoundProperty&) = default;
};

struct CompoundPropertySet {
  Guid fmtid{};
  std::vector<CompoundProperty> properties;  // sorted by id
  friend bool operator==(const CompoundPropertySet&, const CompoundPropertySet&) = default;
};

struct CompoundPropertySetStream {
  std::uint16_t version = 0;
  std::uint32_t system_identifier = 0;
  Guid clsid{};
  std::vector<CompoundPropertySet> sections;  // in stored order

  // None when the header, the section list or a section's property list does not fit the
  // stream; values that do not decode stay raw inside it.
  static std::optional<CompoundPropertySetStream> decode(std::span<const std::uint8_t> bytes);
  friend bool operator==(const CompoundPropertySetStream&,
                         const CompoundPropertySetStream&) = default;
};

// One property's bytes (type word first) to its value.
CompoundPropertyValue decode_property_value(std::span<const std::uint8_t> bytes);

// A value of `type` stored in `bytes` (after the type word), with the bytes it took.
struct ScalarValue {
  CompoundPropertyValue value;
  std::size_t used = 0;
};
ScalarValue decode_scalar_value(std::uint32_t type, std::span<const std::uint8_t> bytes);

// The dictionary of property id 0: (id, name) entries.
std::vector<CompoundDictionaryEntry> decode_dictionary(std::span<const std::uint8_t> bytes);

// Property text in a code page: as `decode_vba_text`, and 1200 is UTF-16LE.
std::string decode_property_text(std::span<const std::uint8_t> bytes, std::uint16_t code_page);

// Decodes the code-page strings in `value` (vector elements too) again with `code_page`.
void apply_section_code_page(CompoundPropertyValue& value, std::uint16_t code_page);

}  // namespace draftkit
