#include "draftkit/compound_file/structured_storage.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <utility>

#include "draftkit/text/code_page.h"
#include "draftkit/types/ascii_case.h"
#include "draftkit/types/byte_cursor.h"

namespace draftkit {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint32_t kFirstSpecialId = 0xFFFFFFFC;  // ids from here on end a chain
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::size_t kHeaderDifatEntries = 109;
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kHeaderSize = 512;

// The fields of the 512-byte file header that the reader uses.
struct FileHeader {
  std::uint16_t minor_version = 0;
  std::uint16_t major_version = 0;
  std::uint16_t sector_shift = 0;
  std::uint16_t mini_sector_shift = 0;
  std::uint32_t fat_sectors = 0;
  std::uint32_t first_directory_sector = 0;
  std::uint32_t transaction_signature = 0;
  std::uint32_t mini_stream_cutoff = 0;
  std::uint32_t first_mini_fat_sector = 0;
  std::uint32_t mini_fat_sectors = 0;
  std::uint32_t first_difat_sector = 0;
  std::uint32_t difat_sectors = 0;
  std::array<std::uint32_t, kHeaderDifatEntries> difat{};
};

// From the version fields on: the signature and the class id before them are not used, nor
// are the byte-order mark, the reserved bytes and the directory's sector count.
FileHeader read_file_header(Bytes file) {
  ByteCursor c(file, 24);
  FileHeader h;
  h.minor_version = c.u16();
  h.major_version = c.u16();
  c.skip(2);
  h.sector_shift = c.u16();
  h.mini_sector_shift = c.u16();
  c.skip(10);
  h.fat_sectors = c.u32();
  h.first_directory_sector = c.u32();
  h.transaction_signature = c.u32();
  h.mini_stream_cutoff = c.u32();
  h.first_mini_fat_sector = c.u32();
  h.mini_fat_sectors = c.u32();
  h.first_difat_sector = c.u32();
  h.difat_sectors = c.u32();
  for (std::uint32_t& id : h.difat) id = c.u32();
  return h;
}

// Sectors of one size laid out in an area (the file after its header, or the mini stream), and
// the table that links them.
struct SectorSpace {
  Bytes area;
  std::size_t first = 0;  // where sector 0 begins
  std::size_t size = 0;
  std::span<const std::uint32_t> table;  // the links of the sectors that lie in the area
  std::uint64_t chain_limit = 0;         // the table's length + 1

  bool holds(std::uint32_t id) const {
    return (std::uint64_t{id} + 1) * size + first <= area.size();
  }
  Bytes sector(std::uint32_t id) const {
    return area.subspan(first + std::size_t{id} * size, size);
  }
};

// Marks of the sectors one chain went through, reset per chain without clearing.
class ChainMarks {
 public:
  bool seen_before(std::uint32_t id, std::size_t sectors) {
    if (marks_.size() < sectors) marks_.resize(sectors, 0);
    if (marks_[id] == generation_) return true;
    marks_[id] = generation_;
    return false;
  }
  void next_chain() { ++generation_; }

 private:
  std::vector<std::uint32_t> marks_;
  std::uint32_t generation_ = 1;
};

// Appends the sectors of the chain from `start` until it ends, repeats, leaves the area, passes
// the table's length, holds `want` bytes, or `budget` bytes are spent.
void read_sector_chain(const SectorSpace& space, std::uint32_t start, std::uint64_t want,
                       ChainMarks& marks, std::vector<std::uint8_t>& out, std::size_t& budget) {
  marks.next_chain();
  const std::size_t sectors = (space.area.size() - std::min(space.area.size(), space.first)) /
                              std::max<std::size_t>(space.size, 1);
  std::uint64_t count = 0;
  for (std::uint32_t id = start; id < kFirstSpecialId && count < space.chain_limit; ++count) {
    if (out.size() >= want || budget == 0 || !space.holds(id) || marks.seen_before(id, sectors)) {
      break;
    }
    const Bytes bytes = space.sector(id).first(std::min(space.size, budget));
    out.insert(out.end(), bytes.begin(), bytes.end());
    budget -= bytes.size();
    id = id < space.table.size() ? space.table[id] : kEndOfChain;
  }
  if (out.size() > want) out.resize(static_cast<std::size_t>(want));
}

// One 128-byte directory entry.
DirectoryEntry read_entry(Bytes e, bool wide_sizes) {
  DirectoryEntry entry;
  ByteCursor c(e);
  const Bytes name = c.take(64);
  const std::uint16_t name_length = c.u16();
  if (name_length >= 2 && name_length <= 64) {
    const std::size_t units = name_length / 2 - 1;
    entry.name = dxf::utf16le_to_utf8(name.first(units * 2), false);
  }
  entry.object_type = c.u8();
  entry.color_flag = c.u8();
  entry.left_sibling = c.u32();
  entry.right_sibling = c.u32();
  entry.child = c.u32();
  std::ranges::copy(c.take(entry.clsid.size()), entry.clsid.begin());
  entry.state_bits = c.u32();
  std::ranges::copy(c.take(8), entry.creation_time.begin());
  std::ranges::copy(c.take(8), entry.modification_time.begin());
  entry.starting_sector = c.u32();
  entry.stream_size = wide_sizes ? c.u64() : c.u32();
  return entry;
}

template <class T>
T named_entry(const DirectoryEntry& e) {
  T out;
  out.name = e.name;
  out.clsid = e.clsid;
  out.creation_time = e.creation_time;
  out.modification_time = e.modification_time;
  out.state_bits = e.state_bits;
  return out;
}

// One compound file that starts at the beginning of `file`.
class CompoundFileReader {
 public:
  explicit CompoundFileReader(Bytes file) : file_(file) {}

  // Fills `payload` (everything but the leading records); false when the file does not decode.
  bool read(StructuredStoragePayload& payload) {
    if (!read_header() || !read_fat() || !read_directory()) return false;
    const auto root = std::find_if(entries_.begin(), entries_.end(), [](const DirectoryEntry& e) {
      return e.object_type == kCompoundRootStorage;
    });
    if (root == entries_.end()) return false;
    read_mini_stream(*root);
    CompoundEntry::Storage tree = walk_storage(static_cast<std::uint32_t>(root - entries_.begin()));
    if (tree.name.empty()) tree.name = "Root Entry";

    payload.minor_version = header_.minor_version;
    payload.major_version = header_.major_version;
    payload.transaction_signature = header_.transaction_signature;
    payload.directory = std::move(entries_);
    payload.root = CompoundEntry{std::move(tree)};
    const std::uint64_t extent =
        std::min<std::uint64_t>(file_.size(), sector_size_ * (last_used_ ? *last_used_ + 2 : 1));
    payload.trailing =
        BinaryRecord::split(file_.subspan(static_cast<std::size_t>(extent)), kBinaryRecordSize);
    return true;
  }

 private:
  bool read_header() {
    const std::size_t n = file_.size();
    if (n < kHeaderSize) return false;
    header_ = read_file_header(file_);
    const std::uint16_t shift = header_.sector_shift;
    const std::uint16_t mini_shift = header_.mini_sector_shift;
    if (shift < 9 || shift > 12 || mini_shift <= 5 || mini_shift >= shift) return false;
    sector_size_ = std::size_t{1} << shift;
    mini_sector_size_ = std::size_t{1} << mini_shift;
    if (n < sector_size_) return false;
    return true;
  }

  bool sector_in_file(std::uint32_t id) const {
    return (std::uint64_t{id} + 2) * sector_size_ <= file_.size();
  }
  Bytes file_sector(std::uint32_t id) const {
    return file_.subspan((std::size_t{id} + 1) * sector_size_, sector_size_);
  }

  // The FAT sectors the header and the DIFAT chain list, then the table they hold.
  bool read_fat() {
    const std::uint32_t fat_sectors = header_.fat_sectors;
    if (fat_sectors == 0) return false;
    std::vector<std::uint32_t> listed;
    for (const std::uint32_t id : header_.difat) {
      if (listed.size() == fat_sectors) break;
      if (id < kFirstSpecialId) listed.push_back(id);
    }
    const std::size_t per_sector = sector_size_ / 4;
    std::uint64_t difat_left =
        std::min<std::uint64_t>(header_.difat_sectors, file_.size() / sector_size_);
    for (std::uint32_t id = header_.first_difat_sector; difat_left > 0 && id < kFirstSpecialId;
         --difat_left) {
      if (!sector_in_file(id)) return false;
      // The sector's ids, then the next DIFAT sector's in its last slot.
      ByteCursor sector(file_sector(id));
      for (std::size_t j = 0; j + 1 < per_sector; ++j) {
        const std::uint32_t v = sector.u32();
        if (v != kFreeSector && listed.size() < fat_sectors) listed.push_back(v);
      }
      id = sector.u32();
    }
    for (const std::uint32_t id : listed) {
      if (!sector_in_file(id)) return false;
    }

    // Only the links of sectors inside the data can ever be followed; the table's full length
    // still bounds every chain and its last used entry still gives the file's extent.
    const std::uint64_t length = std::uint64_t{listed.size()} * per_sector;
    const std::size_t in_file = file_.size() / sector_size_ - 1;
    const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(length, in_file));
    fat_.reserve(kept);
    for (std::size_t k = 0; k < listed.size() && fat_.size() < kept; ++k) {
      ByteCursor sector(file_sector(listed[k]));
      for (std::size_t j = 0; j < per_sector && fat_.size() < kept; ++j) {
        fat_.push_back(sector.u32());
      }
    }
    fat_limit_ = length + 1;
    // The last entry in use, from the end; a sector listed twice is scanned once.
    std::vector<bool> scanned(in_file, false);
    for (std::size_t k = listed.size(); k-- > 0 && !last_used_;) {
      if (scanned[listed[k]]) continue;
      scanned[listed[k]] = true;
      ByteCursor sector(file_sector(listed[k]));
      for (std::size_t j = 0; j < per_sector; ++j) {
        if (sector.u32() != kFreeSector) last_used_ = std::uint64_t{k} * per_sector + j;
      }
    }
    return true;
  }

  SectorSpace file_space() const { return {file_, sector_size_, sector_size_, fat_, fat_limit_}; }

  // The whole chain from `start` through the FAT, outside the streams' budget.
  std::vector<std::uint8_t> file_chain(std::uint32_t start) {
    std::vector<std::uint8_t> out;
    std::size_t unlimited = file_.size();
    read_sector_chain(file_space(), start, file_.size(), marks_, out, unlimited);
    return out;
  }

  bool read_directory() {
    const std::vector<std::uint8_t> bytes = file_chain(header_.first_directory_sector);
    const Bytes all(bytes);
    entries_.reserve(all.size() / kEntrySize);
    for (std::size_t at = 0; at + kEntrySize <= all.size(); at += kEntrySize) {
      entries_.push_back(read_entry(all.subspan(at, kEntrySize), header_.major_version >= 4));
    }
    const std::vector<std::uint8_t> mini_fat = file_chain(header_.first_mini_fat_sector);
    const std::uint64_t declared = std::uint64_t{header_.mini_fat_sectors} * (sector_size_ / 4);
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(declared, mini_fat.size() / 4));
    mini_fat_.reserve(count);
    ByteCursor ids(mini_fat);
    for (std::size_t i = 0; i < count; ++i) mini_fat_.push_back(ids.u32());
    cutoff_ = header_.mini_stream_cutoff;
    return true;
  }

  void read_mini_stream(const DirectoryEntry& root) {
    std::size_t unlimited = file_.size();
    read_sector_chain(file_space(), root.starting_sector, root.stream_size, marks_, mini_stream_,
                      unlimited);
  }

  // A stream's bytes. Streams of a sound file share no sectors, so together they hold at most
  // the file and its mini stream; a crafted directory pointing many entries at one large chain
  // gets no more than that between them.
  std::vector<std::uint8_t> read_stream_data(const DirectoryEntry& e) {
    std::vector<std::uint8_t> out;
    if (e.stream_size == 0) return out;
    if (e.stream_size < cutoff_) {
      const SectorSpace mini{mini_stream_, 0, mini_sector_size_, mini_fat_, mini_fat_.size() + 1};
      read_sector_chain(mini, e.starting_sector, e.stream_size, marks_, out, stream_budget_);
    } else {
      read_sector_chain(file_space(), e.starting_sector, e.stream_size, marks_, out,
                        stream_budget_);
    }
    return out;
  }

  // The storage's children in tree order: the left subtree, the entry, then on to the right
  // sibling. Iterative, so a long crafted sibling chain cannot exhaust the stack.
  std::vector<std::uint32_t> collect_children(std::uint32_t child) {
    std::vector<std::uint32_t> out;
    std::vector<std::uint32_t> pending;
    std::uint32_t id = child;
    for (;;) {
      if (id != kNoCompoundEntry && id < entries_.size() && !visited_[id]) {
        visited_[id] = true;
        pending.push_back(id);
        id = entries_[id].left_sibling;
        continue;
      }
      if (pending.empty()) return out;
      const std::uint32_t done = pending.back();
      pending.pop_back();
      out.push_back(done);
      id = entries_[done].right_sibling;
    }
  }

  struct Frame {
    CompoundEntry::Storage storage;
    std::vector<std::uint32_t> children;
    std::size_t next = 0;
    std::optional<VbaDirectoryStream> vba_dir;  // the decoded "dir" of a VBA storage
    std::uint32_t vba_dir_entry = kNoCompoundEntry;
    std::vector<VbaModuleDescriptor> modules;
    // The first module of each stream name, by ASCII-lowered name.
    std::unordered_map<std::string, std::size_t> module_by_stream;
  };

  Frame open_storage(std::uint32_t index) {
    const DirectoryEntry& e = entries_[index];
    Frame frame;
    frame.storage = named_entry<CompoundEntry::Storage>(e);
    frame.children = collect_children(e.child);
    if (ascii_iequals(e.name, "VBA")) {
      for (const std::uint32_t c : frame.children) {
        const DirectoryEntry& child = entries_[c];
        if (child.object_type != kCompoundStream || !ascii_iequals(child.name, "dir")) continue;
        frame.vba_dir = VbaDirectoryStream::decode(read_stream_data(child), directory_budget_);
        if (frame.vba_dir) {
          frame.vba_dir_entry = c;
          frame.modules = frame.vba_dir->module_descriptors();
          for (std::size_t i = 0; i < frame.modules.size(); ++i) {
            frame.module_by_stream.try_emplace(to_ascii_lower(frame.modules[i].stream_name), i);
          }
        }
        break;
      }
    }
    return frame;
  }

  CompoundStreamContent stream_content(Frame& frame, std::uint32_t index) {
    const DirectoryEntry& e = entries_[index];
    if (index == frame.vba_dir_entry) return {std::move(*frame.vba_dir)};
    const std::vector<std::uint8_t> bytes = read_stream_data(e);
    if (const auto found = frame.module_by_stream.find(to_ascii_lower(e.name));
        found != frame.module_by_stream.end()) {
      const VbaModuleDescriptor& module = frame.modules[found->second];
      if (auto decoded =
              VbaModuleStream::decode(bytes, module.text_offset, module.code_page, vba_budget_)) {
        return {std::move(*decoded)};
      }
    }
    return CompoundStreamContent::decode(e.name, bytes, directory_budget_);
  }

  // The storage tree from the root, depth first with an explicit stack of open storages, so a
  // crafted nesting cannot exhaust the call stack. Every entry is taken once.
  CompoundEntry::Storage walk_storage(std::uint32_t root) {
    visited_.assign(entries_.size(), false);
    visited_[root] = true;
    stream_budget_ = 2 * file_.size();
    // Module sources and "dir" streams draw on budgets of their own for the whole file: a
    // directory's records take some thirteen times its bytes, so many copies of one large
    // directory must not multiply it.
    vba_budget_ = kVbaMaxDecompressed;
    directory_budget_ = kVbaMaxDirectory;
    std::vector<Frame> open;
    open.push_back(open_storage(root));
    for (;;) {
      Frame& top = open.back();
      if (top.next == top.children.size()) {
        CompoundEntry::Storage done = std::move(top.storage);
        open.pop_back();
        if (open.empty()) return done;
        open.back().storage.children.push_back(CompoundEntry{std::move(done)});
        continue;
      }
      const std::uint32_t index = top.children[top.next++];
      const DirectoryEntry& e = entries_[index];
      if (e.object_type == kCompoundStorage) {
        open.push_back(open_storage(index));
      } else if (e.object_type == kCompoundStream) {
        auto stream = named_entry<CompoundEntry::Stream>(e);
        stream.content = stream_content(top, index);
        top.storage.children.push_back(CompoundEntry{std::move(stream)});
      }
    }
  }

  Bytes file_;
  FileHeader header_;
  std::size_t sector_size_ = 0;
  std::size_t mini_sector_size_ = 0;
  std::vector<std::uint32_t> fat_;
  std::uint64_t fat_limit_ = 0;
  std::optional<std::uint64_t> last_used_;
  std::vector<DirectoryEntry> entries_;
  std::vector<std::uint32_t> mini_fat_;
  std::uint32_t cutoff_ = 0;
  std::vector<std::uint8_t> mini_stream_;
  ChainMarks marks_;
  std::vector<bool> visited_;
  std::size_t stream_budget_ = 0;
  std::size_t vba_budget_ = 0;
  std::size_t directory_budget_ = 0;
};

}  // namespace

CompoundStreamContent CompoundStreamContent::decode(std::string_view name, Bytes bytes,
                                                    std::size_t& vba_budget) {
  if (name.size() == 3 && ascii_iequals(name, "dir")) {
    if (auto dir = VbaDirectoryStream::decode(bytes, vba_budget)) return {std::move(*dir)};
  }
  const bool property_name = !name.empty() && name.front() == '\x05';
  const bool property_mark = bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
  if (property_name || property_mark) {
    if (auto set = CompoundPropertySetStream::decode(bytes)) return {std::move(*set)};
  }
  return {Raw{BinaryRecord::split(bytes, kBinaryRecordSize)}};
}

CompoundStreamContent CompoundStreamContent::decode(std::string_view name, Bytes bytes) {
  std::size_t budget = kVbaMaxDecompressed;
  return decode(name, bytes, budget);
}

StructuredStoragePayload StructuredStoragePayload::decode(Bytes bytes) {
  StructuredStoragePayload payload;
  const auto found =
      std::search(bytes.begin(), bytes.end(), std::begin(kSignature), std::end(kSignature));
  if (found != bytes.end()) {
    const auto start = static_cast<std::size_t>(found - bytes.begin());
    CompoundFileReader reader(bytes.subspan(start));
    if (reader.read(payload)) {
      payload.leading = BinaryRecord::split(bytes.first(start), kBinaryRecordSize);
      return payload;
    }
    payload = StructuredStoragePayload{};
  }
  payload.leading = BinaryRecord::split(bytes, kBinaryRecordSize);
  return payload;
}

}  // namespace draftkit
