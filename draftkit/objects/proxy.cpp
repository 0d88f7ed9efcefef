/*
 * Decodes and normalises the data that proxy objects carry. For DXF proxies, proxy_hex_bytes turns
 * hex text into bytes, split_dxf_proxy_bytes divides joined bytes into a data payload and an
 * object-id payload, and settle_proxy_drawing_format makes the format word agree with its two
 * version halves. When a proxy's data holds the package's registered-class format,
 * decode_registered_class_payload reads it field by field through one ByteCursor and returns none
 * at the first short read or bad field. stub_from_registered_class then combines the decoded
 * result with the proxy's handles into a StubObject.
 */
#include "draftkit/objects/proxy.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "draftkit/types/numeric.h"
#include "draftkit/types/utf8.h"

namespace draftkit {

// Reads a little-endian u32 length, then takes that many bytes and checks them as UTF-8, working
// on a copy of the cursor.
std::optional<std::string> read_length_prefixed_utf8(ByteCursor& cursor) {
  // Read on a copy, so a text that fails leaves the cursor as it was.
  ByteCursor probe = cursor;
  // A length larger than the remaining bytes makes take fail, which sets only the probe's error
  // state, so the caller's cursor is still ok() afterwards.
  const auto text = probe.take(probe.u32());
  if (!probe.ok() || !is_valid_utf8(text)) return std::nullopt;
  // The consumed position is committed only after both the length and the UTF-8 checks pass.
  cursor = probe;
  return std::string(text.begin(), text.end());
}

namespace {

// The tag is also the variant index, 0 through 8. Fixed-width values are read without their own
// checks; a short read in any case is caught once by the ok() test after the switch.
std::optional<SemanticPropertyValue> read_property_value(ByteCursor& cursor, std::uint8_t tag) {
  std::optional<SemanticPropertyValue> value;
  switch (tag) {
    case 0: {
      // Text fails on its own, because read_length_prefixed_utf8 leaves the cursor without an
      // error.
      auto text = read_length_prefixed_utf8(cursor);
      if (!text) return std::nullopt;
      value.emplace(std::in_place_index<0>, std::move(*text));
      break;
    }
    case 1:
      // Any non-zero byte is true, so a stored 2 decodes as true.
      value.emplace(std::in_place_index<1>, cursor.u8() != 0);
      break;
    case 2:
      value.emplace(std::in_place_index<2>, cursor.u8());
      break;
    case 3:
      value.emplace(std::in_place_index<3>, cursor.i16());
      break;
    case 4:
      value.emplace(std::in_place_index<4>, cursor.i32());
      break;
    case 5:
      value.emplace(std::in_place_index<5>, cursor.i64());
      break;
    case 6:
      value.emplace(std::in_place_index<6>, cursor.f64());
      break;
    case 7:
      value.emplace(std::in_place_index<7>, Handle{cursor.u64()});
      break;
    case 8: {
      // The blob is length-prefixed like text, but its bytes are kept as they are, with no UTF-8
      // check.
      const auto bytes = cursor.take(cursor.u32());
      value.emplace(std::in_place_index<8>, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
      break;
    }
    // Tag 9 or higher rejects the whole payload, not just this property.
    default:
      return std::nullopt;
  }
  if (!cursor.ok()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<RegisteredClassPayload> decode_registered_class_payload(const ProxyPayload& payload) {
  // Rounds the declared bits up to whole bytes: 20 bits need 3 bytes.
  const std::uint64_t declared = (std::uint64_t{payload.total_bits} + 7) / 8;
  // Rejects the payload before data() reassembles anything, so a huge total_bits cannot make it
  // allocate that much. A payload shorter than the magic can never match, so it is rejected here
  // as well.
  if (declared < kRegisteredClassMagic.size() || declared > payload.carried_bytes())
    return std::nullopt;

  const std::vector<std::uint8_t> bytes = payload.data();
  ByteCursor cursor(bytes);
  // The compared magic includes its trailing zero byte. Each char is cast to uint8_t so that bytes
  // above 0x7F compare equal.
  const auto magic = cursor.take(kRegisteredClassMagic.size());
  if (!cursor.ok() ||
      !std::equal(kRegisteredClassMagic.begin(), kRegisteredClassMagic.end(), magic.begin(),
                  [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
    return std::nullopt;
  }
  const std::uint8_t version = cursor.u8();
  if (!cursor.ok() || version != kRegisteredClassFormatVersion) return std::nullopt;

  RegisteredClassPayload out;
  auto dxf_name = read_length_prefixed_utf8(cursor);
  if (!dxf_name) return std::nullopt;
  out.dxf_name = std::move(*dxf_name);
  auto class_name = read_length_prefixed_utf8(cursor);
  if (!class_name) return std::nullopt;
  out.class_name = std::move(*class_name);

  // The inner payload header is its flag, its bit count and its byte count, in that order.
  const std::uint8_t flag = cursor.u8();
  const std::uint32_t bit_count = cursor.u32();
  const std::uint32_t byte_count = cursor.u32();
  if (!cursor.ok() || flag > 1) return std::nullopt;
  // The product is computed in 64 bits so that byte_count * 8 cannot wrap. Example: 3 bytes with
  // 25 bits gives 24 < 25, which is rejected.
  if (std::uint64_t{byte_count} * 8 < bit_count) return std::nullopt;
  // Flag 0 payloads must be whole bytes: 3 bytes need exactly 24 bits.
  if (flag == 0 && std::uint64_t{byte_count} * 8 != bit_count) return std::nullopt;
  const auto inner = cursor.take(byte_count);
  if (!cursor.ok()) return std::nullopt;
  out.payload = ProxyPayload::from_bytes(inner, bit_count, flag == 1);

  const std::uint32_t count = cursor.u32();
  // The limit is checked before the loop. Each counted property must still be present, or a read
  // fails.
  if (!cursor.ok() || count > kRegisteredClassMaxProperties) return std::nullopt;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto name = read_length_prefixed_utf8(cursor);
    if (!name) return std::nullopt;
    const std::int32_t number = cursor.i32();
    const std::uint8_t tag = cursor.u8();
    if (!cursor.ok()) return std::nullopt;
    auto value = read_property_value(cursor, tag);
    if (!value) return std::nullopt;
    out.properties.push_back(SemanticProperty{std::move(*name), number, std::move(*value)});
  }
  // Every byte must be consumed. Leftover bytes, for example from a count lower than the
  // properties actually stored, reject the payload.
  if (!cursor.at_end()) return std::nullopt;
  return out;
}

namespace {
// Returns -1 for any character that is not a hexadecimal digit.
int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::uint32_t bit_count_from(std::int64_t value) noexcept {
  return value < 0 ? 0 : saturating_cast<std::uint32_t>(value);
}
}  // namespace

std::vector<std::uint8_t> proxy_hex_bytes(std::string_view hex) {
  // Only the ends are trimmed. A blank inside the text falls into a pair that is then skipped,
  // which shifts the pairing: "0a ff" gives only 0x0A.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!hex.empty() && blank(hex.front())) hex.remove_prefix(1);
  while (!hex.empty() && blank(hex.back())) hex.remove_suffix(1);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(hex.size() / 2);
  // The i + 1 bound drops an odd last character. Example: " 0aFfzz1 " trims to "0aFfzz1", the
  // pairs 0a and Ff are kept, zz is skipped and the final 1 is ignored.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int hi = hex_value(hex[i]);
    const int lo = hex_value(hex[i + 1]);
    if (hi < 0 || lo < 0) continue;
    bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return bytes;
}

DxfProxyPayloads split_dxf_proxy_bytes(std::span<const std::uint8_t> joined, std::int64_t data_bits,
                                       std::int64_t object_id_bits) {
  const std::uint32_t id_bits = bit_count_from(object_id_bits);
  // Example: 20 id bits take the last 3 bytes. 200 id bits over 10 bytes are capped at all 10
  // bytes, which leaves data empty.
  const std::size_t id_bytes = std::min<std::size_t>(joined.size(), (std::size_t{id_bits} + 7) / 8);
  // Cannot underflow, because id_bytes was capped at joined.size().
  const std::size_t split = joined.size() - id_bytes;
  // The data payload keeps data_bits even when fewer bytes remain for it.
  return DxfProxyPayloads{ProxyPayload::from_bytes(joined.first(split), bit_count_from(data_bits), true),
                          ProxyPayload::from_bytes(joined.subspan(split), id_bits, true)};
}

void ProxyObject::set_dxf_payloads(std::span<const std::uint8_t> joined, std::int64_t data_bits,
                                   std::int64_t object_id_bits) {
  DxfProxyPayloads split = split_dxf_proxy_bytes(joined, data_bits, object_id_bits);
  data = std::move(split.data);
  object_ids = std::move(split.object_ids);
}

void settle_proxy_drawing_format(bool version_groups_given, std::int32_t& drawing_format,
                                 std::int32_t& version, std::int32_t& maintenance_version) noexcept {
  if (version_groups_given) {
    // Both halves are cast to unsigned before shifting. Example: version 0x1234 and maintenance 7
    // give 0x00071234.
    const std::uint32_t word = (static_cast<std::uint32_t>(maintenance_version) << 16) |
                               (static_cast<std::uint32_t>(version) & 0xFFFFu);
    // bit_cast keeps the bit pattern, so a maintenance version of 0x8000 or above gives a negative
    // word.
    drawing_format = std::bit_cast<std::int32_t>(word);
  } else {
    // Example: 0xFFFE0015 gives version 0x15 and, through the sign-extending shift, maintenance
    // version -2.
    version = drawing_format & 0xFFFF;
    maintenance_version = drawing_format >> 16;  // arithmetic shift keeps the sign
  }
}

void ProxyObject::settle_drawing_format(bool version_groups_given) noexcept {
  settle_proxy_drawing_format(version_groups_given, drawing_format, version, maintenance_version);
}

// decoded is taken by value so that its strings, properties and payload can be moved out. The
// proxy's class name, data, object ids, class ids and format fields are not carried over.
StubObject stub_from_registered_class(RegisteredClassPayload decoded, const ProxyObject& proxy) {
  StubObject stub;
  stub.xdictionary = proxy.xdictionary;
  stub.reactors = proxy.reactors;
  stub.dxf_name = std::move(decoded.dxf_name);
  stub.class_name = std::move(decoded.class_name);
  stub.properties = std::move(decoded.properties);
  stub.payload = std::move(decoded.payload);
  stub.references = proxy.references;
  stub.handle = proxy.handle;
  stub.owner = proxy.owner;
  // type_code and raw_version get fixed values, and raw_data stays unset.
  stub.type_code = 0;
  stub.raw_version = kNoRawVersion;
  return stub;
}

}  // namespace draftkit
