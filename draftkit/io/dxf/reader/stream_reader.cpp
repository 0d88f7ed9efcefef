/*
 * Builds the input holders for text streams and two helpers a stream keeps per pair. A record
 * tracker remembers the current record's type and handle texts until a diagnostic asks for them. A
 * mask marks which ASCII bytes an encoding leaves unchanged. Each input holder hands out a view of
 * a string it keeps: one owns the string, the other shares ownership of it.
 */
#include "draftkit/io/dxf/reader/stream_reader.h"

#include <algorithm>

#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {

namespace {

class OwnedTextInput final : public DxfInput {
 public:
  explicit OwnedTextInput(std::string text) : text_(std::move(text)) {}
  std::string_view bytes() const noexcept override { return text_; }

 private:
  std::string text_;
};

class SharedTextInput final : public DxfInput {
 public:
  explicit SharedTextInput(std::shared_ptr<const std::string> text) : text_(std::move(text)) {}
  std::string_view bytes() const noexcept override { return *text_; }

 private:
  std::shared_ptr<const std::string> text_;
};

}  // namespace

std::shared_ptr<const DxfInput> dxf_input(std::string bytes) {
  return std::make_shared<const OwnedTextInput>(std::move(bytes));
}

std::shared_ptr<const DxfInput> dxf_input(std::shared_ptr<const std::string> bytes) {
  // A null pointer becomes an owned empty string, so bytes() never dereferences null.
  if (!bytes) return dxf_input(std::string());
  return std::make_shared<const SharedTextInput>(std::move(bytes));
}

void RecordTrack::Text::set(std::string_view text, bool lasting) {
  // A lasting text is kept as a view with no copy. Any other text is copied into owned, so view()
  // still reads it after the caller's buffer is gone.
  is_owned = !lasting;
  if (lasting) {
    borrowed = text;
  } else {
    owned.assign(text);
  }
}

void RecordTrack::track_slow(std::int32_t raw_code, std::string_view text, bool lasting) {
  switch (raw_code) {
    case 105:
      handle_.set(text, lasting);
      has_handle_ = true;
      break;
    // A 5 inside a DIMSTYLE record is left alone, so a 105 seen earlier in that record stays the
    // handle.
    case 5:
      if (!dimstyle_) {
        handle_.set(text, lasting);
        has_handle_ = true;
      }
      break;
    // A new record drops the old handle, so a diagnostic never pairs it with the new type.
    // dimstyle_ is settled here, before any 5 of this record arrives.
    case 0:
      type_.set(text, lasting);
      has_type_ = true;
      dimstyle_ = text == "DIMSTYLE";
      has_handle_ = false;
      break;
    default:
      break;
  }
}

DiagnosticContext RecordTrack::context(std::optional<std::uint64_t> byte_offset,
                                       std::optional<std::uint64_t> line) const {
  DiagnosticContext context;
  context.byte_offset = byte_offset;
  context.line = line;
  // The handle text is parsed only now, when a diagnostic is built, never once per record.
  if (has_handle_) context.handle = parse_handle_text(handle_.view());
  if (has_type_) context.record_type = std::string(type_.view());
  return context;
}

AsciiPassMask::AsciiPassMask(const LegacyEncoding& encoding) {
  // Each byte below 128 is decoded on its own and kept only if it comes back as that same single
  // byte. For example, if 0x25 decodes to another character, keep_[0x25] stays false.
  for (unsigned c = 0; c < 128; ++c) {
    const char byte = static_cast<char>(c);
    keep_[c] = encoding.decode(std::string_view(&byte, 1)).text == std::string_view(&byte, 1);
  }
  // Lets a caller skip the per-byte test when no ASCII byte changes.
  keeps_all_ = std::all_of(keep_.begin(), keep_.end(), [](bool kept) { return kept; });
}

}  // namespace draftkit::dxf
