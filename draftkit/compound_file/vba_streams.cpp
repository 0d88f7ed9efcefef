/*
 * Decodes the compressed streams of a VBA project: a container decompressor built on per-chunk
 * decompression, the "dir" stream parsed into id-tagged records with typed values, and module
 * streams split at their text offset into cached bytes and decoded source. Each decode path first
 * runs decompress_vba_container, which charges what it produces to a byte budget the caller may
 * share across calls; the overloads without a budget start a fresh kVbaMaxDecompressed. Text goes
 * through decode_vba_text with the project code page, which VbaDirectoryStream::decode takes from
 * record 3 before it decodes any record. module_descriptors then walks the decoded records and
 * groups them into modules.
 */
#include "draftkit/compound_file/vba_streams.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "draftkit/text/code_page.h"
#include "draftkit/types/byte_cursor.h"

namespace draftkit {
namespace {

using Bytes = std::span<const std::uint8_t>;
using dxf::StandardEncoding;

// The most one compressed chunk may produce; literals and copies past it are dropped, not treated
// as errors.
constexpr std::size_t kChunkSize = 4096;

// Appends one chunk of a container (its bytes after the header) to `out`; false when a copy
// token reaches before the chunk's start or lacks its second byte.
bool decompress_chunk(Bytes chunk, std::vector<std::uint8_t>& out) {
  // Copy offsets count only within this chunk's output, so `start` marks where the chunk began in
  // `out`, which may already hold earlier chunks.
  const std::size_t start = out.size();
  ByteCursor in(chunk);
  while (!in.at_end()) {
    const std::uint8_t flags = in.u8();
    // Each flag byte governs up to eight following items, lowest bit first: a clear bit is one
    // literal byte, a set bit a two-byte copy token; input that ends partway through a group just
    // ends the chunk.
    for (int bit = 0; bit < 8 && !in.at_end(); ++bit) {
      const std::size_t produced = out.size() - start;
      if ((flags & (1U << bit)) == 0) {
        const std::uint8_t literal = in.u8();
        // A literal beyond 4096 bytes is read but not kept.
        if (produced < kChunkSize) out.push_back(literal);
        continue;
      }
      const std::uint16_t token = in.u16();
      if (!in.ok()) return false;
      // Offsets take as many bits as the chunk's output so far needs, at least 4.
      const int bits = produced <= 16 ? 4 : std::bit_width(produced - 1);
      // Worked: with 2 bytes produced, bits is 4, so token 0x1002 gives offset (0x1002 >> 12) + 1
      // = 2 and length 0x002 + 3 = 5; with 100 produced, bit_width(99) is 7, leaving 9 bits for
      // lengths up to 514.
      const std::size_t offset = (static_cast<std::size_t>(token) >> (16 - bits)) + 1;
      const std::size_t length = (token & (0xFFFFU >> bits)) + 3U;
      // Offset is at least 1, so a token with nothing produced yet, or pointing further back than
      // this chunk's output, fails.
      if (offset > produced) return false;
      // Trims the copy so the chunk never passes 4096 bytes.
      const std::size_t copy = std::min(length, kChunkSize - produced);
      // Copying one byte at a time lets a copy overlap what it writes: offset 2 and length 5 after
      // "ab" yield "ababa".
      for (std::size_t i = 0; i < copy; ++i) out.push_back(out[out.size() - offset]);
    }
  }
  return true;
}

// The decoded value of one record by its id.
RawDirectoryRecord::Value record_value(std::uint16_t id, Bytes data, std::uint16_t code_page,
                                       bool& keep_raw) {
  // Numbers, versions and empty markers drop the raw bytes since the value holds all of them;
  // texts and anything left undecoded keep them.
  keep_raw = false;
  switch (id) {
    case 1:
    case 2:
    case 7:
    case 8:
    case 20:
    case 30:
    case 49:
      // Only an exact four-byte payload becomes a number; any other size breaks out to the
      // raw-only return below.
      if (data.size() == 4) return ByteCursor(data).u32();
      break;
    case 3:
    case 15:
    case 19:
    case 44:
      if (data.size() == 2) return ByteCursor(data).u16();
      break;
    case 9:
      if (data.size() >= 6) {
        ByteCursor c(data);
        const std::uint32_t major = c.u32();
        // The six bytes are a four-byte major then a two-byte minor, the decoder having added 2 to
        // the stored size 4.
        return RawDirectoryRecord::Version{major, c.u16()};
      }
      break;
    case 16:
    case 33:
    case 34:
    case 37:
    case 40:
    case 43:
      // Only an empty payload is a marker; a non-empty one stays raw.
      if (data.empty()) return RawDirectoryRecord::EmptyMarker{};
      break;
    case 4:
    case 5:
    case 6:
    case 12:
    case 22:
    case 25:
    case 26:
    case 28:
    case 61: {
      keep_raw = true;
      // A single trailing zero byte is dropped from the text only; the raw copy keeps it.
      const Bytes text = !data.empty() && data.back() == 0 ? data.first(data.size() - 1) : data;
      return RawDirectoryRecord::CodePageText{decode_vba_text(text, code_page)};
    }
    case 50:
    case 60:
    case 62:
    case 64:
    case 71:
    case 72: {
      keep_raw = true;
      // Counts two-byte units up to the first zero unit, and `units * 2 + 1 < size` makes sure two
      // bytes remain before each read. Worked: {'H',0,'i',0,0,0,'x',0} stops at 2 units, length 4,
      // text "Hi"; {'A',0,'B'} stops at 1 unit with 3 == size, so length 3 passes the odd byte on.
      std::size_t units = 0;
      ByteCursor c(data);
      while (units * 2 + 1 < data.size() && c.u16() != 0) ++units;
      // A trailing odd byte without a terminator before it is a malformed unit, not dropped.
      const std::size_t length = units * 2 + 1 == data.size() ? data.size() : units * 2;
      return RawDirectoryRecord::Utf16Text{dxf::utf16le_to_utf8(data.first(length), false)};
    }
    default:
      break;
  }
  // Ids not listed, and listed ids whose payload has the wrong size, end here.
  keep_raw = true;
  return RawDirectoryRecord::RawOnly{};
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decompress_vba_container(Bytes bytes,
                                                                  std::size_t& output_budget) {
  // Empty input fails, while the signature byte alone yields empty output.
  if (bytes.empty() || bytes[0] != 0x01) return std::nullopt;
  std::vector<std::uint8_t> out;
  ByteCursor in(bytes, 1);
  // Chunks follow one another, each a header word and the bytes it counts.
  while (in.remaining() >= 2) {
    // Bits 12-14 must read 011, bit 15 says the chunk is compressed, and the low 12 bits hold its
    // stored size less one: 0xB004 is a compressed chunk of 5 bytes, 0x3002 a raw chunk of 3.
    const std::uint16_t header = in.u16();
    if (((header >> 12) & 0x7U) != 0x3U) return std::nullopt;
    const Bytes data = in.take((header & 0x0FFFU) + 1U);
    if (!in.ok()) return std::nullopt;
    const std::size_t before = out.size();
    if ((header & 0x8000U) == 0) {
      // A raw chunk is copied as stored.
      out.insert(out.end(), data.begin(), data.end());
    } else if (!decompress_chunk(data, out)) {
      return std::nullopt;
    }
    const std::size_t produced = out.size() - before;
    // The budget is checked after each chunk, and a chunk adds at most 4096 bytes, so `out` can
    // pass the budget by at most one chunk before failing; zeroing it makes later calls sharing
    // the budget fail too.
    if (produced > output_budget) {
      output_budget = 0;
      return std::nullopt;
    }
    output_budget -= produced;
  }
  // A single leftover byte, too short for a header, makes the container malformed.
  if (!in.at_end()) return std::nullopt;
  return out;
}

// Each call gets its own budget, so separate calls are not capped together.
std::optional<std::vector<std::uint8_t>> decompress_vba_container(Bytes bytes) {
  std::size_t budget = kVbaMaxDecompressed;
  return decompress_vba_container(bytes, budget);
}

std::string decode_vba_text(Bytes bytes, std::uint16_t code_page) {
  // Numbers without a case below, such as 437, read as windows-1252.
  StandardEncoding encoding = StandardEncoding::Windows1252;
  switch (code_page) {
    case 866:
      encoding = StandardEncoding::Ibm866;
      break;
    case 874:
      encoding = StandardEncoding::Windows874;
      break;
    case 932:
      encoding = StandardEncoding::ShiftJis;
      break;
    case 936:
      encoding = StandardEncoding::Gbk;
      break;
    case 949:
      encoding = StandardEncoding::EucKr;
      break;
    case 950:
      encoding = StandardEncoding::Big5;
      break;
    case 1250:
      encoding = StandardEncoding::Windows1250;
      break;
    case 1251:
      encoding = StandardEncoding::Windows1251;
      break;
    case 1253:
      encoding = StandardEncoding::Windows1253;
      break;
    case 1254:
      encoding = StandardEncoding::Windows1254;
      break;
    case 1255:
      encoding = StandardEncoding::Windows1255;
      break;
    case 1256:
      encoding = StandardEncoding::Windows1256;
      break;
    case 1257:
      encoding = StandardEncoding::Windows1257;
      break;
    case 1258:
      encoding = StandardEncoding::Windows1258;
      break;
    case 65001:
      encoding = StandardEncoding::Utf8;
      break;
    default:
      break;
  }
  return dxf::LegacyEncoding(encoding).decode(bytes).text;
}

std::optional<VbaDirectoryStream> VbaDirectoryStream::decode(Bytes bytes,
                                                             std::size_t& output_budget) {
  // The directory is capped at kVbaMaxDirectory even under a larger budget, and only what
  // `allowed` lost comes off the caller's budget. Trace: with 10 MiB, a directory producing 1 MiB
  // leaves 9 MiB; one overrunning zeroes `allowed`, so the full 4 MiB is taken, leaving 6 MiB.
  std::size_t allowed = std::min(output_budget, kVbaMaxDirectory);
  const std::size_t before = allowed;
  const auto data = decompress_vba_container(bytes, allowed);
  output_budget -= before - allowed;
  if (!data) return std::nullopt;
  const Bytes all(*data);

  struct Span {
    std::uint16_t id;
    Bytes data;
  };
  std::vector<Span> spans;
  // Zero padding after the last record ends the list: nothing past the last nonzero byte counts.
  const auto last = std::find_if(all.rbegin(), all.rend(), [](std::uint8_t b) { return b != 0; });
  // Worked: in 10 bytes whose last nonzero byte is at index 6, `last` sits 3 steps from rbegin and
  // rend - last is 7, so records may start only below offset 7; an all-zero stream gives 0 and no
  // records.
  const std::size_t used = static_cast<std::size_t>(all.rend() - last);
  ByteCursor in(all);
  // A record starting before `used` may still read zeros past it, such as the high bytes of its
  // size.
  while (in.offset() < used) {
    const std::uint16_t id = in.u16();
    // The version record stores 4 as its size but carries 6 bytes.
    const std::uint64_t size = std::uint64_t{in.u32()} + (id == 9 ? 2 : 0);
    // A header cut short or a size past the data fails the whole stream, so nonzero padding such
    // as {0,0,1} fails as a header missing its bytes.
    if (!in.ok() || size > in.remaining()) return std::nullopt;
    spans.push_back({id, in.take(static_cast<std::size_t>(size))});
  }

  VbaDirectoryStream stream;
  // The first id-3 record of at least two bytes sets the code page; it is found before any
  // decoding so text records stored ahead of it use it too, and without one it stays 1252.
  for (const Span& s : spans) {
    if (s.id == 3 && s.data.size() >= 2) {
      stream.code_page = ByteCursor(s.data).u16();
      break;
    }
  }
  stream.records.reserve(spans.size());
  for (const Span& s : spans) {
    RawDirectoryRecord record;
    record.id = s.id;
    bool keep_raw = false;
    record.value = record_value(s.id, s.data, stream.code_page, keep_raw);
    if (keep_raw) record.raw = BinaryRecord::split(s.data, kBinaryRecordSize);
    stream.records.push_back(std::move(record));
  }
  // Keeps the input as given, not the decompressed bytes.
  stream.compressed = BinaryRecord::split(bytes, kBinaryRecordSize);
  return stream;
}

std::optional<VbaDirectoryStream> VbaDirectoryStream::decode(Bytes bytes) {
  std::size_t budget = kVbaMaxDecompressed;
  return decode(bytes, budget);
}

// Name, stream name and offset build up until record 43 closes a module; a later name or stream
// record replaces an earlier one, and after each 43 all three reset, so records after the last 43
// form no module.
std::vector<VbaModuleDescriptor> VbaDirectoryStream::module_descriptors() const {
  std::vector<VbaModuleDescriptor> modules;
  std::string name;
  std::optional<std::string> stream_name;
  std::uint32_t offset = 0;
  const auto text_of = [](const RawDirectoryRecord& r) -> const std::string* {
    if (const auto* t = std::get_if<RawDirectoryRecord::CodePageText>(&r.value)) return &t->text;
    if (const auto* t = std::get_if<RawDirectoryRecord::Utf16Text>(&r.value)) return &t->text;
    return nullptr;
  };
  for (const RawDirectoryRecord& r : records) {
    switch (r.id) {
      case 25:
      case 71:
        if (const std::string* t = text_of(r)) name = *t;
        break;
      case 26:
      case 50:
        if (const std::string* t = text_of(r)) stream_name = *t;
        break;
      case 49:
        // Only a decoded four-byte value sets the offset; a wrong-sized record 49 is ignored.
        if (const auto* v = std::get_if<std::uint32_t>(&r.value)) offset = *v;
        break;
      case 43:
        // Every descriptor carries the directory's code page.
        if (stream_name) modules.push_back({name, *stream_name, offset, code_page});
        name.clear();
        stream_name.reset();
        offset = 0;
        break;
      default:
        break;
    }
  }
  return modules;
}

std::optional<VbaModuleStream> VbaModuleStream::decode(Bytes bytes, std::uint32_t text_offset,
                                                       std::uint16_t code_page,
                                                       std::size_t& output_budget) {
  // An offset equal to the size passes here but leaves an empty source, which the signature check
  // then rejects.
  if (text_offset > bytes.size()) return std::nullopt;
  const Bytes source = bytes.subspan(text_offset);
  const auto text = decompress_vba_container(source, output_budget);
  if (!text) return std::nullopt;
  VbaModuleStream module;
  module.cached = BinaryRecord::split(bytes.first(text_offset), kBinaryRecordSize);
  module.source = decode_vba_text(*text, code_page);
  module.compressed_source = BinaryRecord::split(source, kBinaryRecordSize);
  // Counts bytes before text decoding: 'A',0xC4 gives 2 though its UTF-8 takes 3.
  module.decompressed_length = text->size();
  module.text_offset = text_offset;
  module.code_page = code_page;
  return module;
}

std::optional<VbaModuleStream> VbaModuleStream::decode(Bytes bytes, std::uint32_t text_offset,
                                                       std::uint16_t code_page) {
  std::size_t budget = kVbaMaxDecompressed;
  return decode(bytes, text_offset, code_page, budget);
}

}  // namespace draftkit
