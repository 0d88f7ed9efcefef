#include "tarvik-drawscan/run.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "draftkit/document/cad_document.h"
#include "draftkit/document/read_outcome.h"
#include "draftkit/io/dwg/driver/open_drawing.h"
#include "tarvik-drawscan/convert.h"
#include "tarvik-drawscan/report.h"

namespace drawscan {
namespace {

using draftkit::CadDocument;

constexpr const char* kKeepDefaultHeap = "TARVIK_DRAWSCAN_RESTARTED";

bool transparent_huge_pages_offered() {
  const int fd = ::open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char mode[128] = {};
  const ssize_t n = ::read(fd, mode, sizeof mode - 1);
  ::close(fd);
  return n > 0 && std::string_view(mode, static_cast<std::size_t>(n)).find("[never]") == std::string_view::npos;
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

// The report, written as it is made. Each model-space entity's objects are written as text as
// it is converted, so no tree of the entities exists: a tree per entity cost most of the run.
// The rest of the report is one small tree whose members follow "entities" (its first key in
// sorted order), with the shared block definitions, held as text, in their sorted place.
void write_report(const CadDocument& document, std::span<const draftkit::EntityType* const> drawn,
                  const draftkit::ReadDiagnostics& diagnostics, JsonWriter& out) {
  ReportContext context(DrawingLookup{
      [&](std::string_view name) { return document.block_records.get(name); },
      [&](draftkit::Handle handle) { return document.entity(handle); }});
  out.raw("{\"entities\":[");
  bool first = true;
  std::string converted;
  // Whether the start of the entity's text has been written already (a long point list).
  bool spilled = false;
  context.object.spill_long_lists(&converted, [&](std::string_view text) {
    if (!spilled && !first) out.raw(",");
    first = false;
    spilled = true;
    out.raw(text);
    out.flush_if_full();
  });
  for (const draftkit::EntityType* entity : drawn) {
    convert_entity(context, *entity, Affine2D::identity(), 0, converted);
    if (converted.empty()) continue;
    if (!first && !spilled) out.raw(",");
    first = false;
    spilled = false;
    out.raw(converted);
    converted.clear();
    out.flush_if_full();
  }
  context.object.spill_long_lists(nullptr, nullptr);
  out.raw("]");
  nlohmann::json layers = layer_entries(document.layers, context.used_layers);
  const nlohmann::json rest = assemble_report(context, std::move(layers), document.header.LTSCALE,
                                              document.header.INSUNITS, diagnostics);
  constexpr std::string_view kSharedBlocks = "sharedBlocks";
  bool shared_written = false;
  const auto write_shared = [&] {
    out.raw(",\"sharedBlocks\":");
    write_shared_blocks(context, out);
    shared_written = true;
  };
  for (const auto& [key, value] : rest.get_ref<const nlohmann::json::object_t&>()) {
    if (!shared_written && std::string_view(key) > kSharedBlocks) write_shared();
    out.raw(",");
    out.key(key);
    out.value(value);
  }
  if (!shared_written) write_shared();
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
  return draftkit::drawing_format_of_path(path) == draftkit::DrawingFormat::Dxf;
}

RunStatus run_drawing(std::string_view path, const TextSink& sink, std::size_t chunk) {
  constexpr std::string_view kUnreadable = "도면 파일을 읽지 못했습니다: ";
  const bool dxf = is_dxf_path(path);
  // A DWG read is failsafe: a damaged stage leaves a diagnostic and the read goes on, and the
  // diagnostics go into the report, so that a damaged file is not taken for a healthy one. The
  // DXF read here is strict and fails instead.
  draftkit::OpenOptions options;
  options.lenient = !dxf;
  auto outcome = draftkit::open_drawing(path, options);
  if (!outcome) {
    const draftkit::DxfError& error = outcome.error();
    // Only a file that could not be opened or read carries the system's error code.
    if (const auto* io = error.get_if<draftkit::DxfError::Io>(); io != nullptr && io->code) {
      return write_error(sink, kUnreadable, fmt::format("{} (os error {})", io->message, io->code.value()));
    }
    return write_error(sink, dxf ? "DXF 읽기 실패: " : "DWG 읽기 실패: ", error.message());
  }
  // Only a DWG read reports what it lost.
  draftkit::ReadDiagnostics diagnostics;
  if (!dxf) diagnostics = std::move(outcome->stats.diagnostics);
  // The entities stay where they are when the document moves: the pointers hold.
  const std::vector<const draftkit::EntityType*> drawn = drawn_model_space(outcome->document);
  auto drawing = std::make_shared<const CadDocument>(std::move(outcome->document));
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
