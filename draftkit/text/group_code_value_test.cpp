/*
 * Tests the group code value rules through the free routines and through DxfCodePair, which parses
 * its text by the value type of its code. The cases sit at the edges of each range: the first and
 * last code of each type band, the limits of 64-bit and 32-bit integers, real overflow and
 * underflow, handle widths, Unicode blanks and the point-code families.
 */
#include "draftkit/text/group_code_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "draftkit/io/dxf/reader/code_pair.h"
#include "draftkit/text/dxf_code.h"

namespace draftkit::dxf {
namespace {

TEST(GroupCodeValueType, FollowsTheCodeRanges) {
  struct Case {
    std::int32_t code;
    GroupCodeValueType type;
  };
  using T = GroupCodeValueType;
  // Each row is a band edge or a gap just outside one, so moving any range end in the type table
  // breaks a row; -9999 and 100000 check the bounds test before indexing.
  const Case cases[] = {
      {0, T::String},      {9, T::String},     {10, T::Double},     {59, T::Double},
      {60, T::Int16},      {79, T::Int16},     {80, T::None},       {90, T::Int32},
      {100, T::String},    {102, T::String},   {110, T::Double},    {150, T::None},
      {160, T::Int64},     {170, T::Int16},    {180, T::None},      {210, T::Double},
      {240, T::None},      {270, T::Int16},    {280, T::Byte},      {290, T::Bool},
      {300, T::String},    {310, T::BinaryChunk}, {320, T::Handle}, {369, T::Handle},
      {370, T::Int16},     {390, T::Handle},   {400, T::Int16},     {410, T::String},
      {420, T::Int32},     {430, T::String},   {440, T::Int32},     {450, T::Int32},
      {460, T::Double},    {470, T::String},   {480, T::Handle},    {481, T::Handle},
      {482, T::None},      {998, T::None},     {999, T::String},    {1000, T::String},
      {1003, T::String},   {1004, T::BinaryChunk}, {1005, T::Handle}, {1006, T::String},
      {1009, T::String},   {1010, T::Double},  {1059, T::Double},   {1060, T::Int16},
      {1070, T::Int16},    {1071, T::Int32},   {1072, T::None},     {-1, T::None},
      {-9999, T::None},    {100000, T::None},
  };
  for (const Case& c : cases) EXPECT_EQ(group_code_value_type(c.code), c.type) << c.code;
}

TEST(DxfCode, OnlyTheDefinedCodesAreValid) {
  EXPECT_EQ(to_i32(dxf_code_from_i32(1032)), 1032);
  EXPECT_EQ(to_i32(dxf_code_from_i32(-6)), -6);
  EXPECT_EQ(dxf_code_from_i32(4), DxfCode::Invalid);
  EXPECT_EQ(dxf_code_from_i32(1072), DxfCode::Invalid);
  // The two tables are independent: 102 lies in a String band of the type table but outside every
  // range of defined codes.
  EXPECT_EQ(dxf_code_from_i32(102), DxfCode::Invalid);   // a String code, yet not an enumerator
  EXPECT_EQ(dxf_code_from_i32(1060), DxfCode::Invalid);  // an Int16 code, yet not an enumerator
  EXPECT_EQ(dxf_code_from_i32(-7), DxfCode::Invalid);
  // INT32_MIN must be rejected by the range test before it can be used as an index.
  EXPECT_EQ(dxf_code_from_i32(INT32_MIN), DxfCode::Invalid);
  EXPECT_EQ(dxf_code_from_i32(210), static_cast<DxfCode>(210));
  // 210 is a one-code range among the defined codes, so its neighbour 211 is invalid even though
  // its value type is Double.
  EXPECT_EQ(dxf_code_from_i32(211), DxfCode::Invalid);
}

TEST(DxfCodePair, ParsesByValueType) {
  // The text is kept as given while the value is parsed from its trimmed form.
  const DxfCodePair padded(70, " 12 ");
  EXPECT_EQ(padded.text(), " 12 ");
  EXPECT_EQ(padded.as_i64(), 12);
  EXPECT_EQ(DxfCodePair(70, "12.0").as_i64(), std::nullopt);
  EXPECT_EQ(DxfCodePair(70, "70000").as_i64(), 70000);  // not narrowed to 16 bits here
  EXPECT_EQ(DxfCodePair(70, "-").as_i64(), std::nullopt);
  EXPECT_EQ(DxfCodePair(70, "+12").as_i64(), 12);
  EXPECT_EQ(DxfCodePair(70, "+-12").as_i64(), std::nullopt);
  EXPECT_EQ(DxfCodePair(70, "1 2").as_i64(), std::nullopt);
  // Integers take no exponent, while the same text under code 40 reads as 1000.
  EXPECT_EQ(DxfCodePair(70, "1e3").as_i64(), std::nullopt);
  EXPECT_EQ(DxfCodePair(160, "-9223372036854775808").as_i64(), INT64_MIN);
  // One past INT64_MAX makes from_chars report out of range, which gives none.
  EXPECT_EQ(DxfCodePair(160, "9223372036854775808").as_i64(), std::nullopt);

  EXPECT_EQ(DxfCodePair(40, "1e3").as_f64(), 1000.0);
  EXPECT_EQ(DxfCodePair(40, "abc").as_f64(), std::nullopt);
  EXPECT_TRUE(std::isnan(DxfCodePair(40, "NaN").as_f64().value()));
  EXPECT_EQ(DxfCodePair(40, "-Infinity").as_f64(), -INFINITY);
  EXPECT_EQ(DxfCodePair(40, "inf").as_f64(), INFINITY);
  // nan with a payload is refused even though plain nan is accepted.
  EXPECT_EQ(DxfCodePair(40, "nan(1)").as_f64(), std::nullopt);
  EXPECT_EQ(DxfCodePair(40, ".5").as_f64(), 0.5);
  EXPECT_EQ(DxfCodePair(40, "5.").as_f64(), 5.0);
  EXPECT_EQ(DxfCodePair(40, "+2.5E-1").as_f64(), 0.25);
  EXPECT_EQ(DxfCodePair(40, "\t 7\r").as_f64(), 7.0);
  EXPECT_EQ(DxfCodePair(40, "1e").as_f64(), std::nullopt);
  // The general format of from_chars reads no hex prefix, so "0x10" stops after the 0 and is
  // rejected.
  EXPECT_EQ(DxfCodePair(40, "0x10").as_f64(), std::nullopt);
  EXPECT_EQ(DxfCodePair(40, ".").as_f64(), std::nullopt);
  // These three take the strtod path after from_chars reports out of range.
  EXPECT_EQ(DxfCodePair(40, "1e400").as_f64(), INFINITY);
  EXPECT_EQ(DxfCodePair(40, "-1e400").as_f64(), -INFINITY);
  EXPECT_EQ(DxfCodePair(40, "1e-400").as_f64(), 0.0);

  // A nonzero value such as 2 counts as true; "3000000000" gives none although it is a valid
  // 64-bit integer.
  EXPECT_EQ(DxfCodePair(290, "2").as_bool(), true);
  EXPECT_EQ(DxfCodePair(290, "0").as_bool(), false);
  EXPECT_EQ(DxfCodePair(290, "yes").as_bool(), std::nullopt);
  EXPECT_EQ(DxfCodePair(290, "3000000000").as_bool(), std::nullopt);

  const DxfCodePair plus(1, "+");
  EXPECT_EQ(plus.text(), "+");
  // value() stays monostate for String and Handle codes and for codes of type None; handles are
  // read through as_handle instead.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(plus.value()));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(DxfCodePair(5, "1F").value()));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(DxfCodePair(80, "12").value()));
  // 80 lies in the gap between the Int16 band 60..79 and the Int32 band 90..99, so it is neither
  // defined nor typed.
  EXPECT_EQ(DxfCodePair(80, "12").code(), DxfCode::Invalid);
}

TEST(DxfCodePair, StorageKindsBehaveAlike) {
  const std::string long_text(100, 'x');
  const DxfCodePair owned(1, long_text);
  const DxfCodePair borrowed = DxfCodePair::borrowing(1, long_text);
  const DxfCodePair made = DxfCodePair::with_value(1, long_text, std::monostate{});
  // Owned, borrowed and with_value pairs built from the same code and text compare equal.
  EXPECT_EQ(owned, borrowed);
  EXPECT_EQ(owned, made);
  // Copies and moves of inline and owned texts keep their text.
  DxfCodePair inline_pair = DxfCodePair::with_value(70, "-1", std::int64_t{-1});
  DxfCodePair moved = std::move(inline_pair);
  DxfCodePair copy = moved;
  EXPECT_EQ(copy.text(), "-1");
  EXPECT_EQ(copy.as_i64(), -1);
  DxfCodePair short_owned(1, "abc");
  DxfCodePair short_moved = std::move(short_owned);
  EXPECT_EQ(short_moved.text(), "abc");
  EXPECT_NE(DxfCodePair(40, "1.0"), DxfCodePair(41, "1.0"));
  // Two "nan" pairs compare equal although NaN never equals itself as a double, so equality cannot
  // rest on comparing the parsed doubles alone.
  EXPECT_EQ(DxfCodePair(40, "nan"), DxfCodePair(40, "nan"));

  // A binary number's text is written when first asked for, in copies made before or after, and
  // the longest texts fit.
  const DxfCodePair number(kNumberText, 40, 0.1);
  const DxfCodePair early_copy = number;
  DxfCodePair assigned(1, "x");
  assigned = number;
  // The text is asked for only after both copies exist, and all of them then read "0.1".
  EXPECT_EQ(number.text(), "0.1");
  EXPECT_EQ(early_copy.text(), "0.1");
  EXPECT_EQ(assigned.text(), "0.1");
  EXPECT_EQ(DxfCodePair(number).text(), "0.1");
  EXPECT_EQ(DxfCodePair(kNumberText, 290, true).text(), "1");
  // INT64_MIN gives the longest integer text, twenty characters with the sign.
  EXPECT_EQ(DxfCodePair(kNumberText, 160, std::int64_t{INT64_MIN}).text(), "-9223372036854775808");
  // Extreme exponents and seventeen significant digits give long real texts; each must match
  // dxf_real_text and equal a pair built from that text.
  for (const double real : {-1.2345678901234567e-300, -0.00012345678901234567, -1234567890123456.7, 1e300}) {
    const DxfCodePair pair(kNumberText, 40, real);
    EXPECT_EQ(pair.text(), dxf_real_text(real));
    EXPECT_EQ(pair, DxfCodePair::with_value(40, dxf_real_text(real), real));
  }
}

TEST(HandleText, ParsesHexWithinSixtyFourBits) {
  EXPECT_EQ(DxfCodePair(5, "1F").as_handle(), 0x1Fu);
  EXPECT_EQ(DxfCodePair(5, "+1f").as_handle(), 0x1Fu);
  EXPECT_EQ(DxfCodePair(5, "  1F \t").as_handle(), 0x1Fu);
  EXPECT_EQ(DxfCodePair(5, " +1f ").as_handle(), 0x1Fu);
  EXPECT_EQ(DxfCodePair(5, "0000000000000000001F").as_handle(), 0x1Fu);
  // Sixteen F digits are the largest value that fits; the seventeen-digit text below fails the
  // shift check.
  EXPECT_EQ(DxfCodePair(5, "FFFFFFFFFFFFFFFF").as_handle(), UINT64_MAX);
  // Each bad text gives none from as_handle and 0 from parse_hex_handle; "1 F" fails because
  // blanks inside the text are not trimmed.
  for (const char* bad : {"-1F", "", "+", "-", "G1", "10000000000000000", "1 F", "++1"}) {
    EXPECT_EQ(DxfCodePair(5, bad).as_handle(), std::nullopt) << bad;
    EXPECT_EQ(parse_hex_handle(bad), 0u) << bad;
  }
  EXPECT_EQ(parse_hex_handle("2a"), 0x2Au);
}

TEST(ValueRoutines, TolerantIntegersAndBytes) {
  // The accepted range spans both 32-bit readings, so 4294967295 wraps to -1 and 2147483648 to
  // INT32_MIN.
  EXPECT_EQ(parse_dxf_int("4294967295"), -1);
  EXPECT_EQ(parse_dxf_int("2147483648"), INT32_MIN);
  EXPECT_EQ(parse_dxf_int("-2147483648"), INT32_MIN);
  EXPECT_EQ(parse_dxf_int(" 42 "), 42);
  EXPECT_EQ(parse_dxf_int("4294967296"), std::nullopt);
  EXPECT_EQ(parse_dxf_int("-2147483649"), std::nullopt);
  EXPECT_EQ(parse_dxf_int("1.0"), std::nullopt);

  std::vector<std::uint8_t> bytes{0x11};
  // The existing 0x11 stays in front, since the routine only appends.
  append_hex_bytes("0aZZff1", bytes);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x11, 0x0A, 0xFF}));
  bytes.clear();
  // After trimming only "0" remains, a single digit, so nothing is appended.
  append_hex_bytes(" 0 ", bytes);
  EXPECT_TRUE(bytes.empty());
}

TEST(ValueRoutines, TrimsUnicodeWhiteSpace) {
  EXPECT_EQ(trim_white_space("\xC2\xA0 x \xE3\x80\x80\xE2\x80\xAF"), "x");
  EXPECT_EQ(trim_white_space("\xE2\x80\x8A" "a b" "\xC2\x85"), "a b");
  // U+200B sits right after the U+2000..U+200A blanks but is not matched, so the text is
  // unchanged.
  EXPECT_EQ(trim_white_space("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a");  // U+200B is not White_Space
  EXPECT_EQ(trim_white_space("\xC3\xA9"), "\xC3\xA9");
  EXPECT_EQ(trim_white_space(" \t\v\f\r\n"), "");
  // An ideographic space before the digit is trimmed before parsing.
  EXPECT_EQ(DxfCodePair(70, "\xE3\x80\x80" "5").as_i64(), 5);
}

TEST(ValueRoutines, PointCodes) {
  struct Case {
    std::int32_t code;
    std::optional<PointAxis> axis;
    std::optional<std::uint8_t> slot;
  };
  using A = PointAxis;
  // Rows pair each family's first and last codes with the first code past its end, which must give
  // neither axis nor slot.
  const Case cases[] = {
      {10, A::X, 0},    {20, A::Y, 0},    {30, A::Z, 0},    {18, A::X, 8},     {38, A::Z, 8},
      {19, {}, {}},     {39, {}, {}},     {110, A::X, 10},  {122, A::Y, 12},   {113, {}, {}},
      {210, A::X, 21},  {220, A::Y, 21},  {233, A::Z, 24},  {214, {}, {}},     {1010, A::X, 100},
      {1033, A::Z, 103}, {1034, {}, {}},  {1040, {}, {}},   {0, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(point_code_axis(c.code), c.axis) << c.code;
    EXPECT_EQ(point_code_slot(c.code), c.slot) << c.code;
  }
}

}  // namespace
}  // namespace draftkit::dxf
