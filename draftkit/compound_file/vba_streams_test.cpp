/*
 * Exercises the VBA stream decoders with hand-built bytes: table-driven containers covering each
 * failure the decompressor checks, the per-container and shared output caps, directory record
 * typing, zero padding and truncation, module grouping, the split at the text offset, and the
 * code-page table. The test::vba_container and test::dir_record helpers build well-formed inputs,
 * while hand-written containers spell header words out little-endian, so 0x02, 0xB0 is header
 * 0xB002. Each table case names itself in the failure message so a failing entry can be found.
 */
#include <gtest/gtest.h>

#include "draftkit/compound_file/compound_file_test_support.h"
#include "draftkit/compound_file/vba_streams.h"

namespace draftkit {
namespace {

using test::ascii_bytes;
using test::ByteVector;
using test::dir_record;

// Joins parts in order, laying records one after another as the directory stream stores them.
ByteVector concat(std::initializer_list<ByteVector> parts) {
  ByteVector out;
  for (const ByteVector& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(VbaContainer, Decompresses) {
  struct Case {
    const char* what;
    ByteVector input;
    std::optional<ByteVector> output;
  };
  // Header 0x3002 is a raw chunk of 3 bytes and 0xB0 sets the compressed bit. In "reaching before
  // the chunk", flags 0x02 give literal 'a' then token 0x1000, offset 2 after one byte; "first in
  // the chunk" has offset 1 after none; "a byte left over" ends with a byte too short for a
  // header.
  const Case cases[] = {
      {"empty input", {}, std::nullopt},
      {"wrong signature", {0x02}, std::nullopt},
      {"signature alone", {0x01}, ByteVector{}},
      {"uncompressed chunk", {0x01, 0x02, 0x30, 'a', 'b', 'c'}, ascii_bytes("abc")},
      // "ab" then a copy token: offset 2, length 5 ("ababa").
      {"copy token", {0x01, 0x04, 0xB0, 0x04, 'a', 'b', 0x02, 0x10}, ascii_bytes("abababa")},
      {"copy token first in the chunk", {0x01, 0x02, 0xB0, 0x01, 0x00, 0x00}, std::nullopt},
      {"copy token reaching before the chunk",
       {0x01, 0x03, 0xB0, 0x02, 'a', 0x00, 0x10},
       std::nullopt},
      {"copy token without its second byte", {0x01, 0x02, 0xB0, 0x02, 'a', 0x00}, std::nullopt},
      {"signature bits not 011", {0x01, 0x02, 0x20, 'a', 'b', 'c'}, std::nullopt},
      {"chunk past the end", {0x01, 0x03, 0x30, 'a', 'b', 'c'}, std::nullopt},
      {"a byte left over", {0x01, 0x02, 0x30, 'a', 'b', 'c', 0x00}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decompress_vba_container(c.input), c.output) << c.what;
  }
  // 10000 bytes exceed one chunk's 4096, so the round trip crosses chunk boundaries.
  const ByteVector long_text(10000, 'x');
  EXPECT_EQ(decompress_vba_container(test::vba_container(long_text)), long_text);
}

// Chunks of one literal and a copy token repeating it to 4096 bytes.
ByteVector repeated(std::uint8_t byte, std::size_t chunks) {
  // Worked: each chunk header 0xB003 carries four bytes, flags 0x02, the literal and token 0x0FFF,
  // whose offset is 1 and length 4098, trimmed to 4095, so every chunk gives exactly 4096 bytes.
  ByteVector out{0x01};
  for (std::size_t i = 0; i < chunks; ++i)
    out.insert(out.end(), {0x03, 0xB0, 0x02, byte, 0xFF, 0x0F});
  return out;
}

TEST(VbaContainer, OutputIsCappedPerContainerAndPerBudget) {
  EXPECT_EQ(decompress_vba_container(repeated('z', 2)), ByteVector(8192, 'z'));
  // One chunk more than 64 MiB / 4096 overshoots the cap by 4096 bytes.
  EXPECT_EQ(decompress_vba_container(repeated('z', kVbaMaxDecompressed / 4096 + 1)), std::nullopt);
  // A directory far past any real one decodes to nothing, however harmless its bytes.
  EXPECT_FALSE(VbaDirectoryStream::decode(repeated(0, kVbaMaxDirectory / 4096 + 1)));
  // 32768 zeros stay within the cap and are all padding.
  EXPECT_TRUE(VbaDirectoryStream::decode(repeated(0, 8)));

  // 8 bytes leave 2 of the 10; the second 8 bytes exceed 2, so the call fails and zeroes the
  // budget.
  std::size_t budget = 10;
  EXPECT_EQ(decompress_vba_container(test::vba_container(ByteVector(8, 'a')), budget),
            ByteVector(8, 'a'));
  EXPECT_EQ(budget, 2u);
  EXPECT_EQ(decompress_vba_container(test::vba_container(ByteVector(8, 'a')), budget),
            std::nullopt);
  EXPECT_EQ(budget, 0u);
}

TEST(VbaDirectory, DecodesRecords) {
  // Record 4 is stored before record 3 yet decodes with code page 1250, where 0xE9 is é.
  const ByteVector records = concat({
      dir_record(9, {1, 0, 0, 0, 7, 0}),   // version: stored size 4, six data bytes
      dir_record(4, {'P', 'r', 0xE9, 0}),  // project name in the project code page
      dir_record(3, {0xE2, 0x04}),         // code page 1250
      dir_record(64, {'H', 0, 'i', 0, 0, 0, 'x', 0}),
      dir_record(2, {1, 2, 3}),  // not four bytes: stays raw
      dir_record(16, {}),
      dir_record(200, {9}),
  });
  const auto dir = VbaDirectoryStream::decode(test::vba_container(records));
  ASSERT_TRUE(dir);
  EXPECT_EQ(dir->code_page, 1250);
  ASSERT_EQ(dir->records.size(), 7u);
  const auto& r = dir->records;
  EXPECT_EQ(std::get<RawDirectoryRecord::Version>(r[0].value), (RawDirectoryRecord::Version{1, 7}));
  EXPECT_EQ(std::get<RawDirectoryRecord::CodePageText>(r[1].value).text, "Pr\xC3\xA9");
  EXPECT_EQ(BinaryRecord::join(r[1].raw), (ByteVector{'P', 'r', 0xE9, 0}));
  EXPECT_EQ(std::get<std::uint16_t>(r[2].value), 1250);
  // The 'x' after the zero unit is not part of the text.
  EXPECT_EQ(std::get<RawDirectoryRecord::Utf16Text>(r[3].value).text, "Hi");
  EXPECT_TRUE(std::holds_alternative<RawDirectoryRecord::RawOnly>(r[4].value));
  EXPECT_EQ(BinaryRecord::join(r[4].raw), (ByteVector{1, 2, 3}));
  EXPECT_TRUE(std::holds_alternative<RawDirectoryRecord::EmptyMarker>(r[5].value));
  EXPECT_TRUE(std::holds_alternative<RawDirectoryRecord::RawOnly>(r[6].value));
  EXPECT_EQ(BinaryRecord::join(dir->compressed), test::vba_container(records));
}

TEST(VbaDirectory, PaddingAndTruncation) {
  const ByteVector record = dir_record(4, ascii_bytes("P"));
  struct Case {
    const char* what;
    ByteVector records;
    bool decodes;
  };
  // Zero padding after the record is ignored; in "nonzero padding" the zeros read as an id and the
  // lone 1 cannot fill a size field; dropping the record's last byte leaves its payload short.
  const Case cases[] = {
      {"zero padding", concat({record, ByteVector(5, 0)}), true},
      {"nonzero padding", concat({record, {0, 0, 1}}), false},
      {"record past the end", ByteVector(record.begin(), record.end() - 1), false},
      {"no records", {}, true},
  };
  for (const Case& c : cases) {
    const auto dir = VbaDirectoryStream::decode(test::vba_container(c.records));
    EXPECT_EQ(dir.has_value(), c.decodes) << c.what;
    if (dir) {
      // With no record 3 the default 1252 remains.
      EXPECT_EQ(dir->code_page, 1252) << c.what;
    }
  }
  // The text lacks the 0x01 signature.
  EXPECT_FALSE(VbaDirectoryStream::decode(ascii_bytes("not compressed")));
}

TEST(VbaDirectory, ModuleDescriptors) {
  // "Old" gives way to "M1" from record 71; the second module has neither 26 nor 50 and is dropped
  // at its 43; M3 gets offset 0 because that 43 reset the 0x20.
  const ByteVector records = concat({
      dir_record(25, ascii_bytes("Old")),
      dir_record(71, {'M', 0, '1', 0}),  // a later name replaces the earlier one
      dir_record(26, ascii_bytes("Stream1")),
      dir_record(49, {0x10, 0, 0, 0}),
      dir_record(43, {}),
      dir_record(25, ascii_bytes("NoStream")),  // ends without a stream name
      dir_record(49, {0x20, 0, 0, 0}),
      dir_record(43, {}),
      dir_record(25, ascii_bytes("M3")),
      dir_record(50, {'S', 0, '3', 0}),
      dir_record(43, {}),
  });
  const auto dir = VbaDirectoryStream::decode(test::vba_container(records));
  ASSERT_TRUE(dir);
  const std::vector<VbaModuleDescriptor> expected{{"M1", "Stream1", 0x10, 1252},
                                                  {"M3", "S3", 0, 1252}};
  EXPECT_EQ(dir->module_descriptors(), expected);
}

TEST(VbaModule, DecodesFromTheTextOffset) {
  // Three cached bytes precede the container, so offset 3 lands on its signature.
  const ByteVector stream = concat({{1, 2, 3}, test::vba_container({'A', 0xC4})});
  const auto module = VbaModuleStream::decode(stream, 3, 1251);
  ASSERT_TRUE(module);
  EXPECT_EQ(module->source, "A\xD0\x94");  // windows-1251 0xC4 is U+0414
  EXPECT_EQ(BinaryRecord::join(module->cached), (ByteVector{1, 2, 3}));
  EXPECT_EQ(BinaryRecord::join(module->compressed_source),
            ByteVector(stream.begin() + 3, stream.end()));
  EXPECT_EQ(module->decompressed_length, 2u);
  EXPECT_EQ(module->text_offset, 3u);
  EXPECT_EQ(module->code_page, 1251);

  // An offset at the end leaves an empty source, one beyond it is rejected at once, and offset 2
  // starts at byte 3 instead of 0x01.
  EXPECT_FALSE(VbaModuleStream::decode(stream, static_cast<std::uint32_t>(stream.size()), 1252));
  EXPECT_FALSE(
      VbaModuleStream::decode(stream, static_cast<std::uint32_t>(stream.size() + 1), 1252));
  EXPECT_FALSE(VbaModuleStream::decode(stream, 2, 1252));
}

TEST(VbaText, CodePages) {
  struct Case {
    std::uint16_t code_page;
    ByteVector bytes;
    std::string text;
  };
  // 0xFF 0xFE and 0xFE 0xFF are the UTF-16 little- and big-endian byte-order marks, overriding
  // 1252 as the UTF-8 mark overrides 1251.
  const Case cases[] = {
      {866, {0x80}, "\xD0\x90"},            // А
      {874, {0xA1}, "\xE0\xB8\x81"},        // ก
      {932, {0x82, 0xA0}, "\xE3\x81\x82"},  // あ
      {936, {0xC4, 0xE3}, "\xE4\xBD\xA0"},  // 你
      {949, {0xB0, 0xA1}, "\xEA\xB0\x80"},  // 가
      {950, {0xA4, 0x40}, "\xE4\xB8\x80"},  // 一
      {1250, {0x8A}, "\xC5\xA0"},           // Š
      {1251, {0xC0}, "\xD0\x90"},           // А
      {1252, {0x80}, "\xE2\x82\xAC"},       // €
      {1253, {0xC1}, "\xCE\x91"},           // Α
      {1254, {0xD0}, "\xC4\x9E"},           // Ğ
      {1255, {0xE0}, "\xD7\x90"},           // א
      {1256, {0xC7}, "\xD8\xA7"},           // ا
      {1257, {0xC0}, "\xC4\x84"},           // Ą
      {1258, {0xC3}, "\xC4\x82"},           // Ă
      {65001, {0xC3, 0xA9}, "\xC3\xA9"},
      {437, {0x80}, "\xE2\x82\xAC"},                       // not listed: windows-1252
      {1251, {0xEF, 0xBB, 0xBF, 0xC3, 0xA9}, "\xC3\xA9"},  // a byte-order mark wins
      {1252, {0xFF, 0xFE, 'A', 0}, "A"},
      {1252, {0xFE, 0xFF, 0, 'A'}, "A"},
      {65001, {0xC3}, "\xEF\xBF\xBD"},  // malformed: U+FFFD
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_vba_text(c.bytes, c.code_page), c.text) << c.code_page;
  }
}

}  // namespace
}  // namespace draftkit
