// The decoded streams of a VBA project storage: the "dir" stream's records and the module
// streams with their source text. Raw bytes stay beside every decoded value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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

// What decompression may produce, in bytes: per container, and for all the containers of one
// compound file together (a few kilobytes of copy tokens expand a thousandfold; real projects
// stay far below this).
inline constexpr std::size_t kVbaMaxDecompressed = std::size_t{64} * 1024 * 1024;

// What a "dir" stream may decompress to. Each six bytes can make a record of its own, so the
// records would take some thirteen times the decompressed size; real directories stay in the
// tens of kilobytes.
inline constexpr std::size_t kVbaMaxDirectory = std::size_t{4} * 1024 * 1024;

// The decoded "dir" stream.
struct VbaDirectoryStream {
  std::vector<RawDirectoryRecord> records;      // in stored order
  std::vector<BinaryRecord> compressed;         // the whole stream as stored
  std::uint16_t code_page = 1252;               // the project code page

  // None when the stream does not decompress (within `kVbaMaxDirectory`) or its records run
  // past the end.
  static std::optional<VbaDirectoryStream> decode(std::span<const std::uint8_t> bytes);
  // As above, drawing the decompressed bytes from `output_budget`.
  static std::optional<VbaDirectoryStream> decode(std::span<const std::uint8_t> bytes,
                                                  std::size_t& output_budget);
  // The modules the records describe, in stored order; one without a stream name is left out.
  std::vector<VbaModuleDescriptor> module_descriptors() const;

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

  // None when the offset lies beyond the stream or the source does not decompress.
  static std::optional<VbaModuleStream> decode(std::span<const std::uint8_t> bytes,
                                               std::uint32_t text_offset, std::uint16_t code_page);
  static std::optional<VbaModuleStream> decode(std::span<const std::uint8_t> bytes,
                                               std::uint32_t text_offset, std::uint16_t code_page,
                                               std::size_t& output_budget);

  friend bool operator==(const VbaModuleStream&, const VbaModuleStream&) = default;
};

// A compressed VBA container to its bytes; none when it is malformed or would pass
// `kVbaMaxDecompressed`.
std::optional<std::vector<std::uint8_t>> decompress_vba_container(
    std::span<const std::uint8_t> bytes);
// As above, each byte produced (also by a container that then fails) taken from `output_budget`;
// none once the budget is spent.
std::optional<std::vector<std::uint8_t>> decompress_vba_container(
    std::span<const std::uint8_t> bytes, std::size_t& output_budget);

// VBA text in a Windows code-page number to UTF-8; unknown numbers read as windows-1252, a
// byte-order mark wins over the number, malformed sequences become U+FFFD.
std::string decode_vba_text(std::span<const std::uint8_t> bytes, std::uint16_t code_page);

}  // namespace draftkit
