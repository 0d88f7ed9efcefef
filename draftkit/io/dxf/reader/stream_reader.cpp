#include "draftkit/io/dxf/reader/stream_reader.h"

#include "draftkit/io/dxf/group_code_value.h"

namespace draftkit::dxf {

void track_record_slow(DiagnosticContext& context, std::int32_t raw_code, std::string_view text) {
  switch (raw_code) {
    case 105:
      context.handle = parse_handle_text(text);
      break;
    case 5:
      if (!(context.record_type && *context.record_type == "DIMSTYLE")) {
        context.handle = parse_handle_text(text);
      }
      break;
    case 0:
      context.record_type = text;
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
