/*
 * Routes a drawing to the DXF or DWG reader: a path by its extension, a byte vector by its first
 * six bytes. A regular, non-empty DXF file is mapped read-only; any other DXF file is read into a
 * string. Either way the DXF reader sees it through DxfInput. A DWG file is read whole into a
 * vector and decoded inside run_with_threads on the pool size the options give. Failures to open
 * or read a file become I/O errors that carry errno in the system category.
 */
#include "draftkit/io/dwg/driver/open_drawing.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "draftkit/io/dwg/dwg_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/embedded.h"
#include "draftkit/io/dwg/thread_pool.h"
#include "draftkit/io/dxf/reader/dxf_reader.h"
#include "draftkit/io/dxf/reader/stream_reader.h"
#include "draftkit/io/dxf/reader/xdata_recorder.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit {
namespace {

// Wraps an errno value so that its text comes from the system.
DxfError os_error(int code) { return DxfError::io(std::error_code(code, std::system_category())); }

// The rest of an open file, or the system's reason why it could not be read.
template <class Buffer>
Result<Buffer> read_all(int fd) {
  Buffer bytes;
  struct stat info {};
  // Reserves the size fstat reports, if any. The loop still reads to end of file, so a pipe with
  // no size, or a file that grows, is read whole.
  if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      // A read interrupted by a signal is retried; any other failure returns errno.
      if (errno == EINTR) continue;
      return std::unexpected(os_error(errno));
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

// Closes the descriptor however the read ends.
struct OpenFile {
  int fd;
  ~OpenFile() { ::close(fd); }
};

// A regular file mapped read-only instead of copied. The pages the reader has read past go back
// (the system's file cache still has them), so a large drawing is not held whole beside the
// document that grows from it.
class MappedFile final : public dxf::DxfInput {
 public:
  // Null when the file cannot be mapped; the caller then reads it.
  static std::shared_ptr<const MappedFile> map(int fd, std::size_t size) {
    // MAP_POPULATE asks for all pages up front; with MAP_PRIVATE and PROT_READ nothing is written
    // back to the file.
    void* base = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (base == MAP_FAILED) return nullptr;
    // Built with new because the constructor is private; the mapping is released when the last
    // holder drops it.
    return std::shared_ptr<const MappedFile>(new MappedFile(base, size));
  }
  ~MappedFile() override { ::munmap(base_, size_); }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view bytes() const noexcept override { return {static_cast<const char*>(base_), size_}; }

  // Example with 4096-byte pages: offset 1,000,000 minus 262,144 is 737,856, rounded down to
  // 737,280. The pages from released_ up to that point are dropped and released_ moves there; a
  // later call drops only what lies past it.
  void passed(std::size_t offset) const noexcept override {
    // A margin stays behind the reader, where the pair in hand and a given-back one lie.
    constexpr std::size_t kKeep = std::size_t{256} << 10;
    if (offset <= kKeep) return;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Rounding down keeps the range on page boundaries, and min stops it at the mapping's end.
    const std::size_t end = std::min(offset - kKeep, size_) / page * page;
    if (end <= released_) return;
    ::madvise(static_cast<char*>(base_) + released_, end - released_, MADV_DONTNEED);
    released_ = end;
  }

 private:
  MappedFile(void* base, std::size_t size) : base_(base), size_(size) {}
  void* base_;
  std::size_t size_;
  // Mutable because passed is const. It only grows, so no page is advised twice.
  mutable std::size_t released_ = 0;
};

// Bytes the caller handed over, read in place.
class ByteInput final : public dxf::DxfInput {
 public:
  // Owns the bytes, so the views bytes() gives stay valid while this object lives.
  explicit ByteInput(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::string_view bytes() const noexcept override {
    return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The bytes of a DXF file: mapped when it is a regular file, else read.
Result<std::shared_ptr<const dxf::DxfInput>> open_dxf_input(const std::string& path) {
  const OpenFile file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return std::unexpected(os_error(errno));
  struct stat info {};
  // A pipe, a device, an empty file or a failed mapping falls through to a plain read.
  if (::fstat(file.fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    if (auto mapped = MappedFile::map(file.fd, static_cast<std::size_t>(info.st_size))) return mapped;
  }
  auto bytes = read_all<std::string>(file.fd);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return dxf::dxf_input(std::move(*bytes));
}

Result<std::vector<std::uint8_t>> read_whole_file(const std::string& path) {
  const OpenFile file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return std::unexpected(os_error(errno));
  return read_all<std::vector<std::uint8_t>>(file.fd);
}

Result<ReadOutcome> read_dxf(std::shared_ptr<const dxf::DxfInput> input, const OpenOptions& options) {
  // Computed before input is moved into the stream.
  const std::uint64_t hint = dxf::entity_capacity_hint_for(input->bytes().size());
  auto stream = dxf::open_dxf_stream(std::move(input));
  if (!stream) return std::unexpected(std::move(stream.error()));
  dxf::DxfReaderOptions reader_options;
  reader_options.lenient = options.lenient;
  reader_options.entity_capacity_hint = hint;
  reader_options.embedded_decoder = options.embedded_decoder;
  return dxf::DxfReader(std::move(*stream), std::move(reader_options)).read_with_stats();
}

Result<ReadOutcome> read_dwg(std::vector<std::uint8_t> bytes, const OpenOptions& options) {
  // The lambda runs the read on the pool that options.threads sets and assigns its result here;
  // the progress callback is empty.
  Result<ReadOutcome> outcome = std::unexpected(DxfError::io(""));
  dwg::run_with_threads(options.threads, [&] {
    dwg::DwgReader reader(std::move(bytes), {}, options.lenient);
    outcome = reader.read();
  });
  return outcome;
}

}  // namespace

EmbeddedEntityDecoder OpenOptions::default_embedded_decoder() {
  return dwg::object_reader::entities::dwg_embedded_entity_decoder();
}

DrawingFormat drawing_format_of_path(std::string_view path) noexcept {
  // Example: "PLAN.DXF" is DXF, while "plan.dxf.bak" and the three-character "dxf" are DWG.
  return path.size() >= 4 && ascii_iequals(path.substr(path.size() - 4), ".dxf") ? DrawingFormat::Dxf
                                                                                  : DrawingFormat::Dwg;
}

DrawingFormat drawing_format_of_bytes(std::span<const std::uint8_t> bytes) noexcept {
  const auto digit = [](std::uint8_t c) { return c >= '0' && c <= '9'; };
  // An "AD" tag counts as DXF here, as does anything shorter than six bytes.
  const bool tagged = bytes.size() >= 6 && bytes[0] == 'A' && bytes[1] == 'C' &&
                      std::all_of(bytes.begin() + 2, bytes.begin() + 6, digit);
  return tagged ? DrawingFormat::Dwg : DrawingFormat::Dxf;
}

Result<ReadOutcome> open_drawing(std::string_view path, const OpenOptions& options) {
  const std::string name(path);
  if (drawing_format_of_path(path) == DrawingFormat::Dxf) {
    auto input = open_dxf_input(name);
    if (!input) return std::unexpected(std::move(input.error()));
    return read_dxf(std::move(*input), options);
  }
  // Read whole because the DWG reader takes a byte vector.
  auto bytes = read_whole_file(name);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return read_dwg(std::move(*bytes), options);
}

Result<ReadOutcome> open_drawing(std::vector<std::uint8_t> bytes, const OpenOptions& options) {
  if (drawing_format_of_bytes(bytes) == DrawingFormat::Dwg) return read_dwg(std::move(bytes), options);
  return read_dxf(std::make_shared<const ByteInput>(std::move(bytes)), options);
}

}  // namespace draftkit
