// The header section ("AcDb:Header"): the drawing's header variables as one bit-packed record.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "draftkit/document/header_variables.h"
#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dwg/dwg_stream_readers/bit_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/text/code_page.h"
#include "draftkit/types/dxf_version.h"

namespace draftkit::dwg {
namespace header_reader {

// The reader of the header data: one plain bit reader before AC1021; from AC1021 a merged reader
// whose texts come from the string stream and handles from the handle stream.
class SectionReader {
 public:
  // The plain reader before AC1021; from AC1021 the merged one, after the leading RL bit size of
  // the main and string data has located the other two streams. Fails with UnsupportedVersion
  // "Unknown" for the unrecognised release.
  static Result<SectionReader> with_encoding(std::span<const std::uint8_t> data,
                                             DxfVersion release,
                                             const dxf::LegacyEncoding& encoding);

  DxfVersion release() const noexcept { return release_; }
  bool is_merged() const noexcept { return std::holds_alternative<DwgMergedReader>(reader_); }
  // The main-stream reader of either variant: every value but texts and handles.
  DwgBitReader& main() noexcept;

  // A text: from the string stream when there is one, else inline.
  std::string read_text();
  // A handle reference resolved against base 0: from the handle stream when there is one.
  Handle read_handle();
  // A handle reference from the main stream whatever the variant, base 0 (HANDSEED).
  Handle read_main_handle();

  // Success, or DxfError::Parse with the first message the streams hold.
  Result<void> check_error() const;

 private:
  SectionReader(DwgBitReader plain, DxfVersion release)
      : reader_(std::move(plain)), release_(release) {}
  SectionReader(DwgMergedReader merged, DxfVersion release)
      : reader_(std::move(merged)), release_(release) {}

  std::variant<DwgBitReader, DwgMergedReader> reader_;
  DxfVersion release_;
};

// Reads every header variable of the release's layout into `header`, in stored order.
void read_header_fields(SectionReader& reader, DxfVersion release, HeaderVariables& header);

}  // namespace header_reader

// Decodes the section: frame checks, then the fields over a copy of the data, starting from the
// default header. Any problem the streams met fails the whole section with DxfError::Parse.
Result<HeaderVariables> read_header_section_data(std::span<const std::uint8_t> section,
                                                 DxfVersion release,
                                                 std::uint8_t maintenance_version,
                                                 const dxf::LegacyEncoding& encoding);

}  // namespace draftkit::dwg
