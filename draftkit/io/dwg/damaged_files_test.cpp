// Damaged containers: every header reader and the section assembly must stay inside their
// buffers, allocate within bounds and return a value or an error (run under the sanitizers).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "draftkit/io/dwg/decompressor_ac18.h"
#include "draftkit/io/dwg/decompressor_ac21.h"
#include "draftkit/io/dwg/dwg_files_test_support.h"
#include "draftkit/io/dwg/file_header_reader.h"
#include "draftkit/io/dwg/reed_solomon.h"

namespace draftkit::dwg {
namespace {

using test::Bytes;

const char* const kSections[] = {"AcDb:Classes",    "AcDb:Header",      "AcDb:Template",
                                 "AcDb:Handles",    "AcDb:AcDbObjects", "AcDb:AcDsPrototype_1b",
                                 "AcDb:SummaryInfo"};

// Reads the header and every section of `bytes`; returns how many sections came out.
int read_all(Bytes bytes, DwgVersion family, bool failsafe) {
  // The failsafe flag is passed through unchanged, so callers can run the same bytes with both
  // settings.
  DwgReader reader(std::move(bytes), {}, failsafe);
  DwgFileHeader header;
  header.version = family;
  // A header that cannot be read counts as zero sections.
  if (!read_file_header(reader, header)) return 0;
  int ok = 0;
  // The fixed names are tried first and then every name the header lists, so a section can be
  // counted twice.
  for (const char* name : kSections) {
    if (auto s = reader.get_section_buffer(name, header)) ++ok;
  }
  for (const auto& s : header.sections) {
    if (auto r = reader.get_section_buffer(s.name, header)) ++ok;
  }
  return ok;
}

Bytes ac18_drawing() {
  test::Ac18File f("AC1027");
  test::Ac18Descriptor d{"AcDb:Header", 96, 48, 2, 0, {}};
  Bytes page(48);
  // The pattern i * 3 gives the 48 bytes distinct values, and both data pages carry the same
  // bytes.
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i * 3);
  f.add_data_page(1, 0, test::ac18_literals(page));
  f.add_data_page(2, 48, test::ac18_literals(page));
  d.pages = {{1, 0, 0}, {2, 0, 48}};
  // The section map is written as system page 3, the same number passed to finish.
  f.add_system_page(3, test::ac18_section_map({d}), true);
  return f.finish(3);
}

Bytes ac21_drawing() {
  test::Ac21File f;
  test::Ac21Descriptor d{"AcDb:Header", 80, 0x7400, 4, {}};
  // Both pages hold 40 bytes of 0x5A, added at offsets 0 and 40.
  Bytes page(40, 0x5A);
  d.pages.push_back(f.add_data_page(1, 0, page));
  d.pages.push_back(f.add_data_page(2, 40, page));
  return f.finish(9, test::ac21_section_map({d}));
}

Bytes ac15_drawing() {
  // After the six-character release and zero padding, a count of 3 follows, then three records of
  // a number byte, a u32 offset and a u32 size.
  Bytes b = {'A', 'C', '1', '0', '1', '5', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 30, 0};
  test::put_u32(b, 3);
  for (auto [n, off, size] : {std::tuple{0, 0x40, 16}, {1, 0x50, 16}, {2, 0x70, 16}}) {
    b.push_back(static_cast<std::uint8_t>(n));
    test::put_u32(b, static_cast<std::uint32_t>(off));
    test::put_u32(b, static_cast<std::uint32_t>(size));
  }
  // Padding with 0x33 to 0x80 keeps every record inside the buffer: the last one spans 0x70 to
  // 0x80.
  b.resize(0x80, 0x33);
  return b;
}

TEST(DamagedFiles, MutatedContainersNeverEscapeTheirBuffers) {
  // A fixed seed makes every run damage the bytes the same way, so a failure can be reproduced.
  std::mt19937 rng(20261212);
  struct Sample {
    Bytes bytes;
    DwgVersion family;
  };
  const std::vector<Sample> samples = {{ac15_drawing(), DwgVersion::AC15},
                                       {ac18_drawing(), DwgVersion::AC24},
                                       {ac21_drawing(), DwgVersion::AC21}};
  for (const auto& sample : samples) {
    // Each undamaged sample must yield a section, so the mutations start from a readable file.
    ASSERT_GT(read_all(sample.bytes, sample.family, true), 0);
    for (int round = 0; round < 300; ++round) {
      Bytes damaged = sample.bytes;
      // Between one and eight bytes are overwritten, and a write may repeat the old value.
      const int flips = 1 + static_cast<int>(rng() % 8);
      for (int k = 0; k < flips; ++k) {
        damaged[rng() % damaged.size()] = static_cast<std::uint8_t>(rng());
      }
      // Every tenth round also truncates to a random shorter length, possibly zero.
      if (round % 10 == 0) damaged.resize(rng() % damaged.size());
      // Even rounds read with failsafe on and odd rounds with it off. The result is ignored: the
      // test fails only on a crash or a sanitizer report.
      read_all(damaged, sample.family, round % 2 == 0);
    }
  }
}

TEST(DamagedFiles, DecompressorsOnRandomInput) {
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    // The input is 0 to 199 random bytes.
    Bytes input(rng() % 200);
    for (auto& b : input) b = static_cast<std::uint8_t>(rng());
    const std::size_t expected = rng() % 4000;
    const Bytes out = decompress_ac18(input, expected);
    // However damaged the input, the output must stay within the requested size.
    ASSERT_LE(out.size(), expected);

    Bytes dest(rng() % 600, 0);
    // The buffer sizes and arguments are random, and only a return without a crash is required.
    decompress_ac21(input, static_cast<std::uint32_t>(rng() % 8), static_cast<std::uint32_t>(rng()),
                    dest);

    const std::uint64_t n = rng() % 700;
    // This is the number of 251-byte blocks rounded up: n = 252 gives 2 and n = 0 gives 0.
    const std::uint64_t blocks = (n + 250) / 251;
    const Bytes page = decode_ac21_page(input, n, blocks, 251, rng() % 800, rng() % 800, 500);
    // The decoded page must not exceed the last argument, 500, whatever the input and offsets.
    ASSERT_LE(page.size(), 500u);
  }
}

}  // namespace
}  // namespace draftkit::dwg
