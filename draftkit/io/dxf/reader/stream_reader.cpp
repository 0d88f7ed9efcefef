#include "draftkit/io/dxf/reader/stream_reader.h"

namespace draftkit::dxf {

void track_record(DiagnosticContext& context, const DxfCodePair& pair) {
  switch (pair.raw_code()) {
    case 105:
      context.handle = pair.as_handle();
      break;
    case 5:
      if (!(context.record_type && *context.record_type == "DIMSTYLE")) {
        context.handle = pair.as_handle();
      }
      break;
    case 0:
      context.record_type = pair.text();
      context.handle.reset();
      break;
    default:
      break;
  }
}

AsciiPassMask::AsciiPassMask(const LegacyEncoding& encoding) {
  for (unsigned c = 0; c < 128; ++c) {
    const char byte = static_cast<char>(c);
    keep_[c] = encoding.decode(std::string_view(&byte, 1)).text == std::string_view(&byte, 1);
  }
}

}  // namespace draftkit::dxf
