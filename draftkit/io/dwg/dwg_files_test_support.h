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

#include "draftkit/io/dwg/decompressor_ac21.h"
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
    bytes_[0x0B] = 3;               // maintenance version
    set_u32(bytes_, 0x0D, 0x1234);  // preview address
    bytes_[0x13] = 30;              // code page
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

  static Bytes system_page(const Bytes& data, bool compress, std::int32_t decompressed = -1) {
    const Bytes body = compress ? ac18_literals(data) : data;
    Bytes page;
    put_u32(page, 0x41630E3B);
    put_u32(page, static_cast<std::uint32_t>(
                      decompressed >= 0 ? decompressed : static_cast<std::int32_t>(data.size())));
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
    const Bytes pm =
        page_map_page ? *page_map_page : system_page(page_map_data(), compress_page_map);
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

// Byte j of block i of `data` (blocks of k data bytes) at position j x blocks + i of 255 x blocks
// coded bytes; the parity bytes are filled with 0xEE.
inline Bytes rs_interleave(const Bytes& data, std::size_t blocks, std::size_t k) {
  Bytes coded(255 * blocks, 0xEE);
  for (std::size_t i = 0; i < blocks; ++i) {
    for (std::size_t j = 0; j < k; ++j) {
      const std::size_t at = i * k + j;
      coded[j * blocks + i] = at < data.size() ? data[at] : 0;
    }
  }
  return coded;
}

// A stored AC1021 page (compressed size = uncompressed size = data size) coded with k data bytes
// per block and correction factor `factor`.
inline Bytes ac21_stored_page(const Bytes& data, std::size_t k, std::size_t factor = 1) {
  const std::size_t aligned = (data.size() + 7) & ~std::size_t{7};
  const std::size_t n = aligned * factor;
  const std::size_t blocks = (n + k - 1) / k;
  return rs_interleave(data, blocks, k);
}

// The AC1021 literal-run encoding of 23 to 277 bytes: opcode 0x0F, the extra length byte, then
// the bytes in the shuffled order the decompressor undoes.
inline Bytes ac21_literals(const Bytes& data) {
  Bytes out = {0x0F, static_cast<std::uint8_t>(data.size() - 23)};
  std::size_t at = 0;
  for (; data.size() - at >= 32; at += 32) {
    for (int group : {3, 2, 1, 0}) {
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at + 8 * group),
                 data.begin() + static_cast<std::ptrdiff_t>(at + 8 * group + 8));
    }
  }
  const std::size_t r = data.size() - at;
  if (r > 0) {
    // Output byte k takes input byte p[k]; find p by decoding the identity.
    Bytes identity(r), order(r);
    for (std::size_t k = 0; k < r; ++k) identity[k] = static_cast<std::uint8_t>(k);
    copy_literal_bytes(identity.data(), order.data(), r);
    Bytes tail(r);
    for (std::size_t k = 0; k < r; ++k) tail[order[k]] = data[at + k];
    out.insert(out.end(), tail.begin(), tail.end());
  }
  return out;
}

struct Ac21Page {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::int64_t id = 0;
  std::uint64_t uncompressed = 0;
  std::uint64_t compressed = 0;
  std::uint64_t checksum = 0;
  std::uint64_t crc = 0;
};

struct Ac21Descriptor {
  std::string name;  // ASCII, written as UTF-16LE
  std::uint64_t data_size = 0;
  std::uint64_t max_size = 0x7400;
  std::uint64_t encoding = 4;
  std::vector<Ac21Page> pages;
  std::int64_t name_length = -1;  // -1: the name's UTF-16 length
  std::int64_t page_count = -1;   // -1: the number of pages
};

inline Bytes ac21_section_map(const std::vector<Ac21Descriptor>& descriptors) {
  Bytes b;
  for (const auto& d : descriptors) {
    Bytes name;
    for (char c : d.name) put_u16(name, static_cast<std::uint8_t>(c));
    put_u64(b, d.data_size);
    put_u64(b, d.max_size);
    put_u64(b, 0);  // encryption
    put_u64(b, 0);  // hash code
    put_u64(b, static_cast<std::uint64_t>(
                   d.name_length >= 0 ? d.name_length : static_cast<std::int64_t>(name.size())));
    put_u64(b, 0);
    put_u64(b, d.encoding);
    put_u64(b, static_cast<std::uint64_t>(
                   d.page_count >= 0 ? d.page_count : static_cast<std::int64_t>(d.pages.size())));
    b.insert(b.end(), name.begin(), name.end());
    for (const auto& p : d.pages) {
      put_u64(b, p.offset);
      put_u64(b, p.size);
      put_u64(b, static_cast<std::uint64_t>(p.id));
      put_u64(b, p.uncompressed);
      put_u64(b, p.compressed);
      put_u64(b, p.checksum);
      put_u64(b, p.crc);
    }
  }
  return b;
}

// An AC1021 file assembled page by page from offset 0x480 (relative address 0).
class Ac21File {
 public:
  Ac21File() : bytes_(0x480, 0) {
    std::memcpy(bytes_.data(), "AC1021", 6);
    bytes_[0x0B] = 6;
    bytes_[0x13] = 30;
  }

  std::uint64_t relative() const { return bytes_.size() - 0x480; }

  void add_raw(std::int64_t id, const Bytes& page) {
    entries_.emplace_back(static_cast<std::int64_t>(page.size()), id);
    bytes_.insert(bytes_.end(), page.begin(), page.end());
  }

  // A data page stored plainly, coded with 251 data bytes per block.
  Ac21Page add_data_page(std::int64_t id, std::uint64_t section_offset, const Bytes& data) {
    const Bytes coded = ac21_stored_page(data, 251);
    add_raw(id, coded);
    return {section_offset, coded.size(), id, data.size(), data.size(), 0, 0};
  }

  Bytes pages_map_data() const {
    Bytes b;
    for (auto [size, id] : entries_) {
      put_u64(b, static_cast<std::uint64_t>(size));
      put_u64(b, static_cast<std::uint64_t>(id));
    }
    return b;
  }

  // Adds the section map page (id `section_map_id`) and the pages map, then writes the header
  // block with the metadata stored raw (ComprLen -272), or compressed when asked.
  Bytes finish(std::int64_t section_map_id, const Bytes& section_map_data,
               const Bytes* pages_map_override = nullptr, bool compress_metadata = false) {
    // An empty map is stored as 8 zero bytes: too short for a descriptor, long enough to be a page.
    const Bytes section_map = section_map_data.empty() ? Bytes(8, 0) : section_map_data;
    add_raw(section_map_id, ac21_stored_page(section_map, 239));
    const std::uint64_t pm_offset = relative();
    const Bytes pm = pages_map_override ? *pages_map_override : pages_map_data();
    const Bytes pm_page = ac21_stored_page(pm, 239);
    bytes_.insert(bytes_.end(), pm_page.begin(), pm_page.end());

    Bytes metadata(272, 0);
    set_u64(metadata, 8 * 3, 1);
    set_u64(metadata, 8 * 7, pm_offset);
    set_u64(metadata, 8 * 10, pm.size());
    set_u64(metadata, 8 * 11, pm.size());
    set_u64(metadata, 8 * 22, section_map.size());
    set_u64(metadata, 8 * 24, static_cast<std::uint64_t>(section_map_id));
    set_u64(metadata, 8 * 25, section_map.size());
    set_u64(metadata, 8 * 27, 1);
    set_u64(metadata, 8 * 33, 0xC0FFEE);

    Bytes block(717, 0);
    set_u64(block, 0, 0x1122334455667788);
    set_u64(block, 8, 0xAB);
    set_u64(block, 16, 0xCD);
    if (compress_metadata) {
      // 272 literals as 249 + 23: opcode 0x0F with length byte 249.
      const Bytes packed = ac21_literals(metadata);
      set_u32(block, 0x18, static_cast<std::uint32_t>(packed.size()));
      std::copy(packed.begin(), packed.end(), block.begin() + 0x20);
    } else {
      set_u32(block, 0x18, static_cast<std::uint32_t>(-272));
      std::copy(metadata.begin(), metadata.end(), block.begin() + 0x20);
    }
    header_block_ = block;
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 239; ++j) bytes_[0x80 + 3 * j + i] = block[239 * i + j];
    }
    return bytes_;
  }

  // Rewrites the header block (after finish) with a changed de-interleaved byte image.
  static void write_header_block(Bytes& file, const Bytes& block) {
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 239; ++j) file[0x80 + 3 * j + i] = block[239 * i + j];
    }
  }
  const Bytes& header_block() const { return header_block_; }

 private:
  Bytes bytes_;
  Bytes header_block_;
  std::vector<std::pair<std::int64_t, std::int64_t>> entries_;
};

}  // namespace draftkit::dwg::test
