/*
 * Reads the paged AC18 header. First come the plain fields at 0x06–0x7F, then the 0x6C-byte inner
 * header at 0x80, which is unscrambled with a fixed key stream and checked against its identifier.
 * The inner header gives the page map's address and the section map's page number. The page map
 * must be read first, because it gives each page number its file address, and that is how the
 * section map page is found. Both maps are system pages read by read_system_page, their records go
 * into the DwgFileHeader's page_map and sections, and each map ends with a notification.
 */
#include "draftkit/io/dwg/file_header_ac18.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "draftkit/io/dwg/decompressor_ac18.h"
#include "draftkit/types/byte_cursor.h"
#include "draftkit/types/utf8.h"

namespace draftkit::dwg {

namespace {

constexpr std::array<std::uint8_t, 12> kInnerIdentifier = {'A', 'c', 'F', 's', 's', 'F',
                                                           'c', 'A', 'J', 'M', 'B', 0};
constexpr std::uint64_t kPageMapBase = 0x100;
constexpr std::size_t kSystemPageHeader = 20;
constexpr std::size_t kSectionMapHeader = 0x14;
constexpr std::size_t kDescriptorSize = 0x60;
constexpr std::size_t kPageEntrySize = 16;

// Reads a system page at `address`: a 20-byte header, then the data, decompressed when the
// compression type is 2. `what` names the page in messages ("page map", "section map").
Result<std::vector<std::uint8_t>> read_system_page(DwgReader& reader, std::uint64_t address,
                                                   std::string_view what) {
  // The 20-byte header holds the page type, then the decompressed size, compressed size and
  // compression type at offsets 4, 8 and 12; bytes 16–19 are read but not used.
  reader.seek(address);
  auto head = reader.read_bytes(kSystemPageHeader);
  if (!head) return std::unexpected(head.error());
  ByteCursor h(*head, 0x04);  // after the page type
  const std::int32_t decompressed = h.i32();
  const std::uint32_t compressed = h.u32();
  const std::uint32_t compression = h.u32();
  // This check runs before the body is read, so a damaged size cannot ask for a huge read. The
  // size is printed as signed, so 0xFFFFFFFF shows as -1.
  if (compressed < 1 || compressed > kAc18MaxCompressedSize) {
    return std::unexpected(DxfError::invalid_format(fmt::format(
        "Invalid AC18 {} compressed size: {}", what, static_cast<std::int32_t>(compressed))));
  }
  auto body = reader.read_bytes(compressed);
  if (!body) return std::unexpected(body.error());
  // Any compression type other than 2 returns the bytes as stored, and their decompressed size is
  // ignored.
  if (compression != 2) return std::vector<std::uint8_t>(body->begin(), body->end());
  // A negative decompressed size cannot be expanded into anything.
  if (decompressed < 0) {
    return std::unexpected(DxfError::invalid_format(
        fmt::format("Invalid AC18 {} decompressed size: {}", what, decompressed)));
  }
  return decompress_ac18(*body, static_cast<std::size_t>(decompressed));
}

void read_page_map(DwgReader& reader, DwgFileHeader& header, std::span<const std::uint8_t> data) {
  // The map stores no addresses. Each page follows the one before it, starting at 0x100.
  std::uint64_t address = kPageMapBase;
  // Each entry is 8 bytes (page number, size), and a trailing partial entry is ignored.
  for (ByteCursor c(data); c.remaining() >= 8;) {
    const std::int32_t number = c.i32();
    const std::int32_t size = c.i32();
    // An entry with a size below 1 neither gets a record nor moves the address.
    if (size < 1) continue;
    // Pages numbered 0 or below still move the address, so the pages after them keep their places.
    // Example: entries (-5, 256), (8, 16) and (8, 32) place the last page 8 at 0x100 + 256 + 16 =
    // 0x210, and it replaces the first page 8.
    if (number >= 1) {
      header.page_map.insert_or_assign(number,
                                       DwgPageRecord{address, static_cast<std::uint64_t>(size)});
    }
    address += static_cast<std::uint64_t>(size);
  }
  reader.notify(NotificationType::Warning,
                fmt::format("AC18: Read {} page records from page map", header.page_map.size()));
}

Result<void> read_section_map(DwgReader& reader, DwgFileHeader& header,
                              std::span<const std::uint8_t> data) {
  // The fixed part is 0x14 bytes, and only the count at offset 0 is used from it.
  if (data.size() < kSectionMapHeader) return std::unexpected(unexpected_end());
  ByteCursor c(data);
  const std::int32_t count = c.i32();
  // A count below 1 returns before the notification and leaves sections empty.
  if (count < 1) return {};
  c.seek(kSectionMapHeader);
  for (std::int32_t d = 0; d < count; ++d) {
    // Each descriptor is 0x60 bytes: data size (8 bytes), page count, max page size, 4 skipped
    // bytes, encoding, 4 skipped bytes, encryption, then the 64-byte name.
    if (c.remaining() < kDescriptorSize) return std::unexpected(unexpected_end());
    DwgSectionInfo info;
    info.data_size = c.u64();
    const std::uint32_t page_count = c.u32();
    info.max_page_size = c.i32();
    c.skip(4);
    info.encoding = c.i32();
    c.skip(4);
    info.encryption = c.i32();
    info.name = section_name_from_field(c.take(64));
    info.page_count = page_count;
    // A stored page count of 2^31 or more turns negative here, so no page entries are read for it.
    const std::int32_t pages = static_cast<std::int32_t>(page_count);
    if (pages >= 1) {
      // Every entry must be present, so the data bounds the list before it is allocated.
      if (c.remaining() / kPageEntrySize < static_cast<std::uint64_t>(pages)) {
        return std::unexpected(unexpected_end());
      }
      info.pages.reserve(static_cast<std::size_t>(pages));
      for (std::int32_t k = 0; k < pages; ++k) {
        DwgPageCrcInfo page;
        page.page_id = c.i32();
        // The 32-bit size is sign-extended, so a stored -1 becomes 2^64 - 1.
        page.compressed_size = static_cast<std::uint64_t>(std::int64_t{c.i32()});
        page.offset = c.u64();
        // Page entries carry no decompressed size, so each page takes the descriptor's maximum
        // page size.
        page.decompressed_size = static_cast<std::uint64_t>(info.max_page_size);
        info.pages.push_back(page);
      }
    }
    // An unnamed descriptor has already had its page entries read, so the next descriptor still
    // starts at the right place.
    if (!info.name.empty()) header.sections.push_back(std::move(info));
  }
  reader.notify(
      NotificationType::Warning,
      fmt::format("AC18: Read {} section descriptors from section map", header.sections.size()));
  return {};
}

}  // namespace

std::string section_name_from_field(std::span<const std::uint8_t> field) {
  const auto zero = std::find(field.begin(), field.end(), std::uint8_t{0});
  // With no zero byte, find returns end, and all 64 bytes are used.
  return utf8_lossy(field.first(static_cast<std::size_t>(zero - field.begin())));
}

void unscramble_ac18_header(std::span<std::uint8_t> bytes) {
  // The key stream depends only on the byte's position, so running this twice gives back the
  // original bytes.
  std::uint32_t seed = 1;
  for (std::uint8_t& b : bytes) {
    // The unsigned arithmetic wraps modulo 2^32. The seed moves on before the first byte, and bits
    // 16–23 of the seed become the key byte.
    seed = seed * 0x343FDu + 0x269EC3u;
    b ^= static_cast<std::uint8_t>((seed >> 16) & 0xFF);
  }
}

Result<void> read_common_header_fields(DwgReader& reader, DwgFileHeader& header) {
  reader.seek(6);
  // All bytes up to 0x80 are read at once, so a file that ends before 0x80 fails here, even though
  // the last field used ends at 0x27.
  auto fields = reader.read_bytes(0x80 - 6);
  if (!fields) return std::unexpected(fields.error());
  ByteCursor f(*fields);  // from file offset 6
  // The fields sit at these file offsets: maintenance version 0x0B, preview address 0x0D, writer
  // and app maintenance versions 0x11–0x12, code page 0x13, security type 0x18, summary info 0x20
  // and VBA project 0x24.
  f.skip(0x0B - 6);
  header.maintenance_version = f.u8();
  f.skip(1);
  header.preview_address = f.u32();
  header.writer_version = f.u8();
  header.app_maintenance_version = f.u8();
  header.code_page = f.u16();
  f.skip(3);
  header.security_type = f.u32();
  f.skip(4);
  header.summary_info_address = f.u32();
  header.vba_project_address = f.u32();
  return {};
}

Result<void> read_ac18_maps(DwgReader& reader, DwgFileHeader& header) {
  reader.seek(kAc18InnerHeaderOffset);
  auto raw = reader.read_bytes(kAc18InnerHeaderSize);
  if (!raw) return std::unexpected(raw.error());
  std::array<std::uint8_t, kAc18InnerHeaderSize> inner{};
  std::memcpy(inner.data(), raw->data(), inner.size());
  unscramble_ac18_header(inner);
  // The identifier includes its ending zero, so all 12 bytes must match.
  if (!std::equal(kInnerIdentifier.begin(), kInnerIdentifier.end(), inner.begin())) {
    return std::unexpected(DxfError::invalid_format("Invalid AC18 inner file header identifier"));
  }
  // This is set only once the identifier matches; a later failure in either map leaves it set.
  header.ac18_paged = true;
  ByteCursor maps(inner, 0x54);
  // The stored address is relative to 0x100, the same base the page map's running address starts
  // from.
  const std::uint64_t page_map_address = maps.u64() + kPageMapBase;
  const std::uint32_t section_map_id = maps.u32();
  reader.notify(NotificationType::Warning,
                fmt::format("AC18 inner header: page_map_address=0x{:X}, section_map_id={}",
                            page_map_address, section_map_id));

  auto page_map = read_system_page(reader, page_map_address, "page map");
  if (!page_map) return std::unexpected(page_map.error());
  read_page_map(reader, header, *page_map);

  // The id is read as signed to match the page map's keys. Only numbers of 1 or more were stored,
  // so any other id fails the lookup.
  const std::int32_t section_map_page = static_cast<std::int32_t>(section_map_id);
  auto it = header.page_map.find(section_map_page);
  if (it == header.page_map.end()) {
    return std::unexpected(DxfError::invalid_format(
        fmt::format("AC18 section map page {} not found in page records", section_map_page)));
  }
  auto section_map = read_system_page(reader, it->second.address, "section map");
  if (!section_map) return std::unexpected(section_map.error());
  return read_section_map(reader, header, *section_map);
}

}  // namespace draftkit::dwg
