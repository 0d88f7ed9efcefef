/*
 * Test helpers that build binary inputs: CompoundFileWriter lays out a compound file in memory,
 * vba_container wraps bytes in literal-only chunks, and dir_record prefixes data with an id and
 * size. The writer collects entries, entry 0 being the root storage; build() puts small streams
 * into a mini stream of 64-byte sectors, reserves FAT sectors, chains the large streams, mini
 * stream, mini FAT and directory into 512-byte sectors, and writes the header in front. build()
 * stores each stream's start sector back into its entry.
 */
#include "draftkit/compound_file/compound_file_test_support.h"

#include <algorithm>
#include <stdexcept>

namespace draftkit::test {
namespace {

constexpr std::size_t kSector = 512;
constexpr std::size_t kMini = 64;
constexpr std::uint32_t kEnd = 0xFFFFFFFE;
constexpr std::uint32_t kFree = 0xFFFFFFFF;

void put16(ByteVector& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(ByteVector& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Sectors and their FAT links while a file is laid out.
struct Layout {
  std::vector<ByteVector> sectors;
  std::vector<std::uint32_t> fat;

  // Stores `bytes` as a chain of sectors of `size` in `into` with links in `links`.
  static std::uint32_t chain(const ByteVector& bytes, std::size_t size,
                             std::vector<ByteVector>& into, std::vector<std::uint32_t>& links) {
    // An empty stream occupies no sector and gets the end marker as its start.
    if (bytes.empty()) return kEnd;
    const auto first = static_cast<std::uint32_t>(into.size());
    for (std::size_t at = 0; at < bytes.size(); at += size) {
      ByteVector sector(size, 0);
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  std::min(size, bytes.size() - at), sector.begin());
      into.push_back(std::move(sector));
      // Each link names the next sector's id, the vector size after the push, and the last link
      // becomes kEnd; `into` and `links` must stay the same length for ids to match. For 1000
      // bytes in 512-byte sectors into an empty list: sectors 0 and 1, links 1 and kEnd, start 0.
      links.push_back(static_cast<std::uint32_t>(into.size()));
    }
    links.back() = kEnd;
    return first;
  }
};

}  // namespace

ByteVector ascii_bytes(std::string_view text) {
  return ByteVector(text.begin(), text.end());
}

CompoundFileWriter::CompoundFileWriter(std::string root_name) {
  Entry root;
  root.name = std::move(root_name);
  root.type = kCompoundRootStorage;
  entries_.push_back(std::move(root));
}

// The returned index is the id that other entries' left, right and child fields refer to.
std::uint32_t CompoundFileWriter::add(Entry entry) {
  entries_.push_back(std::move(entry));
  return static_cast<std::uint32_t>(entries_.size() - 1);
}

ByteVector CompoundFileWriter::build() {
  // Mini stream and mini FAT first, then the regular streams.
  ByteVector mini_stream;
  std::vector<ByteVector> mini_sectors;
  std::vector<std::uint32_t> mini_fat;
  for (Entry& e : entries_) {
    // Streams of 4096 bytes or more, and every stream when all_regular is set, go to regular
    // sectors instead.
    if (e.type != kCompoundStream || e.data.empty() || all_regular || e.data.size() >= 4096)
      continue;
    e.start = Layout::chain(e.data, kMini, mini_sectors, mini_fat);
  }
  for (const ByteVector& s : mini_sectors)
    mini_stream.insert(mini_stream.end(), s.begin(), s.end());

  Layout layout;
  // Enough FAT sectors for everything, fixed before the other chains so ids are known.
  std::size_t data_bytes = mini_stream.size() + mini_fat.size() * 4 + entries_.size() * 128;
  for (const Entry& e : entries_) data_bytes += e.data.empty() ? 0 : e.data.size() + kSector;
  const std::size_t fat_sectors = (data_bytes / kSector + 8) / (kSector / 4 - 1) + 1;
  for (std::size_t i = 0; i < fat_sectors; ++i) {
    layout.sectors.emplace_back(kSector, 0);
    layout.fat.push_back(0xFFFFFFFD);
  }
  for (Entry& e : entries_) {
    if (e.type != kCompoundStream || e.data.empty()) continue;
    if (all_regular || e.data.size() >= 4096) {
      e.start = Layout::chain(e.data, kSector, layout.sectors, layout.fat);
    }
  }
  // The root entry starts the mini stream's chain, which is why its size below is the mini
  // stream's size.
  entries_[0].start = Layout::chain(mini_stream, kSector, layout.sectors, layout.fat);
  ByteVector mini_fat_bytes(mini_fat.size() * 4);
  for (std::size_t i = 0; i < mini_fat.size(); ++i) put32(mini_fat_bytes, i * 4, mini_fat[i]);
  const std::uint32_t mini_fat_start =
      Layout::chain(mini_fat_bytes, kSector, layout.sectors, layout.fat);

  ByteVector directory(entries_.size() * 128, 0);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    const std::size_t at = i * 128;
    // Names are written as 16-bit units from each char's low byte, at most 31; the length counts
    // the terminator in bytes, so "VBA" gives 8.
    for (std::size_t c = 0; c < e.name.size() && c < 31; ++c) {
      directory[at + c * 2] = static_cast<std::uint8_t>(e.name[c]);
    }
    put16(directory, at + 64,
          e.name.empty()
              ? 0
              : static_cast<std::uint16_t>((std::min<std::size_t>(e.name.size(), 31) + 1) * 2));
    directory[at + 66] = e.type;
    directory[at + 67] = 1;
    put32(directory, at + 68, e.left);
    put32(directory, at + 72, e.right);
    put32(directory, at + 76, e.child);
    put32(directory, at + 116, e.start);
    const std::size_t size = i == 0 ? mini_stream.size() : e.data.size();
    put32(directory, at + 120, static_cast<std::uint32_t>(size));
  }
  const std::uint32_t dir_start = Layout::chain(directory, kSector, layout.sectors, layout.fat);
  if (layout.fat.size() > fat_sectors * (kSector / 4)) throw std::logic_error("FAT too small");

  // The header fills the first 512 bytes, so sector id n sits at byte 512 * (n + 1).
  ByteVector out(kSector, 0);
  const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy_n(signature, 8, out.begin());
  put16(out, 24, 0x3E);
  put16(out, 26, 3);
  put16(out, 28, 0xFFFE);
  put16(out, 30, 9);
  put16(out, 32, 6);
  put32(out, 44, static_cast<std::uint32_t>(fat_sectors));
  put32(out, 48, dir_start);
  put32(out, 56, all_regular ? 0 : 4096);  // the mini-stream cutoff
  put32(out, 60, mini_fat_start);
  put32(out, 64,
        static_cast<std::uint32_t>(mini_fat_bytes.size() / kSector +
                                   (mini_fat_bytes.size() % kSector != 0)));
  put32(out, 68, kEnd);
  // The FAT sectors are ids 0 to fat_sectors - 1, listed in the header's 109 slots with the rest
  // marked free.
  for (std::size_t i = 0; i < 109; ++i) {
    put32(out, 76 + 4 * i, i < fat_sectors ? static_cast<std::uint32_t>(i) : kFree);
  }
  if (fat_sectors > 109) throw std::logic_error("too large for a test file");
  // Unused FAT entries are marked free, then entry i is written into reserved sector i / 128 at
  // offset (i % 128) * 4.
  layout.fat.resize(fat_sectors * (kSector / 4), kFree);
  for (std::size_t i = 0; i < layout.fat.size(); ++i) {
    put32(layout.sectors[i / (kSector / 4)], (i % (kSector / 4)) * 4, layout.fat[i]);
  }
  for (const ByteVector& s : layout.sectors) out.insert(out.end(), s.begin(), s.end());
  return out;
}

ByteVector vba_container(const ByteVector& bytes) {
  // Empty input gives just this leading byte.
  ByteVector out{0x01};
  // Nine stored bytes per eight literals: 3584 bytes keep a chunk within its 4096.
  for (std::size_t at = 0; at < bytes.size(); at += 3584) {
    const std::size_t length = std::min<std::size_t>(3584, bytes.size() - at);
    ByteVector chunk;
    for (std::size_t i = 0; i < length; ++i) {
      if (i % 8 == 0) chunk.push_back(0x00);  // eight literal tokens follow
      chunk.push_back(bytes[at + i]);
    }
    // The chunk size minus one fits the low 12 bits: 3584 input bytes store 448 flag bytes plus
    // 3584 literals, 4032 bytes, so the header is 0xB000 | 4031.
    const auto header = static_cast<std::uint16_t>(0xB000 | (chunk.size() - 1));
    out.push_back(static_cast<std::uint8_t>(header));
    out.push_back(static_cast<std::uint8_t>(header >> 8));
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

ByteVector dir_record(std::uint16_t id, const ByteVector& data) {
  ByteVector out(6, 0);
  put16(out, 0, id);
  // The size field is the data length, except for id 9 where it is two less.
  put32(out, 2, static_cast<std::uint32_t>(id == 9 ? data.size() - 2 : data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace draftkit::test
