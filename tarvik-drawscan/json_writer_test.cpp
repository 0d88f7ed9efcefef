#include "tarvik-drawscan/json_writer.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tarvik-drawscan/report_values.h"

namespace drawscan {
namespace {

using Json = nlohmann::json;

std::string library_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string written_text(const Json& value, std::size_t chunk = JsonWriter::kDefaultChunk) {
  std::string text;
  JsonWriter writer([&](std::string_view piece) { text.append(piece); }, chunk);
  writer.value(value);
  writer.flush();
  return text;
}

std::string double_text(double value) {
  std::string text;
  append_json_double(text, value);
  return text;
}

// Every double must come out as the library writes it; the report's rounded coordinates take a
// shortcut that has to agree even next to the edges of its range and of rounding intervals.
TEST(JsonDouble, TableOfValuesMatchesTheLibrary) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::vector<double> values = {
      0.0, -0.0, 1.0, -1.0, 0.1, -0.1, 0.5, 2.5, 10.0, 100.0, 1234.5678, -1234.5678,
      42206.091, 29092.023, 46257.3375, 0.0001, 0.00015, 0.00009999, 0.001, 1e-4, 1e-5, -1e-5,
      1.5e-5, 1e-6, 1e-7, 1e-300, 1e15, 1e16, 1e17, -1e15, 1e14, 99999999999.9999, 1e11,
      99999999999.99991, 1e11 - 0.0001, 123456789012.3456, 5e-324, -5e-324, 2.2250738585072014e-308,
      2.225073858507201e-308, std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
      std::numeric_limits<double>::min(), std::numeric_limits<double>::epsilon(), 1.0 / 3.0,
      2.0 / 3.0, 48.00000000000001, 635.9999999999999, 8.693999999999999, 0.30000000000000004,
      57.29577951308232, 3.141592653589793, 6.283185306179586, 1e21, 1e22, 1e-10, 123e-20,
      4503599627370496.0, 9007199254740992.0, 9007199254740993.0, 0.25, 0.125, 1024.0, 65536.0,
      std::nan(""), kInf, -kInf, 1.7976931348623157e308, 4.9406564584124654e-324};
  for (const double v : values) {
    EXPECT_EQ(double_text(v), library_text(Json(v))) << v;
  }
  EXPECT_EQ(double_text(-0.0), "-0.0");
  EXPECT_EQ(double_text(1e15), "1e+15");
  EXPECT_EQ(double_text(1e-5), "1e-05");
  EXPECT_EQ(double_text(2.0), "2.0");
  EXPECT_EQ(double_text(std::nan("")), "null");
}

TEST(JsonDouble, RandomValuesOfEveryKindMatchTheLibrary) {
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<std::int64_t> decimal(-1'000'000'000'000'000, 1'000'000'000'000'000);
  std::uniform_int_distribution<int> digits(0, 15);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  long mismatches = 0;
  for (int i = 0; i < 2'000'000 && mismatches < 10; ++i) {
    double v = 0.0;
    switch (i % 5) {
      case 0: {  // a rounded coordinate as the report makes them, of any size
        const double scale = std::pow(10.0, digits(rng) - 4);
        v = std::round(static_cast<double>(decimal(rng)) / 1e4 / scale * 1e4) / 1e4;
        break;
      }
      case 1:  // up to four decimals, in the range the shortcut takes
        v = static_cast<double>(decimal(rng) % 1'000'000'000'000) / 1e4;
        break;
      case 2:  // any bit pattern
        v = std::bit_cast<double>(rng());
        break;
      case 3:  // plain reals
        v = (unit(rng) - 0.5) * std::pow(10.0, digits(rng) - 6);
        break;
      default: {  // the neighbours of a short decimal
        const double d = static_cast<double>(decimal(rng) % 100'000'000) / 1e4;
        v = std::bit_cast<double>(std::bit_cast<std::uint64_t>(d) + (rng() % 5) - 2);
        break;
      }
    }
    const std::string expected = library_text(Json(v));
    if (double_text(v) != expected) {
      ++mismatches;
      ADD_FAILURE() << "value bits " << std::bit_cast<std::uint64_t>(v) << ": " << double_text(v)
                    << " != " << expected;
    }
  }
}

// A coordinate is rounded to four decimals and written as the library writes the rounded value;
// its own path must agree on every kind of value, around the edges of its range, of halves and
// of rounding intervals included.
TEST(JsonCoordinate, MatchesRoundingThenTheLibrary) {
  const auto expected = [](double v) {
    const std::optional<double> rounded = rounded_coordinate_value(v);
    return rounded ? library_text(Json(*rounded)) : std::string("null");
  };
  const auto written = [](double v) {
    char text[kMaxDoubleText];
    return std::string(text, write_json_coordinate(text, v));
  };
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::vector<double> table = {
      0.0, 0.00005, 0.00004999999999999999, 0.00015, 0.00025, 0.5e-4, 1e-4, 1e-300, 5e-324, 0.1, 0.25,
      1.0, 2.0, 9.99995, 10.0, 1234.56785, 42206.091, 46257.3375, 9999.99995, 99999999.99995,
      100000000.0001, 12345678.9, 1e10, 99999999999.99995, 99999999999.99994, 1e11, 450359962737.0496,
      1e15, 9007199254740992.0, 1e306, std::numeric_limits<double>::max(), kInf, std::nan("")};
  for (const double v : table) {
    EXPECT_EQ(written(v), expected(v)) << v;
    EXPECT_EQ(written(-v), expected(-v)) << -v;
  }
  EXPECT_EQ(written(-0.00004), "-0.0");
  EXPECT_EQ(written(1e306), "null");
  EXPECT_EQ(written(kInf), "0.0");

  std::mt19937_64 rng(11);
  std::uniform_int_distribution<std::int64_t> decimal(-1'000'000'000'000'000, 1'000'000'000'000'000);
  std::uniform_int_distribution<int> digits(0, 16);
  long mismatches = 0;
  for (int i = 0; i < 3'000'000 && mismatches < 10; ++i) {
    double v = 0.0;
    switch (i % 4) {
      case 0:  // any bit pattern
        v = std::bit_cast<double>(rng());
        break;
      case 1:  // decimals of every length and size
        v = static_cast<double>(decimal(rng)) / std::pow(10.0, digits(rng));
        break;
      default: {  // the neighbours of a decimal of four or five decimals, halves among them
        const double d = (static_cast<double>(decimal(rng)) + (i % 4 == 3 ? 0.5 : 0.0)) / 1e4;
        v = std::bit_cast<double>(std::bit_cast<std::uint64_t>(d) + (rng() % 9) - 4);
        break;
      }
    }
    if (written(v) != expected(v)) {
      ++mismatches;
      ADD_FAILURE() << "value bits " << std::bit_cast<std::uint64_t>(v) << ": " << written(v)
                    << " != " << expected(v);
    }
  }
}

TEST(JsonWriter, WritesWhatTheLibraryDumps) {
  const Json document = {
      {"entities", Json::array({Json{{"id", "2F-1"}, {"x", 1.25}, {"y", -0.0}},
                                Json::array(), Json::object()})},
      {"texts", {"plain", "quote \" and \\ slash", "tab\tnew\nline\x01\x1f", "del\x7f",
                 "한글 ⌀ ±", "bad \xff\xfe utf8 \xe2\x82", ""}},
      {"numbers", {1, -2, std::uint64_t{18446744073709551615u}, std::int64_t{-9223372036854775807},
                   0.1, 1e300, std::nan(""), true, false, nullptr}},
      {"key \"quoted\"", 1.0},
      {"키", "값"},
      {std::string("k\xff"), "v"},
  };
  EXPECT_EQ(written_text(document), library_text(document));
  // Small pieces: the text is the same however it is cut.
  EXPECT_EQ(written_text(document, 1), library_text(document));
  EXPECT_EQ(written_text(Json::object()), "{}");
  EXPECT_EQ(written_text(Json()), "null");
}

TEST(JsonWriter, HandsLargeArraysOverInBoundedPieces) {
  Json list = Json::array();
  for (int i = 0; i < 20000; ++i) list.push_back({{"x", i * 0.5}, {"y", -i * 0.25}});
  std::string text;
  std::size_t largest = 0;
  JsonWriter writer([&](std::string_view piece) {
    text.append(piece);
    largest = std::max(largest, piece.size());
  }, 4096);
  writer.value(list);
  writer.flush();
  EXPECT_EQ(text, library_text(list));
  EXPECT_GT(text.size(), 100'000u);
  EXPECT_LE(largest, 2 * 4096u);
}

TEST(JsonWriter, PiecesDoNotDependOnHowTheBufferGrew) {
  // The buffer starts far below the chunk and grows: the text is still handed over in the pieces
  // a buffer of the whole size would give, the first at the limit of a chunk and a bit.
  std::vector<std::size_t> pieces;
  std::string text;
  JsonWriter writer([&](std::string_view piece) {
    text.append(piece);
    pieces.push_back(piece.size());
  }, 65536);
  const std::string long_text(200000, 'a');
  writer.raw("[");
  writer.raw(long_text);
  writer.raw("]");
  writer.flush();
  EXPECT_EQ(text, "[" + long_text + "]");
  EXPECT_EQ(pieces, (std::vector<std::size_t>{131072, 68929, 1}));

  // A report under one chunk, however many writes, is one piece.
  pieces.clear();
  text.clear();
  Json list = Json::array();
  for (int i = 0; i < 5000; ++i) list.push_back({{"x", i * 0.5}, {"y", "p"}});
  JsonWriter whole([&](std::string_view piece) {
    text.append(piece);
    pieces.push_back(piece.size());
  });
  whole.value(list);
  whole.flush();
  EXPECT_EQ(text, library_text(list));
  EXPECT_GT(text.size(), 100'000u);
  EXPECT_EQ(pieces.size(), 1u);
}

}  // namespace
}  // namespace drawscan
