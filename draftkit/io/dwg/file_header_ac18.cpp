#include "draftkit/io/dwg/file_header_ac18.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "draftkit/io/dwg/decompressor_ac18.h"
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
  reader.seek(address);
  auto head = reader.read_bytes(kSystemPageHeader);
  if (!head) return std::unexpected(head.error());
  const std::int32_t decompressed = static_cast<std::int32_t>(load_u32(head->data() + 0x04));
  const std::uint32_t compressed = load_u32(head->data() + 0x08);
  const std::uint32_t compression = load_u32(head->data() + 0x0C);
  if (compressed < 1 || compressed > kAc18MaxCompressedSize) {
    return std::unexpected(DxfError::invalid_format(fmt::format(
        "Invalid AC18 {} compressed size: {}", what, static_cast<std::int32_t>(compressed))));
  }
  auto body = reader.read_bytes(compressed);
  if (!body) return std::unexpected(body.error());
  if (compression != 2) return std::vector<std::uint8_t>(body->begin(), body->end());
  // A negative decompressed size cannot be expanded into anything.
  if (decompressed < 0) {
    return std::unexpected(DxfError::invalid_format(
        fmt::format("Invalid AC18 {} decompressed size: {}", what, decompressed)));
  }
  return decompress_ac18(*body, static_cast<std::size_t>(decompressed));
}

void read_page_map(DwgReader& reader, DwgFileHeader& header, std::span<const std::uint8_t> data) {
  std::uint64_t address = kPageMapBase;
  for (std::size_t at = 0; data.size() - at >= 8; at += 8) {
    const std::int32_t number = static_cast<std::int32_t>(load_u32(data.data() + at));
    const std::int32_t size = static_cast<std::int32_t>(load_u32(data.data() + at + 4));
    if (size < 1) continue;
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
  if (data.size() < kSectionMapHeader) return std::unexpected(unexpected_end());
  const std::int32_t count = static_cast<std::int32_t>(load_u32(data.data()));
  if (count < 1) return {};
  std::size_t at = kSectionMapHeader;
  for (std::int32_t d = 0; d < count; ++d) {
    if (data.size() - at < kDescriptorSize) return std::unexpected(unexpected_end());
    const std::uint8_t* p = data.data() + at;
    DwgSectionInfo info;
    info.data_size = load_u64(p);
    const std::uint32_t page_count = load_u32(p + 0x08);
    info.max_page_size = static_cast<std::int32_t>(load_u32(p + 0x0C));
    info.encoding = static_cast<std::int32_t>(load_u32(p + 0x14));
    info.encryption = static_cast<std::int32_t>(load_u32(p + 0x1C));
    info.name = section_name_from_field(std::span(p + 0x20, 64));
    info.page_count = page_count;
    at += kDescriptorSize;
    const std::int32_t pages = static_cast<std::int32_t>(page_count);
    if (pages >= 1) {
      // Every entry must be present, so the data bounds the list before it is allocated.
      if ((data.size() - at) / kPageEntrySize < static_cast<std::uint64_t>(pages)) {
        return std::unexpected(unexpected_end());
      }
      info.pages.reserve(static_cast<std::size_t>(pages));
      for (std::int32_t k = 0; k < pages; ++k) {
        const std::uint8_t* e = data.data() + at;
        DwgPageCrcInfo page;
        page.page_id = static_cast<std::int32_t>(load_u32(e));
        page.compressed_size = static_cast<std::uint64_t>(
            static_cast<std::int64_t>(static_cast<std::int32_t>(load_u32(e + 4))));
        page.offset = load_u64(e + 8);
        page.decompressed_size = static_cast<std::uint64_t>(info.max_page_size);
        info.pages.push_back(page);
        at += kPageEntrySize;
      }
    }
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
  return utf8_lossy(field.first(static_cast<std::size_t>(zero - field.begin())));
}

void unscramble_ac18_header(std::span<std::uint8_t> bytes) {
  std::uint32_t seed = 1;
  for (std::uint8_t& b : bytes) {
    seed = seed * 0x343FDu + 0x269EC3u;
    b ^= static_cast<std::uint8_t>((seed >> 16) & 0xFF);
  }
}

Result<void> read_common_header_fields(DwgReader& reader, DwgFileHeader& header) {
  reader.seek(6);
  auto fields = reader.read_bytes(0x80 - 6);
  if (!fields) return std::unexpected(fields.error());
  const std::uint8_t* f = fields->data() - 6;  // index by file offset
  header.maintenance_version = f[0x0B];
  header.preview_address = load_u32(f + 0x0D);
  header.writer_version = f[0x11];
  header.app_maintenance_version = f[0x12];
  header.code_page = load_u16(f + 0x13);
  header.security_type = load_u32(f + 0x18);
  header.summary_info_address = load_u32(f + 0x20);
  header.vba_project_address = load_u32(f + 0x24);
  return {};
}

Result<void> read_ac18_maps(DwgReader& reader, DwgFileHeader& header) {
  reader.seek(kAc18InnerHeaderOffset);
  auto raw = reader.read_bytes(kAc18InnerHeaderSize);
  if (!raw) return std::unexpected(raw.error());
  std::array<std::uint8_t, kAc18InnerHeaderSize> inner{};
  std::memcpy(inner.data(), raw->data(), inner.size());
  unscramble_ac18_header(inner);
  if (!std::equal(kInnerIdentifier.begin(), kInnerIdentifier.end(), inner.begin())) {
    return std::unexpected(DxfError::invalid_format("Invalid AC18 inner file header identifier"));
  }
  header.ac18_paged = true;
  const std::uint64_t page_map_address = load_u64(inner.data() + 0x54) + kPageMapBase;
  const std::uint32_t section_map_id = load_u32(inner.data() + 0x5C);
  reader.notify(NotificationType::Warning,
                fmt::format("AC18 inner header: page_map_address=0x{:X}, section_map_id={}",
                            page_map_address, section_map_id));

  auto page_map = read_system_page(reader, page_map_address, "page map");
  if (!page_map) return std::unexpected(page_map.error());
  read_page_map(reader, header, *page_map);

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
