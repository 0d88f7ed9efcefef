#include "draftkit/io/dxf/reader/text_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace draftkit::dxf {
namespace {

// Every pair of `reader` up to the end of input; fails the test on a stream error.
std::vector<DxfCodePair> read_all(DxfStreamReader& reader) {
  std::vector<DxfCodePair> pairs;
  for (;;) {
    auto pair = reader.read_pair();
    if (!pair) {
      ADD_FAILURE() << pair.error().message();
      return pairs;
    }
    if (!*pair) return pairs;
    pairs.push_back(std::move(**pair));
  }
}

std::string first_error(std::string text) {
  DxfTextReader reader(std::move(text));
  for (int i = 0; i < 100; ++i) {
    auto pair = reader.read_pair();
    if (!pair) return pair.error().message();
    if (!*pair) return "end of input";
  }
  return "no error";
}

TEST(DxfTextReader, ReadsPairsAcrossLineEnds) {
  for (const char* text : {"0\r\nSECTION\r\n", "0\r\nSECTION", "0\nSECTION\n", "  0\nSECTION\n"}) {
    DxfTextReader reader{std::string(text)};
    const auto pairs = read_all(reader);
    ASSERT_EQ(pairs.size(), 1u) << text;
    EXPECT_EQ(pairs[0].raw_code(), 0);
    EXPECT_EQ(pairs[0].text(), "SECTION");
  }
  DxfTextReader padded{std::string("  10\n  1.5 \n0\r\r\nEOF\n")};
  const auto pairs = read_all(padded);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].raw_code(), 10);
  EXPECT_EQ(pairs[0].text(), "  1.5 ");  // the value keeps its own blanks
  EXPECT_EQ(pairs[0].as_f64(), 1.5);
  EXPECT_EQ(pairs[1].raw_code(), 0);  // one CR ends the line, the other is trimmed
  DxfTextReader empty{std::string()};
  EXPECT_TRUE(read_all(empty).empty());
}

TEST(DxfTextReader, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"abc\nx\n", "Parse error: Invalid DXF code at line 1: 'abc'"},
      {"0\nA\n1\nB\n2\nC\n\nD\n", "Parse error: Invalid DXF code at line 7: ''"},
      {"0", "Parse error: Unexpected EOF after code 0 at line 1"},
      {"0\nA\n 70 \n", "Parse error: Unexpected EOF after code 70 at line 3"},
      {"1.0\nx\n", "Parse error: Invalid DXF code at line 1: '1.0'"},
      {"\xEF\xBB\xBF" "0\nx\n", "Parse error: Invalid DXF code at line 1: '\xEF\xBB\xBF" "0'"},
      {"2147483648\nx\n", "Parse error: Invalid DXF code at line 1: '2147483648'"},
      {"+-1\nx\n", "Parse error: Invalid DXF code at line 1: '+-1'"},
      {" \xFF" "0\nx\n", "Parse error: Invalid UTF-8 in code at line 1"},
      {"0\rSECTION\r0\rEOF\r", "Parse error: Invalid DXF code at line 1: '0\rSECTION\r0\rEOF'"},
      {"0\nEOF\n\n", "Parse error: Invalid DXF code at line 3: ''"},
  };
  for (const Case& c : cases) EXPECT_EQ(first_error(c.text), c.error) << c.text;
  EXPECT_EQ(first_error("-2147483648\nx\n+5\ny\n\xE3\x80\x80" "7\nz\n"), "end of input");
}

TEST(DxfTextReader, DecodesValues) {
  struct Case {
    const char* value;
    std::string text;
  };
  const Case cases[] = {
      {"M\xFCll", "M\xC3\xBCll"},            // not UTF-8: ISO 8859-1
      {"M\xC3\xBCll", "M\xC3\xBCll"},        // UTF-8 stays
      {"A^JB", "A\nB"},
      {"A^MB^IC", "A\rB\tC"},
      {"A^ B", "A^B"},
      {"A^XB", "A^XB"},
      {"^ J", "^J"},
      {"^^J", "^\n"},
      {"x\\U+00E9y", "x\xC3\xA9y"},
      {"\\U+005EJ", "\n"},  // escapes come first, carets after them
      {"A\\PB\\U+", "A\\PB\\U+"},  // formatting codes and a bare escape stay
  };
  for (const Case& c : cases) {
    DxfTextReader reader{std::string("1\n") + c.value + "\n"};
    const auto pairs = read_all(reader);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].text(), c.text) << c.value;
  }
  // A numeric value with a caret escape or a non-UTF-8 byte is decoded before it is parsed.
  DxfTextReader reader{std::string("70\n^I5\n")};
  EXPECT_EQ(read_all(reader).at(0).as_i64(), 5);
}

TEST(DxfTextReader, LegacyEncodingDecodesEveryValue) {
  DxfTextReader reader{std::string("1\nA\xE9\n1\nplain\n")};
  reader.set_encoding(LegacyEncoding(StandardEncoding::Windows1251));
  const auto pairs = read_all(reader);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].text(), "A\xD0\xB9");  // 0xE9 is Cyrillic small short i in windows-1251
  EXPECT_EQ(pairs[1].text(), "plain");
  // Even valid UTF-8 is decoded by the encoding once one is set.
  DxfTextReader utf8_bytes{std::string("1\n\xC3\xA9\n")};
  utf8_bytes.set_encoding(LegacyEncoding(StandardEncoding::Windows1252));
  EXPECT_EQ(read_all(utf8_bytes).at(0).text(), "\xC3\x83\xC2\xA9");
}

TEST(DxfTextReader, AsciiShortcutAgreesWithTheEncoding) {
  // Values made of bytes an encoding keeps skip the conversion; where a code page changes an ASCII
  // byte the conversion must still run.
  struct Case {
    LegacyEncoding encoding;
    const char* value;
    const char* text;
  };
  const Case cases[] = {
      {LegacyEncoding(StandardEncoding::Windows1252), "50% off", "50% off"},
      {*LegacyEncoding::dos(864), "50%", "50\xD9\xAA"},
      {LegacyEncoding(StandardEncoding::Utf8), "A\xC3\xA9", "A\xC3\xA9"},
  };
  for (const Case& c : cases) {
    DxfTextReader reader{std::string("1\n") + c.value + "\n"};
    reader.set_encoding(c.encoding);
    EXPECT_EQ(read_all(reader).at(0).text(), c.text) << c.encoding.name();
  }
  const AsciiPassMask mask(LegacyEncoding(StandardEncoding::Windows1252));
  EXPECT_TRUE(mask.keeps('A'));
  EXPECT_FALSE(mask.keeps(0xE9));
  EXPECT_FALSE(AsciiPassMask(LegacyEncoding(StandardEncoding::Utf16Le)).keeps('A'));
}

TEST(DxfTextReader, TracksTheRecordForDiagnostics) {
  DxfTextReader reader{std::string(
      "0\nDIMSTYLE\n105\n2A\n5\n1F\n0\nLAYER\n8\nx\n5\n+1b \n0\nLINE\n5\nzz\n")};
  auto step = [&] { return **reader.read_pair(); };
  step();
  DiagnosticContext ctx = reader.diagnostic_context();
  EXPECT_EQ(ctx.record_type, "DIMSTYLE");
  EXPECT_EQ(ctx.handle, std::nullopt);
  EXPECT_EQ(ctx.line, 1u);
  EXPECT_EQ(ctx.byte_offset, 0u);
  step();
  EXPECT_EQ(reader.diagnostic_context().handle, 0x2Au);
  step();  // a DIMSTYLE's 5 is not a handle
  EXPECT_EQ(reader.diagnostic_context().handle, 0x2Au);
  step();
  ctx = reader.diagnostic_context();
  EXPECT_EQ(ctx.record_type, "LAYER");
  EXPECT_EQ(ctx.handle, std::nullopt);
  EXPECT_EQ(ctx.line, 7u);
  EXPECT_EQ(ctx.byte_offset, 23u);
  step();
  EXPECT_EQ(reader.diagnostic_context().handle, std::nullopt);
  step();
  EXPECT_EQ(reader.diagnostic_context().handle, 0x1Bu);
  step();
  step();  // an unreadable handle text clears the handle
  EXPECT_EQ(reader.diagnostic_context().handle, std::nullopt);
  EXPECT_EQ(reader.diagnostic_context().line, 15u);
}

// A record name or handle that had to be decoded is the stream's own copy: it must outlive a move
// of the stream (the usual case when the stream is handed to a recorder and a reader).
TEST(DxfTextReader, DecodedRecordTextsSurviveAMove) {
  DxfTextReader first{std::string("0\nCAF\xC9\n5\n\\U+0031F\n8\nx\n")};
  (void)**first.read_pair();
  (void)**first.read_pair();
  DxfTextReader reader = std::move(first);
  DiagnosticContext ctx = reader.diagnostic_context();
  EXPECT_EQ(ctx.record_type, "CAF\xC3\x89");
  EXPECT_EQ(ctx.handle, 0x1Fu);
  (void)**reader.read_pair();
  DxfTextReader copy = reader;
  EXPECT_EQ(copy.diagnostic_context().record_type, "CAF\xC3\x89");
  EXPECT_EQ(copy.diagnostic_context().line, 5u);
}

TEST(DxfTextReader, ErrorLeavesTheContextAtTheFailedPair) {
  DxfTextReader reader{std::string("0\nLINE\nxx\n")};
  ASSERT_TRUE(reader.read_pair().has_value());
  EXPECT_FALSE(reader.read_pair().has_value());
  const DiagnosticContext ctx = reader.diagnostic_context();
  EXPECT_EQ(ctx.line, 3u);
  EXPECT_EQ(ctx.byte_offset, 7u);
  EXPECT_EQ(ctx.record_type, "LINE");
}

TEST(DxfTextReader, HoldsOnePairAndRewinds) {
  DxfTextReader reader{std::string("0\nA\n0\nB\n0\nC\n")};
  EXPECT_EQ(**reader.peek_code(), 0);
  auto a = **reader.read_pair();
  EXPECT_EQ(a.text(), "A");
  auto b = **reader.read_pair();
  reader.push_back(a);
  reader.push_back(b);  // replaces A, which is lost
  EXPECT_EQ((**reader.read_pair()).text(), "B");
  EXPECT_EQ((**reader.read_pair()).text(), "C");
  EXPECT_FALSE(reader.read_pair()->has_value());
  EXPECT_FALSE(reader.peek_code()->has_value());

  reader.set_encoding(LegacyEncoding(StandardEncoding::Windows1252));
  ASSERT_TRUE(reader.reset().has_value());
  EXPECT_EQ(reader.diagnostic_context(), DiagnosticContext{});
  EXPECT_EQ((**reader.read_pair()).text(), "A");
  EXPECT_EQ(reader.diagnostic_context().line, 1u);
  // A failed peek holds nothing.
  DxfTextReader bad{std::string("x\ny\n")};
  EXPECT_FALSE(bad.peek_code().has_value());
  EXPECT_EQ(bad.take_recorded_xdata().pairs.size(), 0u);
}

TEST(DxfTextReader, PairsOutliveMovesOfTheReader) {
  // Values are views into the reader's input; moving the reader (as the recorder does) must not
  // move that input.
  DxfTextReader reader{std::string("1\nx\n")};
  auto pair = **reader.read_pair();
  DxfTextReader moved = std::move(reader);
  EXPECT_EQ(pair.text(), "x");
  (void)moved;
}

}  // namespace
}  // namespace draftkit::dxf

namespace draftkit::dxf {
namespace {

// The shortcuts for plain code lines and plain numbers give what the general parsing gives:
// codes of every shape, and reals checked bit for bit against the standard conversion.
TEST(DxfTextReader, PlainCodesAndNumbersMatchTheGeneralParse) {
  const struct {
    std::string_view line;
    std::int32_t code;
  } codes[] = {{"  0", 0},         {"10", 10},         {"007", 7},          {" 1071 ", 1071},
               {"999999999", 999999999}, {"2147483647", 2147483647}, {"-2", -2}, {"+5", 5}, {"\t40", 40}};
  for (const auto& c : codes) {
    DxfTextReader reader(std::string(c.line) + "\nx\n");
    auto pair = reader.read_pair();
    ASSERT_TRUE(pair && *pair) << c.line;
    EXPECT_EQ((*pair)->raw_code(), c.code) << c.line;
  }
  EXPECT_EQ(first_error("2147483648\nx\n"), "Parse error: Invalid DXF code at line 1: '2147483648'");
  EXPECT_EQ(first_error("1 0\nx\n"), "Parse error: Invalid DXF code at line 1: '1 0'");

  std::vector<std::string> reals = {"0",     "-0.0",  "1.",   ".5",    "-.25",  "123456789012345", "0.1",
                                    "1e3",   "+2.5",  "2.5 ", "1.5.2", "-",     ".",     "1234567890123456.5",
                                    "0.000000000000001", "99999.999999999"};
  std::uint64_t state = 12345;
  for (int i = 0; i < 2000; ++i) {  // random decimals of up to 15 digits
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const std::uint64_t digits = (state >> 20) % 1000000000000000ULL;
    const int point = static_cast<int>((state >> 8) % 16);
    std::string text = std::to_string(digits);
    if (point < static_cast<int>(text.size())) text.insert(text.size() - static_cast<std::size_t>(point), ".");
    reals.push_back((state & 1) != 0 ? "-" + text : text);
  }
  std::string input;
  for (const std::string& text : reals) input += "40\n" + text + "\n";
  DxfTextReader reader(input);
  const std::vector<DxfCodePair> pairs = read_all(reader);
  ASSERT_EQ(pairs.size(), reals.size());
  for (std::size_t i = 0; i < reals.size(); ++i) {
    EXPECT_EQ(pairs[i].text(), reals[i]);
    const DxfPairValue expected = parse_pair_value(40, reals[i]);
    ASSERT_EQ(pairs[i].value().index(), expected.index()) << reals[i];
    if (const auto* real = std::get_if<double>(&expected)) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(*pairs[i].as_f64()), std::bit_cast<std::uint64_t>(*real)) << reals[i];
    }
  }
}

// An input that notes where the stream says it has read to.
class WatchedInput final : public DxfInput {
 public:
  explicit WatchedInput(std::string text) : text_(std::move(text)) {}
  std::string_view bytes() const noexcept override { return text_; }
  void passed(std::size_t offset) const noexcept override { offsets.push_back(offset); }
  mutable std::vector<std::size_t> offsets;

 private:
  std::string text_;
};

TEST(DxfTextReader, TellsItsInputHowFarItHasRead) {
  std::string text;
  for (int i = 0; text.size() < (std::size_t{3} << 20); ++i) text += " 10\n" + std::to_string(i) + ".5\n";
  const auto input = std::make_shared<const WatchedInput>(text);
  DxfTextReader watched(input);
  DxfTextReader plain{std::string(text)};
  const auto pairs = read_all(watched);
  const auto expected = read_all(plain);
  ASSERT_EQ(pairs.size(), expected.size());
  EXPECT_EQ(pairs.back().text(), expected.back().text());
  // About once per mebibyte, each offset further on and never past the end.
  ASSERT_GE(input->offsets.size(), 2u);
  for (std::size_t i = 0; i < input->offsets.size(); ++i) {
    EXPECT_LE(input->offsets[i], text.size());
    if (i > 0) {
      EXPECT_GT(input->offsets[i], input->offsets[i - 1]);
    }
  }
  // A rewind starts the count again.
  ASSERT_TRUE(watched.reset().has_value());
  input->offsets.clear();
  EXPECT_EQ(read_all(watched).size(), pairs.size());
  EXPECT_GE(input->offsets.size(), 2u);
}

}  // namespace
}  // namespace draftkit::dxf
