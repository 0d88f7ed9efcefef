/*
 * Gives the three streams one family, release and encoding; text is separate from the AC21 family
 * on.
 */
#include "draftkit/io/dwg/dwg_stream_writers/merged_writer.h"

namespace draftkit::dwg {

DwgMergedWriter::DwgMergedWriter(DwgVersion family, DxfVersion release,
                                 dxf::LegacyEncoding encoding)
    : main_(family, release, encoding),
      text_(family, release, encoding),
      handles_(family, release, encoding),
      separate_text_(family >= DwgVersion::AC21) {}

}  // namespace draftkit::dwg
