// Objects of classes the package does not model: proxy objects with their binary data, and the
// objects of known foreign classes kept as typed properties.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "draftkit/io/dxf/reader/objects/readers.h"
#include "draftkit/io/dxf/reader/pair_property.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {
namespace {

// `is` compares the whole name and `has_length` only its size; "{ACAD_REACTORS" is 14 characters
// and "{ACAD_XDICTIONARY" 17, counting the brace.
constexpr std::string_view kReactorsGroup = "{ACAD_REACTORS";
constexpr std::string_view kXDictionaryGroup = "{ACAD_XDICTIONARY";

// The 102 group a proxy or stub record is in; "}" closes it. The readers tell groups apart by
// their length first, so a group of the reactors' length that is not the reactors group still
// swallows its 330 pairs.
struct BraceGroup {
  std::string name;
  bool open = false;

  // Every value but "}" opens a group, so a second opening replaces the first name instead of
  // nesting; "}" empties the name and closes the group.
  void take(const DxfCodePair& pair) {
    open = pair.text() != "}";
    name.assign(open ? pair.text() : std::string_view());
  }
  bool has_length(std::size_t length) const noexcept { return open && name.size() == length; }
  bool is(std::string_view group) const noexcept { return open && name == group; }
};

// The text is not checked first; the tests show unreadable text such as "zz" giving handle 0, the
// same as "0".
Handle lenient(const DxfCodePair& pair) noexcept {
  return Handle{parse_hex_handle(pair.text())};
}

// A 32-bit value of a proxy: the parsed integer when it fits, a flag as 0 or 1, else `fallback`.
std::int32_t proxy_i32(const DxfCodePair& pair, std::int32_t fallback) noexcept {
  return pair_i32(pair).value_or(fallback);
}

// A bit count: negative or unreadable counts give 0, and no count exceeds 2^31 - 1 (a 64-bit
// count is clamped, not cut to its low bits).
std::int64_t bit_count(const DxfCodePair& pair) noexcept {
  const auto v = pair.as_i64();
  if (!v || *v < 0) return 0;
  // Example: "4294967297" does not fit 32 bits, so it becomes 2147483647, where keeping only the
  // low bits would give 1.
  return std::min<std::int64_t>(*v, std::numeric_limits<std::int32_t>::max());
}

}  // namespace

Result<ProxyObject> read_proxy_object(SectionReader& reader) {
  ProxyObject proxy;
  // Starts at 0, so a record with no 90 pair keeps class 0; an unreadable 90 gives kProxyClassId
  // instead, 499 in the tests.
  proxy.class_id = 0;
  BraceGroup group;
  bool owner_taken = false;
  std::vector<std::uint8_t> bytes;
  std::int64_t data_bits = 0;
  std::int64_t id_bits = 0;
  const auto reference = [&proxy](const DxfCodePair& pair, std::uint8_t kind) {
    proxy.references.push_back(ProxyObjectReference{lenient(pair), kind});
  };
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    switch (pair.raw_code()) {
      case 5:
        // The first handle that reads non-zero wins: "0", "2F", "30" give 0x2F, because a zero
        // result leaves the field open for the next 5.
        if (proxy.handle.value == 0) proxy.handle = lenient(pair);
        break;
      case 70: {
        const auto v = pair.as_i64();
        const auto b = pair.as_bool();
        // True for a non-zero integer that fits 16 bits or for a value that reads as a true flag;
        // "1" in the tests gives true.
        proxy.r13_data_format = (v && *v != 0 && *v >= std::numeric_limits<std::int16_t>::min() &&
                                 *v <= std::numeric_limits<std::int16_t>::max()) ||
                                (b && *b);
        break;
      }
      case 71:
        proxy.version = proxy_i32(pair, 0);
        break;
      case 95:
        proxy.drawing_format = proxy_i32(pair, 0);
        break;
      case 97:
        proxy.maintenance_version = proxy_i32(pair, 0);
        break;
      case 90:
        proxy.class_id = proxy_i32(pair, ProxyObject::kProxyClassId);
        break;
      case 91:
        proxy.application_class_id = proxy_i32(pair, ProxyObject::kProxyClassId);
        break;
      case 93:
      case 161:
        data_bits = bit_count(pair);
        break;
      case 96:
      case 162:
        id_bits = bit_count(pair);
        break;
      case 310:
        append_hex_bytes(pair.text(), bytes);
        break;
      case 102:
        group.take(pair);
        break;
      case 330:
        // Inside any group of the reactors' length only the exact name collects handles, so a 330
        // under "{ACAD_REACTORX" is dropped; a 330 in a group of another length, such as "{OTHER",
        // is dropped too.
        if (group.has_length(kReactorsGroup.size())) {
          if (group.is(kReactorsGroup)) proxy.reactors.push_back(lenient(pair));
        } else if (!group.open) {
          // Only the first 330 outside every group is the owner; each later one there is kept as a
          // soft-pointer reference.
          if (owner_taken) {
            reference(pair, ProxyObjectReference::kSoftPointer);
          } else {
            owner_taken = true;
            proxy.owner = lenient(pair);
          }
        }
        break;
      case 340:
        if (!group.open) reference(pair, ProxyObjectReference::kHardPointer);
        break;
      case 350:
        if (!group.open) reference(pair, ProxyObjectReference::kSoftOwner);
        break;
      case 360:
        // Same length test as for 330; outside groups a 360 becomes a hard-owner reference, inside
        // any other group it is dropped.
        if (group.has_length(kXDictionaryGroup.size())) {
          if (group.is(kXDictionaryGroup)) proxy.xdictionary = lenient(pair);
        } else if (!group.open) {
          reference(pair, ProxyObjectReference::kHardOwner);
        }
        break;
      default:
        break;
    }
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // The bit counts take effect only here, after all pairs, so their position relative to the 310
  // data does not matter; the tests show the id-bit count deciding how many trailing bytes go to
  // object_ids.
  proxy.set_dxf_payloads(bytes, data_bits, id_bits);
  // The flag tells whether 71 or 97 supplied the parts; the tests show a lone 95 split into
  // version and maintenance version, while 71 with 97 rebuild the drawing format.
  proxy.settle_drawing_format(proxy.version != 0 || proxy.maintenance_version != 0);
  return proxy;
}

Result<StubObject> read_stub_object(SectionReader& reader, std::string_view name) {
  StubObject stub;
  stub.dxf_name.assign(name);
  stub.class_name.assign(dxf_class_cpp_name(name));
  stub.payload.bit_stream = true;
  BraceGroup group;
  std::string subclass;
  bool owner_taken = false;
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    switch (pair.raw_code()) {
      // The 100 marker is not kept itself; it labels the properties after it, and pairs before the
      // first marker get an empty subclass.
      case 100:
        subclass.assign(pair.text());
        return {};
      case 102:
        group.take(pair);
        return {};
      case 5:
        // As in the proxy reader, the first non-zero handle wins, but a zero read still consumes
        // its pair; once the handle is set, later 5 pairs fall through to the properties.
        if (stub.handle.value == 0) {
          stub.handle = lenient(pair);
          return {};
        }
        break;
      case 330:
        // Unlike the proxy reader, only the exact group name counts here; a 330 in any other
        // group, or after the owner, is kept as a property.
        if (group.is(kReactorsGroup)) {
          stub.reactors.push_back(lenient(pair));
          return {};
        }
        if (!group.open && !owner_taken) {
          owner_taken = true;
          stub.owner = lenient(pair);
          return {};
        }
        break;
      case 360:
        if (group.is(kXDictionaryGroup)) {
          stub.xdictionary = lenient(pair);
          return {};
        }
        break;
      default:
        break;
    }
    // Every pair not consumed above lands here, typed by pair_to_property under the latest
    // subclass; the tests show a 330 becoming a handle and a 40 a double.
    stub.properties.push_back(pair_to_property(subclass, pair));
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return stub;
}

}  // namespace draftkit::dxf
