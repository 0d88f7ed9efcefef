// Builds small AC1009 files inside tests: a header with a correct CRC and sentinel, table records
// and entity records with their CRCs, and the three entity sections between their sentinels.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "draftkit/io/dwg/r12/r12_entities.h"
#include "draftkit/io/dwg/r12/r12_header.h"
#include "draftkit/io/dwg/r12/r12_records.h"

namespace draftkit::dwg::r12::test {

using Bytes = std::vector<std::uint8_t>;

// Overwrites two bytes in place, low byte first; the bytes at at and at + 1 must already exist,
// since nothing is appended. put_u32 and put_f64 build on it, so a double goes in as its 64-bit
// pattern in little-endian order.
inline void put_u16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put_u32(Bytes& b, std::size_t at, std::uint32_t v) {
  put_u16(b, at, static_cast<std::uint16_t>(v));
  put_u16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}
inline void put_f64(Bytes& b, std::size_t at, double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  put_u32(b, at, static_cast<std::uint32_t>(bits));
  put_u32(b, at + 4, static_cast<std::uint32_t>(bits >> 32));
}
// Copies the text with no terminator and no length, so later bytes keep their old values; the
// vector must already reach at + text.size().
inline void put_text(Bytes& b, std::size_t at, std::string_view text) {
  std::memcpy(b.data() + at, text.data(), text.size());
}

// Appends little-endian values to a byte run.
struct Writer {
  Bytes bytes;
  // Each method returns the writer so calls chain, and the bytes come out in call order.
  Writer& u8(std::uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  Writer& u16(std::uint16_t v) { return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8)); }
  Writer& i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
  Writer& u32(std::uint32_t v) { return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16)); }
  Writer& f64(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    return u32(static_cast<std::uint32_t>(bits)).u32(static_cast<std::uint32_t>(bits >> 32));
  }
  Writer& raw(std::string_view s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  Writer& raw(const Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  // A 16-bit byte count, then the bytes; "ACAD" gives 04 00 followed by the four characters.
  Writer& text(std::string_view s) {  // counted text
    return u16(static_cast<std::uint16_t>(s.size())).raw(s);
  }
  // Longer text is cut and shorter text is padded with zeros, so the field is always n bytes; "0"
  // with n = 32 gives one character and 31 zero bytes.
  Writer& fixed(std::string_view s, std::size_t n) {  // zero-padded text field
    Bytes field(n, 0);
    std::memcpy(field.data(), s.data(), std::min(n, s.size()));
    return raw(field);
  }
};

// The CRC covers every byte already in b, seeded with kCrcInitial, and goes in low byte first, so
// it must be the last step of a record.
inline void append_crc(Bytes& b) {
  const std::uint16_t crc = r12_crc16(b, kCrcInitial);
  b.push_back(static_cast<std::uint8_t>(crc));
  b.push_back(static_cast<std::uint8_t>(crc >> 8));
}

// One entity record: type, entity flags, length, layer index, type flags, then `body`, then CRC.
inline Bytes entity(std::uint8_t type, std::uint8_t flags, std::int16_t layer,
                    std::uint16_t type_flags, const Bytes& body) {
  // The length field counts the whole record: 8 bytes of fixed fields, the body and the 2-byte
  // CRC. A 12-byte body gives length 22 and a 22-byte record.
  Writer w;
  w.u8(type).u8(flags).u16(static_cast<std::uint16_t>(10 + body.size())).i16(layer).u16(type_flags);
  w.raw(body);
  append_crc(w.bytes);
  return w.bytes;
}

// One table record of `size` bytes: flag byte, 32-byte name, the unused 16-bit value, `fields`,
// zero padding and CRC.
inline Bytes table_record(std::size_t size, std::uint8_t flags, std::string_view name,
                          const Bytes& fields) {
  // The fixed part is 35 bytes. resize(size - 2) pads short fields with zeros or cuts long ones,
  // and the CRC makes the record exactly size; size 45 leaves 8 bytes for fields.
  Writer w;
  w.u8(flags).fixed(name, 32).u16(0).raw(fields);
  w.bytes.resize(size - 2, 0);
  append_crc(w.bytes);
  return w.bytes;
}

// The record size written into each table descriptor, in the order of kTableDescriptorOffsets.
inline constexpr std::array<std::uint16_t, 10> kRecordSizes = {45, 41, 198, 191, 153,
                                                               109, 253, 37, 324, 43};

struct FileBuilder {
  // 204 gives a 1723-byte header area and 205 gives 1725, so header starts at 1725 bytes to fit
  // both.
  std::uint16_t variable_count = 204;
  Bytes header;  // the header area, before the CRC
  // Records of each table. They are appended after the sections, and each descriptor gets its
  // count and the offset of its first record.
  std::array<std::vector<Bytes>, 10> tables;
  std::vector<Bytes> entities, blocks, extras;

  FileBuilder() : header(1725, 0) {
    put_text(header, 0, "AC1009");
    put_f64(header, 306, 1.0);  // $LTSCALE
  }

  Bytes build() const {
    const std::size_t length = header_length(variable_count);
    Bytes file(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(length));
    put_u16(file, 17, variable_count);
    // Leaves 2 zero bytes for the CRC that seal writes last, so the start sentinel lands at length
    // + 2.
    file.resize(length + 2);
    file.insert(file.end(), kEntitiesStart.begin(), kEntitiesStart.end());
    auto section = [&file](const std::vector<Bytes>& records, const SectionSentinels& s,
                           bool with_start, std::uint32_t& start, std::uint32_t& size) {
      if (with_start) file.insert(file.end(), s.start.begin(), s.start.end());
      start = static_cast<std::uint32_t>(file.size());
      for (const Bytes& r : records) file.insert(file.end(), r.begin(), r.end());
      size = static_cast<std::uint32_t>(file.size() - start);
      if (size != 0 || !with_start) file.insert(file.end(), s.end.begin(), s.end.end());
    };
    std::uint32_t e_start = 0, e_size = 0, b_start = 0, b_size = 0, x_start = 0, x_size = 0;
    section(entities, kEntitiesSentinels, false, e_start, e_size);
    // This also drops the end sentinel the lambda just wrote, so a builder with no entities yields
    // 1741 bytes for 204 variables.
    if (e_size == 0) file.resize(e_start);  // an empty entity section: nothing after the header
    if (!blocks.empty()) section(blocks, kBlocksSentinels, true, b_start, b_size);
    if (!extras.empty()) section(extras, kExtrasSentinels, true, x_start, x_size);
    // A section that is absent keeps start 0 and size 0.
    put_u32(file, 20, e_start);
    put_u32(file, 24, e_start + e_size);
    put_u32(file, 28, b_start);
    put_u32(file, 32, b_size);
    put_u32(file, 36, x_start);
    put_u32(file, 40, x_size);
    // A table's records go after everything before them, so its offset is the file size at that
    // moment, or 0 when it has no records.
    for (std::size_t t = 0; t < tables.size(); ++t) {
      const std::size_t at = kTableDescriptorOffsets[t];
      put_u16(file, at, kRecordSizes[t]);
      put_u16(file, at + 2, static_cast<std::uint16_t>(tables[t].size()));
      put_u32(file, at + 6, tables[t].empty() ? 0 : static_cast<std::uint32_t>(file.size()));
      for (const Bytes& r : tables[t]) file.insert(file.end(), r.begin(), r.end());
    }
    // This must come last because the offsets and counts written above lie inside the area the CRC
    // covers.
    seal(file);
    return file;
  }

  // Recomputes the header CRC after a test changed header bytes.
  void seal(Bytes& file) const {
    // Only the first header_length bytes are covered, so edits past them need no reseal; the file
    // must hold at least length + 2 bytes.
    const std::size_t length = header_length(variable_count);
    const std::uint16_t crc =
        r12_crc16(std::span<const std::uint8_t>(file.data(), length), kCrcInitial);
    put_u16(file, length, crc);
  }
};

}  // namespace draftkit::dwg::r12::test
