// What the file header of an AC1012 or later drawing yields: where its sections are.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "draftkit/io/dwg/dwg21_metadata.h"
#include "draftkit/io/dwg/dwg_version.h"

namespace draftkit::dwg {

// Offset and size of one section of an AC1012-AC1015 file (the stored 32-bit values
// sign-extended).
struct SectionLocator {
  std::int64_t offset = 0;
  std::int64_t size = 0;
  bool operator==(const SectionLocator&) const = default;
};

// One page of a section of the paged layouts.
struct DwgPageCrcInfo {
  std::int64_t page_id = 0;             // AC18: the page number
  std::uint64_t offset = 0;             // start offset in the section
  std::uint64_t size = 0;               // AC18: 0
  std::uint64_t decompressed_size = 0;  // AC18: the section's maximum page size
  std::uint64_t compressed_size = 0;    // AC18: the page's data size from the section map
  std::uint64_t checksum = 0;           // AC18: 0
  std::uint64_t crc = 0;                // AC18: 0
  bool operator==(const DwgPageCrcInfo&) const = default;
};

// One section descriptor of the section map of the paged layouts.
struct DwgSectionInfo {
  std::string name;
  std::vector<DwgPageCrcInfo> pages;
  std::uint64_t data_size = 0;     // decompressed size of the whole section
  std::int64_t max_page_size = 0;  // largest decompressed size of one page
  std::int64_t encryption = 0;
  std::uint64_t hash_code = 0;  // 0 for AC18
  std::int64_t encoding = 0;    // AC18: 2 = pages compressed; AC1021: 1 = pages stored plain
  std::int64_t page_count = 0;  // as stored in the descriptor
  bool operator==(const DwgSectionInfo&) const = default;
};

// File address and size of one page of the page map. AC1021 addresses are relative: the page
// begins at file offset address + 0x480.
struct DwgPageRecord {
  std::uint64_t address = 0;
  std::uint64_t size = 0;
  bool operator==(const DwgPageRecord&) const = default;
};

// Created empty by the read driver for each read and filled by the file-header reader of the
// release's family; the section assembly reads it.
struct DwgFileHeader {
  std::string version_text;
  DwgVersion version;
  std::uint8_t maintenance_version = 0;
  std::uint32_t preview_address = 0;  // taken as signed by the driver; 0 or negative means none
  std::uint16_t code_page = 0;

  // AC1012 to AC1015.
  std::map<std::string, SectionLocator> section_locators;
  std::int64_t object_section_base = 0;

  // Paged layouts (AC1018 and later).
  bool ac18_paged = false;
  std::uint8_t writer_version = 0;
  std::uint8_t app_maintenance_version = 0;
  std::uint32_t security_type = 0;
  std::uint32_t summary_info_address = 0;
  std::uint32_t vba_project_address = 0;
  absl::flat_hash_map<std::int32_t, DwgPageRecord> page_map;
  std::vector<DwgSectionInfo> sections;

  // AC1021.
  std::optional<Dwg21CompressedMetadata> metadata;
  std::optional<std::uint64_t> header_crc;
  std::optional<std::uint64_t> unknown_key;
  std::optional<std::uint64_t> compressed_data_crc;
};

}  // namespace draftkit::dwg
