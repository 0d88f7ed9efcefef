// The annotation context of a multileader (the "CONTEXT_DATA{" block with its "LEADER{" roots and
// "LEADER_LINE{" lines), read for the MULTILEADER entity and for the multileader context-data
// object alike, and the value rules both multileader records share.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "draftkit/entities/multileader_entities.h"
#include "draftkit/io/dxf/reader/section_reader.h"

namespace draftkit::dxf {

// A colour word of the multileader records: the top byte 0xC0, 0xC1, 0xC2, 0xC3 or 0xC8 names the
// method; any other word is 0 (by block), 256 (by layer), 1..255 (an index) or a true colour.
Color multileader_color(std::uint32_t word) noexcept;
// The colour of a pair whose integer fits 32 bits signed or unsigned; none otherwise.
std::optional<Color> pair_multileader_color(const DxfCodePair& pair) noexcept;

// A 16-bit value kept when it is one of `kept`, else `other` (the clamps of the enumerated
// settings); a value that is no 16-bit integer changes nothing.
inline void set_mleader_choice(const DxfCodePair& pair, std::uint16_t& target,
                       std::initializer_list<std::int16_t> kept, std::uint16_t other) noexcept {
  const auto v = pair_i16(pair);
  if (!v) return;
  target = other;
  for (const std::int16_t k : kept) {
    if (*v == k) target = static_cast<std::uint16_t>(k);
  }
}

// A boolean setting (codes 290 to 299 carry one); any other value changes nothing.
inline void set_mleader_flag(const DxfCodePair& pair, bool& target) noexcept {
  if (const auto v = pair.as_bool()) target = *v;
}

// Attachment settings: 0 to 10 kept, anything else 2.
constexpr std::uint16_t clamp_attachment(std::int32_t value) noexcept {
  return value >= 0 && value <= 10 ? static_cast<std::uint16_t>(value) : 2;
}
inline void set_mleader_attachment(const DxfCodePair& pair, std::uint16_t& target) noexcept {
  if (const auto v = pair_i16(pair)) target = clamp_attachment(*v);
}

// Called after the 300 pair that opens the block. Fills `context` from the block's codes (fields
// the block does not set keep their values; roots are appended) and stops after the closing 301,
// before a code 0 pair (given back) or at the end of the input. Errors come from the stream only;
// `context` may then hold part of the block.
Result<void> read_mleader_context_data(SectionReader& reader, MultiLeaderContextData& context);

}  // namespace draftkit::dxf
