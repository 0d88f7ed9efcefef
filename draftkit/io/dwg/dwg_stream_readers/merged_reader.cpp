/*
 * Routes each field read of one DWG record to its main, string or handle stream, and tracks where
 * the main data ends so the count guards can budget against the bits that are left. Constructors
 * take readers already placed by the record framing, or over_bytes keeps the bytes so
 * setup_text_and_handle can later build the string and handle readers from the handle-stream
 * start. Errors latch inside the DwgBitReaders. has_error and check_error consult main, then
 * string, then handle reader, and every guard returns 0 once any of them holds an error. A
 * main_data_end_ or handle_stream_start_ of 0 counts as unset.
 */
#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <fmt/format.h>

namespace draftkit::dwg {
namespace {

// Ceiling for bit budgets, so summing the remainders of three streams cannot overflow.
constexpr std::int64_t kMaxBits = std::numeric_limits<std::int64_t>::max();

// a + b, capped at kMaxBits: a = kMaxBits - 3 and b = 5 give kMaxBits, since a > kMaxBits - 5.
std::int64_t add_saturating(std::int64_t a, std::int64_t b) noexcept {
  // Both are non-negative here.
  return a > kMaxBits - b ? kMaxBits : a + b;
}

}  // namespace

// The readers are moved in and raw_ stays empty, so setup_text_and_handle does nothing on a reader
// built this way.
DwgMergedReader::DwgMergedReader(DwgBitReader main, std::optional<DwgBitReader> text,
                                 std::optional<DwgBitReader> handles, DxfVersion release,
                                 dxf::LegacyEncoding encoding)
    : main_(std::move(main)),
      encoding_(encoding),
      text_(std::move(text)),
      handles_(std::move(handles)),
      release_(release) {}

// Each optional reader starts as a copy of `stream` at its position, until the framing repositions
// it.
DwgMergedReader::DwgMergedReader(const DwgBitReader& stream, bool with_text, bool with_handles,
                                 DxfVersion release, dxf::LegacyEncoding encoding)
    : main_(stream), encoding_(encoding), release_(release) {
  if (with_text) text_.emplace(stream);
  if (with_handles) handles_.emplace(stream);
}

DwgMergedReader DwgMergedReader::over_bytes(SharedBytes raw, DwgVersion family, DxfVersion release,
                                            dxf::LegacyEncoding encoding) {
  // A null buffer becomes an empty one, so the bit reader and setup_text_and_handle always have a
  // buffer.
  if (!raw) raw = std::make_shared<const ByteBuffer>();
  DwgMergedReader reader(DwgBitReader(raw, family, release, encoding), std::nullopt, std::nullopt,
                         release, encoding);
  // Kept for setup_text_and_handle; until that call there is neither a string nor a handle reader.
  reader.raw_ = std::move(raw);
  return reader;
}

// Reads index BS, value BL and flag byte. Flag bits 0x01 and 0x02 each announce a name, which is
// read through read_text and then discarded so the string stream stays aligned.
Color DwgMergedReader::read_cm_true_color() {
  main_.read_bit_short();  // the colour index, superseded by the value
  const auto value = static_cast<std::uint32_t>(main_.read_bit_long());
  const std::uint8_t flags = main_.read_byte();
  if ((flags & 0x01) != 0) read_text();
  if ((flags & 0x02) != 0) read_text();
  // A failed read of the value or flags yields a default Color instead of one built from bad bits.
  if (main_.has_error()) return Color{};
  return color_from_cm_value(value);
}

std::string DwgMergedReader::read_text() {
  // Without a string-stream reader, texts sit inline in main.
  if (!text_) return main_.read_variable_text();
  // A layout with a string stream keeps no texts in the main stream: a record whose flag says
  // it has no string data has only empty texts, and reading them inline would misalign the
  // main stream.
  if (text_stream_present()) return text_->read_variable_text();
  // A string reader exists, but its string_stream_position is negative because the record's flag
  // said it has no string data.
  return {};
}

Handle DwgMergedReader::read_handle() {
  // Uses the handle stream, or main without one, resolving against own_handle_ and dropping the
  // reference code. With own handle 0x100 the tests get 0x101, 0xFF, 0x105 and 0xFB.
  return handle_source().read_handle_reference(own_handle_).handle;
}

Handle DwgMergedReader::read_main_handle() {
  // Always main, for references kept inline even when a handle stream exists.
  return main_.read_handle_reference(own_handle_).handle;
}

// Resolves against the caller's base instead of own_handle_ and keeps the code.
HandleReference DwgMergedReader::read_handle_reference(Handle base) {
  return handle_source().read_handle_reference(base);
}

// Before AC1018 only the BS index exists. From AC1018 on the layout matches read_cm_true_color,
// but the names are kept.
NamedColor DwgMergedReader::read_cm_color_with_names() {
  NamedColor result;
  if (release_ < DxfVersion::AC1018) {
    result.color = Color::from_index(main_.read_bit_short());
    return result;
  }
  main_.read_bit_short();
  const auto value = static_cast<std::uint32_t>(main_.read_bit_long());
  const std::uint8_t flags = main_.read_byte();
  if ((flags & 0x01) != 0) result.color_name = read_text();
  if ((flags & 0x02) != 0) result.book_name = read_text();
  // On a main error the whole result is dropped, names included.
  if (main_.has_error()) return {};
  result.color = color_from_cm_value(value);
  return result;
}

bool DwgMergedReader::has_error() const noexcept {
  return main_.has_error() || (text_ && text_->has_error()) || (handles_ && handles_->has_error());
}

// End is main_data_end_ if set, else handle_stream_start_, else none. Example: at bit 8 with end
// 40 and 56 bits remaining, the result is min(56, 32) = 32.
std::int64_t DwgMergedReader::main_bits_left() const noexcept {
  const std::int64_t end = main_data_end_ > 0         ? main_data_end_
                           : handle_stream_start_ > 0 ? handle_stream_start_
                                                      : -1;
  const std::int64_t before_limit = main_.remaining_bits();
  if (end < 0) return before_limit;
  const std::int64_t before_end = std::max<std::int64_t>(0, end - main_.position_in_bits());
  return std::min(before_limit, before_end);
}

// Sums main bits left, the unread string-stream bits, and the tail reader's unread data bits
// (handles, or main without one). In the framed 64-bit test: 40 main + 24 handle = 64.
std::int64_t DwgMergedReader::record_bits_left() const noexcept {
  // An error leaves no budget, so every guarded count is rejected.
  if (has_error()) return 0;
  std::int64_t budget = main_bits_left();
  if (text_stream_present()) {
    budget = add_saturating(budget, std::max<std::int64_t>(0, text_->string_stream_end() -
                                                                  text_->string_stream_position()));
  }
  const DwgBitReader& tail = handles_ ? *handles_ : main_;
  budget =
      add_saturating(budget, std::max<std::int64_t>(0, tail.data_bits() - tail.position_in_bits()));
  return budget;
}

// Allows one element per record bit. With a budget of 64, a count of 64 passes and 65 fails. Once
// an error is held it returns 0 without recording a second message, so the first one survives.
std::int64_t DwgMergedReader::check_array_count(std::int64_t count) {
  if (has_error()) return 0;
  const std::int64_t budget = record_bits_left();
  if (count < 0 || count > budget) {
    main_.record_error(
        fmt::format("Invalid DWG array count {}: {} record bits remain", count, budget));
    return 0;
  }
  return count;
}

// Divides instead of multiplying, so count * bits_per_item cannot overflow. With 32 bits left and
// 8 bits per item, 32 / 8 = 4, so 4 passes and 5 fails. bits_per_item <= 0 is rejected before the
// division.
std::int64_t DwgMergedReader::check_item_count(std::int64_t count, std::int64_t bits_per_item) {
  if (has_error()) return 0;
  const std::int64_t left = main_bits_left();
  if (count < 0 || bits_per_item <= 0 || left / bits_per_item < count) {
    main_.record_error(fmt::format("Invalid DWG count {}: needs {} main bits per item, {} remain",
                                   count, bits_per_item, left));
    return 0;
  }
  return count;
}

std::int64_t DwgMergedReader::main_remaining_bits() const {
  return has_error() ? 0 : main_bits_left();
}

// 0 clears the recorded end but leaves main's existing bit limit in place. A bit past the data
// latches a boundary error in main, as the tests show.
void DwgMergedReader::set_main_data_end(std::int64_t bit) {
  main_data_end_ = bit;
  if (bit == 0) return;
  main_.set_bit_limit(bit);
}

// Without a string reader the main data ends where the handles begin, so main is capped there too.
// With one, the main end comes from the string-stream flag instead.
void DwgMergedReader::reposition_handle_reader(std::int64_t bit) {
  if (handles_) handles_->set_position_in_bits(bit);
  handle_stream_start_ = bit;
  if (!text_) {
    main_data_end_ = bit;
    main_.set_bit_limit(bit);
  }
}

// Does nothing unless the reader came from over_bytes. An unknown release falls back to the AC15
// family.
void DwgMergedReader::setup_text_and_handle(std::int64_t handle_stream_start) {
  if (!raw_) return;
  const DwgVersion family = DwgVersion::from_dxf_version(release_).value_or(DwgVersion::AC15);
  // Both readers share one immutable buffer: nothing writes to it, so one copy serves both.
  const auto buffer = std::make_shared<const ByteBuffer>(*raw_);
  DwgBitReader text(buffer, family, release_, encoding_);
  // Guards against INT64_MIN, where subtracting 1 would overflow; the value is passed unchanged
  // instead.
  const std::int64_t flag = handle_stream_start > std::numeric_limits<std::int64_t>::min()
                                ? handle_stream_start - 1
                                : handle_stream_start;
  // The flag lookup gives the main data end, e.g. 8 when the flag sits at bit 8 and says there are
  // no strings. Main's bit limit is not set here, but main_bits_left still stops at this end.
  main_data_end_ = text.set_position_by_flag(flag);
  text_ = std::move(text);
  handle_stream_start_ = handle_stream_start;
  DwgBitReader handles(buffer, family, release_, encoding_);
  // The seek result is not checked. An out-of-range start latches in the handle reader and
  // surfaces through has_error.
  handles.set_position_in_bits(handle_stream_start);
  handles_ = std::move(handles);
}

std::vector<std::uint8_t> DwgMergedReader::raw_merged_data() const {
  // Copies all of main's bytes, strings and handles included.
  const auto bytes = main_.bytes();
  return {bytes.begin(), bytes.end()};
}

Result<void> DwgMergedReader::check_error() const {
  // The first failing reader wins, in the order main, string, handle.
  if (auto r = main_.check_error(); !r) return r;
  if (text_) {
    if (auto r = text_->check_error(); !r) return r;
  }
  if (handles_) {
    if (auto r = handles_->check_error(); !r) return r;
  }
  return {};
}

}  // namespace draftkit::dwg
