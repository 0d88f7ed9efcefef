/*
 * Reads the AC15 file header: first the fixed fields from offset 6, then up to six 9-byte locator
 * records, stored in header.section_locators under names from ac15_section_name. From the classes,
 * handles and aux header locators it works out where the object records lie. When that span is
 * positive it adds an "AcDb:AcDbObjects" locator and sets object_section_base. The outcome is
 * always reported as a warning.
 */
#include "draftkit/io/dwg/file_header_ac15.h"

#include <algorithm>

#include <fmt/format.h>

#include "draftkit/types/byte_cursor.h"

namespace draftkit::dwg {

namespace {

constexpr std::int32_t kMaxLocatorRecords = 6;

std::int64_t located_size(const DwgFileHeader& header, std::string_view name) {
  auto it = header.section_locators.find(std::string(name));
  return it == header.section_locators.end() ? 0 : it->second.size;
}

}  // namespace

std::string_view ac15_section_name(std::uint8_t number) {
  switch (number) {
    case 0:
      return "AcDb:Header";
    case 1:
      return "AcDb:Classes";
    case 2:
      return "AcDb:Handles";
    case 3:
      return "AcDb:ObjFreeSpace";
    case 4:
      return "AcDb:Template";
    case 5:
      return "AcDb:AuxHeader";
    default:
      return "Unknown";
  }
}

Result<void> read_ac15_file_header(DwgReader& reader, DwgFileHeader& header) {
  reader.seek(6);
  // The 19 bytes cover offsets 6 to 24: maintenance version at 11, preview address at 13, code
  // page at 19 and the record count at 21.
  auto fixed = reader.read_bytes(25 - 6);
  if (!fixed) return std::unexpected(fixed.error());
  ByteCursor f(*fixed);  // from file offset 6
  f.skip(11 - 6);
  header.maintenance_version = f.u8();
  f.skip(1);
  header.preview_address = f.u32();
  f.skip(2);
  header.code_page = f.u16();
  const std::int32_t count = f.i32();

  // Offsets and sizes are signed 32-bit in the file; sums are taken in 64 bits so that damaged
  // values cannot overflow.
  std::int64_t classes_end = 0;
  std::int64_t handles_start = 0;
  std::int64_t aux_header_end = 0;
  // The number of records read is the count limited to 0..6. A count of 9 reads six and a negative
  // count reads none, while the warning still shows the raw count.
  const std::int32_t records = std::clamp(count, 0, kMaxLocatorRecords);
  for (std::int32_t k = 0; k < records; ++k) {
    auto rec = reader.read_bytes(9);
    if (!rec) return std::unexpected(rec.error());
    ByteCursor r(*rec);
    const std::uint8_t number = r.u8();
    const std::int64_t offset = r.i32();
    const std::int64_t size = r.i32();
    // A repeated section number keeps only its last record. So do several numbers past 5, since
    // they all map to "Unknown".
    header.section_locators.insert_or_assign(std::string(ac15_section_name(number)),
                                             SectionLocator{offset, size});
    if (number == 1) classes_end = offset + size;
    if (number == 2) handles_start = offset;
    if (number == 5) aux_header_end = offset + size;
  }

  std::int64_t objects_start = 0;
  // Example: classes at 1000 with size 200 end at 1200. With handles at 5000, the objects span
  // 1200 to 5000, size 3800.
  if (classes_end >= 1 && handles_start > classes_end) {
    objects_start = classes_end;
  } else if (aux_header_end != 0) {
    objects_start = aux_header_end;
  } else {
    objects_start = 97 + located_size(header, "AcDb:Header") +
                    located_size(header, "AcDb:Classes") +
                    located_size(header, "AcDb:ObjFreeSpace") +
                    located_size(header, "AcDb:Template") + located_size(header, "AcDb:AuxHeader");
  }
  const std::int64_t objects_size = handles_start - objects_start;
  if (objects_size >= 1) {
    header.section_locators.insert_or_assign("AcDb:AcDbObjects",
                                             SectionLocator{objects_start, objects_size});
    header.object_section_base = objects_start;
  }
  reader.notify(NotificationType::Warning,
                fmt::format("AC15 file header: {} locator records, objects at offset {}, size {}",
                            count, objects_start, objects_size));
  return {};
}

}  // namespace draftkit::dwg
