// Small compound files and VBA containers written by the tests, byte for byte, so each test
// shows the layout it exercises.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "draftkit/compound_file/structured_storage.h"

namespace draftkit::test {

using ByteVector = std::vector<std::uint8_t>;

// Byte strings joined in order.
inline ByteVector operator+(ByteVector a, const ByteVector& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A version-3 compound file (512-byte sectors, 64-byte mini sectors, cutoff 4096). Entry 0 is the
// root; streams below the cutoff go to the mini stream, unless `all_regular` puts every stream in
// regular sectors (and writes a cutoff of 0).
class CompoundFileWriter {
 public:
  struct Entry {
    std::string name;  // ASCII, written as UTF-16LE
    std::uint8_t type = kCompoundStream;
    std::uint32_t left = kNoCompoundEntry;
    std::uint32_t right = kNoCompoundEntry;
    std::uint32_t child = kNoCompoundEntry;
    ByteVector data;
    std::uint32_t start = 0;  // filled by `build`
  };
  static Entry stream(std::string name, ByteVector data = {}) {
    Entry e;
    e.name = std::move(name);
    e.data = std::move(data);
    return e;
  }
  static Entry storage(std::string name, std::uint32_t child = kNoCompoundEntry) {
    Entry e;
    e.name = std::move(name);
    e.type = kCompoundStorage;
    e.child = child;
    return e;
  }

  explicit CompoundFileWriter(std::string root_name = "Root Entry");
  // Adds an entry and returns its index.
  std::uint32_t add(Entry entry);
  Entry& entry(std::uint32_t index) { return entries_[index]; }
  bool all_regular = false;

  ByteVector build();
  // Where the FAT of the last `build` lies, to damage it.
  std::size_t fat_offset() const { return 512; }

 private:
  std::vector<Entry> entries_;
};

// Bytes as a VBA compressed container whose chunks hold only literal tokens.
ByteVector vba_container(const ByteVector& bytes);

// "dir" records (id, size, data) one after another, as the decompressed stream holds them.
ByteVector dir_record(std::uint16_t id, const ByteVector& data);

ByteVector ascii_bytes(std::string_view text);

}  // namespace draftkit::test
