/*
 * Table-driven checks of the token display form, the numeric readings of tokens, the default
 * header and last_name_part. Binary tokens are built from a tag and a byte vector, with doubles
 * and floats copied into them byte for byte. This way each case follows one branch of append_text,
 * as_integer or as_float.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "draftkit/entities/acis/types.h"

namespace draftkit::acis {
namespace {

// Produces the eight bytes that the binary double tags decode from.
std::vector<std::uint8_t> bytes_of(double value) {
  std::vector<std::uint8_t> out(8);
  std::memcpy(out.data(), &value, 8);  // the test machine is little-endian, as the data is
  return out;
}

// Relies on SatToken's implicit constructor from any variant alternative.
SatToken raw(std::uint8_t tag, std::vector<std::uint8_t> bytes) {
  return SatToken::RawSab{tag, std::move(bytes)};
}

// Integral Floats gain ".0", while Positions and binary reals use the shortest plain form. Binary
// text tags show bare or counted, and undecodable tokens fall back to the hex summary. two_reals
// holds 1.0 then -2.5, the sixteen bytes that tag 22 reads as a pair.
TEST(SatTokenTest, DisplayForm) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<std::uint8_t> two_reals = bytes_of(1.0);
  const auto second = bytes_of(-2.5);
  two_reals.insert(two_reals.end(), second.begin(), second.end());
  const struct {
    SatToken token;
    std::string text;
  } cases[] = {
      {SatToken::real(3.0), "3.0"},
      {SatToken::real(-0.0), "-0.0"},
      {SatToken::real(0.5), "0.5"},
      {SatToken::real(0.0000000001), "0.0000000001"},
      {SatToken::real(1e6), "1000000.0"},
      {SatToken::real(1e20), "100000000000000000000.0"},
      {SatToken::real(nan), "NaN"},
      {SatToken::real(-std::numeric_limits<double>::infinity()), "-inf"},
      {SatToken::Position{{3.0, 0.5, -2.0}}, "3 0.5 -2"},
      {SatToken::counted("\xC3\xA9"), "@2 \xC3\xA9"},
      {SatToken::pointer(-1), "$-1"},
      {SatToken::integer(-42), "-42"},
      {SatToken::True{}, "TRUE"},
      {SatToken::False{}, "FALSE"},
      {SatToken::Terminator{}, "#"},
      {SatToken::keyword("forward"), "forward"},
      {raw(6, bytes_of(3.0)), "3"},
      {raw(6, bytes_of(2.5)), "2.5"},
      {raw(4, std::vector<std::uint8_t>(8)), "<sab:04:8>"},
      {raw(7, {3, 'a', 'b', 'c'}), "@3 abc"},
      {raw(13, {3, 'a', 'b', 'c'}), "abc"},
      {raw(7, {0}), "@0 "},
      {raw(8, {1}), "<sab:08:1>"},         // shorter than its two-byte prefix
      {raw(7, {1, 0xC3}), "<sab:07:2>"},  // not UTF-8
      {raw(22, two_reals), "1 -2.5"},
      {raw(15, {}), "{"},
      {raw(16, {}), "}"},
      {raw(0xAB, {1, 2, 3}), "<sab:ab:3>"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.token.text(), c.text);
}

// Covers the edges of integer_of_float: ±2^63, 1e19 beyond it, and -0.0 reading as 0. Also covers
// signed decoding of binary integers and size mismatches, which give none for both readings. Words
// and pointers never read as numbers, even the word "12".
TEST(SatTokenTest, IntegerAndFloatValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::int64_t min64 = std::numeric_limits<std::int64_t>::min();
  const float half = 0.5f;
  std::vector<std::uint8_t> half_bytes(4);
  std::memcpy(half_bytes.data(), &half, 4);
  const struct {
    SatToken token;
    std::optional<std::int64_t> integer;
    std::optional<double> real;
  } cases[] = {
      {SatToken::integer(7), 7, 7.0},
      {SatToken::real(-9223372036854775808.0), min64, -9223372036854775808.0},
      {SatToken::real(9223372036854775808.0), std::numeric_limits<std::int64_t>::max(),
       9223372036854775808.0},
      {SatToken::real(1e19), std::nullopt, 1e19},
      {SatToken::real(2.5), std::nullopt, 2.5},
      {SatToken::real(-0.0), 0, -0.0},
      {raw(2, {0xFF}), -1, -1.0},
      {raw(3, {0x00, 0x80}), -32768, -32768.0},
      {raw(21, {1, 0, 0, 0}), 1, 1.0},
      {raw(23, {0, 0, 0, 0, 0, 0, 0, 0x80}), min64, static_cast<double>(min64)},
      {raw(5, half_bytes), std::nullopt, 0.5},
      {raw(6, bytes_of(3.0)), 3, 3.0},
      {raw(4, std::vector<std::uint8_t>(8)), std::nullopt, std::nullopt},
      {raw(2, {1, 2}), std::nullopt, std::nullopt},
      {SatToken::word("12"), std::nullopt, std::nullopt},
      {SatToken::pointer(3), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token.text());
    EXPECT_EQ(c.token.as_integer(), c.integer);
    EXPECT_EQ(c.token.as_float(), c.real);
  }
  // NaN never compares equal, so it cannot be checked in the table; it is checked with isnan
  // instead.
  const SatToken not_a_number = SatToken::real(nan);
  EXPECT_EQ(not_a_number.as_integer(), std::nullopt);
  ASSERT_TRUE(not_a_number.as_float().has_value());
  EXPECT_TRUE(std::isnan(*not_a_number.as_float()));
}

// The version parts give 7·100 + 0·10 + 0 = 700.
TEST(SatHeaderTest, CreateGivesThePackagesOwnHeader) {
  const SatHeader header = SatHeader::create();
  EXPECT_EQ(header.version_major, 7u);
  EXPECT_EQ(header.version_minor, 0u);
  EXPECT_EQ(header.version_point, 0u);
  EXPECT_EQ(header.version_number(), 700u);
  EXPECT_EQ(header.record_count, 0u);
  EXPECT_EQ(header.body_count, 0u);
  EXPECT_FALSE(header.flag);
  EXPECT_EQ(header.product_id, "draftkit");
  EXPECT_EQ(header.acis_version, "ACIS 7.0");
  EXPECT_EQ(header.date, "Thu Jan 01 00:00:00 2023");
  EXPECT_EQ(header.first_real, 10.0);
  EXPECT_EQ(header.second_real, 0.000001);
  EXPECT_EQ(header.third_real, 0.0000000001);
}

// A trailing dash leaves an empty last part, and a name without a dash comes back whole.
TEST(SatRecordTest, LastNamePart) {
  EXPECT_EQ(last_name_part("plane-surface"), "surface");
  EXPECT_EQ(last_name_part("point"), "point");
  EXPECT_EQ(last_name_part("a-b-"), "");
}

}  // namespace
}  // namespace draftkit::acis
