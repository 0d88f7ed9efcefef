/*
 * Builds read diagnostics, copying a stream position into one, and appends them to a list capped
 * at kMaxReadDiagnostics entries.
 */
#include "draftkit/io/read/read_diagnostic.h"

#include <utility>

#include "draftkit/notification/message_limit.h"

namespace draftkit {

ReadDiagnostic::ReadDiagnostic(std::string code_text, ReadStage read_stage, std::string text)
    : code(std::move(code_text)), message(truncate_message(std::move(text))), stage(read_stage) {}

ReadDiagnostic ReadDiagnostic::at_file_byte(const DiagnosticContext& context, std::string code,
                                            ReadStage stage, std::string message) {
  ReadDiagnostic d(std::move(code), stage, std::move(message));
  d.byte_offset = context.byte_offset;
  d.line = context.line;
  // The raw handle number is wrapped only when present.
  if (context.handle) d.handle = Handle{*context.handle};
  d.record_type = context.record_type;
  d.location_kind = std::string(kLocationFileByte);
  return d;
}

void push_read_diagnostic(ReadDiagnostics& list, ReadDiagnostic diagnostic) {
  // With the limit at 1000, a list of 998 takes the diagnostic as its 999th entry. A list of 999
  // gets the marker instead, and a full list drops it.
  if (list.size() + 1 < kMaxReadDiagnostics) {
    list.push_back(std::move(diagnostic));
  } else if (list.size() + 1 == kMaxReadDiagnostics) {
    list.emplace_back(std::string(kDiagnosticLimitCode), ReadStage::Records,
                      std::string(kDiagnosticLimitMessage));
  }
}

}  // namespace draftkit
