/*
 * Reads the AC1021 header. A block at 0x80 is deinterleaved into fixed fields and compressed
 * metadata. The metadata gives the page map's location and sizes and the section map's page id.
 * Each map is read as a system page by read_ac21_system_page and then decoded by its own parser.
 * As in the AC18 path, the page map must be parsed first because it supplies the section map
 * page's address. Page records and section descriptors are added to the DwgFileHeader, and the
 * metadata is stored only once both maps have been read.
 */
#include "draftkit/io/dwg/file_header_ac21.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "draftkit/io/dwg/decompressor_ac21.h"
#include "draftkit/io/dwg/reed_solomon.h"
#include "draftkit/text/code_page.h"
#include "draftkit/types/byte_cursor.h"

namespace draftkit::dwg {

namespace {

constexpr std::size_t kMetadataOffset = 0x20;
constexpr std::size_t kPagesMapEntry = 16;
constexpr std::size_t kDescriptorFixed = 64;
constexpr std::size_t kPageRecord = 56;

Result<void> read_ac21_pages_map(DwgReader& reader, DwgFileHeader& header,
                            std::span<const std::uint8_t> data) {
  // Addresses here are relative and start at 0; kAc21PageBase is added when a page is read.
  std::uint64_t address = 0;
  ByteCursor c(data);
  while (!c.at_end()) {
    // A partial 16-byte entry is an error here, whereas the AC18 page map ignores it.
    if (c.remaining() < kPagesMapEntry) return std::unexpected(unexpected_end());
    const std::int64_t size = c.i64();
    const std::int64_t id = c.i64();
    // An all-zero entry ends the map before the data runs out.
    if (size == 0 && id == 0) break;
    // Every other entry is stored and moves the address, whatever its size or id. Ids -7 and 7
    // share key 7, and the later entry wins.
    header.page_map.insert_or_assign(ac21_page_number(id),
                                     DwgPageRecord{address, static_cast<std::uint64_t>(size)});
    address += static_cast<std::uint64_t>(size);
  }
  reader.notify(NotificationType::Warning,
                fmt::format("AC1021: Read {} page records from page map", header.page_map.size()));
  return {};
}

void read_ac21_section_map(DwgReader& reader, DwgFileHeader& header,
                      std::span<const std::uint8_t> data) {
  ByteCursor c(data);
  // Parsing stops once fewer than 64 bytes remain, and leftover or cut-off data returns no error.
  while (c.remaining() >= kDescriptorFixed) {
    DwgSectionInfo info;
    info.data_size = c.u64();
    info.max_page_size = c.i64();
    info.encryption = c.i64();
    info.hash_code = c.u64();
    // name_length counts the bytes of UTF-16LE text that follow the fixed part.
    const std::int64_t name_length = c.i64();
    c.skip(8);
    info.encoding = c.i64();
    info.page_count = c.i64();
    if (name_length >= 1) {
      // A name longer than the remaining data ends the whole parse, and this descriptor is
      // dropped.
      if (static_cast<std::uint64_t>(name_length) > c.remaining()) break;
      // After decoding, trailing NUL characters are removed, so a stored "AcDb:Header" followed by
      // a zero code unit reads back as "AcDb:Header".
      const auto name = c.take(static_cast<std::size_t>(name_length));
      // An odd last byte is no character of the name.
      info.name = dxf::utf16le_to_utf8(name.first(name.size() & ~std::size_t{1}), false);
      while (!info.name.empty() && info.name.back() == '\0') info.name.pop_back();
    }
    // At most page_count records are read, stopping early when a full 56-byte record is not left.
    // A short map gives fewer pages, with no error.
    for (std::int64_t k = 0; k < info.page_count && c.remaining() >= kPageRecord; ++k) {
      DwgPageCrcInfo page;
      page.offset = c.u64();
      page.size = c.u64();
      page.page_id = c.i64();
      page.decompressed_size = c.u64();
      page.compressed_size = c.u64();
      page.checksum = c.u64();
      page.crc = c.u64();
      reader.notify(NotificationType::Warning,
                    fmt::format("  Section '{}' page {}: CRC=0x{:016X}, Checksum=0x{:016X}, "
                                "CompSize={}, DecompSize={}",
                                info.name, page.page_id, page.crc, page.checksum,
                                page.compressed_size, page.decompressed_size));
      info.pages.push_back(page);
    }
    // The descriptor is kept whenever a name length was given, even when the decoded name is
    // empty.
    if (name_length >= 1) header.sections.push_back(std::move(info));
  }
  reader.notify(
      NotificationType::Warning,
      fmt::format("AC1021: Read {} section descriptors from section map", header.sections.size()));
}

}  // namespace

std::int32_t ac21_page_number(std::int64_t id) {
  // The negation is done in unsigned arithmetic, so INT64_MIN does not overflow, and only the low
  // 32 bits of the magnitude are kept. Examples: -5 gives 5, 0x1'0000'0007 gives 7, and 0xFFFFFFFF
  // gives -1.
  const std::uint64_t magnitude =
      id < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(id) : static_cast<std::uint64_t>(id);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
}

Result<std::vector<std::uint8_t>> read_ac21_system_page(DwgReader& reader, std::uint64_t address,
                                                        std::uint64_t compressed,
                                                        std::uint64_t uncompressed,
                                                        std::uint64_t factor) {
  // The compressed size and correction factor decide the buffer size, the coded size to read and
  // the block count.
  auto layout = ac21_page_layout(compressed, factor, kSystemBlockData);
  if (!layout) return std::unexpected(layout.error());
  const std::uint64_t n = layout->buffer_size;
  // The buffer size is limited before any buffer is allocated; values below 8 or above
  // kAc21MaxSystemPageBuffer are refused.
  if (n < 8 || n > kAc21MaxSystemPageBuffer) {
    return std::unexpected(DxfError::invalid_format(
        fmt::format("Invalid page buffer size: {} (compressed={}, factor={}, aligned={})", n,
                    compressed, factor, layout->aligned)));
  }
  // The destination of a compressed page is sized from the stored uncompressed size, so it is
  // held to the same bound as the buffer.
  if (compressed != uncompressed && uncompressed > kAc21MaxSystemPageBuffer) {
    return std::unexpected(DxfError::invalid_format(fmt::format(
        "Invalid page uncompressed size: {} (compressed={})", uncompressed, compressed)));
  }
  // Every buffer byte comes from at least one coded byte, so a page larger than the whole file is
  // a damaged size or correction factor; it would only size zero-filled buffers.
  if (n > reader.size()) {
    return std::unexpected(DxfError::invalid_format(fmt::format(
        "System page buffer size {} exceeds the file size {}", n, reader.size())));
  }
  std::uint64_t offset = 0;
  // The offset saturates instead of wrapping, so an address near 2^64 cannot wrap around to a
  // small offset at the start of the file.
  if (__builtin_add_overflow(address, kAc21PageBase, &offset)) offset = UINT64_MAX;
  // Exactly coded_size bytes are taken from that offset, whatever the file size.
  const auto coded = reader.read_zero_padded(offset, layout->coded_size);
  return decode_ac21_page(coded, n, layout->block_count, kSystemBlockData, compressed, uncompressed,
                          uncompressed);
}

Result<void> read_ac21_header(DwgReader& reader, DwgFileHeader& header) {
  // The header block follows the plain fields at 0x06–0x7F.
  reader.seek(0x80);
  auto block = reader.read_bytes(kAc21HeaderBlockSize);
  if (!block) return std::unexpected(block.error());
  std::array<std::uint8_t, kAc21HeaderDataSize> data{};
  deinterleave(block->first(kAc21HeaderDataSize), 3, kSystemBlockData, data);

  // The data holds the CRC at 0, the unknown key at 8, the compressed data CRC at 16, the metadata
  // length at 24, and the metadata from 0x20.
  ByteCursor fields(data);
  const std::uint64_t crc = fields.u64();
  const std::uint64_t unknown_key = fields.u64();
  const std::uint64_t data_crc = fields.u64();
  const std::int32_t compr_len = fields.i32();
  header.header_crc = crc;
  header.unknown_key = unknown_key;
  header.compressed_data_crc = data_crc;
  reader.notify(NotificationType::Warning,
                fmt::format("AC1021 header: CRC=0x{:016X}, UnknownKey=0x{:016X}, "
                            "CompressedDataCRC=0x{:016X}, ComprLen={}",
                            crc, unknown_key, data_crc, compr_len));

  std::array<std::uint8_t, Dwg21CompressedMetadata::kByteSize> raw{};
  // A negative length means the metadata is stored as -compr_len plain bytes, capped at the
  // metadata size. Negating in 64 bits keeps INT32_MIN from overflowing, and bytes that are not
  // copied stay zero.
  if (compr_len < 0) {
    const std::size_t n = std::min<std::size_t>(
        static_cast<std::size_t>(-static_cast<std::int64_t>(compr_len)), raw.size());
    std::copy_n(data.begin() + kMetadataOffset, n, raw.begin());
  } else {
    // Otherwise compr_len bytes from offset 0x20 are decompressed into raw.
    decompress_ac21(data, kMetadataOffset, static_cast<std::uint32_t>(compr_len), raw);
  }
  auto metadata = Dwg21CompressedMetadata::from_bytes(raw);
  if (!metadata) return std::unexpected(metadata.error());
  const Dwg21CompressedMetadata& m = *metadata;
  reader.notify(NotificationType::Warning,
                fmt::format("AC1021 Header CRC-64 extracted: 0x{:016X}", m.header_crc64()));
  reader.notify(NotificationType::Warning,
                fmt::format("AC1021 CRC Seeds: CrcSeed=0x{:016X}, CrcSeedEncoded=0x{:016X}, "
                            "RandomSeed=0x{:016X}",
                            m.crc_seed(), m.crc_seed_encoded(), m.random_seed()));
  reader.notify(NotificationType::Warning,
                fmt::format("AC1021 Pages Map CRC: compressed=0x{:016X}, uncompressed=0x{:016X}, "
                            "seed=0x{:016X}",
                            m.pages_map_crc_compressed(), m.pages_map_crc_uncompressed(),
                            m.pages_map_crc_seed()));
  reader.notify(NotificationType::Warning,
                fmt::format("AC1021 Sections Map CRC: compressed=0x{:016X}, "
                            "uncompressed=0x{:016X}, seed=0x{:016X}",
                            m.sections_map_crc_compressed(), m.sections_map_crc_uncompressed(),
                            m.sections_map_crc_seed()));

  // The page map offset comes from the metadata and, like page map addresses, is relative to
  // kAc21PageBase.
  auto pages_map =
      read_ac21_system_page(reader, m.pages_map_offset(), m.pages_map_size_compressed(),
                            m.pages_map_size_uncompressed(), m.pages_map_correction_factor());
  if (!pages_map) return std::unexpected(pages_map.error());
  // A cut-off page map fails here, before the section map is looked up.
  if (auto r = read_ac21_pages_map(reader, header, *pages_map); !r) return r;

  // Unlike page-map ids, which go through ac21_page_number, this id keeps its sign: its low 32
  // bits are read as a signed value.
  const std::int32_t section_map_page =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(m.sections_map_id()));
  auto it = header.page_map.find(section_map_page);
  if (it == header.page_map.end()) {
    return std::unexpected(DxfError::invalid_format(
        fmt::format("Section map page ID {} not found in page records", section_map_page)));
  }
  auto section_map =
      read_ac21_system_page(reader, it->second.address, m.sections_map_size_compressed(),
                            m.sections_map_size_uncompressed(), m.sections_map_correction_factor());
  if (!section_map) return std::unexpected(section_map.error());
  // Section map parsing cannot fail; cut-off data just gives fewer descriptors.
  read_ac21_section_map(reader, header, *section_map);
  // Set only after both maps were read, so any earlier failure leaves header.metadata untouched.
  header.metadata = m;
  return {};
}

}  // namespace draftkit::dwg
