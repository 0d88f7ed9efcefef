// The source of DXF group pairs every DXF reader pulls from.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dxf/reader/code_pair.h"
#include "draftkit/io/read/diagnostic_context.h"
#include "draftkit/text/code_page.h"

namespace draftkit::dxf {

// What the extended-data recorder collected for one record: the trimmed text of its first 5 or
// 105 pair and its extended-data pairs in file order.
struct RecordedXData {
  std::optional<std::string> handle_text;
  std::vector<DxfCodePair> pairs;
};

// The whole file a stream reads, held however its owner holds it (a string, a mapped file).
// The bytes stay readable, at the same address, for the holder's life.
class DxfInput {
 public:
  virtual ~DxfInput() = default;
  virtual std::string_view bytes() const noexcept = 0;
  // The stream has read past `offset` and will seldom look back: a holder that maps a file may
  // give those pages back (they are read again from the file should a view still reach there).
  virtual void passed(std::size_t offset) const noexcept { (void)offset; }
};

// How often a stream tells its input how far it has read.
inline constexpr std::size_t kInputPassedStep = std::size_t{1} << 20;

// The input holding `bytes`.
std::shared_ptr<const DxfInput> dxf_input(std::string bytes);
std::shared_ptr<const DxfInput> dxf_input(std::shared_ptr<const std::string> bytes);

// The eight stream operations. The end of the input is not an error: `read_pair` and `peek_code`
// answer it with an empty optional, and each reader decides what it means where it happens.
//
// The concrete streams are final, and the recorder holds its inner stream by value, so calls made
// through a concrete type do not go through the table.
class DxfStreamReader {
 public:
  virtual ~DxfStreamReader() = default;

  // The next pair (a given-back pair first), the end of the input, or a stream error.
  virtual Result<std::optional<DxfCodePair>> read_pair() = 0;
  // The raw code of the next pair without consuming it.
  virtual Result<std::optional<std::int32_t>> peek_code() = 0;
  // Gives a pair back; the next `read_pair` returns it.
  virtual void push_back(DxfCodePair pair) = 0;
  // Starts again from the first pair.
  virtual Result<void> reset() = 0;
  // Value texts read from now on are decoded with `encoding`.
  virtual void set_encoding(LegacyEncoding encoding) = 0;
  // Where the stream stands, for read diagnostics.
  virtual DiagnosticContext diagnostic_context() const = 0;
  // Switches recording of a record's handle text and extended data on or off.
  virtual void record_xdata(bool on) { (void)on; }
  // Hands over what was recorded.
  virtual RecordedXData take_recorded_xdata() { return {}; }

 protected:
  DxfStreamReader() = default;
  DxfStreamReader(const DxfStreamReader&) = default;
  DxfStreamReader(DxfStreamReader&&) = default;
  DxfStreamReader& operator=(const DxfStreamReader&) = default;
  DxfStreamReader& operator=(DxfStreamReader&&) = default;
};

// The record tracking both plain streams apply to each pair they read: 105 always sets the
// record's handle, 5 does unless the record is a DIMSTYLE (whose 5 is not a handle), and 0 starts
// a new record with no handle. Only a diagnostic needs the record's name and handle, so they are
// kept as the texts read and made into a `DiagnosticContext` when one is asked for: a record
// then costs no string copy and no handle parse of its own.
class RecordTrack {
 public:
  // `lasting`: `text` stays readable, unchanged, for the stream's life (a view into its input);
  // any other text is copied.
  void track(std::int32_t raw_code, std::string_view text, bool lasting) {
    if (raw_code == 0 || raw_code == 5 || raw_code == 105) track_slow(raw_code, text, lasting);
  }
  // The stream's position with the record's name and handle.
  DiagnosticContext context(std::optional<std::uint64_t> byte_offset, std::optional<std::uint64_t> line) const;

 private:
  // A text either borrowed from the input or owned (borrowing a member would dangle when the
  // stream is moved).
  struct Text {
    std::string_view borrowed;
    std::string owned;
    bool is_owned = false;

    void set(std::string_view text, bool lasting);
    std::string_view view() const noexcept { return is_owned ? std::string_view(owned) : borrowed; }
  };

  void track_slow(std::int32_t raw_code, std::string_view text, bool lasting);

  Text type_;
  Text handle_;
  bool has_type_ = false;
  bool has_handle_ = false;
  bool dimstyle_ = false;
};

// Which bytes below 0x80 an encoding decodes to the same ASCII character, worked out once when
// the encoding is set: a value made only of such bytes needs no conversion. (Every supported
// multi-byte encoding starts its double-byte characters at 0x81 or above, so such a value decodes
// byte by byte.) Some code pages do change ASCII: DOS 864 has its own percent sign, IBM866 moves
// control characters.
class AsciiPassMask {
 public:
  AsciiPassMask() = default;
  explicit AsciiPassMask(const LegacyEncoding& encoding);
  bool keeps(unsigned char byte) const noexcept { return byte < 0x80 && keep_[byte]; }
  // Every byte below 0x80 is kept (most encodings).
  bool keeps_all() const noexcept { return keeps_all_; }

 private:
  std::array<bool, 128> keep_{};
  bool keeps_all_ = false;
};

}  // namespace draftkit::dxf
