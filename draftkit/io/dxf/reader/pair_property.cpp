/*
 * Turns a group pair into a semantic property: the value type of the pair's code picks the kind,
 * and the pair's parsed value fills it, or the zero value of that kind when parsing gives nothing.
 */
#include "draftkit/io/dxf/reader/pair_property.h"

#include <cstdint>
#include <string>
#include <vector>

#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {
namespace {

// The low bits of the parsed integer, as the narrow kinds keep it.
std::uint64_t low_bits(const DxfCodePair& pair) noexcept {
  // Text that does not parse as an integer counts as 0; a negative value keeps its
  // two's-complement bits, so "-1" masked to a byte gives 255 and "300" gives 300 & 0xFF = 44.
  return static_cast<std::uint64_t>(pair.as_i64().value_or(0));
}

SemanticPropertyValue property_value(const DxfCodePair& pair) {
  switch (group_code_value_type(pair.raw_code())) {
    case GroupCodeValueType::None:
    case GroupCodeValueType::String:
      return std::string(pair.text());
    case GroupCodeValueType::Bool:
      return pair.as_bool().value_or(false);
    case GroupCodeValueType::Byte:
      return static_cast<std::uint8_t>(low_bits(pair) & 0xFFu);
    case GroupCodeValueType::Int16:
      return static_cast<std::int16_t>(static_cast<std::uint16_t>(low_bits(pair) & 0xFFFFu));
    case GroupCodeValueType::Int32:
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(low_bits(pair) & 0xFFFFFFFFu));
    case GroupCodeValueType::Int64:
      return pair.as_i64().value_or(0);
    case GroupCodeValueType::Double:
      return pair.as_f64().value_or(0.0);
    case GroupCodeValueType::Handle:
      return Handle(pair.as_handle().value_or(0));
    case GroupCodeValueType::BinaryChunk: {
      std::vector<std::uint8_t> bytes;
      append_hex_bytes(pair.text(), bytes);
      return bytes;
    }
  }
  // Reached only for a value type outside the cases above; the pair keeps its text.
  return std::string(pair.text());
}

}  // namespace

SemanticProperty pair_to_property(std::string_view subclass, const DxfCodePair& pair) {
  return SemanticProperty{std::string(subclass), pair.raw_code(), property_value(pair)};
}

}  // namespace draftkit::dxf
