// A compound file (OLE2 structured storage) found inside a record's binary data: its header
// values, directory, storage tree and streams, with the bytes around it kept as raw records so
// that the blob can be written back unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "draftkit/compound_file/binary_record.h"
#include "draftkit/compound_file/property_set.h"
#include "draftkit/compound_file/vba_streams.h"
#include "draftkit/types/vector.h"

namespace draftkit {

// Directory entry object types.
inline constexpr std::uint8_t kCompoundStorage = 1;
inline constexpr std::uint8_t kCompoundStream = 2;
inline constexpr std::uint8_t kCompoundRootStorage = 5;
// "No entry" in the sibling and child links.
inline constexpr std::uint32_t kNoCompoundEntry = 0xFFFFFFFF;

// One 128-byte directory entry as stored.
struct DirectoryEntry {
  std::string name;
  Guid clsid{};
  std::array<std::uint8_t, 8> creation_time{};
  std::array<std::uint8_t, 8> modification_time{};
  std::uint64_t stream_size = 0;
  std::uint32_t left_sibling = kNoCompoundEntry;
  std::uint32_t right_sibling = kNoCompoundEntry;
  std::uint32_t child = kNoCompoundEntry;
  std::uint32_t state_bits = 0;
  std::uint32_t starting_sector = 0;
  std::uint8_t object_type = 0;  // 1 storage, 2 stream, 5 root storage
  std::uint8_t color_flag = 0;

  friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;
};

// What one stream decoded to.
struct CompoundStreamContent {
  struct Raw {
    std::vector<BinaryRecord> records;
    friend bool operator==(const Raw&, const Raw&) = default;
  };
  std::variant<Raw, CompoundPropertySetStream, VbaDirectoryStream, VbaModuleStream> value;

  // The content of a stream outside a VBA storage: a "dir" stream as a VBA directory, a name
  // beginning with 0x05 or bytes beginning FE FF as a property set, raw records otherwise and
  // whenever that decoding fails.
  static CompoundStreamContent decode(std::string_view name, std::span<const std::uint8_t> bytes);
  // As above, drawing VBA decompression from `vba_budget` (see `kVbaMaxDecompressed`).
  static CompoundStreamContent decode(std::string_view name, std::span<const std::uint8_t> bytes,
                                      std::size_t& vba_budget);

  friend bool operator==(const CompoundStreamContent&, const CompoundStreamContent&) = default;
};

// A storage with its children, or a stream with its content.
struct CompoundEntry {
  struct Storage {
    std::string name;
    Guid clsid{};
    std::array<std::uint8_t, 8> creation_time{};
    std::array<std::uint8_t, 8> modification_time{};
    std::uint32_t state_bits = 0;
    std::vector<CompoundEntry> children;
    friend bool operator==(const Storage&, const Storage&) = default;
  };
  struct Stream {
    std::string name;
    Guid clsid{};
    std::array<std::uint8_t, 8> creation_time{};
    std::array<std::uint8_t, 8> modification_time{};
    std::uint32_t state_bits = 0;
    CompoundStreamContent content;
    friend bool operator==(const Stream&, const Stream&) = default;
  };
  std::variant<Storage, Stream> value;

  friend bool operator==(const CompoundEntry&, const CompoundEntry&) = default;
};

// The decoded form of a byte string that holds (or might hold) a compound file. Without a
// decodable compound file everything is in `leading` and nothing else is set.
struct StructuredStoragePayload {
  std::vector<BinaryRecord> leading;  // bytes before the compound file
  std::uint16_t minor_version = 0;
  std::uint16_t major_version = 0;
  std::uint32_t transaction_signature = 0;
  std::vector<DirectoryEntry> directory;  // in stored order
  std::optional<CompoundEntry> root;      // the root storage and its tree
  std::vector<BinaryRecord> trailing;     // bytes after the compound file's extent

  // Finds the first compound file in `bytes` and decodes it; never fails. Without one that
  // decodes, the whole input comes back as leading records.
  static StructuredStoragePayload decode(std::span<const std::uint8_t> bytes);

  friend bool operator==(const StructuredStoragePayload&, const StructuredStoragePayload&) = default;
};

// The data of an OLE2FRAME entity: the payload and the frame header that may precede the
// compound file.
struct Ole2FrameHeader {
  std::uint16_t header_word = 0;
  Vector3 upper_left;
  Vector3 lower_right;
  std::vector<BinaryRecord> trailing;  // bytes after the 98-byte header, up to the compound file
  friend bool operator==(const Ole2FrameHeader&, const Ole2FrameHeader&) = default;
};

struct Ole2FrameData {
  StructuredStoragePayload payload;
  std::optional<Ole2FrameHeader> header;
  friend bool operator==(const Ole2FrameData&, const Ole2FrameData&) = default;
};

// The data of an OLE2FRAME entity: the compound file it holds and the frame header before it
// (read when the bytes before the compound file begin with a valid one). Never fails.
Ole2FrameData decode_ole2frame_data(std::span<const std::uint8_t> bytes);

}  // namespace draftkit
