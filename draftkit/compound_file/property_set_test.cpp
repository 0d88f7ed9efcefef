/*
 * Tests the property-set decoder on streams built by property_stream. The tests cover each size
 * and count check that rejects a stream, the sorting of properties and the code-page handling,
 * scalar and vector values, and the dictionary of property id 0. Each built section stores its
 * values in the order given, padded to four bytes, so the decoder's reordering by offset and by id
 * shows in the results.
 */
#include <gtest/gtest.h>

#include "draftkit/compound_file/compound_file_test_support.h"
#include "draftkit/compound_file/property_set.h"

namespace draftkit {
namespace {

using ByteVector = std::vector<std::uint8_t>;
using Value = CompoundPropertyValue;

// Appends a 32-bit word, least significant byte first.
void put32(ByteVector& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
ByteVector le32(std::initializer_list<std::uint32_t> words) {
  ByteVector b;
  for (const std::uint32_t w : words) put32(b, w);
  return b;
}
using test::operator+;

struct Prop {
  std::uint32_t id;
  ByteVector value;  // type word first
};

// A property-set stream with one section per list, values in the given order.
ByteVector property_stream(const std::vector<std::vector<Prop>>& sections) {
  // The byte-order mark, then version 0.
  ByteVector out{0xFE, 0xFF, 0, 0};
  put32(out, 2);         // system identifier
  // Eight header bytes so far, so resizing to 24 writes the 16-byte CLSID.
  out.resize(24, 0xAB);  // CLSID
  put32(out, static_cast<std::uint32_t>(sections.size()));
  std::vector<ByteVector> bodies;
  for (const auto& props : sections) {
    ByteVector values;
    ByteVector pairs;
    // The size and count words plus one 8-byte pair per property; value offsets are
    // section-relative and begin right after this head.
    const std::size_t head = 8 + props.size() * 8;
    for (const Prop& p : props) {
      put32(pairs, p.id);
      put32(pairs, static_cast<std::uint32_t>(head + values.size()));
      values = values + p.value;
      // Pads each value to four bytes so the next offset is aligned.
      values.resize((values.size() + 3) / 4 * 4, 0);
    }
    ByteVector body;
    // The section size covers the head and every padded value.
    put32(body, static_cast<std::uint32_t>(head + values.size()));
    put32(body, static_cast<std::uint32_t>(props.size()));
    bodies.push_back(body + pairs + values);
  }
  // The first section follows the 28-byte header and one 20-byte entry per section.
  std::size_t offset = out.size() + sections.size() * 20;
  for (const ByteVector& body : bodies) {
    out.resize(out.size() + 16, 0x11);  // FMTID
    put32(out, static_cast<std::uint32_t>(offset));
    offset += body.size();
  }
  for (const ByteVector& body : bodies) out = out + body;
  return out;
}

ByteVector code_page_string(std::string_view text) {
  // Type 30, then the length of the text, with no terminator written.
  ByteVector b = le32({30, static_cast<std::uint32_t>(text.size())});
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

const Value::CodePageString& cps(const Value& v) {
  return std::get<Value::CodePageString>(v.value);
}

TEST(PropertySet, RejectsWhatDoesNotFit) {
  // One section with property 2, an Int32 of 7. The section starts at 48, its pair sits at 56 and
  // 60, and the value lies at 64; the whole stream is 72 bytes.
  const ByteVector good = property_stream({{{2, le32({3, 7})}}});
  ASSERT_TRUE(CompoundPropertySetStream::decode(good));
  auto with_word = [&](std::size_t at, std::uint32_t v) {
    ByteVector b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return b;
  };
  const std::size_t section = 28 + 20;
  struct Case {
    const char* what;
    ByteVector bytes;
  };
  // Offset 24 is the section count; 3 sections need 28 + 60 = 88 bytes, more than 72. Offset 44 is
  // the section offset. section + 4 is the property count, and 3 pairs need 24 bytes where only 16
  // fit. section + 12 is the first value's offset.
  const Case cases[] = {
      {"27 bytes", ByteVector(good.begin(), good.begin() + 27)},
      {"no byte-order mark", with_word(0, 0)},
      {"65 sections", with_word(24, 65)},
      {"section list past the end", with_word(24, 3)},
      {"section offset past the end", with_word(44, 4000)},
      {"section shorter than 8 bytes", with_word(section, 7)},
      {"property count 1,000,001", with_word(section + 4, 1'000'001)},
      {"pairs past the section", with_word(section + 4, 3)},
      {"value beyond the section", with_word(section + 12, 400)},
  };
  for (const Case& c : cases) EXPECT_FALSE(CompoundPropertySetStream::decode(c.bytes)) << c.what;
}

TEST(PropertySet, SortsPropertiesAndAppliesTheSectionCodePage) {
  // Section 0 stores ids in the order 5, 2, 1; property 1 is an Int16 naming code page 1251, which
  // then applies to the other strings of that section only.
  const ByteVector stream = property_stream({
      {{5, code_page_string("\xC0\xE1")}, {2, code_page_string("\xC2")}, {1, le32({2, 1251})}},
      {{2, code_page_string("\xC0")}},
  });
  const auto set = CompoundPropertySetStream::decode(stream);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->version, 0);
  EXPECT_EQ(set->system_identifier, 2u);
  ASSERT_EQ(set->sections.size(), 2u);
  const auto& props = set->sections[0].properties;
  ASSERT_EQ(props.size(), 3u);
  EXPECT_EQ(props[0].id, 1u);
  EXPECT_EQ(props[1].id, 2u);
  EXPECT_EQ(props[2].id, 5u);
  EXPECT_EQ(cps(props[2].value).text, "\xD0\x90\xD0\xB1");  // "Аб" in windows-1251
  EXPECT_EQ(cps(props[2].value).code_page, 1251);
  EXPECT_EQ(cps(props[1].value).text, "\xD0\x92");
  // The other section has no code page of its own: windows-1252.
  EXPECT_EQ(cps(set->sections[1].properties[0].value).text, "\xC3\x80");
  EXPECT_EQ(cps(set->sections[1].properties[0].value).code_page, 1252);
}

TEST(PropertySet, CodePage1200IsUtf16) {
  const auto set = CompoundPropertySetStream::decode(property_stream(
      {{{1, le32({2, 1200})}, {3, le32({30, 6}) + ByteVector{'O', 0, 'K', 0, 0, 0}}}}));
  ASSERT_TRUE(set);
  EXPECT_EQ(cps(set->sections[0].properties[1].value).text, "OK");
}

TEST(PropertyValue, Scalars) {
  struct Case {
    const char* what;
    ByteVector bytes;
    Value expected;
  };
  // Type 2 reads only 2 of the 4 bytes, so 0xFFFE gives -2. "short int32" has 2 bytes where 4 are
  // needed and becomes Raw. "under four bytes" has no type word, so it gives an empty Raw.
  const Case cases[] = {
      {"int16", le32({2, 0xFFFE}), {Value::Int16{-2}}},
      {"int32", le32({3, 0xFFFFFFFF}), {Value::Int32{-1}}},
      {"bool", le32({11, 1}), {Value::Bool{true}}},
      {"uint32", le32({19, 9}), {Value::UInt32{9}}},
      {"float64", le32({5, 0, 0x3FF00000}), {Value::Float64{1.0}}},
      {"file time", le32({64, 1, 2}), {Value::FileTime{0x200000001}}},
      {"empty code-page string", le32({30, 0}), {Value::CodePageString{}}},
      {"utf-16 string", le32({31, 3, 'A' | ('B' << 16), 0}), {Value::Utf16String{"AB"}}},
      {"blob", le32({65, 2, 0x0201}), {Value::Blob{{{{1, 2}, 0}}}}},
      {"clipboard", le32({71, 6, 0xFFFFFFFF, 0x0A09}), {Value::ClipboardData{-1, {{{9, 10}, 0}}}}},
      {"short int32", ByteVector{3, 0, 0, 0, 1, 2}, {Value::Raw{3, {{{1, 2}, 0}}}}},
      {"unknown type", le32({99, 5}), {Value::Raw{99, {{{5, 0, 0, 0}, 0}}}}},
      {"under four bytes", ByteVector{1, 2}, {Value::Raw{}}},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_property_value(c.bytes), c.expected) << c.what;
}

TEST(PropertyValue, Vectors) {
  // Two code-page strings of 1 and 5 bytes: the second starts on the next 4-byte boundary.
  const ByteVector strings = le32({0x101E, 2, 1}) + ByteVector{'a', 0, 0, 0} + le32({5}) +
                             ByteVector{'h', 'e', 'l', 'l', 0};
  const auto value = decode_property_value(strings);
  const auto& vec = std::get<Value::Vector>(value.value);
  EXPECT_EQ(vec.element_type, 30);
  ASSERT_EQ(vec.values.size(), 2u);
  EXPECT_EQ(cps(vec.values[0]).text, "a");
  EXPECT_EQ(cps(vec.values[1]).text, "hell");

  // Counts far beyond the bytes give no more elements than the bytes hold.
  for (const std::uint32_t type : {0x1003U, 0x1000U}) {
    // With 16 bytes at most 2 elements fit: two Int32 for 0x1003, and two Empty for 0x1000, which
    // never advance.
    const auto big = decode_property_value(le32({type, 2'000'000, 1, 2}));
    EXPECT_LE(std::get<Value::Vector>(big.value).values.size(), 2u) << type;
  }
  // The type word alone is under 8 bytes, so the vector has no count and no values.
  EXPECT_TRUE(std::get<Value::Vector>(decode_property_value(le32({0x1003})).value).values.empty());
}

TEST(PropertyValue, Dictionary) {
  // Three entries are declared. "Ab" with its zero is 3 bytes, so the second entry starts on the
  // next 4-byte boundary, at 16. The third declares 100 name bytes and is dropped.
  const ByteVector dict = le32({3, 2, 3}) + ByteVector{'A', 'b', 0, 0} + le32({7, 1}) +
                          ByteVector{'Z', 0, 0, 0} + le32({9, 100});
  const auto set = CompoundPropertySetStream::decode(property_stream({{{0, dict}}}));
  ASSERT_TRUE(set);
  const auto& entries =
      std::get<Value::Dictionary>(set->sections[0].properties[0].value.value).entries;
  const std::vector<CompoundDictionaryEntry> expected{{2, "Ab"}, {7, "Z"}};
  EXPECT_EQ(entries, expected);  // the third entry's name runs past the end
}

}  // namespace
}  // namespace draftkit
