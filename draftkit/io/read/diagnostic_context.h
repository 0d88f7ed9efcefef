// Where a code-pair stream stands, as recorded in a read diagnostic.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace draftkit {

// An owned copy of a stream's position; every value may be absent.
struct DiagnosticContext {
  // Offset from the start of the file of the pair being read.
  std::optional<std::uint64_t> byte_offset;
  // 1-based line of that pair's code line (text streams only).
  std::optional<std::uint64_t> line;
  // Handle of the record being read (its 105 or 5 pair).
  std::optional<std::uint64_t> handle;
  // Type name of the record being read (its last 0 pair).
  std::optional<std::string> record_type;

  bool operator==(const DiagnosticContext&) const = default;
};

}  // namespace draftkit
