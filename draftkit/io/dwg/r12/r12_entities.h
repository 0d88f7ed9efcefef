// The three entity sections of an AC1009 drawing (entities, blocks, extras): variable-length
// records between two sentinels, each turned into a DXF entity record.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dwg/r12/r12_records.h"

namespace draftkit::dwg::r12 {

using Sentinel = std::array<std::uint8_t, 16>;

struct SectionSentinels {
  Sentinel start;
  Sentinel end;  // every byte of `start` inverted
};

inline constexpr Sentinel inverted(const Sentinel& s) {
  Sentinel out{};
  for (std::size_t i = 0; i < s.size(); ++i) out[i] = static_cast<std::uint8_t>(~s[i]);
  return out;
}

inline constexpr Sentinel kEntitiesStart = {0xC4, 0x6E, 0x68, 0x54, 0xF8, 0x6E, 0x33, 0x30,
                                            0x63, 0x3E, 0xC1, 0x85, 0x2A, 0xDC, 0x94, 0x01};
inline constexpr Sentinel kBlocksStart = {0x72, 0x2B, 0x7D, 0xEC, 0x3E, 0x8C, 0x88, 0x6C,
                                          0x7A, 0x72, 0x0A, 0xFD, 0xC8, 0x6C, 0x84, 0x26};
inline constexpr Sentinel kExtrasStart = {0xD5, 0xF9, 0xD3, 0xBB, 0x0A, 0xA9, 0x69, 0xA6,
                                          0xCD, 0x1C, 0x87, 0xC7, 0xEE, 0x80, 0x4B, 0x17};
inline constexpr SectionSentinels kEntitiesSentinels{kEntitiesStart, inverted(kEntitiesStart)};
inline constexpr SectionSentinels kBlocksSentinels{kBlocksStart, inverted(kBlocksStart)};
inline constexpr SectionSentinels kExtrasSentinels{kExtrasStart, inverted(kExtrasStart)};

// The records of the section whose content is `size` bytes from `start`, in file order. When
// `offsets` is given, it receives the section offset of each record returned, in the same order
// (block table records find their definitions by it).
Result<std::vector<EntityRecord>> read_entity_section(std::span<const std::uint8_t> file,
                                                      std::uint32_t start, std::uint32_t size,
                                                      std::uint32_t prelude,
                                                      const SectionSentinels& sentinels,
                                                      const R12NameLists& names,
                                                      std::string_view code_page,
                                                      std::vector<std::uint32_t>* offsets = nullptr);

// Appends the pairs of one extended-data block.
Result<void> read_extended_data(std::span<const std::uint8_t> bytes, const R12NameLists& names,
                                const dxf::LegacyEncoding& encoding, EntityRecord& record);

// Appends the fields of the entity's type (the record's name), read from `cursor`.
Result<void> read_entity_fields(ByteCursor& cursor, EntityRecord& record, std::uint8_t type,
                                const R12NameLists& names, const dxf::LegacyEncoding& encoding,
                                std::uint16_t type_flags, std::uint8_t entity_flags,
                                double elevation);

}  // namespace draftkit::dwg::r12
