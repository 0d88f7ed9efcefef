/*
 * Tests SAB reading and writing by building byte streams with the Sab builder and comparing
 * documents, token texts or encoded bytes. Reader tests cover both magics, the header numbers, the
 * consumed count, each error kind and the keyword passes. Writer tests cover the header, the end
 * record, token encodings, spline integers and long texts. The last test checks that reading the
 * writer's output and writing it again gives the same bytes.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "draftkit/entities/acis/acis_test_support.h"
#include "draftkit/entities/acis/parser.h"
#include "draftkit/entities/acis/sab.h"

namespace draftkit::acis {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Tokens = std::vector<SatToken>;

// Builds SAB bytes piece by piece.
struct Sab {
  Bytes bytes;

  Sab& raw(std::initializer_list<int> values) {
    // Each value keeps only its low byte.
    for (const int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Sab& str(std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  Sab& u32(std::uint32_t v) {
    // Low byte first, the order in which the reader's header numbers and enumerations are built
    // here.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Sab& f64(double v) {
    std::uint64_t bits;
    // The double's bit pattern, written low byte first.
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    return *this;
  }
  Sab& text(int tag, std::string_view t) {
    // The length is a single byte, so this builder suits texts of up to 255 bytes.
    raw({tag, static_cast<int>(t.size())});
    return str(t);
  }
  Sab& real(double v) { return raw({6}).f64(v); }
  Sab& vec(int tag, double x, double y, double z) { return raw({tag}).f64(x).f64(y).f64(z); }
  Sab& enumeration(std::uint32_t v) { return raw({21}).u32(v); }
  // Name parts split at "-", the attribute pointer and id -1.
  Sab& name(std::string_view type_name) {
    // "plane-surface" becomes "plane" under tag 14 and "surface" under tag 13.
    for (std::size_t dash; (dash = type_name.find('-')) != std::string_view::npos;) {
      text(14, type_name.substr(0, dash));
      type_name.remove_prefix(dash + 1);
    }
    return text(13, type_name);
  }
  // ~0u as both the attribute and the id reads back as -1.
  Sab& record(std::string_view type_name) { return name(type_name).raw({12}).u32(~0u).raw({4}).u32(~0u); }
  Sab& end_record(std::string_view middle = "ACIS") {
    // The four parts read back as End-of-ACIS-data, or End-of-ASM-data with middle "ASM".
    return text(14, "End").text(14, "of").text(14, middle).text(13, "data");
  }
};

Sab header(std::uint32_t version = 700, std::uint32_t flags = 0, std::string_view magic = "ACIS BinaryFile") {
  Sab s;
  // Record count 0 and body count 1; flags are passed in whole, and the two tag-6 reals leave no
  // third real.
  s.str(magic).u32(version).u32(0).u32(1).u32(flags);
  s.text(7, "draftkit").text(7, "ACIS 7.0").text(7, "today").real(10).real(1e-6);
  return s;
}

SabRead read_ok(const Bytes& bytes) {
  auto read = SabReader::read_with_consumed(bytes);
  EXPECT_TRUE(read.has_value());
  // A failed read is reported and a default SabRead returned so the later checks still run.
  return read ? *read : SabRead{};
}

// The texts of a record's tokens, "" where a token has none.
std::vector<std::string> texts(const Tokens& tokens) {
  std::vector<std::string> out;
  for (const SatToken& t : tokens) out.emplace_back(token_text(t).value_or(""));
  return out;
}

TEST(SabReader, MagicHeaderAndConsumedCount) {
  // Two junk bytes follow the end record to show that they are not consumed.
  const Bytes acis = header().record("body").raw({17}).end_record().raw({0xEE, 0xFF}).bytes;
  Bytes asm_bytes = acis;
  const std::string asm_magic = "ASM BinaryFile?";
  // The 15-character ASM text overwrites all 15 magic bytes, so later offsets stay put and both
  // magics must give equal documents.
  std::copy(asm_magic.begin(), asm_magic.end(), asm_bytes.begin());
  const SabRead a = read_ok(acis);
  EXPECT_EQ(read_ok(asm_bytes).document, a.document);
  EXPECT_EQ(a.consumed, acis.size() - 2);  // the junk after "data" is not read
  ASSERT_EQ(a.document.records.size(), 1u);
  EXPECT_EQ(a.document.records[0].attribute, -1);
  EXPECT_EQ(a.document.header.product_id, "draftkit");
  EXPECT_FALSE(a.document.header.third_real.has_value());

  // The last record has neither tag 17 nor an end record, and both may be missing at the end of
  // the data.
  const Bytes no_end = header().record("body").raw({17}).record("lump").bytes;
  const SabRead b = read_ok(no_end);
  EXPECT_EQ(b.consumed, no_end.size());
  EXPECT_EQ(b.document.records.size(), 2u);
  EXPECT_EQ(b.document.records[1].index, 1u);

  // A third tag-6 real after the header is read as the optional third real, not as a record.
  const Bytes only_header = header().real(1e-10).bytes;
  const SabRead c = read_ok(only_header);
  EXPECT_TRUE(c.document.records.empty());
  EXPECT_EQ(c.consumed, only_header.size());
  EXPECT_EQ(c.document.header.third_real, 1e-10);
}

TEST(SabReader, VersionAndFlag) {
  // Flags 13 have bit 0 set, so the flag is on; 12 leaves it off.
  const SabRead on = read_ok(header(21800, 13).bytes);
  EXPECT_TRUE(on.document.header.flag);
  EXPECT_EQ(on.document.header.version_major, 218u);
  EXPECT_EQ(on.document.header.version_minor, 0u);
  EXPECT_EQ(on.document.header.version_point, 0u);
  EXPECT_FALSE(read_ok(header(21800, 12).bytes).document.header.flag);

  // Release 6 records gain the fields of release 7 before the keyword passes run.
  const SabRead old = read_ok(header(600).name("body").raw({12}).u32(3).raw({17}).name("face").raw({11, 10, 17}).bytes);
  const auto& h = old.document.header;
  EXPECT_EQ(h.version_major * 100 + h.version_minor * 10 + h.version_point, 600u);
  EXPECT_EQ(old.document.records[0].attribute, 3);
  EXPECT_EQ(old.document.records[0].tokens, (Tokens{SatToken::pointer(-1)}));
  // The face's two truths True, False take the first two pairs, forward and double; its third,
  // leading token appears only after the upgrade.
  EXPECT_EQ(texts(old.document.records[1].tokens), (std::vector<std::string>{"", "forward", "double"}));
}

TEST(SabReader, Errors) {
  const Bytes base = header().record("body").bytes;
  // The offset just past the body record's name, attribute and id, where each case's extra bytes
  // start.
  const std::size_t body = base.size();
  struct Case {
    const char* what;
    Bytes bytes;
    SabError error;
  };
  Bytes bad_utf8 = header().raw({13, 2, 0xC3, 0x28}).bytes;
  // A 4-byte text length far beyond the data must fail as Truncated.
  Bytes huge_text = Sab{base}.raw({9}).u32(0xFFFFFFF0u).bytes;
  // The tag-1 error sits at body + 1 because the tag 11 before it is a valid truth; the
  // header-text error sits at 31, the 15 magic bytes plus four 4-byte numbers.
  const std::vector<Case> cases = {
      {"empty", {}, {SabError::NotSab{}}},
      {"other magic", Sab{}.str("ACIS BinaryFilX1234").bytes, {SabError::NotSab{}}},
      {"bare ASM magic", Sab{}.str("ASM BinaryFile").bytes, {SabError::Truncated{}}},
      {"short number", Sab{}.str("ACIS BinaryFile").raw({1, 2}).bytes, {SabError::Truncated{}}},
      {"tag 0", Sab{base}.raw({0}).bytes, {SabError::UnexpectedTag{0, body}}},
      {"tag 1", Sab{base}.raw({11, 1}).bytes, {SabError::UnexpectedTag{1, body + 1}}},
      {"tag 24", Sab{base}.raw({24}).bytes, {SabError::UnexpectedTag{24, body}}},
      {"record start", header().raw({6}).f64(1).raw({6}).bytes,
       {SabError::UnexpectedTag{6, header().raw({6}).f64(1).bytes.size()}}},
      {"leading part only", header().text(14, "plane").bytes,
       {SabError::UnexpectedTag{0, header().text(14, "plane").bytes.size()}}},
      {"header text tag", Sab{}.str("ACIS BinaryFile").u32(700).u32(0).u32(0).u32(0).text(13, "x").bytes,
       {SabError::UnexpectedTag{13, 31}}},
      {"name not UTF-8", bad_utf8, {SabError::InvalidUtf8{}}},
      {"huge text length", huge_text, {SabError::Truncated{}}},
      {"cut position", Sab{base}.raw({19}).f64(1).bytes, {SabError::Truncated{}}},
      {"cut attribute", header().name("body").raw({12, 1}).bytes, {SabError::Truncated{}}},
  };
  for (const Case& c : cases) {
    const auto read = SabReader::read_with_consumed(c.bytes);
    ASSERT_FALSE(read.has_value()) << c.what;
    EXPECT_EQ(read.error(), c.error) << c.what;
  }
}

TEST(SabReader, KeywordPasses) {
  struct Case {
    const char* type_name;
    Bytes body;
    std::vector<std::string> expected;
  };
  // Each body follows a record name with attribute and id -1; tokens without text, such as
  // unmapped truths and reals, show as empty strings.
  const std::vector<Case> cases = {
      {"face", Sab{}.raw({11, 11, 10}).bytes, {"forward", "single", "in"}},
      {"face", Sab{}.raw({10, 11, 10, 11}).bytes, {"", "forward", "double", "out"}},
      {"transform", Sab{}.real(1).raw({10, 10, 10}).bytes, {"", "rotate", "reflect", "shear"}},
      {"plane-surface", Sab{}.raw({11, 10, 10}).bytes, {"forward_v", "F", "F"}},
      {"cone-surface", Sab{}.raw({10, 10, 10, 10}).bytes, {"F", "F", "reversed", "F"}},
      {"tcoedge-coedge", Sab{}.raw({10, 11}).bytes, {"reversed", ""}},
      {"wire", Sab{}.raw({11, 10}).bytes, {"", "in"}},
      {"straight-curve", Sab{}.raw({11, 10}).bytes, {"I", "F"}},
      {"intcurve-curve", Sab{}.raw({10, 11}).bytes, {"reversed", "I"}},
      {"lump", Sab{}.raw({10}).bytes, {""}},
      {"intcurve-curve",
       Sab{}.raw({15}).text(7, "exactcur").enumeration(0).text(7, "nubs").enumeration(1).raw({16}).bytes,
       {"{", "exactcur", "full", "nubs", "closed", "}"}},
  };
  for (const Case& c : cases) {
    Sab s = header().record(c.type_name);
    s.bytes.insert(s.bytes.end(), c.body.begin(), c.body.end());
    const SabRead read = read_ok(s.raw({17}).bytes);
    ASSERT_EQ(read.document.records.size(), 1u) << c.type_name;
    EXPECT_EQ(texts(read.document.records[0].tokens), c.expected) << c.type_name;
  }
  // Transform words are plain words, face words keywords.
  const SabRead t = read_ok(header().record("transform").raw({10, 10, 10, 17}).bytes);
  EXPECT_TRUE(t.document.records[0].tokens[0].is<SatToken::Word>());
  const SabRead f = read_ok(header().record("face").raw({10, 17}).bytes);
  EXPECT_TRUE(f.document.records[0].tokens[0].is<SatToken::Keyword>());
}

// The bytes one record's tokens are written as, between its name, pointer and id and its tag 17.
Bytes record_body(const SatRecord& record) {
  Bytes out;
  encode_sab_records(out, record);
  // Relies on the encoded name, attribute and id taking as many bytes as Sab::record writes for
  // the same name.
  const std::size_t prefix = Sab{}.record(record.type_name).bytes.size();
  EXPECT_EQ(out.back(), 17);
  return {out.begin() + static_cast<std::ptrdiff_t>(prefix), out.end() - 1};
}

using test::record;

TEST(SabWriter, HeaderAndEndRecord) {
  SatDocument empty;
  empty.header.body_count = 2;
  empty.header.third_real.reset();
  Sab expected;
  // Expected bytes for a document with no records: version 700, record count 0, the stored body
  // count, default header texts and reals, then the end record.
  expected.str("ACIS BinaryFile").u32(700).u32(0).u32(2).u32(0);
  expected.text(7, "draftkit").text(7, "ACIS 7.0").text(7, "Thu Jan 01 00:00:00 2023").real(10).real(0.000001);
  expected.end_record();
  EXPECT_EQ(SabWriter::write(empty), expected.bytes);

  SatDocument asm_doc;
  asm_doc.header.version_major = 218;
  asm_doc.header.flag = true;
  const Bytes a = SabWriter::write(asm_doc);
  // Version 218 still writes the ACIS magic; byte 27 is the low byte of the flags number (15 + 3 ×
  // 4), 13 when the flag is set, and the data ends with End-of-ASM-data.
  EXPECT_EQ(std::string(a.begin(), a.begin() + 15), "ACIS BinaryFile");
  EXPECT_EQ(a[27], 13);
  const Bytes asm_end = Sab{}.end_record("ASM").bytes;
  EXPECT_TRUE(std::equal(asm_end.rbegin(), asm_end.rend(), a.rbegin()));

  SatDocument six;
  six.header.version_major = 6;
  six.header.record_count = 5;
  // Byte 19 is the low byte of the record count, kept for version 6 and written as 0 for the
  // default version.
  EXPECT_EQ(SabWriter::write(six)[19], 5);
  SatDocument seven;
  seven.header.record_count = 5;
  EXPECT_EQ(SabWriter::write(seven)[19], 0);
}

TEST(SabWriter, TokenEncoding) {
  const auto w = [](const char* t) { return SatToken::word(t); };
  const auto i = [](std::int64_t v) { return SatToken::integer(v); };
  const auto f = [](double v) { return SatToken::real(v); };
  struct Case {
    const char* what;
    SatRecord record;
    Bytes expected;
  };
  // Integers become tag-6 reals or stay tag 4 by record type and position; truths become tags 10
  // and 11, enumeration keywords tag 21, other keywords tag-7 texts, braces tags 15 and 16 with
  // the subtype name under tag 13.
  const std::vector<Case> cases = {
      {"edge integer is real", record("edge", {i(0)}), Sab{}.real(0).bytes},
      {"vertex integer stays", record("vertex", {i(0)}), Sab{}.raw({4}).u32(0).bytes},
      {"point", record("point", {i(1), i(2), i(3)}), Sab{}.vec(19, 1, 2, 3).bytes},
      {"straight", record("straight-curve", {SatToken::pointer(-1), f(1), f(2), f(3), f(0), f(0), f(1), w("F"), i(0)}),
       Sab{}.raw({12}).u32(~0u).vec(19, 1, 2, 3).vec(20, 0, 0, 1).raw({10}).real(0).bytes},
      {"face", record("face", {w("forward"), w("double"), w("out")}), Sab{}.raw({11, 10, 11}).bytes},
      {"wire", record("wire", {w("in"), w("out")}), Sab{}.raw({10, 11}).bytes},
      {"transform",
       record("transform", {SatToken::pointer(-1), f(1), f(0), f(0), f(0), f(1), f(0), f(0), f(0), f(1), f(4), f(5),
                            f(6), f(2), w("rotate"), w("no_reflect"), w("shear")}),
       Sab{}.vec(20, 1, 0, 0).vec(20, 0, 1, 0).vec(20, 0, 0, 1).vec(20, 4, 5, 6).real(2).raw({10, 11, 10}).bytes},
      {"short transform", record("transform", {i(1), i(2), i(3), i(4)}), Sab{}.vec(20, 1, 2, 3).bytes},
      {"keywords", record("lump", {SatToken::keyword("closed"), SatToken::keyword("full"), SatToken::keyword("xy")}),
       Sab{}.enumeration(1).enumeration(0).text(7, "xy").bytes},
      {"subtype", record("intcurve-curve", {w("{"), w("exactcur"), w("}")}), Sab{}.raw({15}).text(13, "exactcur").raw({16}).bytes},
      {"subtype layout", record("intcurve-curve", {i(7), w("{"), w("plane"), i(1), i(2), i(3), w("}")}),
       Sab{}.raw({4}).u32(7).raw({15}).text(13, "plane").vec(19, 1, 2, 3).raw({16}).bytes},
      {"eye refinement", record("eye_refinement", {w("stol"), i(2), w("other"), i(2)}),
       Sab{}.text(7, "stol").real(2).text(7, "other").raw({4}).u32(2).bytes},
      {"pcurve tail", record("pcurve", {i(1), i(2), i(3)}), Sab{}.raw({4}).u32(1).real(2).real(3).bytes},
  };
  for (const Case& c : cases) EXPECT_EQ(record_body(c.record), c.expected) << c.what;
}

TEST(SabWriter, SplineHeaderReals) {
  // exactcur full nubs: degree 1, open, 2 knots (0 ×2, 1 ×2) → 2 + 2 + 1 − 1 control points of
  // 3 coordinates, plus one value: every knot and control value is a real, the enumerations
  // become tag 21.
  const auto w = [](const char* t) { return SatToken::word(t); };
  const auto i = [](std::int64_t v) { return SatToken::integer(v); };
  // Degree 1, open, knot count 2, then knot 0 with multiplicity 2 and knot 1 with multiplicity 2,
  // followed by 13 values.
  Tokens tokens = {w("{"), w("exactcur"), w("full"), w("nubs"), i(1), w("open"), i(2), i(0), i(2), i(1), i(2)};
  for (int k = 0; k < 13; ++k) tokens.push_back(i(k));
  tokens.push_back(w("}"));
  Sab expected;
  // Degree, knot count and multiplicities stay tag-4 integers, while knots and values become
  // reals.
  expected.raw({15}).text(13, "exactcur").enumeration(0).text(13, "nubs").raw({4}).u32(1).enumeration(0);
  expected.raw({4}).u32(2).real(0).raw({4}).u32(2).real(1).raw({4}).u32(2);
  for (int k = 0; k < 13; ++k) expected.real(k);
  expected.raw({16});
  EXPECT_EQ(record_body(record("intcurve-curve", tokens)), expected.bytes);

  // A knot count beyond the tokens, or control counts that overflow, leave the integers alone.
  const Tokens overflow = {w("{"), w("exactcur"), w("full"), w("nubs"), i(0), w("open"), i(2),
                           i(0), i(INT64_MAX), i(1), i(INT64_MAX), w("}")};
  const Bytes written = record_body(record("intcurve-curve", overflow));
  const Bytes knot_as_real = Sab{}.real(1).bytes;
  // No real 1 in the output shows that the knot after an INT64_MAX multiplicity kept its integer
  // form.
  EXPECT_EQ(std::search(written.begin(), written.end(), knot_as_real.begin(), knot_as_real.end()), written.end());
}

TEST(SabWriter, LongTextsKeepTheirLengthsTrue) {
  // A 300-byte name piece ending in two-byte characters, and a 300-byte subtype word.
  std::string piece(299, 'a');
  piece += "\xC3\xA9";
  SatDocument d;
  d.records.push_back(record(piece + "-surface", {SatToken::word("{"), SatToken::word(std::string(300, 'w')),
                                                 SatToken::word("}")}));
  // A 1-byte name part holds at most 255 bytes: the read name keeps 255 'a's with the two-byte
  // character dropped whole, while the 300-byte word is written with a wider length and survives.
  const Bytes bytes = SabWriter::write(d);
  const SabRead read = read_ok(bytes);
  EXPECT_EQ(read.consumed, bytes.size());
  ASSERT_EQ(read.document.records.size(), 1u);
  EXPECT_EQ(read.document.records[0].type_name, std::string(255, 'a') + "-surface");
  EXPECT_EQ(texts(read.document.records[0].tokens)[1], std::string(300, 'w'));
}

TEST(SabWriter, RoundTripIsStable) {
  const char* sat =
      "700 0 1 0\n@8 draftkit @8 ACIS 7.0 @24 Thu Jan 01 00:00:00 2023\n10 9.9999999999999995e-007 1e-010\n"
      "body $-1 -1 $-1 $1 $-1 $5 #\n"
      "lump $-1 -1 $-1 $-1 $2 $0 #\n"
      "shell $-1 -1 $-1 $-1 $-1 $3 $-1 $1 #\n"
      "face $-1 -1 $-1 $-1 $-1 $2 $-1 $4 forward single $-1 #\n"
      "cone-surface $-1 -1 $-1 0 0 0 0 0 1 10 0 0 1 I I 0 1 10 forward I I I I #\n"
      "transform $-1 -1 1 0 0 0 1 0 0 0 1 5 6 7 1 no_rotate no_reflect no_shear #\n"
      "point $-1 -1 $-1 1 2 3 #\n"
      "intcurve-curve $-1 -1 $-1 forward { exactcur full nubs 1 open 2 0 2 1 2 0 0 0 1 1 1 2 2 2 0 } I I #\n"
      "End-of-ACIS-data\n";
  // The parsed text is written, read back and written again; equal bytes show that the reader's
  // passes restore what the writer turned into truths and enumerations.
  const auto parsed = SatParser::parse(sat);
  ASSERT_TRUE(parsed.has_value());
  const Bytes first = SabWriter::write(*parsed);
  const SabRead read = read_ok(first);
  EXPECT_EQ(read.consumed, first.size());
  EXPECT_EQ(read.document.records.size(), parsed->records.size());
  EXPECT_EQ(SabWriter::write(read.document), first);

  // Data of a release before 7 is held in the layout of 7; written back it must not gain the
  // upgraded fields a second time when read.
  const auto legacy = SatParser::parse(
      "400 0 1 0\n@8 draftkit @8 ACIS 4.0 @24 Thu Jan 01 00:00:00 2023\n10 1e-006 1e-010\n"
      "body $-1 $1 $-1 $-1 #\nlump $-1 $-1 $2 $0 #\nshell $-1 $-1 $-1 $3 $1 #\n"
      "edge $-1 $4 $4 $5 forward #\nvertex $-1 $3 $6 #\n");
  ASSERT_TRUE(legacy.has_value());
  const SabRead legacy_read = read_ok(SabWriter::write(*legacy));
  ASSERT_EQ(legacy_read.document.records.size(), legacy->records.size());
  // Records are compared by token count only, not by token values.
  for (std::size_t i = 0; i < legacy->records.size(); ++i)
    EXPECT_EQ(texts(legacy_read.document.records[i].tokens).size(), legacy->records[i].tokens.size()) << i;
}

}  // namespace
}  // namespace draftkit::acis
