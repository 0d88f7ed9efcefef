// The decoded streams of a VBA project storage: the "dir" stream's records and the module
// streams with their source text. Raw bytes stay beside every decoded value.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "draftkit/compound_file/binary_record.h"

namespace draftkit {

// One record of the "dir" stream: its id, the raw data where kept, and the decoded value.
struct RawDirectoryRecord {
  struct EmptyMarker {
    friend bool operator==(const EmptyMarker&, const EmptyMarker&) = default;
  };
  struct Version {
    std::uint32_t major = 0;
    std::uint16_t minor = 0;
    friend bool operator==(const Version&, const Version&) = default;
  };
  // Text in the project code page.
  struct CodePageText {
    std::string text;
    friend bool operator==(const CodePageText&, const CodePageText&) = default;
  };
  struct Utf16Text {
    std::string text;  // UTF-8 after decoding
    friend bool operator==(const Utf16Text&, const Utf16Text&) = default;
  };
  // Only the raw data says what the record holds.
  struct RawOnly {
    friend bool operator==(const RawOnly&, const RawOnly&) = default;
  };
  using Value =
      std::variant<RawOnly, EmptyMarker, std::uint16_t, std::uint32_t, Version, CodePageText,
                   Utf16Text>;

  std::uint16_t id = 0;
  std::vector<BinaryRecord> raw;
  Value value;

  friend bool operator==(const RawDirectoryRecord&, const RawDirectoryRecord&) = default;
};

struct VbaModuleDescriptor {
  std::string module_name;
  std::string stream_name;
  std::uint32_t text_offset = 0;
  std::uint16_t code_page = 0;

  friend bool operator==(const VbaModuleDescriptor&, const VbaModuleDescriptor&) = default;
};

// The decoded "dir" stream.
struct VbaDirectoryStream {
  std::vector<RawDirectoryRecord> records;      // in stored order
  std::vector<BinaryRecord> compressed;         // the whole stream as stored
  std::uint16_t code_page = 1252;               // the project code page

  friend bool operator==(const VbaDirectoryStream&, const VbaDirectoryStream&) = default;
};

// One module stream: the cached part before the text offset and the decompressed source.
struct VbaModuleStream {
  std::vector<BinaryRecord> cached;             // bytes before the text offset
  std::string source;                           // decoded source text (UTF-8)
  std::vector<BinaryRecord> compressed_source;  // bytes from the text offset
  std::uint64_t decompressed_length = 0;
  std::uint32_t text_offset = 0;
  std::uint16_t code_page = 0;

  friend bool operator==(const VbaModuleStream&, const VbaModuleStream&) = default;
};

}  // namespace draftkit
