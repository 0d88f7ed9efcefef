// Proxy data: the proxy and stub object records and the package's own registered-class payload
// format. The payload, property and reference types they share with proxy entities live with the
// entities (entities/proxy_payload.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "draftkit/entities/proxy_payload.h"
#include "draftkit/objects/object_common.h"
#include "draftkit/types/byte_cursor.h"
#include "draftkit/types/handle.h"

namespace draftkit {

// ObjectType::Proxy: an object of a class the writing application could not describe.
struct ProxyObject {
  // DWG "class id" of every proxy object.
  static constexpr std::int32_t kProxyClassId = 499;

  std::optional<Handle> xdictionary;
  std::vector<Handle> reactors;
  std::string class_name;
  ProxyPayload data;
  ProxyPayload object_ids;
  std::vector<ProxyObjectReference> references;
  Handle handle;
  Handle owner;
  std::int32_t class_id = kProxyClassId;
  std::int32_t application_class_id = 0;
  std::int32_t drawing_format = 0;
  std::int32_t version = 0;
  std::int32_t maintenance_version = 0;
  bool r13_data_format = false;

  // Splits the joined bytes of a DXF proxy's 310 groups: the last ceil(object_id_bits / 8)
  // bytes (never more than there are) become `object_ids`, the bytes before them `data`.
  // Negative bit counts count as 0, counts above 32 bits saturate.
  void set_dxf_payloads(std::span<const std::uint8_t> joined, std::int64_t data_bits,
                        std::int64_t object_id_bits);
  // Makes `drawing_format`, `version` and `maintenance_version` agree: when a version group was
  // read with a non-zero value the format word is rebuilt from the two halves, otherwise the
  // halves are taken from the format word (the high half keeps its sign).
  void settle_drawing_format(bool version_groups_given) noexcept;
};

// The two payloads the 310 data of a DXF proxy carries, split at the object-id data.
struct DxfProxyPayloads {
  ProxyPayload data;
  ProxyPayload object_ids;
};

// Splits the joined bytes of a DXF proxy's 310 groups: the last ceil(object_id_bits / 8) bytes
// (never more than there are) carry the object ids, the bytes before them the data; both
// payloads are bit streams. Negative bit counts count as 0, counts above 32 bits saturate.
DxfProxyPayloads split_dxf_proxy_bytes(std::span<const std::uint8_t> joined, std::int64_t data_bits,
                                       std::int64_t object_id_bits);

// The drawing-format word of a proxy and its two halves made to agree: when a version group was
// read with a non-zero value the word is rebuilt from the version (low 16 bits) and the
// maintenance version (high 16 bits), otherwise the halves are taken from the word (the high
// half keeps its sign).
void settle_proxy_drawing_format(bool version_groups_given, std::int32_t& drawing_format,
                                 std::int32_t& version, std::int32_t& maintenance_version) noexcept;

// The bytes of a proxy's hexadecimal text: trimmed, read two digits at a time; a pair with a
// character that is not a hexadecimal digit is skipped and an odd last character ignored.
std::vector<std::uint8_t> proxy_hex_bytes(std::string_view hex);

// ObjectType::Stub: an object of a known class kept by its typed properties and raw tail.
struct StubObject {
  std::optional<Handle> xdictionary;
  std::vector<Handle> reactors;
  std::string dxf_name;
  std::string class_name;
  std::vector<SemanticProperty> properties;
  ProxyPayload payload;
  std::vector<ProxyObjectReference> references;
  std::optional<std::vector<std::uint8_t>> raw_data;
  Handle handle;
  Handle owner;
  std::uint64_t type_code = 0;
  std::uint8_t raw_version = kNoRawVersion;
  // Size in bits of the handle stream inside `raw_data` (DWG only).
  std::uint64_t raw_handle_stream_bits = 0;
};

// The decoded form of the package's own registered-class payload.
struct RegisteredClassPayload {
  std::string dxf_name;
  std::string class_name;
  std::vector<SemanticProperty> properties;
  ProxyPayload payload;
};

// Magic that opens a registered-class payload: the text and one zero byte (26 bytes).
inline constexpr std::string_view kRegisteredClassMagic{"DRAFTKIT-REGISTERED-CLASS\0", 26};
inline constexpr std::uint8_t kRegisteredClassFormatVersion = 1;
inline constexpr std::uint32_t kRegisteredClassMaxProperties = 1'000'000;

// One text of a registered-class payload: a little-endian 32-bit byte length and that many
// bytes of UTF-8. None when the bytes are short or not valid UTF-8; the cursor then stays put,
// without an error.
std::optional<std::string> read_length_prefixed_utf8(ByteCursor& cursor);

// Decodes a registered-class payload from a proxy's data, or none when the bytes are not one.
std::optional<RegisteredClassPayload> decode_registered_class_payload(const ProxyPayload& payload);

// Moves a decoded payload into a stub object together with the proxy's own links.
StubObject stub_from_registered_class(RegisteredClassPayload decoded, const ProxyObject& proxy);

}  // namespace draftkit
