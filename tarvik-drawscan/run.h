// One run of the program: read the drawing at a path and produce the JSON to print.
#pragma once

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
// page faults of first touching that memory were most of a run. The C library's allocator backs
// its heap with transparent huge pages when asked at program start (settings read only by the
// loader): huge pages, and a heap grown 32 MiB at a time so that its pages can be huge ones. A
// program calls this first thing in main and is started once more with those settings, when
// the kernel offers such pages and the caller has not chosen otherwise. Returns when no restart
// was needed or it could not be made.
void restart_with_huge_pages(char** argv);

}  // namespace drawscan
