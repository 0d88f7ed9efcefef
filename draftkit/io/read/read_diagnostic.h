// Coded diagnostics of a read that went on after losing data.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "draftkit/io/read/diagnostic_context.h"
#include "draftkit/types/handle.h"

namespace draftkit {

// The part of the read a diagnostic belongs to, in the order a DWG file is read; DXF reads use
// Records for the code-pair stream and Sections for the section structure.
enum class ReadStage : std::uint8_t {
  FileHeader = 0,
  Classes = 1,
  Header = 2,
  Handles = 3,
  Objects = 4,
  Records = 5,
  Sections = 6,
};

// Origins of `byte_offset`.
inline constexpr std::string_view kLocationFileByte = "file-byte";
inline constexpr std::string_view kLocationObjectSectionByte = "object-section-byte";

struct ReadDiagnostic {
  std::optional<std::uint64_t> byte_offset;
  std::optional<std::uint64_t> line;
  std::optional<Handle> handle;
  std::string code;     // fixed lower-case hyphenated code, e.g. "record-read-failed"
  std::string message;  // at most 2000 characters plus the truncation mark
  std::optional<std::string> section;
  std::optional<std::string> location_kind;  // kLocationFileByte or kLocationObjectSectionByte
  std::optional<std::string> record_type;
  ReadStage stage = ReadStage::Records;

  ReadDiagnostic() = default;
  // Every optional field absent; the message is cut to 2000 characters when longer.
  ReadDiagnostic(std::string code, ReadStage stage, std::string message);
  static ReadDiagnostic make(std::string code, ReadStage stage, std::string message) {
    return ReadDiagnostic(std::move(code), stage, std::move(message));
  }

  // A DXF diagnostic located at the stream's current position.
  static ReadDiagnostic at_file_byte(const DiagnosticContext& context, std::string code,
                                     ReadStage stage, std::string message);
  // The same, asking the code-pair stream for its position.
  template <typename Stream>
  requires requires(const Stream& s) {
    { s.diagnostic_context() } -> std::convertible_to<DiagnosticContext>;
  }
  static ReadDiagnostic at_file_byte(const Stream& stream, std::string code, ReadStage stage,
                                     std::string message) {
    return at_file_byte(DiagnosticContext(stream.diagnostic_context()), std::move(code), stage,
                        std::move(message));
  }

  bool operator==(const ReadDiagnostic&) const = default;
};

using ReadDiagnostics = std::vector<ReadDiagnostic>;

// The list holds at most 999 reported diagnostics followed by one limit marker.
inline constexpr std::size_t kMaxReadDiagnostics = 1000;
inline constexpr std::string_view kDiagnosticLimitCode = "diagnostic-limit-reached";
inline constexpr std::string_view kDiagnosticLimitMessage =
    "Additional reader diagnostics were omitted after the safety limit";

// Appends with the limit: the 1000th entry is the marker, and everything after it is dropped
// without being counted.
void push_read_diagnostic(ReadDiagnostics& list, ReadDiagnostic diagnostic);

}  // namespace draftkit
