// Random and truncated inputs through every stream operation: the streams must end or fail,
// never crash, hang or read outside their input (the tests run under the sanitizers).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "draftkit/io/dxf/reader/xdata_reader.h"
#include "draftkit/io/dxf/reader/xdata_recorder.h"

namespace draftkit::dxf {
namespace {

// Reads everything with a mix of peeks, give-backs and extended-data runs; returns the number of
// operations, which a finite input must bound.
std::size_t drain(XDataRecorder& s, std::mt19937& rng) {
  std::size_t ops = 0;
  s.record_xdata(true);
  for (; ops < 100000; ++ops) {
    switch (rng() % 4) {
      case 0: {
        auto code = s.peek_code();
        if (!code || !*code) return ops;
        break;
      }
      case 1: {
        // As the entity readers do: give the ending pair back, then take it as the next pair.
        auto run = read_xdata(s);
        if (!run || !run->ending_pair) return ops;
        s.push_back(std::move(*run->ending_pair));
        auto pair = s.read_pair();
        if (!pair || !*pair) return ops;
        break;
      }
      default: {
        auto pair = s.read_pair();
        if (!pair || !*pair) return ops;
        if (rng() % 8 == 0) {
          DxfCodePair copy = **pair;
          s.push_back(std::move(copy));
          (void)s.read_pair();
        }
        (void)s.diagnostic_context();
        (void)s.take_recorded_xdata();
      }
    }
  }
  return ops;
}

TEST(HostileInput, RandomTextNeverCrashes) {
  std::mt19937 rng(12345);
  const std::string alphabet = "0123456789 \r\n\n\n-+.eE^J\\U+M5AF\xC3\xA9\xFF";
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const std::size_t len = rng() % 120;
    for (std::size_t i = 0; i < len; ++i) text.push_back(alphabet[rng() % alphabet.size()]);
    XDataRecorder s{DxfTextReader(text)};
    if (round % 3 == 0) s.set_encoding(LegacyEncoding(StandardEncoding::Windows1252));
    EXPECT_LT(drain(s, rng), 100000u);
  }
}

TEST(HostileInput, RandomBinaryNeverCrashes) {
  std::mt19937 rng(54321);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(kBinaryDxfSentinel);
    const std::size_t len = rng() % 80;
    for (std::size_t i = 0; i < len; ++i) {
      // Favour small codes and zero bytes so that strings end and values get read.
      const unsigned r = rng() % 16;
      bytes.push_back(static_cast<char>(r < 4 ? 0 : r < 6 ? 0xFF : r < 8 ? rng() % 16 : rng() % 256));
    }
    auto opened = open_dxf_stream(bytes);
    if (!opened) continue;  // fewer than 24 bytes
    EXPECT_LT(drain(*opened, rng), 100000u);
    ASSERT_TRUE(opened->reset().has_value());
    EXPECT_LT(drain(*opened, rng), 100000u);
  }
}

TEST(HostileInput, EveryTruncationOfADrawingEndsOrFails) {
  const std::string drawing =
      "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  5\n2F\n  8\nLayer^J1\n 10\n1.5\n 20\n-2e3\n"
      "1001\nAPP\n1002\n{\n1010\n1\n1020\n2\n1030\n3\n1004\n0A0B\n1002\n}\n  0\nENDSEC\n  0\nEOF\n";
  std::mt19937 rng(7);
  for (std::size_t cut = 0; cut <= drawing.size(); ++cut) {
    XDataRecorder s{DxfTextReader(drawing.substr(0, cut))};
    EXPECT_LT(drain(s, rng), 100000u);
  }
}

}  // namespace
}  // namespace draftkit::dxf
