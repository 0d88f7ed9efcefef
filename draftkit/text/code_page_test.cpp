/*
 * Tests of the code-page layer: mapping DWG numbers and $DWGCODEPAGE names to encodings, the
 * table-driven DOS and Johab codecs, converter-backed encodings with byte-order marks, UTF-16LE
 * conversion and the "\U+" / "\M+" escape decoders. Most tests are tables of input and expected
 * output. Each failure message carries the input, so the broken row is named. One test reads a
 * whole DXF to check that the header's code page governs the entity text that follows it.
 */
#include "draftkit/text/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "draftkit/io/dxf/reader/dxf_reader.h"
#include "draftkit/io/dxf/reader/dxf_text_test_support.h"

namespace draftkit::dxf {
namespace {

// Takes ints so hex values and character literals can sit in one list; each is truncated to its
// low byte.
std::vector<std::uint8_t> bytes(std::initializer_list<int> list) {
  std::vector<std::uint8_t> out;
  for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

// Builds the string up to the first NUL, so it cannot carry an embedded U+0000; the NUL test
// builds its expected value with an explicit length instead.
std::string u8(const char8_t* s) {
  return std::string(reinterpret_cast<const char*>(s));
}

TEST(CodePageTest, DwgCodePageNumbersMapToEncodings) {
  struct Case {
    std::int32_t number;
    std::string_view encoding;
  };
  // Out-of-range numbers (0, 45, -3) give windows-1252, and so do 1, 2 and 43, whose names
  // ("ASCII", "ISO8859-1", "unicode" in the name-to-number test) have no encoding of their own.
  const Case cases[] = {
      {30, "windows-1252"}, {0, "windows-1252"}, {45, "windows-1252"}, {-3, "windows-1252"},
      {43, "windows-1252"}, {1, "windows-1252"}, {2, "windows-1252"},  {10, "windows-1254"},
      {11, "DOS437"},       {21, "DOS869"},      {22, "Shift_JIS"},    {23, "macintosh"},
      {25, "EUC-KR"},       {26, "Johab"},       {27, "IBM866"},       {29, "windows-1251"},
      {31, "GBK"},          {37, "windows-874"}, {41, "Big5"},         {44, "windows-1258"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encoding_from_dwg_code_page(c.number).name(), c.encoding) << c.number;
  }
  // Names are returned for any number, even where the encoding falls back.
  EXPECT_EQ(dwg_code_page_name(29), "ANSI_1251");
  EXPECT_EQ(dwg_code_page_name(0), "ANSI_1252");
  EXPECT_EQ(dwg_code_page_name(45), "ANSI_1252");
}

TEST(CodePageTest, NamesMapToEncodings) {
  struct Case {
    std::string_view name;
    std::optional<std::string_view> encoding;
  };
  // Lookup lower-cases ASCII only and matches whole names, so "IsO_8859-15" matches while
  // "cp1252", "ansi1252" and a trailing space do not; Unicode names give none just as unknown ones
  // do.
  const Case cases[] = {
      {"ANSI_1251", "windows-1251"},
      {"iso_8859-15", "ISO-8859-15"},
      {"IsO_8859-15", "ISO-8859-15"},
      {"ISO8859-9", "windows-1254"},
      {"UTF-8", std::nullopt},
      {"unicode", std::nullopt},
      {"cp1252", std::nullopt},  // unknown: the caller keeps its encoding
      {"", std::nullopt},
      {"ansi1252", std::nullopt},
      {"dos864", "DOS864"},
      {"JOHAB", "Johab"},
      {"KOI8-U", "KOI8-U"},
      {"ansi_949", "EUC-KR"},
      {"dos932", "Shift_JIS"},
      {"ansi_950", "Big5"},
      {"iso8859-1", "windows-1252"},
      {"ANSI_1251 ", std::nullopt},  // whole names only
  };
  for (const auto& c : cases) {
    const auto e = encoding_from_code_page(c.name);
    // ASSERT stops the test on a mismatch, so *c.encoding below is never read when it is empty.
    ASSERT_EQ(e.has_value(), c.encoding.has_value()) << c.name;
    if (e) {
      EXPECT_EQ(e->name(), *c.encoding) << c.name;
    }
  }
}

// The drawing's code page switches the decoding of an old release only when it names an
// encoding; otherwise the encoding chosen before the header (here windows-1251) stays.
TEST(CodePageTest, DrawingCodePageAppliesOnlyWhenKnown) {
  struct Case {
    std::string_view code_page;
    std::string expected;
  };
  // Byte 0xC1 reads as Greek alpha in windows-1253, as Á in windows-1252 and as Б in the
  // windows-1251 set up through the reader options, so each expected letter shows which encoding
  // decoded the text.
  const Case cases[] = {
      {"ANSI_1253", u8(u8"\u0391")},  // Greek capital alpha
      {"ansi_1252", u8(u8"\u00C1")},
      {"cp1252", u8(u8"\u0411")},     // unknown: still windows-1251
      {"", u8(u8"\u0411")},
      {"UTF-8", u8(u8"\u0411")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code_page);
    // AC1015 is older than AC1021, so the TEXT value is read as code-page bytes rather than UTF-8.
    const std::string text = test::dxf_text({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"},
                                             {9, "$DWGCODEPAGE"}, {3, c.code_page}, {0, "ENDSEC"},
                                             {0, "SECTION"}, {2, "ENTITIES"}, {0, "TEXT"}, {5, "2A0"},
                                             {1, "\xC1"}, {0, "ENDSEC"}, {0, "EOF"}});
    auto stream = open_dxf_stream(text);
    ASSERT_TRUE(stream.has_value());
    DxfReaderOptions options;
    options.code_page = "ANSI_1251";
    auto document = DxfReader(std::move(*stream), std::move(options)).read();
    ASSERT_TRUE(document.has_value()) << document.error().message();
    // The header keeps the name exactly as written, even when it named no encoding.
    EXPECT_EQ(document->header.DWGCODEPAGE, c.code_page);
    // The handle matches the "2A0" written in group 5 above.
    const EntityType* entity = document->entity(Handle{0x2A0});
    ASSERT_NE(entity, nullptr);
    ASSERT_NE(entity->get_if<Text>(), nullptr);
    EXPECT_EQ(entity->get_if<Text>()->value, c.expected);
  }
}

TEST(CodePageTest, NamesMapToDwgNumbers) {
  struct Case {
    std::string_view name;
    std::uint16_t number;
  };
  // Unknown and empty names both give 30, the same number a name like "ansi1252" gets.
  const Case cases[] = {
      {"ansi1252", 30},   {"DOS866", 27},   {"", 30},         {"whatever", 30}, {"ASCII", 1},
      {"iso_8859-9", 10}, {"ISO8859-1", 2}, {"ansi_932", 22}, {"dos950", 24},   {"unicode", 43},
      {"ANSI1258", 44},   {"ansi_874", 37}, {"gb2312", 31},   {"korean", 25},   {"johab", 26},
  };
  for (const auto& c : cases) EXPECT_EQ(dwg_code_page_index(c.name), c.number) << c.name;
}

TEST(CodePageTest, DosTablesDecode) {
  struct Case {
    std::uint16_t page;
    std::vector<std::uint8_t> input;
    std::string text;
    bool error;
  };
  // Some rows also carry an ASCII byte after an unmapped one, checking that decoding resumes after
  // the U+FFFD; in 864 even byte 0x25 is not '%'.
  const Case cases[] = {
      {437, bytes({0x80, 0x41}), u8(u8"\u00C7A"), false},
      {437, bytes({0xE1, 0xFF}), u8(u8"\u00DF\u00A0"), false},
      {850, bytes({0xD5}), u8(u8"\u0131"), false},
      {852, bytes({0x85}), u8(u8"\u016F"), false},
      {855, bytes({0x80}), u8(u8"\u0452"), false},
      {857, bytes({0xD5, 0x41}), u8(u8"\uFFFDA"), true},
      {864, bytes({0x25}), u8(u8"\u066A"), false},
      {864, bytes({0xFF}), u8(u8"\uFFFD"), true},
      {869, bytes({0x80}), u8(u8"\uFFFD"), true},
      {869, bytes({0x86}), u8(u8"\u0386"), false},
      {865, bytes({0xAF}), u8(u8"\u00A4"), false},
  };
  for (const auto& c : cases) {
    const auto e = LegacyEncoding::dos(c.page);
    ASSERT_TRUE(e) << c.page;
    const DecodedText d = e->decode(c.input);
    EXPECT_EQ(d.text, c.text) << c.page;
    EXPECT_EQ(d.had_errors, c.error) << c.page;
  }
  // 866 is served by StandardEncoding::Ibm866, so it is not among the DOS table pages.
  EXPECT_FALSE(LegacyEncoding::dos(866));
}

TEST(CodePageTest, DosEncodingReversesTheTable) {
  const auto e = LegacyEncoding::dos(437);
  // Encoding looks each character up in the same table used for decoding, so 0x80 and U+00C7 map
  // to each other in both directions.
  const EncodedText ok = e->encode(u8(u8"\u00C7a\u2591"));
  EXPECT_EQ(ok.bytes, bytes({0x80, 'a', 0xB0}));
  EXPECT_FALSE(ok.had_errors);
  const EncodedText bad = e->encode(u8(u8"\u20AC"));
  EXPECT_EQ(bad.bytes, bytes({'?'}));
  EXPECT_TRUE(bad.had_errors);
  // 864 keeps '%' for U+066A, so a plain percent sign has no byte.
  EXPECT_EQ(LegacyEncoding::dos(864)->encode(u8(u8"\u066A%")).bytes, bytes({0x25, '?'}));
}

TEST(CodePageTest, JohabDecodesAndEncodes) {
  struct Case {
    std::vector<std::uint8_t> input;
    std::string text;
    bool error;
  };
  // Vectors checked against an independent Johab codec.
  const Case cases[] = {
      {bytes({0x88, 0x61}), u8(u8"\uAC00"), false},
      {bytes({0xD3, 0xBD}), u8(u8"\uD7A3"), false},
      {bytes({0xD0, 0x65, 0x8B, 0x69}), u8(u8"\uD55C\uAE00"), false},
      {bytes({0x88, 0x41}), u8(u8"\u3131"), false},
      {bytes({0x84, 0x44}), u8(u8"\u3133"), false},
      {bytes({0x84, 0x61}), u8(u8"\u314F"), false},
      {bytes({0x84, 0x41}), u8(u8"\u3000"), false},
      {bytes({0xD9, 0x31}), u8(u8"\u3000"), false},
      {bytes({0xD9, 0x67}), u8(u8"\u00A7"), false},
      {bytes({0xE0, 0x31}), u8(u8"\u4F3D"), false},
      {bytes({0xF9, 0xFE}), u8(u8"\u8A70"), false},
      {bytes({0x41, 0xD8, 0xA1}), u8(u8"A\uFFFD\uFFFD"), true},
      {bytes({0xDA, 0xB1}), u8(u8"\uFFFD\uFFFD"), true},
      {bytes({0x88}), u8(u8"\uFFFD"), true},
      {bytes({0x80, 0x41}), u8(u8"\uFFFDA"), true},
  };
  const LegacyEncoding johab = LegacyEncoding::johab();
  for (const auto& c : cases) {
    const DecodedText d = johab.decode(c.input);
    EXPECT_EQ(d.text, c.text) << testing::PrintToString(c.input);
    EXPECT_EQ(d.had_errors, c.error) << testing::PrintToString(c.input);
  }
  struct EncodeCase {
    std::string text;
    std::vector<std::uint8_t> output;
  };
  const EncodeCase encodes[] = {
      {u8(u8"\uAC00"), bytes({0x88, 0x61})},       {u8(u8"\uD7A3"), bytes({0xD3, 0xBD})},
      {u8(u8"\u3131"), bytes({0x88, 0x41})},       {u8(u8"\u3133"), bytes({0x84, 0x44})},
      {u8(u8"\u314F"), bytes({0x84, 0x61})},       {u8(u8"\u3000"), bytes({0xD9, 0x31})},
      {u8(u8"\u4E00"), bytes({0xF1, 0x79})},       {u8(u8"\u3164"), bytes({0xDA, 0xD4})},
      {u8(u8"x\uD55C"), bytes({'x', 0xD0, 0x65})},
  };
  for (const auto& c : encodes) {
    const EncodedText e = johab.encode(c.text);
    EXPECT_EQ(e.bytes, c.output) << c.text;
    EXPECT_FALSE(e.had_errors) << c.text;
  }
  // Thai U+0E01 has no Johab code, so it becomes '?' and sets the flag.
  const EncodedText bad = johab.encode(u8(u8"\u0E01"));
  EXPECT_EQ(bad.bytes, bytes({'?'}));
  EXPECT_TRUE(bad.had_errors);
}

TEST(CodePageTest, StandardEncodingsHonourByteOrderMarks) {
  const LegacyEncoding w1252;
  // The FF FE and FE FF marks switch windows-1252 to UTF-16 little- and big-endian, and EF BB BF
  // to UTF-8; the marks themselves are not in the output.
  EXPECT_EQ(w1252.decode(bytes({0xFF, 0xFE, 0x41, 0x00})).text, "A");
  EXPECT_EQ(w1252.decode(bytes({0xFE, 0xFF, 0x00, 0x42})).text, "B");
  EXPECT_EQ(w1252.decode(bytes({0xEF, 0xBB, 0xBF, 0xC3, 0xA9})).text, u8(u8"\u00E9"));
  // Without a mark the bytes stay windows-1252: E9 is é and 80 is the euro sign.
  EXPECT_EQ(w1252.decode(bytes({0xE9, 0x80})).text, u8(u8"\u00E9\u20AC"));
  const DecodedText sjis = LegacyEncoding(StandardEncoding::ShiftJis).decode(bytes({0x81, 0x40}));
  EXPECT_EQ(sjis.text, u8(u8"\u3000"));
  EXPECT_FALSE(sjis.had_errors);
  // A UTF-8 lead byte cut off at the end becomes U+FFFD and sets the error flag.
  const DecodedText broken = LegacyEncoding(StandardEncoding::Utf8).decode(bytes({0x41, 0xC3}));
  EXPECT_EQ(broken.text, u8(u8"A\uFFFD"));
  EXPECT_TRUE(broken.had_errors);
  // ASCII bytes are not ASCII text in UTF-16.
  EXPECT_EQ(LegacyEncoding(StandardEncoding::Utf16Le).decode(bytes({0x41, 0x00})).text, "A");
  EXPECT_EQ(LegacyEncoding(StandardEncoding::Utf16Be).decode(bytes({0x00, 0x41})).text, "A");
  const DecodedText cyr = LegacyEncoding(StandardEncoding::Windows1251).decode(bytes({0xC0}));
  EXPECT_EQ(cyr.text, u8(u8"\u0410"));
}

TEST(CodePageTest, StandardEncodingFlagsUnmappableCharacters) {
  const EncodedText e = LegacyEncoding(StandardEncoding::Windows1252).encode(u8(u8"\u00E9\u4E00"));
  EXPECT_EQ(e.bytes, bytes({0xE9, '?'}));
  EXPECT_TRUE(e.had_errors);
}

TEST(CodePageTest, EncodeWithUnicodeEscapes) {
  const auto dos437 = *LegacyEncoding::dos(437);
  // é exists in DOS 437 as 0x82, while the euro sign does not and is written as its escape.
  const std::vector<std::uint8_t> expected = {0x82, '\\', 'U', '+', '2', '0', 'A', 'C'};
  EXPECT_EQ(encode_with_unicode_escapes(u8(u8"\u00E9\u20AC"), dos437), expected);
  EXPECT_EQ(encode_with_unicode_escapes("ab", dos437), bytes({'a', 'b'}));
  // The emoji is above U+FFFF, so it is written as two seven-byte escapes, 14 bytes, high
  // surrogate first.
  const std::string escaped(
      reinterpret_cast<const char*>(encode_with_unicode_escapes(u8(u8"\U0001F600"), dos437).data()),
      14);
  EXPECT_EQ(escaped, "\\U+D83D\\U+DE00");
}

TEST(CodePageTest, Utf16LittleEndian) {
  // The NUL pair in the middle is dropped because drop_nul is set; 3D D8 00 DE form one surrogate
  // pair for U+1F600.
  EXPECT_EQ(utf16le_to_utf8(bytes({0x41, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE}), true),
            u8(u8"A\U0001F600"));
  // DC00 is a low surrogate with no high one before it, and the lone last byte 0x41 is odd; each
  // gives a U+FFFD.
  EXPECT_EQ(utf16le_to_utf8(bytes({0x00, 0xDC, 0x41}), false), u8(u8"\uFFFD\uFFFD"));
  EXPECT_EQ(utf16le_to_utf8(bytes({0, 0}), false), std::string(1, '\0'));
  // An ASCII run, then what follows it: another script, a surrogate, an odd last byte.
  EXPECT_EQ(utf16le_to_utf8(bytes({0x41, 0, 0x42, 0, 0xE9, 0, 0x43, 0, 0x42}), false),
            u8(u8"ABéC�"));
  // A high surrogate at the very end has no partner and becomes one U+FFFD.
  EXPECT_EQ(utf16le_to_utf8(bytes({0x41, 0, 0x3D, 0xD8}), false), u8(u8"A�"));
  EXPECT_EQ(utf16le_to_utf8(bytes({0x41, 0, 0x42, 0}), true), "AB");
}

// Each thread writes only its own slot of ok, and ok is read only after every join, so the test
// needs no lock; a shared converter state would show up as failed decodes.
TEST(CodePageTest, ConvertersAreThreadLocal) {
  std::vector<std::thread> threads;
  std::vector<int> ok(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&ok, t] {
      const LegacyEncoding sjis(StandardEncoding::ShiftJis);
      int good = 0;
      for (int k = 0; k < 200; ++k) good += sjis.decode(bytes({0x81, 0x40})).text == u8(u8"\u3000");
      ok[static_cast<std::size_t>(t)] = good;
    });
  }
  for (auto& th : threads) th.join();
  for (int v : ok) EXPECT_EQ(v, 200);
}

// ---- Escapes ---------------------------------------------------------------------------------

TEST(TextEscapeTest, DecodesTable) {
  struct Case {
    std::string input;
    std::string output;
  };
  // Only an upper-case "\U+" starts an escape, and its hex digits may be lower case. Three digits
  // or a non-hex digit leave the text as written. A lone surrogate is dropped while the text after
  // it is kept.
  const Case cases[] = {
      {"A\\U+00E9B", u8(u8"A\u00E9B")},
      {"\\u+00E9", "\\u+00E9"},
      {"\\U+D83D\\U+DE00", u8(u8"\U0001F600")},
      {"\\U+D83Dx", "x"},
      {"\\U+DE00y", "y"},
      {"\\U+D83D\\U+0041", "A"},  // high surrogate without its partner is dropped
      {"\\U+00", "\\U+00"},
      {"\\U++0E9", u8(u8"\u00E9")},
      {"\\U+00e9", u8(u8"\u00E9")},
      {"\\U+0G00", "\\U+0G00"},
      {"\\M+18140", u8(u8"\u3000")},
      {"\\M+1 8140", "\\M+1 8140"},
      {"\\M+68140", "\\M+68140"},
      {"\\M+08140", "\\M+08140"},
      {"\\M+3B0A1", u8(u8"\uAC00")},
      {"\\M+48861", u8(u8"\uAC00")},
      {"\\M+2A440", u8(u8"\u4E00")},
      {"\\M+5D2BB", u8(u8"\u4E00")},
      {"\\M+1FFFF", "\\M+1FFFF"},  // not a Shift_JIS character: stays as written
      {"\\M+18140\\U+00E9", u8(u8"\u3000\u00E9")},
      {u8(u8"\u00E9\\U+0041"), u8(u8"\u00E9A")},
      {"plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_legacy_escapes(c.input), c.output) << c.input;
}

TEST(TextEscapeTest, CifKeepsNulAndMifOnlyTouchesM) {
  // Unlike utf16le_to_utf8 with drop_nul set, the "\U+" decoder keeps U+0000.
  EXPECT_EQ(decode_cif_escapes("a\\U+0000b"), std::string("a\0b", 3));
  EXPECT_EQ(decode_mif_escapes("\\U+00E9"), "\\U+00E9");
  EXPECT_EQ(decode_cif_escapes("\\M+18140"), "\\M+18140");
  EXPECT_TRUE(has_legacy_escape("x\\M+"));
  // The check is case-sensitive: "\m+" is not an escape.
  EXPECT_FALSE(has_legacy_escape("x\\m+"));
  EXPECT_EQ(decode_legacy_escapes_owned("no escapes"), "no escapes");
}

}  // namespace
}  // namespace draftkit::dxf
