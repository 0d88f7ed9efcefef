/*
 * Tests for the proxy and stub object readers. Each case builds a record's group-code pairs as DXF
 * text, reads them with read_one through the reader under test and checks the resulting fields.
 * The last test runs a whole objects section, so that a proxy carrying the package's own class
 * data can come back as a stub. The cases trace the edge rules: clamped bit counts, the first
 * usable handle winning, brace groups told apart by length, and leftover pairs kept as typed
 * properties.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/entities/entities_test_support.h"
#include "draftkit/io/dxf/reader/objects/readers.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;
using test::read_one;

// Runs only read_proxy_object over the text, so no section dispatch is involved.
ProxyObject proxy_from(const test::Pairs& pairs) {
  return read_one(dxf_text(pairs), [](SectionReader& r) { return read_proxy_object(r); });
}

std::size_t carried(const ProxyPayload& payload) {
  return static_cast<std::size_t>(payload.carried_bytes());
}

TEST(ProxyObjectReader, DataSplitsByTheSecondBitCount) {
  struct Case {
    const char* id_bits;  // group 96, or null for none
    std::size_t data_bytes;
    std::size_t trailing_bytes;
  };
  // Ten bytes and 80 data bits throughout. With 20 id bits the last 3 bytes go to object_ids,
  // since 20 bits round up to 3 whole bytes. With 200 the count asks for more bytes than exist, so
  // all 10 go there. "-4" reads as 0 and takes none.
  const Case cases[] = {{nullptr, 10, 0}, {"20", 7, 3}, {"200", 0, 10}, {"-4", 10, 0}};
  for (const Case& c : cases) {
    test::Pairs pairs{{93, "80"}, {310, "00010203040506"}, {310, "070809"}};
    if (c.id_bits != nullptr) pairs.emplace_back(96, c.id_bits);
    const ProxyObject proxy = proxy_from(pairs);
    EXPECT_EQ(carried(proxy.data), c.data_bytes) << (c.id_bits ? c.id_bits : "none");
    EXPECT_EQ(carried(proxy.object_ids), c.trailing_bytes) << (c.id_bits ? c.id_bits : "none");
    EXPECT_EQ(proxy.data.total_bits, 80u);
  }
  // A 64-bit count is clamped to the largest 31-bit value, not cut to its low bits.
  const ProxyObject large = proxy_from({{161, "4294967297"}, {162, "99999999999"}, {310, "0102"}});
  EXPECT_EQ(large.data.total_bits, 2147483647u);
  EXPECT_EQ(large.object_ids.total_bits, 2147483647u);
  // The clamped id count still covers both bytes of "0102", so both go to object_ids.
  EXPECT_EQ(carried(large.object_ids), 2u);
}

TEST(ProxyObjectReader, NumbersFormatAndReferences) {
  // A lone 95 is split: 131099 is 2 * 65536 + 27, giving version 27 and maintenance version 2;
  // "abc" in 90 falls back to class 499.
  const ProxyObject plain = proxy_from({{95, "131099"}, {90, "abc"}});
  EXPECT_EQ(plain.version, 27);
  EXPECT_EQ(plain.maintenance_version, 2);
  EXPECT_EQ(plain.class_id, 499);
  // With no 90 pair at all the class stays at its starting 0.
  EXPECT_EQ(proxy_from({}).class_id, 0);

  // When 71 and 97 are given they rebuild the drawing format as 3 * 65536 + 5 = 196613, replacing
  // the 95 value.
  const ProxyObject built =
      proxy_from({{95, "131099"}, {71, "5"}, {97, "3"}, {91, "12"}, {70, "1"}});
  EXPECT_EQ(built.drawing_format, 196613);
  EXPECT_EQ(built.application_class_id, 12);
  EXPECT_TRUE(built.r13_data_format);

  // Covers each group rule: the zero handle is skipped, "{ACAD_REACTORX" has the reactors' length
  // and swallows its 330, and everything inside "{OTHER" is dropped.
  const ProxyObject linked = proxy_from({{5, "0"},
                                         {5, "2F"},
                                         {5, "30"},
                                         {102, "{ACAD_REACTORS"},
                                         {330, "1"},
                                         {102, "}"},
                                         {102, "{ACAD_REACTORX"},
                                         {330, "2"},
                                         {102, "}"},
                                         {102, "{ACAD_XDICTIONARY"},
                                         {360, "3"},
                                         {102, "}"},
                                         {102, "{OTHER"},
                                         {340, "4"},
                                         {330, "5"},
                                         {102, "}"},
                                         {330, "A"},
                                         {330, "B"},
                                         {340, "C"},
                                         {350, "D"},
                                         {360, "E"}});
  EXPECT_EQ(linked.handle, Handle{0x2F});
  EXPECT_EQ(linked.reactors, std::vector<Handle>{Handle{1}});
  EXPECT_EQ(linked.xdictionary, Handle{3});
  // The first 330 outside groups is the owner; B, C, D and E then become references of the four
  // kinds in reading order.
  EXPECT_EQ(linked.owner, Handle{0xA});
  EXPECT_EQ(linked.references,
            (std::vector<ProxyObjectReference>{{Handle{0xB}, ProxyObjectReference::kSoftPointer},
                                               {Handle{0xC}, ProxyObjectReference::kHardPointer},
                                               {Handle{0xD}, ProxyObjectReference::kSoftOwner},
                                               {Handle{0xE}, ProxyObjectReference::kHardOwner}}));
}

TEST(StubObjectReader, PairsBecomePropertiesUnderTheirSubclass) {
  const StubObject stub =
      read_one(dxf_text({{5, "zz"},
                         {5, "1A"},
                         {5, "1B"},
                         {102, "{ACAD_REACTORS"},
                         {330, "7"},
                         {102, "}"},
                         {330, "8"},
                         {330, "9"},
                         {100, "AcDbThing"},
                         {40, "2.5"},
                         {1001, "APP"},
                         {1000, "x"}}),
               [](SectionReader& r) { return read_stub_object(r, "mcdbcontainer2"); });
  EXPECT_EQ(stub.dxf_name, "mcdbcontainer2");
  EXPECT_EQ(stub.class_name, "McDbContainer2");
  EXPECT_EQ(stub.handle, Handle{0x1A});  // "zz" gave 0 and let the next 5 try
  EXPECT_EQ(stub.owner, Handle{8});
  EXPECT_EQ(stub.reactors, std::vector<Handle>{Handle{7}});
  EXPECT_TRUE(stub.payload.bit_stream);
  // The third 5 and the second free 330 fall through as properties with an empty subclass; after
  // the 100 marker every pair, even the 1001 application group, carries AcDbThing.
  const std::vector<SemanticProperty> expected{
      {"", 5, SemanticPropertyValue(std::string("1B"))},
      {"", 330, SemanticPropertyValue(Handle{9})},
      {"AcDbThing", 40, SemanticPropertyValue(2.5)},
      {"AcDbThing", 1001, SemanticPropertyValue(std::string("APP"))},
      {"AcDbThing", 1000, SemanticPropertyValue(std::string("x"))}};
  EXPECT_EQ(stub.properties, expected);
}

// The package's own class data inside a proxy: magic, version, two names, flag, an empty inner
// payload and no properties. Gives the hexadecimal text and the bit count.
std::pair<std::string, std::string> registered_class_hex() {
  // The magic bytes come first, then a one-byte format version, then each text as a little-endian
  // 32-bit length followed by its bytes.
  std::vector<std::uint8_t> bytes(kRegisteredClassMagic.begin(), kRegisteredClassMagic.end());
  const auto u32 = [&bytes](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const auto text = [&](std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
  };
  bytes.push_back(kRegisteredClassFormatVersion);
  text("MYOBJECT");
  text("MyObjectClass");
  bytes.push_back(1);
  u32(0);
  u32(0);
  u32(0);
  std::string hex;
  // Two upper-case hex digits per byte, the form 310 pairs carry; the bit count is the whole byte
  // count times eight.
  for (const std::uint8_t b : bytes) hex += fmt::format("{:02X}", b);
  return {hex, std::to_string(bytes.size() * 8)};
}

TEST(ProxyObjectReader, RegisteredClassComesBackAsItsStub) {
  const auto [hex, bits] = registered_class_hex();
  CadDocument document = CadDocument::create();
  // Two proxies in one section: 40 carries the registered-class data and 41 only a single zero
  // byte.
  XDataRecorder stream{DxfTextReader(dxf_text({{0, "ACAD_PROXY_OBJECT"},
                                               {5, "40"},
                                               {330, "C"},
                                               {93, bits},
                                               {310, hex},
                                               {0, "ACAD_PROXY_OBJECT"},
                                               {5, "41"},
                                               {93, "8"},
                                               {310, "00"},
                                               {0, "ENDSEC"}}))};
  SectionReader reader(stream);
  ASSERT_TRUE(read_objects_section(reader, document).has_value());
  // The section reader, not read_proxy_object, turns the proxy into a stub named from its data,
  // keeping the owner from its 330.
  const StubObject* stub = object_as<StubObject>(document.objects.at(Handle{0x40}));
  ASSERT_NE(stub, nullptr);
  EXPECT_EQ(stub->dxf_name, "MYOBJECT");
  EXPECT_EQ(stub->class_name, "MyObjectClass");
  EXPECT_EQ(stub->owner, Handle{0xC});
  // A proxy whose data is not the registered layout stays a proxy.
  EXPECT_NE(object_as<ProxyObject>(document.objects.at(Handle{0x41})), nullptr);
}

}  // namespace
}  // namespace draftkit::dxf
