/*
 * Parses a DWG classes section into DxfClass records. It checks the start sentinel and the stored
 * size, copies only the data part into a buffer of its own and reads that with a DwgBitReader.
 * From AC1021 on, the string stream located from the end flag bounds the list. From AC1018 on, a
 * maximum class number and a few skipped fields precede the records. Records are read until the
 * position reaches the bound or a class number cannot open a record.
 */
#include "draftkit/io/dwg/dwg_stream_readers/classes_reader.h"

#include <algorithm>
#include <array>
#include <memory>

#include "draftkit/io/dwg/dwg_stream_readers/bit_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/section_frame.h"
#include "draftkit/types/byte_cursor.h"

namespace draftkit::dwg {
namespace {

constexpr std::array<std::uint8_t, 16> kClassesSentinel = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9,
                                                           0xF8, 0xC5, 0xC0, 0xDC, 0xF4, 0x5F,
                                                           0xE7, 0xCF, 0xB6, 0x8A};
// CRC (2) and end sentinel (16) must follow the data, although neither is read.
constexpr std::size_t kTrailerSize = 18;
// Before AC1018 no maximum is read, so any number from the first class number up to the int16
// maximum is accepted.
constexpr std::int16_t kMaxClassNumberBeforeR2004 = 32767;

// The class number opens each record and doubles as the list's terminator: the BS short forms
// (0, 256 and a single byte) and numbers outside 500..maximum end the list.
bool read_class_number(DwgBitReader& r, std::int16_t max_class_number, std::int16_t& number) {
  // Only code 0 (a raw short) can open a record; for example, 500 passes when the maximum is at
  // least 500. Code 1 consumes its byte before ending the list. Codes 2 and 3, which stand for 0
  // and 256, end it at once.
  switch (r.read_2bits()) {
    case 0: {
      number = r.read_raw_short();
      return number >= DxfClass::FIRST_CLASS_NUMBER && number <= max_class_number;
    }
    case 1:
      r.read_byte();
      return false;
    default:
      return false;
  }
}

}  // namespace

Result<std::vector<DxfClass>> read_class_records(std::span<const std::uint8_t> section,
                                                 DxfVersion release,
                                                 std::uint8_t maintenance_version,
                                                 const dxf::LegacyEncoding& encoding) {
  // A section of 33 bytes or fewer is rejected before any field is read.
  if (section.size() <= 33) return std::unexpected(DxfError::parse("Classes section too short"));
  // Compares the section's first 16 bytes with the sentinel.
  if (!std::equal(kClassesSentinel.begin(), kClassesSentinel.end(), section.begin())) {
    return std::unexpected(DxfError::invalid_sentinel("Classes section start sentinel mismatch"));
  }
  // The stored data size sits right after the sentinel, at byte 16.
  const std::uint32_t stored_size = ByteCursor(section, 16).u32();
  // A set top bit would make the size negative as a signed 32-bit value.
  if ((stored_size & 0x80000000u) != 0) {
    return std::unexpected(DxfError::parse("Classes section has a negative size"));
  }
  // The data offset depends on the release and maintenance version. The section must hold the
  // offset, the data and the 18-byte trailer; an offset of 20 and a size of 100, for example, need
  // 138 bytes.
  const std::size_t offset = section_data_offset(release, maintenance_version);
  const std::size_t size = stored_size;
  if (section.size() < offset + size + kTrailerSize) {
    return std::unexpected(DxfError::parse("Classes section data truncated"));
  }
  auto family = DwgVersion::from_dxf_version(release);
  if (!family) return std::unexpected(std::move(family.error()));

  // Copying only the data range makes data_bits end at the stored size, so the reader cannot see
  // the trailer.
  auto data = std::make_shared<const ByteBuffer>(section.begin() + static_cast<std::ptrdiff_t>(offset),
                                                 section.begin() + static_cast<std::ptrdiff_t>(offset + size));
  DwgBitReader r(std::move(data), *family, release, encoding);

  // Bits of the whole data: the list runs to its end unless the string stream cuts it short.
  std::int64_t list_end = r.data_bits();
  if (release >= DxfVersion::AC1021) {
    // The first raw long is the data size in bits, and its last bit is the string-stream flag.
    const std::int64_t bit_size = r.read_raw_long();
    // The call returns where the string stream starts, or the flag position when the flag is
    // clear, and that bounds the list. Seeking back to bit 32 resumes just after the size long.
    list_end = r.set_position_by_flag(bit_size - 1);
    r.set_position_in_bits(32);
  }
  std::int16_t max_class_number = kMaxClassNumberBeforeR2004;
  if (release >= DxfVersion::AC1018) {
    // The maximum class number comes from the data; the next two bytes and one bit are read and
    // discarded.
    max_class_number = r.read_bit_short();
    r.read_byte();
    r.read_byte();
    r.read_bit();
  }

  // The error cell is not consulted: reads past the data yield 0, which ends the list.
  std::vector<DxfClass> classes;
  std::int16_t number = 0;
  // The position check is made first, so a list that reaches list_end stops without reading
  // another number.
  while (r.position_in_bits() < list_end && read_class_number(r, max_class_number, number)) {
    DxfClass cls;
    cls.class_number = number;
    cls.proxy_flags = r.read_bit_short();
    cls.application_name = r.read_variable_text();
    cls.class_name = r.read_variable_text();
    cls.dxf_name = r.read_variable_text();
    cls.was_a_proxy = r.read_bit();
    cls.item_class_id = static_cast<std::uint16_t>(r.read_bit_short());
    // is_an_entity follows from item_class_id alone.
    cls.is_an_entity = cls.item_class_id == DxfClass::ENTITY_ITEM_CLASS_ID;
    // These five BL fields are read only from AC1018 on.
    if (release >= DxfVersion::AC1018) {
      cls.instance_count = r.read_bit_long();
      cls.dwg_version = static_cast<std::uint32_t>(r.read_bit_long());
      cls.maintenance_version = static_cast<std::uint32_t>(r.read_bit_long());
      cls.unknown1 = static_cast<std::uint32_t>(r.read_bit_long());
      cls.unknown2 = static_cast<std::uint32_t>(r.read_bit_long());
    }
    classes.push_back(std::move(cls));
  }
  return classes;
}

}  // namespace draftkit::dwg
