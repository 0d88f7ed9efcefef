// One run of the program: read the drawing at a path and produce the JSON to print.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tarvik-drawscan/json_writer.h"

namespace drawscan {

struct RunResult {
  // The JSON to print: the report or an object holding only "error"; compact, keys sorted, no
  // trailing newline, invalid UTF-8 replaced.
  std::string text;
  int exit_status = 0;  // 0 after a report, 1 after an error object
  // The drawing the report was made from. A program that ends right after printing may leave it
  // alive, since freeing a large drawing piece by piece costs time the exit does for nothing.
  std::shared_ptr<const void> drawing;

  nlohmann::json output() const { return nlohmann::json::parse(text); }
};

// True when the path ends in ".dxf" with its ASCII letters lowered; the content is never sniffed.
bool is_dxf_path(std::string_view path);

// Writes the report, or the error object, to `sink` in pieces of about `chunk` bytes as it is
// made, so the whole text is never held. Errors arise only before the first piece: a run
// writes either a report or an error object, never part of one and then the other.
struct RunStatus {
  int exit_status = 0;
  std::shared_ptr<const void> drawing;  // as RunResult::drawing
};
RunStatus run_drawing(std::string_view path, const TextSink& sink,
                      std::size_t chunk = JsonWriter::kDefaultChunk);

// The same run with the text collected.
RunResult run_drawing(std::string_view path);

// A drawing becomes hundreds of thousands of small allocations, and on this kind of machine the
// page faults of first touching that memory were most of a run: backed by transparent huge pages,
// the same heap is faulted in several times faster. The heap is grown once, at start, by an
// estimate of what the drawing will need, and that range is marked for huge pages; it costs only
// address space until touched. Small files keep the allocator's defaults (a huge page would be
// mostly empty). Nothing changes when "TARVIK_DRAWSCAN_RESTARTED" is set, when the caller set
// the allocator's own tunables, or when the kernel offers no such pages.
struct HeapPlan {
  std::size_t reserve_bytes = 0;  // 0: keep the defaults
};
HeapPlan plan_heap(std::uint64_t file_bytes, bool dxf);

// Called first thing in main, before any thread starts, with the drawing's path.
void prepare_heap(const char* path);

}  // namespace drawscan
