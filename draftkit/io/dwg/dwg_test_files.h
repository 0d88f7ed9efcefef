// Small DWG containers written byte by byte for the tests of the file-header readers and the
// section assembly.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "draftkit/io/dwg/file_header_ac18.h"

namespace draftkit::dwg::test {

using Bytes = std::vector<std::uint8_t>;

inline void put_u16(Bytes& b, std::uint16_t v) {
  for (int i = 0; i < 2; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put_u32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put_u64(Bytes& b, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void set_u32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void set_u64(Bytes& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The AC18 encoding of `data` as literal runs only, ended by 0x11.
inline Bytes ac18_literals(const Bytes& data) {
  Bytes out;
  std::size_t at = 0;
  while (at < data.size()) {
    // Runs of 4 to 1000 bytes; no opcode copies fewer than 4 literals, so data is at least 4 bytes.
    const std::size_t left = data.size() - at;
    std::size_t n = left <= 1000 ? left : (left - 1000 < 4 ? 996 : 1000);
    if (n <= 18) {
      out.push_back(static_cast<std::uint8_t>(n - 3));
    } else {
      out.push_back(0x00);
      std::size_t l = n - 18;
      while (l > 255) {
        out.push_back(0x00);
        l -= 255;
      }
      out.push_back(static_cast<std::uint8_t>(l));
    }
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
  out.push_back(0x11);
  return out;
}

struct Ac18Descriptor {
  std::string name;
  std::uint64_t data_size = 0;
  std::int32_t max_page_size = 0x7400;
  std::int32_t compressed = 2;
  std::int32_t encrypted = 0;
  struct Page {
    std::int32_t number;
    std::int32_t data_size;
    std::uint64_t offset;
  };
  std::vector<Page> pages;
};

inline Bytes ac18_section_map(const std::vector<Ac18Descriptor>& descriptors) {
  Bytes b;
  put_u32(b, static_cast<std::uint32_t>(descriptors.size()));
  b.resize(0x14, 0);
  for (const auto& d : descriptors) {
    put_u64(b, d.data_size);
    put_u32(b, static_cast<std::uint32_t>(d.pages.size()));
    put_u32(b, static_cast<std::uint32_t>(d.max_page_size));
    put_u32(b, 0);
    put_u32(b, static_cast<std::uint32_t>(d.compressed));
    put_u32(b, 0);
    put_u32(b, static_cast<std::uint32_t>(d.encrypted));
    Bytes name(64, 0);
    std::memcpy(name.data(), d.name.data(), std::min<std::size_t>(d.name.size(), 64));
    b.insert(b.end(), name.begin(), name.end());
    for (const auto& p : d.pages) {
      put_u32(b, static_cast<std::uint32_t>(p.number));
      put_u32(b, static_cast<std::uint32_t>(p.data_size));
      put_u64(b, p.offset);
    }
  }
  return b;
}

// An AC18 file assembled page by page from offset 0x100. Pages are listed in the page map in the
// order they are added; the page map itself goes last and is not listed.
class Ac18File {
 public:
  explicit Ac18File(std::string_view release = "AC1018") : bytes_(0x100, 0) {
    std::memcpy(bytes_.data(), release.data(), 6);
    bytes_[0x0B] = 3;                      // maintenance version
    set_u32(bytes_, 0x0D, 0x1234);         // preview address
    bytes_[0x13] = 30;                     // code page
  }

  std::uint64_t size() const { return bytes_.size(); }

  // A data page: 32-byte masked header then the data.
  void add_data_page(std::int32_t number, std::uint64_t start_offset, const Bytes& data,
                     std::int32_t stored_size = -1) {
    const std::uint64_t address = bytes_.size();
    const std::uint32_t mask = 0x4164536B ^ static_cast<std::uint32_t>(address);
    Bytes page(0x20, 0);
    const std::uint32_t size = stored_size >= 0 ? static_cast<std::uint32_t>(stored_size)
                                                : static_cast<std::uint32_t>(data.size());
    set_u32(page, 0x08, size ^ mask);
    set_u64(page, 0x10, start_offset ^ ((static_cast<std::uint64_t>(mask) << 32) | mask));
    page.insert(page.end(), data.begin(), data.end());
    add_raw(number, page);
  }

  // A system page: 20-byte header then the data, compressed (type 2) or stored.
  void add_system_page(std::int32_t number, const Bytes& data, bool compress) {
    add_raw(number, system_page(data, compress));
  }

  static Bytes system_page(const Bytes& data, bool compress,
                           std::int32_t decompressed = -1) {
    const Bytes body = compress ? ac18_literals(data) : data;
    Bytes page;
    put_u32(page, 0x41630E3B);
    put_u32(page, static_cast<std::uint32_t>(decompressed >= 0 ? decompressed
                                                               : static_cast<std::int32_t>(data.size())));
    put_u32(page, static_cast<std::uint32_t>(body.size()));
    put_u32(page, compress ? 2 : 0);
    put_u32(page, 0);
    page.insert(page.end(), body.begin(), body.end());
    return page;
  }

  void add_raw(std::int32_t number, const Bytes& page) {
    entries_.emplace_back(number, static_cast<std::int32_t>(page.size()));
    bytes_.insert(bytes_.end(), page.begin(), page.end());
  }
  void add_entry(std::int32_t number, std::int32_t size) { entries_.emplace_back(number, size); }

  Bytes page_map_data() const {
    Bytes b;
    for (auto [n, s] : entries_) {
      put_u32(b, static_cast<std::uint32_t>(n));
      put_u32(b, static_cast<std::uint32_t>(s));
    }
    return b;
  }

  // Appends the page map (as given, or built from the entries) and writes the inner header.
  Bytes finish(std::uint32_t section_map_id, bool compress_page_map = true,
               const Bytes* page_map_page = nullptr) {
    const std::uint64_t page_map_at = bytes_.size();
    const Bytes pm = page_map_page ? *page_map_page : system_page(page_map_data(), compress_page_map);
    bytes_.insert(bytes_.end(), pm.begin(), pm.end());
    Bytes inner(0x6C, 0);
    std::memcpy(inner.data(), "AcFssFcAJMB", 11);
    set_u64(inner, 0x54, page_map_at - 0x100);
    set_u32(inner, 0x5C, section_map_id);
    unscramble_ac18_header(inner);
    std::copy(inner.begin(), inner.end(), bytes_.begin() + 0x80);
    return bytes_;
  }

 private:
  Bytes bytes_;
  std::vector<std::pair<std::int32_t, std::int32_t>> entries_;
};

}  // namespace draftkit::dwg::test
