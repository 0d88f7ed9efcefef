// The code-pair stream of binary DXF: a 22-byte sentinel, then binary group codes and values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "draftkit/io/dxf/reader/stream_reader.h"

namespace draftkit::dxf {

// The 22 bytes a binary DXF file starts with.
inline constexpr std::string_view kBinaryDxfSentinel{"AutoCAD Binary DXF\r\n\x1A\0", 22};

class DxfBinaryReader final : public DxfStreamReader {
 public:
  // Checks the whole sentinel ("Invalid binary DXF sentinel") and decides once whether the file
  // writes one-byte or two-byte group codes. Fewer than 24 bytes fail with the short-read error.
  static Result<DxfBinaryReader> open(std::string bytes);
  static Result<DxfBinaryReader> open(std::shared_ptr<const std::string> bytes);
  static Result<DxfBinaryReader> open(std::shared_ptr<const DxfInput> input);

  Result<std::optional<DxfCodePair>> read_pair() override {
    if (held_) return take_held();
    return read_from_input();
  }
  Result<std::optional<std::int32_t>> peek_code() override;
  void push_back(DxfCodePair pair) override { held_ = std::move(pair); }
  // Back to the first pair; the sentinel is checked again, the code form is kept.
  Result<void> reset() override;
  void set_encoding(LegacyEncoding encoding) override {
    if (encoding_ != encoding) ascii_pass_ = AsciiPassMask(encoding);
    encoding_ = encoding;
  }
  DiagnosticContext diagnostic_context() const override { return track_.context(pair_offset_, std::nullopt); }

  bool one_byte_codes() const noexcept { return one_byte_codes_; }

 private:
  explicit DxfBinaryReader(std::shared_ptr<const DxfInput> input)
      : input_(std::move(input)), in_(input_->bytes()), next_passed_(kInputPassedStep) {}
  Result<void> check_start() const;
  Result<std::optional<DxfCodePair>> read_from_input();
  void note_passed() noexcept;
  Result<std::optional<DxfCodePair>> decode_string(std::int32_t code, std::string_view raw, bool convert);
  Result<std::optional<DxfCodePair>> take_held() {
    Result<std::optional<DxfCodePair>> pair(std::in_place, std::move(*held_));
    held_.reset();
    return pair;
  }

  std::shared_ptr<const DxfInput> input_;
  std::string_view in_;
  std::size_t pos_ = 0;
  // The input hears how far the stream has read each time it passes this offset.
  std::size_t next_passed_ = 0;
  bool one_byte_codes_ = false;
  std::optional<DxfCodePair> held_;
  std::optional<LegacyEncoding> encoding_;
  AsciiPassMask ascii_pass_;
  // Where the last pair read began, and its record.
  std::optional<std::uint64_t> pair_offset_;
  RecordTrack track_;
};

}  // namespace draftkit::dxf
