/*
 * While recording is on, each pair read from the inner stream goes to record, which keeps the
 * record's first handle text and its extended-data pairs. open_dxf_stream picks the inner reader
 * from the first bytes.
 */
#include "draftkit/io/dxf/reader/xdata_recorder.h"

#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {

void XDataRecorder::record(const DxfCodePair& pair) {
  const std::int32_t code = pair.raw_code();
  if (code == 1001) {
    inside_xdata_ = true;
    recorded_.pairs.push_back(pair);
  } else if (code >= 1000 && code <= 1071) {
    if (inside_xdata_) recorded_.pairs.push_back(pair);
  } else {
    // Any code outside 1000 to 1071 ends the run, so later 1000 pairs are not recorded.
    inside_xdata_ = false;
    // Only the first 5 or 105 is kept, trimmed.
    if ((code == 5 || code == 105) && !recorded_.handle_text) {
      recorded_.handle_text.emplace(trim_white_space(pair.text()));
    }
  }
}

Result<XDataRecorder> open_dxf_stream(std::string bytes) {
  // The 18-character prefix decides; a binary stream must then pass its full sentinel check.
  if (bytes.starts_with(kBinaryDxfSentinel.substr(0, 18))) {
    auto binary = DxfBinaryReader::open(std::move(bytes));
    if (!binary) return std::unexpected(std::move(binary.error()));
    return XDataRecorder(std::move(*binary));
  }
  return XDataRecorder(DxfTextReader(std::move(bytes)));
}

Result<XDataRecorder> open_dxf_stream(std::shared_ptr<const DxfInput> input) {
  // A null input reads as empty text.
  if (!input) input = dxf_input(std::string());
  if (input->bytes().starts_with(kBinaryDxfSentinel.substr(0, 18))) {
    auto binary = DxfBinaryReader::open(std::move(input));
    if (!binary) return std::unexpected(std::move(binary.error()));
    return XDataRecorder(std::move(*binary));
  }
  return XDataRecorder(DxfTextReader(std::move(input)));
}

}  // namespace draftkit::dxf
