// Opening a drawing, DXF or DWG, by path or from its bytes: the one call a library user needs.
// It lives with the DWG read driver, the lowest library that reaches both readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/document/read_outcome.h"
#include "draftkit/error/dxf_error.h"

namespace draftkit {

enum class DrawingFormat : std::uint8_t { Dxf, Dwg };

// By name: a path ending in ".dxf" (any letter case) is DXF, any other DWG; the content is not
// looked at, so a damaged DWG file still reads as one.
DrawingFormat drawing_format_of_path(std::string_view path) noexcept;
// By content: a release tag ("AC" and four digits) at the start is DWG, anything else DXF.
DrawingFormat drawing_format_of_bytes(std::span<const std::uint8_t> bytes) noexcept;

struct OpenOptions {
  // The threads a DWG read decodes on; 0 keeps the process-wide pool ("DRAFTKIT_THREADS" or the
  // logical processors). The output is the same for any count.
  std::size_t threads = 0;
  // DWG: a stage or record that fails leaves a coded diagnostic and the read goes on (an
  // unreadable file header gives an empty drawing). DXF: stream and section errors become
  // diagnostics and the reader keeps what it has. Otherwise the first error ends the read.
  bool lenient = false;
  // Decodes the entities a DXF drawing keeps as DWG bits (surface profiles, solid-history
  // groups, the curves of the round-trip restores). The DWG decoder unless replaced; an empty
  // one keeps them as raw bits. A DWG read always decodes them with its own decoder.
  EmbeddedEntityDecoder embedded_decoder = default_embedded_decoder();

  static EmbeddedEntityDecoder default_embedded_decoder();
};

// The drawing at `path`, read by the format its name gives. A DXF file is mapped rather than
// copied where it can be. A file that cannot be opened or read gives the I/O error with the
// system's error code (the readers' own I/O errors carry none).
Result<ReadOutcome> open_drawing(std::string_view path, const OpenOptions& options = {});

// The drawing held in `bytes`, read by the format its content gives.
Result<ReadOutcome> open_drawing(std::vector<std::uint8_t> bytes, const OpenOptions& options = {});

}  // namespace draftkit
