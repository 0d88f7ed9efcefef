/*
 * Tests payload chunking and reassembly, the registered-class decoder, DXF byte splitting, hex
 * parsing, format words and reference kinds. Writer, PayloadParts and encode together build one
 * valid registered-class payload in the decoder's field order. Each malformed case changes a
 * single field of that payload or a single byte of its encoding, so every rejection points at one
 * check in the decoder.
 */
#include "draftkit/objects/proxy.h"

#include <bit>
#include <cstring>
#include <numeric>

#include <gtest/gtest.h>

namespace draftkit {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Records hold at most 127 bytes: 300 bytes give 127, 127 and 46. Bit offsets step by 127 * 8 =
// 1016, and the last record's count is 46 * 8 = 368.
TEST(ProxyPayload, ChunksThreeHundredBytes) {
  Bytes bytes(300);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  const ProxyPayload payload = ProxyPayload::from_bytes(bytes, 2400, true);
  ASSERT_EQ(payload.records.size(), 3u);
  const std::uint32_t sizes[] = {127, 127, 46};
  const std::uint32_t offsets[] = {0, 1016, 2032};
  const std::uint32_t counts[] = {1016, 1016, 368};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(payload.records[i].data.size(), sizes[i]);
    EXPECT_EQ(payload.records[i].index, i);
    EXPECT_EQ(payload.records[i].bit_offset, offsets[i]);
    EXPECT_EQ(payload.records[i].bit_count, counts[i]);
  }
  EXPECT_EQ(payload.total_bits, 2400u);
  EXPECT_TRUE(payload.bit_stream);
  EXPECT_EQ(payload.data(), bytes);
}

TEST(ProxyPayload, BitCountsStopAtTheDeclaredTotal) {
  // 200 declared bits over 300 bytes: the first chunk carries all of them, the later ones none,
  // and their offsets stop where the bits ran out.
  const ProxyPayload payload = ProxyPayload::from_bytes(Bytes(300, 0xAB), 200, true);
  ASSERT_EQ(payload.records.size(), 3u);
  EXPECT_EQ(payload.records[0].bit_count, 200u);
  EXPECT_EQ(payload.records[1].bit_offset, 200u);
  EXPECT_EQ(payload.records[1].bit_count, 0u);
  EXPECT_EQ(payload.records[2].bit_count, 0u);
  // 200 bits round up to 25 whole bytes.
  EXPECT_EQ(payload.data(), Bytes(25, 0xAB));
}

TEST(ProxyPayload, EmptyAndPartialBytes) {
  // Empty input produces no records at all.
  EXPECT_TRUE(ProxyPayload::from_bytes({}, 0, true).records.empty());
  EXPECT_TRUE(ProxyPayload::from_bytes({}, 0, true).data().empty());
  // Ten bits over two bytes keep the top two bits of the second byte only.
  EXPECT_EQ(ProxyPayload::from_bytes(Bytes{0xFF, 0xFF}, 10, true).data(), (Bytes{0xFF, 0xC0}));
  // More declared bits than bytes: the missing tail is zero.
  EXPECT_EQ(ProxyPayload::from_bytes(Bytes{1, 2}, 32, true).data(), (Bytes{1, 2, 0, 0}));
}

// The index-1 record is pushed first but applied after index 0, so its bytes 9, 9 at bit offset 8
// overwrite 2 and 3.
TEST(ProxyPayload, ReassemblesByIndexLaterChunksWin) {
  ProxyPayload payload;
  payload.total_bits = 24;
  payload.records.push_back(ProxyPayloadRecord{{9, 9}, 1, 8, 16});
  payload.records.push_back(ProxyPayloadRecord{{1, 2, 3}, 0, 0, 24});
  // Bit offset 4000 is byte 500, which lies past the 3-byte buffer.
  payload.records.push_back(ProxyPayloadRecord{{7}, 5, 4000, 8});  // outside the buffer: skipped
  EXPECT_EQ(payload.data(), (Bytes{1, 9, 9}));
}

// Writes a registered-class payload the way the package stores one.
struct Writer {
  Bytes out;
  void u8(std::uint8_t v) { out.push_back(v); }
  void u16(std::uint16_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void text(std::string_view s) {
    // The length counts bytes, not characters, so multi-byte UTF-8 such as "Größe" is sized
    // correctly.
    u32(static_cast<std::uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  void magic() {
    out.insert(out.end(), kRegisteredClassMagic.begin(), kRegisteredClassMagic.end());
  }
};

// The defaults encode a valid payload: 20 bits over 3 bytes with flag 1, and a count of 9 that
// matches the nine properties encode writes.
struct PayloadParts {
  std::uint8_t version = 1;
  std::uint8_t flag = 1;
  std::uint32_t inner_bits = 20;
  Bytes inner{0xDE, 0xAD, 0xB0};
  std::uint32_t property_count = 9;
  std::uint8_t last_tag = 8;
  bool trailing_byte = false;
};

Bytes encode(const PayloadParts& parts) {
  Writer w;
  w.magic();
  w.u8(parts.version);
  w.text("MYOBJECT");
  w.text("MyObjectClass");
  w.u8(parts.flag);
  w.u32(parts.inner_bits);
  w.u32(static_cast<std::uint32_t>(parts.inner.size()));
  w.out.insert(w.out.end(), parts.inner.begin(), parts.inner.end());
  w.u32(parts.property_count);
  // Writes the shared head of one property: its name, its number stored as two's-complement u32,
  // and its value tag.
  const auto head = [&w](std::string_view name, std::int32_t number, std::uint8_t tag) {
    w.text(name);
    w.u32(std::bit_cast<std::uint32_t>(number));
    w.u8(tag);
  };
  head("label", 1, 0), w.text("Größe");
  // The byte 2 rather than 1 checks that any non-zero byte decodes as true.
  head("on", 2, 1), w.u8(2);
  head("byte", 3, 2), w.u8(200);
  // 0xFFFE is read back as the int16 value -2.
  head("short", 4, 3), w.u16(0xFFFE);
  // 0x80000000 is read back as INT32_MIN.
  head("int", -5, 4), w.u32(0x80000000u);
  head("long", 6, 5), w.u64(std::bit_cast<std::uint64_t>(std::int64_t{-7}));
  head("real", 7, 6), w.u64(std::bit_cast<std::uint64_t>(2.5));
  head("link", 8, 7), w.u64(0x1F);
  // The last tag comes from parts so that a case can replace it with an unknown tag.
  head("blob", 9, parts.last_tag), w.u32(3), w.u8(1), w.u8(2), w.u8(3);
  if (parts.trailing_byte) w.u8(0);
  return w.out;
}

ProxyPayload as_proxy(const Bytes& bytes) {
  // Exactly 8 bits per byte, so reassembly cuts nothing off.
  return ProxyPayload::from_bytes(bytes, static_cast<std::uint32_t>(bytes.size() * 8), true);
}

TEST(RegisteredClassPayload, DecodesEveryFieldAndValueKind) {
  const auto decoded = decode_registered_class_payload(as_proxy(encode({})));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->dxf_name, "MYOBJECT");
  EXPECT_EQ(decoded->class_name, "MyObjectClass");
  EXPECT_EQ(decoded->payload.total_bits, 20u);
  EXPECT_TRUE(decoded->payload.bit_stream);
  // The last byte's low nibble is already zero, so trimming the data to 20 bits leaves 0xB0
  // unchanged.
  EXPECT_EQ(decoded->payload.data(), (Bytes{0xDE, 0xAD, 0xB0}));
  const std::vector<SemanticProperty> expected{
      {"label", 1, SemanticPropertyValue{std::in_place_index<0>, "Größe"}},
      {"on", 2, SemanticPropertyValue{std::in_place_index<1>, true}},
      {"byte", 3, SemanticPropertyValue{std::in_place_index<2>, std::uint8_t{200}}},
      {"short", 4, SemanticPropertyValue{std::in_place_index<3>, std::int16_t{-2}}},
      {"int", -5, SemanticPropertyValue{std::in_place_index<4>, std::int32_t{INT32_MIN}}},
      {"long", 6, SemanticPropertyValue{std::in_place_index<5>, std::int64_t{-7}}},
      {"real", 7, SemanticPropertyValue{std::in_place_index<6>, 2.5}},
      {"link", 8, SemanticPropertyValue{std::in_place_index<7>, Handle{0x1F}}},
      {"blob", 9, SemanticPropertyValue{std::in_place_index<8>, Bytes{1, 2, 3}}},
  };
  EXPECT_EQ(decoded->properties, expected);
}

TEST(RegisteredClassPayload, FlagZeroNeedsWholeBytes) {
  PayloadParts parts;
  parts.flag = 0;
  // 24 bits over 3 bytes meet the whole-byte rule for flag 0.
  parts.inner_bits = 24;
  const auto decoded = decode_registered_class_payload(as_proxy(encode(parts)));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_FALSE(decoded->payload.bit_stream);
}

TEST(RegisteredClassPayload, MalformedPayloadsGiveNone) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const auto with = [](auto change) {
    PayloadParts parts;
    change(parts);
    return encode(parts);
  };
  Bytes bad_magic = encode({});
  bad_magic[0] = 'X';
  Bytes magic_only(kRegisteredClassMagic.begin(), kRegisteredClassMagic.end());
  Bytes missing_zero = encode({});
  // Byte 25 is the magic's closing zero.
  missing_zero[25] = '!';
  Bytes count_over_limit = with([](PayloadParts& p) { p.property_count = 1'000'001; });
  Bytes bad_utf8 = encode({});
  // 0xC0 never occurs in valid UTF-8.
  bad_utf8[31] = 0xC0;  // "MYOBJECT" starts after magic, version and a 4-byte length
  Bytes truncated = encode({});
  truncated.pop_back();
  const std::vector<Case> cases{
      {"bad magic", bad_magic},
      {"magic only, no version", magic_only},
      {"magic without its zero byte", missing_zero},
      {"version 2", with([](PayloadParts& p) { p.version = 2; })},
      {"payload flag 2", with([](PayloadParts& p) { p.flag = 2; })},
      {"flag 0 with bits not 8n", with([](PayloadParts& p) { p.flag = 0; })},
      {"bit count over 8n", with([](PayloadParts& p) { p.inner_bits = 25; })},
      {"property count over the limit", count_over_limit},
      {"trailing byte", with([](PayloadParts& p) { p.trailing_byte = true; })},
      {"unknown value tag", with([](PayloadParts& p) { p.last_tag = 9; })},
      {"fewer properties than present", with([](PayloadParts& p) { p.property_count = 8; })},
      {"more properties than present", with([](PayloadParts& p) { p.property_count = 10; })},
      {"name not UTF-8", bad_utf8},
      {"value cut short", truncated},
      {"empty", Bytes{}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(decode_registered_class_payload(as_proxy(c.bytes)).has_value()) << c.what;
  }
}

TEST(RegisteredClassPayload, DeclaredBitsBeyondTheBytesAreRefusedBeforeReassembly) {
  ProxyPayload payload = as_proxy(encode({}));
  payload.total_bits = 0xFFFFFFF0u;  // would ask for half a gigabyte
  // Rejected at the declared-size check, before any reassembly.
  EXPECT_FALSE(decode_registered_class_payload(payload).has_value());
}

TEST(RegisteredClassPayload, FewerDeclaredBitsThanBytesCutTheData) {
  // The decoder reads the reassembled bytes only: a byte left out by the bit count is missing.
  Bytes bytes = encode({});
  ProxyPayload payload =
      ProxyPayload::from_bytes(bytes, static_cast<std::uint32_t>(bytes.size() * 8 - 8), true);
  EXPECT_FALSE(decode_registered_class_payload(payload).has_value());
}

TEST(RegisteredClassPayload, StubTakesThePayloadAndTheProxyLinks) {
  ProxyObject proxy;
  proxy.handle = Handle{0x40};
  proxy.owner = Handle{0x41};
  proxy.xdictionary = Handle{0x42};
  proxy.reactors = {Handle{0x43}};
  proxy.references = {{Handle{0x44}, ProxyObjectReference::kHardOwner}};
  proxy.data = as_proxy(encode({}));
  auto decoded = decode_registered_class_payload(proxy.data);
  ASSERT_TRUE(decoded.has_value());
  const StubObject stub = stub_from_registered_class(std::move(*decoded), proxy);
  EXPECT_EQ(stub.dxf_name, "MYOBJECT");
  EXPECT_EQ(stub.class_name, "MyObjectClass");
  EXPECT_EQ(stub.properties.size(), 9u);
  EXPECT_EQ(stub.handle, Handle{0x40});
  EXPECT_EQ(stub.owner, Handle{0x41});
  EXPECT_EQ(stub.xdictionary, Handle{0x42});
  EXPECT_EQ(stub.reactors, proxy.reactors);
  EXPECT_EQ(stub.references, proxy.references);
  EXPECT_FALSE(stub.raw_data.has_value());
  EXPECT_EQ(stub.type_code, 0u);
  // The expected 255 is kNoRawVersion, as stub_from_registered_class sets it.
  EXPECT_EQ(stub.raw_version, 255);
}

TEST(LengthPrefixedUtf8, ReadsOrLeavesTheCursor) {
  const Bytes good{3, 0, 0, 0, 'a', 'b', 'c', 'x'};
  ByteCursor cursor{good};
  EXPECT_EQ(read_length_prefixed_utf8(cursor), "abc");
  // 4 length bytes plus 3 text bytes; the trailing 'x' remains unread.
  EXPECT_EQ(cursor.offset(), 7u);

  const Bytes short_text{5, 0, 0, 0, 'a'};
  ByteCursor short_cursor{short_text};
  EXPECT_FALSE(read_length_prefixed_utf8(short_cursor).has_value());
  // A failed text moves the cursor nowhere and leaves no error behind.
  EXPECT_EQ(short_cursor.offset(), 0u);
  EXPECT_TRUE(short_cursor.ok());

  // The length 0xFFFFFFFF cannot be taken from an empty remainder.
  const Bytes huge_length{0xFF, 0xFF, 0xFF, 0xFF};
  ByteCursor huge{huge_length};
  EXPECT_FALSE(read_length_prefixed_utf8(huge).has_value());
}

TEST(ProxyObject, DxfDataSplitsIntoDataAndObjectIds) {
  struct Case {
    std::int64_t id_bits;
    std::size_t data_bytes;
    std::size_t id_bytes;
  };
  // Id bits 0 keep all 10 bytes as data. 20 bits split 7 and 3. 200 bits are capped at all 10
  // bytes. -5 counts as 0.
  const Case cases[] = {{0, 10, 0}, {20, 7, 3}, {200, 0, 10}, {-5, 10, 0}};
  Bytes joined(10);
  std::iota(joined.begin(), joined.end(), std::uint8_t{1});
  for (const Case& c : cases) {
    ProxyObject proxy;
    proxy.set_dxf_payloads(joined, 80, c.id_bits);
    // An empty side produces no records, so its size is counted as 0.
    EXPECT_EQ(proxy.data.records.empty() ? 0u : proxy.data.records[0].data.size(), c.data_bytes)
        << c.id_bits;
    EXPECT_EQ(proxy.object_ids.records.empty() ? 0u : proxy.object_ids.records[0].data.size(),
              c.id_bytes)
        << c.id_bits;
    // The data bit count stays 80 even when fewer data bytes remain.
    EXPECT_EQ(proxy.data.total_bits, 80u);
    EXPECT_TRUE(proxy.data.bit_stream && proxy.object_ids.bit_stream);
  }
  ProxyObject proxy;
  proxy.set_dxf_payloads(joined, 80, 20);
  EXPECT_EQ(proxy.object_ids.data(), (Bytes{8, 9, 0x00}));  // 20 bits: low nibble of 0x0A cleared
}

TEST(ProxyObject, HexTextAndFormatWords) {
  EXPECT_EQ(proxy_hex_bytes(" 0aFfzz1 "), (Bytes{0x0A, 0xFF}));
  // The odd last C is ignored.
  EXPECT_EQ(proxy_hex_bytes("ABC"), (Bytes{0xAB}));

  ProxyObject from_halves;
  from_halves.version = 0x1234;
  from_halves.maintenance_version = 7;
  from_halves.settle_drawing_format(true);
  // 7 << 16 | 0x1234.
  EXPECT_EQ(from_halves.drawing_format, 0x00071234);

  ProxyObject from_word;
  from_word.drawing_format = std::bit_cast<std::int32_t>(0xFFFE0015u);
  from_word.settle_drawing_format(false);
  EXPECT_EQ(from_word.version, 0x15);
  // The high half 0xFFFE is sign-extended to -2.
  EXPECT_EQ(from_word.maintenance_version, -2);
}

// Checks code values on both sides of each tested kind, with 370 and DWG code 6 both giving
// kOther.
TEST(ProxyObjectReference, KindsFromCodes) {
  EXPECT_EQ(ProxyObjectReference::kind_from_dxf_code(330), ProxyObjectReference::kSoftPointer);
  EXPECT_EQ(ProxyObjectReference::kind_from_dxf_code(349), ProxyObjectReference::kHardPointer);
  EXPECT_EQ(ProxyObjectReference::kind_from_dxf_code(350), ProxyObjectReference::kSoftOwner);
  EXPECT_EQ(ProxyObjectReference::kind_from_dxf_code(369), ProxyObjectReference::kHardOwner);
  EXPECT_EQ(ProxyObjectReference::kind_from_dxf_code(370), ProxyObjectReference::kOther);
  EXPECT_EQ(ProxyObjectReference::kind_from_dwg_code(2), ProxyObjectReference::kSoftOwner);
  EXPECT_EQ(ProxyObjectReference::kind_from_dwg_code(5), ProxyObjectReference::kHardPointer);
  EXPECT_EQ(ProxyObjectReference::kind_from_dwg_code(6), ProxyObjectReference::kOther);
}

}  // namespace
}  // namespace draftkit
