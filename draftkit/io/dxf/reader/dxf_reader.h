// Reads one DXF drawing, text or binary, from its code-pair stream into a new document: the
// section loop, the CLASSES section and the steps that finish the document after the file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "draftkit/document/cad_document.h"
#include "draftkit/document/read_outcome.h"
#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dxf/reader/xdata_recorder.h"

namespace draftkit::dxf {

struct DxfReaderOptions {
  // A code-page name that selects the text encoding before reading; none keeps the stream's.
  std::optional<std::string> code_page;
  // Stream and section errors become read diagnostics and the reader keeps what it has.
  bool lenient = false;
  // A text handed to the document at the end of the read.
  std::optional<std::string> document_text;
  // The number of entities to make room for.
  std::uint64_t entity_capacity_hint = 16;
  // Decodes the entities the drawing keeps as DWG bits (surface profiles, solid-history groups,
  // loft curves); without one they stay raw bits.
  EmbeddedEntityDecoder embedded_decoder;
};

// The capacity hint the program gives for a file of `length` bytes: a three-hundredth, at least 16.
constexpr std::uint64_t entity_capacity_hint_for(std::uint64_t length) noexcept {
  return std::max<std::uint64_t>(length / 300, 16);
}

class DxfReader {
 public:
  explicit DxfReader(XDataRecorder stream, DxfReaderOptions options = {})
      : stream_(std::move(stream)), options_(std::move(options)) {}

  // The document and its read statistics, or the first error that ends the read (the document
  // read so far is then dropped). Used once.
  Result<ReadOutcome> read_with_stats() &&;
  // The document alone.
  Result<CadDocument> read() &&;

 private:
  XDataRecorder stream_;
  DxfReaderOptions options_;
};

// Drops pairs up to and including the next (0, "ENDSEC"); the end of the input ends it quietly.
Result<void> skip_section(DxfStreamReader& stream);

// Reads the CLASSES section (after its name) up to and including (0, ENDSEC) into `classes`.
Result<void> read_classes_section(DxfStreamReader& stream, DxfClassCollection& classes);

}  // namespace draftkit::dxf
