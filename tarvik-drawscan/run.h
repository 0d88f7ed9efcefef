// One run of the program: read the drawing at a path and produce the JSON to print.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace drawscan {

struct RunResult {
  nlohmann::json output;  // the report, or an object holding only "error"
  int exit_status = 0;    // 0 after a report, 1 after an error object
};

// True when the path ends in ".dxf" with its ASCII letters lowered; the content is never sniffed.
bool is_dxf_path(std::string_view path);

RunResult run_drawing(std::string_view path);

}  // namespace drawscan
