#include "tarvik-drawscan/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "draftkit/document/cad_document.h"
#include "draftkit/document/read_outcome.h"
#include "draftkit/io/dwg/dwg_reader.h"
#include "draftkit/io/dxf/reader/dxf_reader.h"
#include "tarvik-drawscan/convert.h"
#include "tarvik-drawscan/report.h"

namespace drawscan {
namespace {

using draftkit::CadDocument;
using draftkit::Result;

// The whole file, or the system's description of why it could not be read.
// Read straight into the buffer type the chosen reader takes, so the file is held only once.
template <class Buffer>
std::expected<Buffer, std::string> read_whole_file(const std::string& path) {
  const auto os_error = [](int code) {
    return fmt::format("{} (os error {})", std::strerror(code), code);
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error(errno));
  Buffer bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      return std::unexpected(os_error(code));
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return bytes;
}

Result<CadDocument> read_dxf(std::string bytes) {
  const std::uint64_t hint = draftkit::dxf::entity_capacity_hint_for(bytes.size());
  auto stream = draftkit::dxf::open_dxf_stream(std::move(bytes));
  if (!stream) return std::unexpected(stream.error());
  draftkit::dxf::DxfReaderOptions options;
  options.entity_capacity_hint = hint;
  return draftkit::dxf::DxfReader(std::move(*stream), std::move(options)).read();
}

Result<CadDocument> read_dwg(std::vector<std::uint8_t> bytes) {
  // Failsafe: a damaged stage leaves a diagnostic and the read goes on; an unknown release or an
  // unreadable file header gives an empty drawing. Only the document is reported.
  draftkit::dwg::DwgReader reader(std::move(bytes), {}, true);
  auto outcome = reader.read();
  if (!outcome) return std::unexpected(outcome.error());
  return std::move(outcome->document);
}

// Entities that another object owns are listed by some files under model space too; they are
// not drawn there.
void drop_owned_entities(CadDocument& document) {
  draftkit::BlockRecord* model = document.block_records.get_mut("*Model_Space");
  if (model == nullptr) return;
  std::erase_if(model->entities, [&](draftkit::Handle handle) {
    const draftkit::EntityType* entity = document.entity(handle);
    return entity != nullptr && entity->common().space == draftkit::kSpaceOwnedByObject;
  });
}

// The report, written as it is made. The entity objects are written as each model-space entity
// is converted, so only one entity's tree exists at a time: the whole tree of a large drawing
// took many times the file's size and most of the run. The rest of the report is one small tree
// whose members after "entities" (its first key in sorted order) follow the written entities.
void write_report(const CadDocument& document, JsonWriter& out) {
  ReportContext context(DrawingLookup{
      [&](std::string_view name) { return document.block_records.get(name); },
      [&](draftkit::Handle handle) { return document.entity(handle); }});
  out.raw("{\"entities\":[");
  bool first = true;
  nlohmann::json converted = nlohmann::json::array();
  for (const draftkit::EntityType& entity : document.model_space_entities()) {
    convert_entity(context, entity, Affine2D::identity(), 0, converted);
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
                                              document.header.LTSCALE, document.header.INSUNITS);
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
  if (path.size() < 4) return false;
  std::string tail(path.substr(path.size() - 4));
  for (char& c : tail) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return tail == ".dxf";
}

RunStatus run_drawing(std::string_view path, const TextSink& sink, std::size_t chunk) {
  constexpr std::string_view kUnreadable = "도면 파일을 읽지 못했습니다: ";
  const bool dxf = is_dxf_path(path);
  Result<CadDocument> document = std::unexpected(draftkit::DxfError::io(""));
  if (dxf) {
    auto bytes = read_whole_file<std::string>(std::string(path));
    if (!bytes) return write_error(sink, kUnreadable, bytes.error());
    document = read_dxf(std::move(*bytes));
  } else {
    auto bytes = read_whole_file<std::vector<std::uint8_t>>(std::string(path));
    if (!bytes) return write_error(sink, kUnreadable, bytes.error());
    document = read_dwg(std::move(*bytes));
  }
  if (!document) {
    return write_error(sink, dxf ? "DXF 읽기 실패: " : "DWG 읽기 실패: ", document.error().message());
  }
  drop_owned_entities(*document);
  auto drawing = std::make_shared<const CadDocument>(std::move(*document));
  JsonWriter out(sink, chunk);
  write_report(*drawing, out);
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

void restart_with_huge_pages(char** argv) {
#ifdef __GLIBC__
  constexpr const char* kRestarted = "TARVIK_DRAWSCAN_RESTARTED";
  if (std::getenv(kRestarted) != nullptr) return;
  const char* current = std::getenv("GLIBC_TUNABLES");
  std::string tunables = current != nullptr ? current : "";
  if (tunables.find("glibc.malloc.hugetlb") != std::string::npos) return;
  std::ifstream mode_file("/sys/kernel/mm/transparent_hugepage/enabled");
  const std::string mode((std::istreambuf_iterator<char>(mode_file)), std::istreambuf_iterator<char>());
  if (mode.empty() || mode.find("[never]") != std::string::npos) return;
  tunables += tunables.empty() ? "glibc.malloc.hugetlb=1" : ":glibc.malloc.hugetlb=1";
  if (::setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0 || ::setenv(kRestarted, "1", 1) != 0) return;
  ::execv("/proc/self/exe", argv);
  // Could not start again: run as we are.
#else
  (void)argv;
#endif
}

}  // namespace drawscan
