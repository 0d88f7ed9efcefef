// Three bit writers for the main, text and handle streams of one DWG record.
#pragma once

#include <cstdint>

#include "draftkit/io/dwg/dwg_stream_writers/bit_writer.h"

namespace draftkit::dwg {

class DwgMergedWriter {
 public:
  DwgMergedWriter(DwgVersion family, DxfVersion release, dxf::LegacyEncoding encoding = {});

  DwgBitWriter& main() noexcept { return main_; }
  DwgBitWriter& text() noexcept { return text_; }
  DwgBitWriter& handles() noexcept { return handles_; }
  const DwgBitWriter& main() const noexcept { return main_; }
  const DwgBitWriter& text() const noexcept { return text_; }
  const DwgBitWriter& handles() const noexcept { return handles_; }

  // True from AC1021 on, where texts go to a stream of their own.
  bool separate_text_stream() const noexcept { return separate_text_; }

  // RC to the main stream.
  void write_byte(std::uint8_t value) { main_.write_byte(value); }

 private:
  DwgBitWriter main_;
  DwgBitWriter text_;
  DwgBitWriter handles_;
  bool separate_text_;
};

}  // namespace draftkit::dwg
