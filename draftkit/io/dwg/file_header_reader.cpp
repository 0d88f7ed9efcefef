/*
 * Dispatches the file-header read on the release family in `header.version`. AC12 and AC15 have
 * their own reader. AC18, AC24 and AC21 first read the common fields and then their family's maps
 * or header, stopping at the first error. AC9 has no reader and ends in the unsupported-version
 * error, which names the version text.
 */
#include "draftkit/io/dwg/file_header_reader.h"

#include "draftkit/io/dwg/file_header_ac15.h"
#include "draftkit/io/dwg/file_header_ac18.h"
#include "draftkit/io/dwg/file_header_ac21.h"

namespace draftkit::dwg {

Result<void> read_file_header(DwgReader& reader, DwgFileHeader& header) {
  switch (header.version.value()) {
    case DwgVersion::AC12:
    case DwgVersion::AC15:
      return read_ac15_file_header(reader, header);
    case DwgVersion::AC18:
    case DwgVersion::AC24: {
      // The common fields leave the cursor where the family-specific read expects to start, so
      // they must come first.
      if (auto r = read_common_header_fields(reader, header); !r) return r;
      return read_ac18_maps(reader, header);
    }
    case DwgVersion::AC21: {
      if (auto r = read_common_header_fields(reader, header); !r) return r;
      return read_ac21_header(reader, header);
    }
    case DwgVersion::AC9:
      break;
  }
  return std::unexpected(DxfError::unsupported_version(header.version_text));
}

}  // namespace draftkit::dwg
