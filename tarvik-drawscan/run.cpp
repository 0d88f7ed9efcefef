#include "tarvik-drawscan/run.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "draftkit/document/cad_document.h"
#include "draftkit/document/read_outcome.h"
#include "draftkit/io/dwg/dwg_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/embedded_entities.h"
#include "draftkit/io/dxf/reader/dxf_reader.h"
#include "draftkit/types/ascii_case.h"
#include "tarvik-drawscan/convert.h"
#include "tarvik-drawscan/report.h"

namespace drawscan {
namespace {

using draftkit::CadDocument;
using draftkit::Result;

constexpr const char* kKeepDefaultHeap = "TARVIK_DRAWSCAN_RESTARTED";

bool transparent_huge_pages_offered() {
  const int fd = ::open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char mode[128] = {};
  const ssize_t n = ::read(fd, mode, sizeof mode - 1);
  ::close(fd);
  return n > 0 && std::string_view(mode, static_cast<std::size_t>(n)).find("[never]") == std::string_view::npos;
}

std::string os_error(int code) { return fmt::format("{} (os error {})", std::strerror(code), code); }

// The rest of an open file, or the system's description of why it could not be read.
template <class Buffer>
std::expected<Buffer, std::string> read_all(int fd) {
  Buffer bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error(errno));
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

// The whole file, read straight into the buffer type the chosen reader takes, so the file is
// held only once.
template <class Buffer>
std::expected<Buffer, std::string> read_whole_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error(errno));
  auto bytes = read_all<Buffer>(fd);
  ::close(fd);
  return bytes;
}

// A regular file mapped read-only instead of copied. The pages the reader has read past go back
// (the system's file cache still has them), so a large drawing is not held whole beside the
// document that grows from it.
class MappedFile final : public draftkit::dxf::DxfInput {
 public:
  // Null when the file cannot be mapped; the caller then reads it.
  static std::shared_ptr<const MappedFile> map(int fd, std::size_t size) {
    void* base = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (base == MAP_FAILED) return nullptr;
    return std::shared_ptr<const MappedFile>(new MappedFile(base, size));
  }
  ~MappedFile() override { ::munmap(base_, size_); }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view bytes() const noexcept override { return {static_cast<const char*>(base_), size_}; }

  void passed(std::size_t offset) const noexcept override {
    // A margin stays behind the reader, where the pair in hand and a given-back one lie.
    constexpr std::size_t kKeep = std::size_t{256} << 10;
    if (offset <= kKeep) return;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t end = std::min(offset - kKeep, size_) / page * page;
    if (end <= released_) return;
    ::madvise(static_cast<char*>(base_) + released_, end - released_, MADV_DONTNEED);
    released_ = end;
  }

 private:
  MappedFile(void* base, std::size_t size) : base_(base), size_(size) {}
  void* base_;
  std::size_t size_;
  mutable std::size_t released_ = 0;
};

// The bytes of a DXF file: mapped when it is a regular file, else read.
std::expected<std::shared_ptr<const draftkit::dxf::DxfInput>, std::string> open_dxf_input(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error(errno));
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    if (auto mapped = MappedFile::map(fd, static_cast<std::size_t>(info.st_size))) {
      ::close(fd);
      return mapped;
    }
  }
  auto bytes = read_all<std::string>(fd);
  ::close(fd);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return draftkit::dxf::dxf_input(std::move(*bytes));
}

Result<CadDocument> read_dxf(std::shared_ptr<const draftkit::dxf::DxfInput> input) {
  const std::uint64_t hint = draftkit::dxf::entity_capacity_hint_for(input->bytes().size());
  auto stream = draftkit::dxf::open_dxf_stream(std::move(input));
  if (!stream) return std::unexpected(stream.error());
  draftkit::dxf::DxfReaderOptions options;
  options.entity_capacity_hint = hint;
  return draftkit::dxf::DxfReader(std::move(*stream), std::move(options)).read();
}

// Failsafe: a damaged stage leaves a diagnostic and the read goes on; an unknown release or an
// unreadable file header gives an empty drawing. The diagnostics go into the report, so that a
// damaged file is not taken for a healthy one.
Result<draftkit::ReadOutcome> read_dwg(std::vector<std::uint8_t> bytes) {
  draftkit::dwg::DwgReader reader(std::move(bytes), {}, true);
  return reader.read();
}

// The model-space entities to draw, in the order the block record lists them. Entities that
// another object owns are listed by some files under model space too; they are not drawn there
// and leave the list. One index lookup per entity, asked for a few entities ahead: the lookups
// of a large drawing miss the cache one after the other.
std::vector<const draftkit::EntityType*> drawn_model_space(CadDocument& document) {
  std::vector<const draftkit::EntityType*> drawn;
  draftkit::BlockRecord* model = document.block_records.get_mut("*Model_Space");
  if (model == nullptr) return drawn;
  std::vector<draftkit::Handle>& handles = model->entities;
  drawn.reserve(handles.size());
  constexpr std::size_t kAhead = 8;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < handles.size(); ++i) {
    if (i + kAhead < handles.size()) document.entity_index.prefetch(handles[i + kAhead]);
    const draftkit::EntityType* entity = document.entity(handles[i]);
    if (entity != nullptr && entity->common().space == draftkit::kSpaceOwnedByObject) continue;
    handles[kept++] = handles[i];
    if (entity != nullptr) drawn.push_back(entity);
  }
  handles.resize(kept);
  return drawn;
}

// The report, written as it is made. The entity objects are written as each model-space entity
// is converted, so only one entity's tree exists at a time: the whole tree of a large drawing
// took many times the file's size and most of the run. The rest of the report is one small tree
// whose members after "entities" (its first key in sorted order) follow the written entities.
void write_report(const CadDocument& document, std::span<const draftkit::EntityType* const> drawn,
                  const draftkit::ReadDiagnostics& diagnostics, JsonWriter& out) {
  ReportContext context(DrawingLookup{
      [&](std::string_view name) { return document.block_records.get(name); },
      [&](draftkit::Handle handle) { return document.entity(handle); }});
  out.raw("{\"entities\":[");
  bool first = true;
  nlohmann::json converted = nlohmann::json::array();
  for (const draftkit::EntityType* entity : drawn) {
    convert_entity(context, *entity, Affine2D::identity(), 0, converted);
    for (const nlohmann::json& object : converted) {
      if (!first) out.raw(",");
      first = false;
      out.value(object);
    }
    context.pool.recycle(converted);
    converted.clear();
    out.flush_if_full();
  }
  out.raw("]");
  nlohmann::json layers = layer_entries(document.layers, context.used_layers);
  const nlohmann::json rest = assemble_report(context, nlohmann::json::array(), std::move(layers),
                                              document.header.LTSCALE, document.header.INSUNITS,
                                              diagnostics);
  for (const auto& [key, value] : rest.get_ref<const nlohmann::json::object_t&>()) {
    if (key == "entities") continue;
    out.raw(",");
    out.key(key);
    out.value(value);
  }
  out.raw("}");
}

RunStatus write_error(const TextSink& sink, std::string_view prefix, const std::string& message) {
  JsonWriter out(sink);
  out.value(nlohmann::json{{"error", fmt::format("{}{}", prefix, message)}});
  out.flush();
  return RunStatus{1, nullptr};
}

}  // namespace

bool is_dxf_path(std::string_view path) {
  return path.size() >= 4 && draftkit::ascii_iequals(path.substr(path.size() - 4), ".dxf");
}

RunStatus run_drawing(std::string_view path, const TextSink& sink, std::size_t chunk) {
  constexpr std::string_view kUnreadable = "도면 파일을 읽지 못했습니다: ";
  // DXF reads decode the embedded curves of their round-trip records with the DWG decoder too.
  draftkit::dwg::object_reader::entities::install_dwg_embedded_entity_decoder();
  const bool dxf = is_dxf_path(path);
  Result<CadDocument> document = std::unexpected(draftkit::DxfError::io(""));
  // Only a DWG read reports what it lost; the DXF read here is strict and fails instead.
  draftkit::ReadDiagnostics diagnostics;
  if (dxf) {
    auto input = open_dxf_input(std::string(path));
    if (!input) return write_error(sink, kUnreadable, input.error());
    document = read_dxf(std::move(*input));
  } else {
    auto bytes = read_whole_file<std::vector<std::uint8_t>>(std::string(path));
    if (!bytes) return write_error(sink, kUnreadable, bytes.error());
    auto outcome = read_dwg(std::move(*bytes));
    if (outcome) {
      diagnostics = std::move(outcome->stats.diagnostics);
      document = std::move(outcome->document);
    } else {
      document = std::unexpected(std::move(outcome.error()));
    }
  }
  if (!document) {
    return write_error(sink, dxf ? "DXF 읽기 실패: " : "DWG 읽기 실패: ", document.error().message());
  }
  // The entities stay where they are when the document moves: the pointers hold.
  const std::vector<const draftkit::EntityType*> drawn = drawn_model_space(*document);
  auto drawing = std::make_shared<const CadDocument>(std::move(*document));
  JsonWriter out(sink, chunk);
  write_report(*drawing, drawn, diagnostics, out);
  out.flush();
  return RunStatus{0, std::move(drawing)};
}

RunResult run_drawing(std::string_view path) {
  RunResult result;
  RunStatus status = run_drawing(path, [&](std::string_view piece) { result.text.append(piece); });
  result.exit_status = status.exit_status;
  result.drawing = std::move(status.drawing);
  return result;
}

HeapPlan plan_heap(std::uint64_t file_bytes, bool dxf) {
  HeapPlan plan;
  // Below this a drawing's heap stays within a few huge pages' worth: small pages cost less
  // than the rounding up to 2 MiB and the set-up.
  constexpr std::uint64_t kSmallestFile = 64 * 1024;
  if (file_bytes < kSmallestFile) return plan;
  // A document takes about 30 times a DWG file (its entities are stored in a sixth of their
  // size) and a few times a DXF file, plus the report's buffers; reserving address space costs
  // nothing until it is touched, so the estimate errs high.
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  constexpr std::uint64_t kMostReserved = std::uint64_t{1} << 30;
  const std::uint64_t factor = dxf ? 8 : 40;
  const std::uint64_t wanted = file_bytes > (kMostReserved / factor) ? kMostReserved : file_bytes * factor + 32 * kMiB;
  plan.reserve_bytes = static_cast<std::size_t>(std::min(wanted, kMostReserved));
  return plan;
}

void prepare_heap(const char* path) {
#ifdef __GLIBC__
  if (std::getenv(kKeepDefaultHeap) != nullptr || path == nullptr) return;
  if (const char* tunables = std::getenv("GLIBC_TUNABLES");
      tunables != nullptr && std::string_view(tunables).find("glibc.malloc.") != std::string_view::npos) {
    return;  // the caller chose the allocator's settings
  }
  struct stat info {};
  if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return;
  const HeapPlan plan = plan_heap(static_cast<std::uint64_t>(info.st_size), is_dxf_path(path));
  if (plan.reserve_bytes == 0 || !transparent_huge_pages_offered()) return;
  constexpr int kHugePage = 2 << 20;
  constexpr int kLargestHeapBlock = 32 << 20;  // the most the allocator lets come from its heap
  // Blocks up to 32 MiB come from the heap too, so they land in its huge pages; freed memory
  // stays with the process, which ends without giving much back anyway.
  ::mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  ::mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  // One growth of the heap by the whole reserve: the allocator adds the top pad to the block
  // that does not fit, so this block, larger than what is left at the top, makes it grow once.
  const auto old_end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  ::mallopt(M_TOP_PAD, static_cast<int>(std::min<std::size_t>(plan.reserve_bytes, std::numeric_limits<int>::max())));
  void* grow = std::malloc(std::size_t{1} << 20);
  ::mallopt(M_TOP_PAD, kLargestHeapBlock);  // later growth, if any, a large step at a time
  const auto new_end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  const std::uintptr_t first = (old_end + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
  const std::uintptr_t last = new_end & ~std::uintptr_t{kHugePage - 1};
  if (grow != nullptr && last > first) {
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
  std::free(grow);
#else
  (void)path;
#endif
}

}  // namespace drawscan
