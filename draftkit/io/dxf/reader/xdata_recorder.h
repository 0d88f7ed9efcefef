// The stream every section reader talks to: a text or binary stream with a push-back stack of any
// depth that can record a record's handle text and extended data while the record is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "draftkit/io/dxf/reader/binary_reader.h"
#include "draftkit/io/dxf/reader/stream_reader.h"
#include "draftkit/io/dxf/reader/text_reader.h"

namespace draftkit::dxf {

class XDataRecorder final : public DxfStreamReader {
 public:
  explicit XDataRecorder(DxfTextReader inner) : inner_(std::move(inner)) {}
  explicit XDataRecorder(DxfBinaryReader inner) : inner_(std::move(inner)) {}

  // A given-back pair first (last given, first read); pairs from the stack are never recorded
  // again. Each path returns a fresh or its single named result, so the pair is never copied on
  // the way out.
  Result<std::optional<DxfCodePair>> read_pair() override {
    if (!stack_.empty()) return pop_given_back();
    if (recording_) return read_and_record();
    return std::visit([](auto& s) { return s.read_pair(); }, inner_);
  }
  // The inner stream reads ahead and holds the pair, so it is recorded when it is actually read.
  Result<std::optional<std::int32_t>> peek_code() override {
    if (!stack_.empty()) return std::optional<std::int32_t>(stack_.back().raw_code());
    return std::visit([](auto& s) { return s.peek_code(); }, inner_);
  }
  void push_back(DxfCodePair pair) override { stack_.push_back(std::move(pair)); }
  // Drops the stack and rewinds the inner stream; the recording is kept.
  Result<void> reset() override {
    stack_.clear();
    return std::visit([](auto& s) { return s.reset(); }, inner_);
  }
  void set_encoding(LegacyEncoding encoding) override {
    std::visit([&](auto& s) { s.set_encoding(encoding); }, inner_);
  }
  DiagnosticContext diagnostic_context() const override {
    return std::visit([](const auto& s) { return s.diagnostic_context(); }, inner_);
  }
  // Switches recording on or off and drops whatever was recorded.
  void record_xdata(bool on) override {
    recording_ = on;
    inside_xdata_ = false;
    recorded_.handle_text.reset();
    recorded_.pairs.clear();
  }
  // Hands the recording over; recording stays on or off as it was.
  RecordedXData take_recorded_xdata() override { return std::exchange(recorded_, RecordedXData{}); }

 private:
  void record(const DxfCodePair& pair);
  Result<std::optional<DxfCodePair>> read_and_record() {
    Result<std::optional<DxfCodePair>> pair = std::visit([](auto& s) { return s.read_pair(); }, inner_);
    if (pair && *pair) record(**pair);
    return pair;
  }
  Result<std::optional<DxfCodePair>> pop_given_back() {
    Result<std::optional<DxfCodePair>> pair(std::in_place, std::move(stack_.back()));
    stack_.pop_back();
    return pair;
  }

  std::vector<DxfCodePair> stack_;
  RecordedXData recorded_;
  std::variant<DxfTextReader, DxfBinaryReader> inner_;
  bool recording_ = false;
  bool inside_xdata_ = false;
};

// The stream for the bytes of a DXF file: the binary reader when they begin with
// "AutoCAD Binary DXF" (which then needs its whole sentinel), the text reader otherwise, inside a
// recorder. Only the binary sentinel check can fail.
Result<XDataRecorder> open_dxf_stream(std::string bytes);
Result<XDataRecorder> open_dxf_stream(std::shared_ptr<const DxfInput> input);

}  // namespace draftkit::dxf
