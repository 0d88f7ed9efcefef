// The reader of one DWG record through its main, string and handle streams.
//
// From AC1015 on a record keeps numbers in the main stream, texts in the string stream (AC1021
// and later) and references in the handle stream, one after the other in the record's bytes.
// This reader sends each read to its stream, resolves relative handle references against the
// record's own handle and guards element counts against the bits that are left.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/bit_reader.h"

namespace draftkit::dwg {

// A CMC colour with the names that AC1018 and later may attach to it.
struct NamedColor {
  Color color;
  std::optional<std::string> color_name;
  std::optional<std::string> book_name;

  friend bool operator==(const NamedColor&, const NamedColor&) = default;
};

class DwgMergedReader {
 public:
  // A reader set up by the record framing: the main reader, and the string-stream and handle
  // readers when the layout has them.
  DwgMergedReader(DwgBitReader main, std::optional<DwgBitReader> text,
                  std::optional<DwgBitReader> handles, DxfVersion release,
                  dxf::LegacyEncoding encoding = {});
  // A reader whose streams start as copies of `stream`: the string-stream reader when
  // `with_text`, the handle reader when `with_handles`. Built in place, as the record framing
  // does once per record.
  DwgMergedReader(const DwgBitReader& stream, bool with_text, bool with_handles,
                  DxfVersion release, dxf::LegacyEncoding encoding = {});
  // A reader that owns the record's bytes (the header section); `setup_text_and_handle` then
  // creates the string-stream and handle readers.
  static DwgMergedReader over_bytes(SharedBytes raw, DwgVersion family, DxfVersion release,
                                    dxf::LegacyEncoding encoding = {});

  DwgBitReader& main() noexcept { return main_; }
  const DwgBitReader& main() const noexcept { return main_; }
  DwgBitReader* text() noexcept { return text_ ? &*text_ : nullptr; }
  DwgBitReader* handles() noexcept { return handles_ ? &*handles_ : nullptr; }
  DxfVersion release() const noexcept { return release_; }

  Handle own_handle() const noexcept { return own_handle_; }
  void set_own_handle(Handle h) noexcept { own_handle_ = h; }
  std::int64_t handle_stream_start() const noexcept { return handle_stream_start_; }
  void set_handle_stream_start(std::int64_t bit) noexcept { handle_stream_start_ = bit; }
  std::int64_t main_data_end() const noexcept { return main_data_end_; }

  // ---- Main-stream values
  // --------------------------------------------------------------------------
  bool read_bit() { return main_.read_bit(); }
  std::uint8_t read_2bits() { return main_.read_2bits(); }
  std::uint8_t read_byte() { return main_.read_byte(); }
  std::int16_t read_bit_short() { return main_.read_bit_short(); }
  std::int32_t read_bit_long() { return main_.read_bit_long(); }
  std::int32_t read_raw_long() { return main_.read_raw_long(); }
  double read_bit_double() { return main_.read_bit_double(); }
  Vector2 read_2raw_double() { return main_.read_2raw_double(); }
  Vector2 read_2bit_double() { return main_.read_2bit_double(); }
  Vector3 read_3bit_double() { return main_.read_3bit_double(); }
  Vector3 read_bit_extrusion() { return main_.read_bit_extrusion(); }
  double read_bit_thickness() { return main_.read_bit_thickness(); }
  // The AC1018 CMC from the main stream, names read through `read_text` and dropped.
  Color read_cm_true_color();

  // A text: inline in the main stream for layouts without a string stream; from the string
  // stream otherwise, empty when the record holds no string data.
  std::string read_text();

  // ---- Handles
  // -------------------------------------------------------------------------------------- Relative
  // to the own handle, from the handle stream (the main stream without one).
  Handle read_handle();
  // Relative to the own handle, always from the main stream.
  Handle read_main_handle();
  // Relative to `base`, from the handle stream (the main stream without one), with its code.
  HandleReference read_handle_reference(Handle base);

  // A CMC colour with its colour name and book name (AC1018 and later), names through
  // `read_text`.
  NamedColor read_cm_color_with_names();

  // ---- Count guards
  // --------------------------------------------------------------------------------- A BL count
  // from the main stream through `check_array_count`.
  std::int64_t read_array_count() { return check_array_count(main_.read_bit_long()); }
  // `count` when it is at most the record bits left (one element per bit), else 0 with
  // "Invalid DWG array count ...".
  std::int64_t check_array_count(std::int64_t count);
  // `count` when that many items of `bits_per_item` fit the main stream, else 0 with
  // "Invalid DWG count ...".
  std::int64_t check_item_count(std::int64_t count, std::int64_t bits_per_item);
  // The bits left in the main stream; 0 once any reader holds an error.
  std::int64_t main_remaining_bits() const;

  // ---- Positioning
  // ----------------------------------------------------------------------------------
  void set_main_data_end(std::int64_t bit);
  bool set_position_in_bits(std::int64_t bit) { return main_.set_position_in_bits(bit); }
  void reposition_handle_reader(std::int64_t bit);
  // For a reader over its own bytes: the string-stream reader (located from the flag at h - 1)
  // and the handle reader (at h).
  void setup_text_and_handle(std::int64_t handle_stream_start);

  // A copy of the record's bytes.
  std::vector<std::uint8_t> raw_merged_data() const;
  bool has_error() const noexcept;
  // Success, or the first message of the main, string-stream and handle readers, in that order.
  Result<void> check_error() const;

 private:
  bool text_stream_present() const noexcept {
    return text_ && text_->string_stream_position() >= 0;
  }
  DwgBitReader& handle_source() noexcept { return handles_ ? *handles_ : main_; }
  // The main bits left whatever the error state.
  std::int64_t main_bits_left() const noexcept;
  // The budget of `check_array_count`.
  std::int64_t record_bits_left() const noexcept;

  SharedBytes raw_;
  DwgBitReader main_;
  dxf::LegacyEncoding encoding_;
  std::optional<DwgBitReader> text_;
  std::optional<DwgBitReader> handles_;
  Handle own_handle_;
  std::int64_t handle_stream_start_ = 0;
  std::int64_t main_data_end_ = 0;
  DxfVersion release_;
};

}  // namespace draftkit::dwg
