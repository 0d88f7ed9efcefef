/*
 * Checks the binary DXF reader end to end: a small builder appends group codes and values after
 * the sentinel, each test opens the bytes and reads pairs, then compares codes, parsed values and
 * texts, or the error messages. Cases cover the sentinel check and the choice of code width, each
 * value type, how input that stops part-way is handled, string decoding, record tracking with
 * reset, and agreement with the text reader on the same drawing. The text form of doubles from
 * dxf_real_text is checked here as well.
 */
#include "draftkit/io/dxf/reader/binary_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "draftkit/io/dxf/reader/text_reader.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {
namespace {

// Builds binary DXF bytes after the sentinel.
class Bytes {
 public:
  // Every input starts with the 22-byte sentinel, so the two bytes after it decide the code width:
  // code2(0) puts 0x00 0x00 there (two-byte codes), while raw({0x00}) followed by "SECTION" puts
  // 0x00 'S' there (one-byte codes).
  Bytes() : data_(kBinaryDxfSentinel) {}
  // Each int is truncated to one char, so only values 0 to 255 come through unchanged.
  Bytes& raw(std::initializer_list<int> bytes) {
    for (int b : bytes) data_.push_back(static_cast<char>(b));
    return *this;
  }
  // A negative code goes through its 16-bit two's complement, so -5 is written as 0xFB 0xFF.
  Bytes& code2(std::int16_t code) { return le(static_cast<std::uint16_t>(code), 2); }
  // The zero byte is the terminator the reader's string scan stops at; leave it out with raw() to
  // make a string run to the end of the input.
  Bytes& str(std::string_view s) {
    data_.append(s);
    data_.push_back('\0');
    return *this;
  }
  // The low `width` bytes are written, least significant first, matching load_le; for example 300
  // with width 2 gives 0x2C 0x01.
  Bytes& le(std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) data_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  // The double's bit pattern goes out as an 8-byte little-endian word, which is the layout the
  // reader loads.
  Bytes& real(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    return le(bits, 8);
  }
  std::string take() const { return data_; }

 private:
  std::string data_;
};

DxfBinaryReader open(const Bytes& bytes) {
  auto reader = DxfBinaryReader::open(bytes.take());
  EXPECT_TRUE(reader.has_value()) << reader.error().message();
  return std::move(*reader);
}

// The reader needs the sentinel plus two more bytes, so 22, 18 and 21 bytes all fail with the
// short-read error, not the sentinel error.
TEST(DxfBinaryReader, OpeningChecksTheWholeSentinel) {
  EXPECT_EQ(DxfBinaryReader::open(std::string(kBinaryDxfSentinel)).error().message(),
            "IO error: failed to fill whole buffer");
  EXPECT_EQ(DxfBinaryReader::open(std::string("AutoCAD Binary DXF")).error().message(),
            "IO error: failed to fill whole buffer");
  std::string wrong(kBinaryDxfSentinel);
  // Index 21 is the sentinel's last byte; two padding bytes pass the size check, so only the
  // mismatch can fail.
  wrong[21] = 'x';
  wrong += "  ";
  EXPECT_EQ(DxfBinaryReader::open(wrong).error().message(),
            "Parse error: Invalid binary DXF sentinel");
  EXPECT_EQ(DxfBinaryReader::open(std::string("AutoCAD Binary DXF\r\n\x1A")).error().message(),
            "IO error: failed to fill whole buffer");

  EXPECT_TRUE(open(Bytes().raw({0x00, 0x53})).one_byte_codes());
  EXPECT_FALSE(open(Bytes().raw({0x00, 0x00})).one_byte_codes());
  // The first byte after the sentinel is not zero, so two-byte codes are assumed even though the
  // second byte is printable.
  EXPECT_FALSE(open(Bytes().raw({0x01, 0x53})).one_byte_codes());
}

TEST(DxfBinaryReader, ReadsValuesByCodeType) {
  Bytes b;
  b.code2(0).str("SECTION");
  // Code 70 is read as a signed 16-bit value, so 0xFFFF comes back as -1.
  b.code2(70).le(0xFFFF, 2);
  // Code 280 is read two bytes wide here, so 300 does not wrap to a single byte.
  b.code2(280).le(300, 2);
  // A 4-byte value, read as signed: 0xFFFFFFFE gives -2.
  b.code2(90).le(0xFFFFFFFE, 4);
  b.code2(160).le(1234567890123ULL, 8);
  // Any non-zero byte counts as true.
  b.code2(290).raw({0x07});
  b.code2(291).raw({0x00});
  b.code2(40).real(1.0);
  b.code2(41).real(0.1);
  b.code2(42).real(1e20);
  b.code2(43).real(-0.0);
  // A length byte, then that many bytes; the value becomes upper-case hex, two characters per
  // byte, so 0A BC FF reads as "0ABCFF".
  b.code2(310).raw({3, 0x0A, 0xBC, 0xFF});
  // A zero length gives an empty text.
  b.code2(311).raw({0});
  b.code2(1).str("A^JB");
  b.code2(5).str("1F");
  b.code2(999).str("comment");
  b.code2(-5).str("neg");
  auto reader = open(b);
  struct Want {
    std::int32_t code;
    std::string text;
    DxfPairValue value;
  };
  const Want want[] = {
      {0, "SECTION", std::monostate{}},
      {70, "-1", std::int64_t{-1}},
      {280, "300", std::int64_t{300}},
      {90, "-2", std::int64_t{-2}},
      {160, "1234567890123", std::int64_t{1234567890123}},
      {290, "1", true},
      {291, "0", false},
      {40, "1.0", 1.0},
      {41, "0.1", 0.1},
      {42, "1e20", 1e20},
      {43, "-0.0", -0.0},
      {310, "0ABCFF", std::monostate{}},
      {311, "", std::monostate{}},
      {1, "A^JB", std::monostate{}},  // no caret decoding in binary files
      {5, "1F", std::monostate{}},
      {999, "comment", std::monostate{}},
      {-5, "neg", std::monostate{}},
  };
  for (const Want& w : want) {
    auto pair = reader.read_pair();
    ASSERT_TRUE(pair.has_value()) << pair.error().message();
    ASSERT_TRUE(pair->has_value());
    EXPECT_EQ(**pair, DxfCodePair::with_value(w.code, w.text, w.value)) << w.code;
  }
  // The input ends exactly after a value, so reading again gives an empty optional and no error.
  EXPECT_FALSE(reader.read_pair()->has_value());
}

TEST(DxfBinaryReader, OneByteCodesAndTheEscape) {
  Bytes b;
  b.raw({0x00}).str("SECTION");
  // With one-byte codes, 0xFF escapes to a two-byte code, which codes such as 1000 and 1071 need.
  b.raw({0xFF}).code2(1000).str("x");
  b.raw({0xFF}).code2(1071).le(7, 4);
  auto reader = open(b);
  EXPECT_EQ((**reader.read_pair()).text(), "SECTION");
  auto xdata = **reader.read_pair();
  EXPECT_EQ(xdata.raw_code(), 1000);
  EXPECT_EQ(xdata.text(), "x");
  EXPECT_EQ((**reader.read_pair()).as_i64(), 7);
  EXPECT_FALSE(reader.read_pair()->has_value());

  Bytes escape_cut;
  // The escape has only one byte after it, so that read fails with the short-read error and the
  // rest of the input is skipped.
  escape_cut.raw({0x00}).str("S").raw({0xFF, 0x01});
  auto cut = open(escape_cut);
  ASSERT_TRUE(cut.read_pair().has_value());
  EXPECT_EQ(cut.read_pair().error().message(), "IO error: failed to fill whole buffer");
}

TEST(DxfBinaryReader, EndsOfInput) {
  struct Case {
    Bytes bytes;
    const char* outcome;
  };
  auto outcome = [](const Bytes& b) -> std::string {
    auto reader = open(b);
    for (int i = 0; i < 10; ++i) {
      auto pair = reader.read_pair();
      if (!pair) return pair.error().message();
      if (!*pair) return "end after " + std::to_string(i);
    }
    return "no end";
  };
  EXPECT_EQ(outcome(Bytes().code2(0).str("EOF")), "end after 1");
  // A single byte where a two-byte code should be ends the stream cleanly, while a value cut short
  // (the cases below) is an error.
  EXPECT_EQ(outcome(Bytes().code2(0).str("EOF").raw({0x05})), "end after 1");  // half a code
  // Code 40 is a double and needs 8 bytes, but only 5 follow.
  EXPECT_EQ(outcome(Bytes().code2(40).raw({1, 2, 3, 4, 5})), "IO error: failed to fill whole buffer");
  EXPECT_EQ(outcome(Bytes().code2(290)), "IO error: failed to fill whole buffer");
  // The chunk's length byte says 4, but only 2 bytes follow.
  EXPECT_EQ(outcome(Bytes().code2(310).raw({4, 1, 2})), "IO error: failed to fill whole buffer");
  EXPECT_EQ(outcome(Bytes().code2(70).raw({1})), "IO error: failed to fill whole buffer");
  // A string that runs to the end of the input is taken as it is; the value may be empty.
  auto reader = open(Bytes().code2(1).raw({'a', 'b'}));
  EXPECT_EQ((**reader.read_pair()).text(), "ab");
  EXPECT_FALSE(reader.read_pair()->has_value());
  // The input ends right after the code, so the string scan ends at once and the text is empty.
  auto empty = open(Bytes().code2(1));
  EXPECT_EQ((**empty.read_pair()).text(), "");
}

TEST(DxfBinaryReader, DecodesStrings) {
  auto reader = open(Bytes().code2(1).str("a\xFF" "b").code2(1).str("\\U+00E9").code2(1).str("\xE9"));
  // Without an encoding, 0xFF is not valid UTF-8 and becomes the replacement character EF BF BD.
  EXPECT_EQ((**reader.read_pair()).text(), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ((**reader.read_pair()).text(), "\xC3\xA9");
  reader.set_encoding(LegacyEncoding(StandardEncoding::Windows1252));
  // Once an encoding is set, a high byte is converted through it rather than treated as UTF-8.
  EXPECT_EQ((**reader.read_pair()).text(), "\xC3\xA9");
}

// Strings are scanned eight bytes at a time: whatever calls for decoding (a byte that is not
// UTF-8, an escape) must be seen at any place in the string, in a whole or a last partial word,
// and bytes after the terminator must not count.
TEST(DxfBinaryReader, FindsWhatNeedsDecodingAnywhereInAString) {
  // Lengths 1 to 19 cover strings shorter than one 8-byte word, exactly one and two words, and two
  // words with a partial third; each position in each length is tried.
  for (std::size_t length = 1; length <= 19; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      std::string plain(length, 'x');
      std::string latin1 = plain;
      latin1[at] = '\xE9';
      std::string escape = plain.substr(0, at) + "\\U+00E9" + plain.substr(at);
      // The next string starts right after the terminator with bytes that would need decoding.
      auto reader = open(Bytes().code2(1).str(plain).code2(1).str("\xE9\\U+00E9").code2(1).str(latin1).code2(1)
                             .str(escape).code2(1).raw({'a', '\\'}));
      SCOPED_TRACE(testing::Message() << "length " << length << ", at " << at);
      EXPECT_EQ((**reader.read_pair()).text(), plain);
      EXPECT_EQ((**reader.read_pair()).text(), "\xEF\xBF\xBD\xC3\xA9");
      EXPECT_EQ((**reader.read_pair()).text(), plain.substr(0, at) + "\xEF\xBF\xBD" + plain.substr(at + 1));
      EXPECT_EQ((**reader.read_pair()).text(), plain.substr(0, at) + "\xC3\xA9" + plain.substr(at));
      // A lone backslash with no "U+" after it is kept as it is.
      EXPECT_EQ((**reader.read_pair()).text(), "a\\");  // runs to the end of the input
    }
  }
}

TEST(DxfBinaryReader, TracksTheRecordAndResets) {
  Bytes b;
  b.code2(0).str("DIMSTYLE").code2(5).str("1F").code2(105).str("2A").code2(0).str("LAYER").code2(5).str("3");
  auto reader = open(b);
  ASSERT_TRUE(reader.read_pair().has_value());
  DiagnosticContext ctx = reader.diagnostic_context();
  // The first pair begins right after the sentinel; the binary reader has no line numbers.
  EXPECT_EQ(ctx.byte_offset, 22u);
  EXPECT_EQ(ctx.line, std::nullopt);
  EXPECT_EQ(ctx.record_type, "DIMSTYLE");
  ASSERT_TRUE(reader.read_pair().has_value());
  EXPECT_EQ(reader.diagnostic_context().handle, std::nullopt);
  // The second pair's offset is 2 code bytes, then "DIMSTYLE" and its zero byte (9 bytes), after
  // the first.
  EXPECT_EQ(reader.diagnostic_context().byte_offset, 22u + 2 + 9);
  ASSERT_TRUE(reader.read_pair().has_value());
  // In DIMSTYLE the handle comes from code 105, while code 5 left it unset.
  EXPECT_EQ(reader.diagnostic_context().handle, 0x2Au);
  ASSERT_TRUE(reader.read_pair().has_value());
  // A new record (LAYER) clears the tracked handle until that record's own code 5 is read.
  EXPECT_EQ(reader.diagnostic_context().handle, std::nullopt);
  ASSERT_TRUE(reader.read_pair().has_value());
  EXPECT_EQ(reader.diagnostic_context().handle, 3u);

  // At the end of input, peek gives no code; reset then clears the context and starts again at the
  // first pair.
  EXPECT_FALSE(reader.peek_code()->has_value());
  ASSERT_TRUE(reader.reset().has_value());
  EXPECT_EQ(reader.diagnostic_context(), DiagnosticContext{});
  EXPECT_EQ(**reader.peek_code(), 0);
  EXPECT_EQ((**reader.read_pair()).text(), "DIMSTYLE");
}

// The shortest text that round-trips, with ".0" on whole numbers; per these cases, exponent form
// starts at 1e16 and at 1e-6 or below.
TEST(DxfRealText, ShortestRoundTripLayout) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {1.0, "1.0"},
      {0.5, "0.5"},
      {0.1, "0.1"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1e20, "1e20"},
      {123.456, "123.456"},
      {1234567890123456.0, "1234567890123456.0"},
      {0.001, "0.001"},
      {1e-5, "0.00001"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {-2.5, "-2.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {INFINITY, "inf"},
      {-INFINITY, "-inf"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {-1.25e-300, "-1.25e-300"},
  };
  for (const Case& c : cases) EXPECT_EQ(dxf_real_text(c.value), c.text) << c.text;
}

TEST(DxfBinaryReader, AgreesWithItsTextTwin) {
  // One small drawing written both ways: codes, parsed values and string texts must agree.
  struct Entry {
    std::int16_t code;
    DxfPairValue value;  // monostate: a string entry
    std::string text;
  };
  const std::vector<Entry> entries = {
      {0, {}, "SECTION"},       {2, {}, "ENTITIES"},      {0, {}, "LINE"},
      {5, {}, "2F"},            {330, {}, "1F"},          {100, {}, "AcDbEntity"},
      {8, {}, "Walls \xC3\xA4"}, {62, std::int64_t{-7}, ""}, {370, std::int64_t{25}, ""},
      {280, std::int64_t{3}, ""}, {90, std::int64_t{-123456}, ""}, {160, std::int64_t{1} << 40, ""},
      {290, true, ""},          {10, 1.5, ""},            {20, -0.001, ""},
      {30, 1e20, ""},           {40, 0.1, ""},            {1001, {}, "APP"},
      {1071, std::int64_t{7}, ""}, {1040, 2.25, ""},      {0, {}, "EOF"},
  };
  std::string text;
  Bytes binary;
  for (const Entry& e : entries) {
    text += std::to_string(e.code) + "\n";
    binary.code2(e.code);
    if (const auto* i = std::get_if<std::int64_t>(&e.value)) {
      text += std::to_string(*i) + "\n";
      // The value is given the same width the reader chooses by code type: 4 for Int32, 8 for
      // Int64, otherwise 2.
      const auto type = group_code_value_type(e.code);
      binary.le(static_cast<std::uint64_t>(*i), type == GroupCodeValueType::Int32   ? 4
                                                : type == GroupCodeValueType::Int64 ? 8
                                                                                    : 2);
    } else if (const auto* d = std::get_if<double>(&e.value)) {
      // The text file carries the double in dxf_real_text form, so both inputs describe the same
      // double.
      text += dxf_real_text(*d) + "\n";
      binary.real(*d);
    } else if (const auto* b = std::get_if<bool>(&e.value)) {
      text += std::string(*b ? "1" : "0") + "\n";
      // A bool is one byte in binary and "1" or "0" in text.
      binary.raw({*b ? 1 : 0});
    } else {
      text += e.text + "\n";
      binary.str(e.text);
    }
  }
  DxfTextReader t(text);
  auto b = open(binary);
  for (const Entry& e : entries) {
    auto tp = t.read_pair();
    auto bp = b.read_pair();
    ASSERT_TRUE(tp && *tp && bp && *bp) << e.code;
    // Whole pairs are compared: code, text and parsed value.
    EXPECT_EQ(**tp, **bp) << e.code;
  }
  // Both streams must also end at the same point.
  EXPECT_FALSE(t.read_pair()->has_value());
  EXPECT_FALSE(b.read_pair()->has_value());
}

}  // namespace
}  // namespace draftkit::dxf
