// The code-pair stream of text DXF: two lines per pair, a group-code line and a value line.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "draftkit/io/dxf/reader/stream_reader.h"

namespace draftkit::dxf {

// Reads pairs straight from the whole file held in memory. Values that need no decoding are
// handed out as views into that memory, so the common pair costs no allocation.
class DxfTextReader final : public DxfStreamReader {
 public:
  explicit DxfTextReader(std::string bytes);
  explicit DxfTextReader(std::shared_ptr<const std::string> bytes);
  explicit DxfTextReader(std::shared_ptr<const DxfInput> input);

  Result<std::optional<DxfCodePair>> read_pair() override {
    if (held_) return take_held();
    return read_from_input();
  }
  Result<std::optional<std::int32_t>> peek_code() override;
  // A text stream holds one given-back pair: a second push-back before the next read replaces it.
  void push_back(DxfCodePair pair) override { held_ = std::move(pair); }
  // Rewinds to byte 0 and forgets the held pair and the position; the encoding stays.
  Result<void> reset() override;
  void set_encoding(LegacyEncoding encoding) override {
    if (encoding_ != encoding) {
      ascii_pass_ = AsciiPassMask(encoding);
      numbers_pass_ = true;
      for (const char c : std::string_view("0123456789+-.eE")) {
        numbers_pass_ = numbers_pass_ && ascii_pass_.keeps(static_cast<unsigned char>(c));
      }
    }
    encoding_ = encoding;
  }
  DiagnosticContext diagnostic_context() const override { return track_.context(pair_offset_, pair_line_); }

 private:
  Result<std::optional<DxfCodePair>> read_from_input();
  Result<std::optional<DxfCodePair>> take_held() {
    Result<std::optional<DxfCodePair>> pair(std::in_place, std::move(*held_));
    held_.reset();
    return pair;
  }
  bool next_line(std::string_view& line) noexcept;
  void note_passed() noexcept;
  std::string decode_value(std::string_view raw, bool high) const;

  std::shared_ptr<const DxfInput> input_;
  std::string_view in_;
  std::size_t pos_ = 0;
  // The input hears how far the stream has read each time it passes this offset.
  std::size_t next_passed_ = 0;
  std::optional<DxfCodePair> held_;
  std::optional<LegacyEncoding> encoding_;
  AsciiPassMask ascii_pass_;
  // The encoding leaves the characters of plain decimal numbers as they are.
  bool numbers_pass_ = true;
  std::uint64_t line_count_ = 0;
  // Where the last pair read began (its code line), and its record.
  std::optional<std::uint64_t> pair_offset_;
  std::optional<std::uint64_t> pair_line_;
  RecordTrack track_;
};

// The caret escapes of text DXF, applied one after the other over the whole text: "^J" line feed,
// "^M" carriage return, "^I" tab, then "^ " a single caret.
void replace_caret_escapes(std::string& text);

}  // namespace draftkit::dxf
