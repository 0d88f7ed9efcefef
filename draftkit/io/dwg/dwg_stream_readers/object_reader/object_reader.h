// The objects section of a DWG file, one record at a time.
//
// `DwgObjectReader` owns the decompressed section bytes and the object map. It frames a record
// at a byte offset (its size, type code and main, text and handle streams) into a
// `DwgMergedReader`, and reads the data every record starts with: its handle and extended data,
// and then either the common entity fields or the common object fields. After that the merged
// reader stands at the first field of the record's body.
//
// The reader is immutable after construction and is read from many threads at once; every
// framed record gets its own copy of its bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/text/code_page.h"
#include "draftkit/types/color.h"
#include "draftkit/types/dxf_version.h"
#include "draftkit/types/handle.h"

namespace draftkit::dwg {

// Handle value to the record's byte offset from the start of the objects section (the read
// driver's own object map is keyed by Handle; this one is what the record readers index).
using RecordOffsetMap = absl::flat_hash_map<std::uint64_t, std::int64_t>;

struct DwgExtendedDataBlock {
  Handle application;
  std::vector<std::uint8_t> bytes;

  friend bool operator==(const DwgExtendedDataBlock&, const DwgExtendedDataBlock&) = default;
};

// What every record starts with.
struct DwgCommonData {
  std::vector<DwgExtendedDataBlock> extended_data;  // in stream order
  Handle handle;                                    // the record's own handle
  std::uint16_t type_code = 0;                      // as the caller passed it
};

struct DwgCommonEntityData {
  DwgCommonData common;
  bool graphics_present = false;
  std::optional<std::vector<std::uint8_t>> graphics;  // absent when the flag is 0
  std::uint8_t entity_mode = 0;                       // 0 to 3
  Handle owner;                                       // read only for entity mode 0
  std::vector<Handle> reactors;
  std::optional<Handle> xdictionary;
  bool has_ds_data = false;
  Handle layer;
  std::uint8_t linetype_flags = 0;        // 0 to 3
  Handle linetype;                        // read only for linetype flags 3
  std::optional<Handle> previous_entity;  // both present or both absent
  std::optional<Handle> next_entity;
  Color color;
  std::uint8_t transparency_kind = 0;
  std::uint8_t transparency_value = 0;
  std::optional<Handle> color_book;
  double linetype_scale = 0.0;
  std::uint8_t material_flags = 0;
  std::optional<Handle> material;
  std::uint8_t shadow_flags = 0;
  std::uint8_t plot_style_flags = 0;
  std::optional<Handle> plot_style;
  std::optional<Handle> full_visual_style;
  std::optional<Handle> face_visual_style;
  std::optional<Handle> edge_visual_style;
  bool invisible = false;
  std::uint8_t line_weight = 0;  // the raw byte
};

struct DwgCommonNonEntityData {
  DwgCommonData common;
  Handle owner;
  std::vector<Handle> reactors;
  std::optional<Handle> xdictionary;
  bool has_ds_data = false;
};

struct DwgFramedRecord {
  // A record whose reader is built in place from `stream` (see DwgMergedReader), its type code
  // still to be set.
  DwgFramedRecord(const DwgBitReader& stream, bool with_text, DxfVersion release,
                  dxf::LegacyEncoding encoding)
      : reader(stream, with_text, true, release, encoding) {}

  std::uint16_t type_code = 0;
  DwgMergedReader reader;
};

class DwgObjectReader {
 public:
  // Fails with the unsupported-version error "Unknown" for an unrecognised release.
  static Result<DwgObjectReader> create(std::vector<std::uint8_t> section, DxfVersion release,
                                        RecordOffsetMap object_map, dxf::LegacyEncoding encoding);

  DwgVersion family() const noexcept { return family_; }
  DxfVersion release() const noexcept { return release_; }
  std::span<const std::uint8_t> section() const noexcept { return *section_; }
  const RecordOffsetMap& object_map() const noexcept { return map_; }

  // The record's type code, read from at most its first 32 bytes without copying it.
  Result<std::uint16_t> type_code_at(std::int64_t offset) const;
  // The record framed into its streams; the main stream stands after the type code (for
  // AC1015 to AC1021 after the type code and, from AC1021, the object size).
  Result<DwgFramedRecord> read_record_at(std::int64_t offset) const;
  // The same, but the streams only borrow the section: they must not outlive this reader. For
  // the decoding passes, which would otherwise count references to one buffer from every thread.
  Result<DwgFramedRecord> read_record_view_at(std::int64_t offset) const;

  // Once per record, right after `read_record_at`. Never fail: damage leaves a message in the
  // merged reader's streams.
  DwgCommonData read_common_data(DwgMergedReader& reader, std::uint16_t type_code) const;
  DwgCommonEntityData read_common_entity_data(DwgMergedReader& reader,
                                              std::uint16_t type_code) const;
  DwgCommonNonEntityData read_common_non_entity_data(DwgMergedReader& reader,
                                                     std::uint16_t type_code) const;

  // Every handle of the map, in the map's own order (callers sort).
  std::vector<std::uint64_t> handles() const;

 private:
  struct Framing {
    std::uint64_t size = 0;         // record bytes after the framing
    std::uint64_t handle_bits = 0;  // MC, from AC1024
    std::size_t start = 0;          // first byte of the record
  };

  DwgObjectReader(std::shared_ptr<const ByteBuffer> section, DxfVersion release, DwgVersion family,
                  RecordOffsetMap map, dxf::LegacyEncoding encoding)
      : section_(std::move(section)),
        encoding_(encoding),
        map_(std::move(map)),
        family_(family),
        release_(release) {}

  Result<Framing> frame(std::int64_t offset) const;
  Result<DwgFramedRecord> frame_record(std::int64_t offset,
                                       std::shared_ptr<const void> owner) const;
  std::vector<Handle> read_reactors(DwgMergedReader& reader, std::int64_t count) const;

  std::shared_ptr<const ByteBuffer> section_;
  dxf::LegacyEncoding encoding_;
  RecordOffsetMap map_;
  DwgVersion family_;
  DxfVersion release_;
};

// The 8 bits from `bit` on, most significant first; bits beyond the slice read as 0. Advances
// `bit` by 8.
std::uint8_t read_byte_at_bit(std::span<const std::uint8_t> bytes, std::uint64_t& bit) noexcept;

}  // namespace draftkit::dwg
