// Text code pages of legacy drawings, and the "\U+" / "\M+" escapes their texts may carry.
//
// Texts before AC1021 (DWG, DXF) and R12 texts are bytes in the drawing's code page. Standard
// encodings go through ICU converters; the DOS code pages ICU's names do not pin down exactly
// and Korean Johab are decoded by tables of our own. Every text inside the library is UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace draftkit::dxf {

// Encodings decoded and encoded by the converter library (canonical names in `encoding_name`).
enum class StandardEncoding : std::uint8_t {
  Windows874,
  Windows1250,
  Windows1251,
  Windows1252,
  Windows1253,
  Windows1254,
  Windows1255,
  Windows1256,
  Windows1257,
  Windows1258,
  Iso8859_2,
  Iso8859_3,
  Iso8859_4,
  Iso8859_5,
  Iso8859_6,
  Iso8859_7,
  Iso8859_8,
  Iso8859_10,
  Iso8859_13,
  Iso8859_14,
  Iso8859_15,
  Ibm866,
  Koi8R,
  Koi8U,
  Macintosh,
  ShiftJis,
  Gbk,
  Big5,
  EucKr,
  Utf8,
  Utf16Le,
  Utf16Be,
};

// The canonical name ("windows-1252", "Shift_JIS", "UTF-16LE" ...).
std::string_view encoding_name(StandardEncoding encoding) noexcept;

// One of the DOS code pages 437, 850, 852, 855, 857, 860, 861, 863, 864, 865, 869.
struct DosCodePage {
  std::uint16_t number = 437;
  friend constexpr bool operator==(DosCodePage, DosCodePage) = default;
};

// Korean Johab (code page 1361).
struct JohabCodePage {
  friend constexpr bool operator==(JohabCodePage, JohabCodePage) = default;
};

struct DecodedText {
  std::string text;         // UTF-8
  bool had_errors = false;  // some byte sequence could not be decoded (became U+FFFD)
};

struct EncodedText {
  std::vector<std::uint8_t> bytes;
  bool had_errors = false;  // some character could not be encoded (became "?")
};

// The text encoding of a drawing. A small copyable value.
class LegacyEncoding {
 public:
  using Value = std::variant<StandardEncoding, DosCodePage, JohabCodePage>;

  constexpr LegacyEncoding() noexcept = default;  // windows-1252
  constexpr LegacyEncoding(StandardEncoding e) noexcept
      : value_(e) {}  // NOLINT: implicit on purpose
  static constexpr LegacyEncoding johab() noexcept { return LegacyEncoding(JohabCodePage{}); }
  static constexpr LegacyEncoding windows_1252() noexcept { return LegacyEncoding(); }
  // None for a number that is not one of the eleven DOS code pages with tables.
  static std::optional<LegacyEncoding> dos(std::uint16_t number) noexcept;

  const Value& value() const noexcept { return value_; }
  bool is_standard(StandardEncoding e) const noexcept {
    const auto* s = std::get_if<StandardEncoding>(&value_);
    return s != nullptr && *s == e;
  }
  // "windows-1252", "DOS437", "Johab".
  std::string name() const;

  // Bytes to UTF-8. A byte-order mark switches a standard encoding to UTF-8 / UTF-16 first.
  DecodedText decode(std::span<const std::uint8_t> bytes) const;
  DecodedText decode(std::string_view bytes) const {
    return decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }
  // UTF-8 to bytes; a character the code page cannot hold becomes "?".
  EncodedText encode(std::string_view text) const;

  friend bool operator==(const LegacyEncoding&, const LegacyEncoding&) = default;

 private:
  constexpr explicit LegacyEncoding(Value v) noexcept : value_(v) {}
  Value value_ = StandardEncoding::Windows1252;
};

// A code-page name ($DWGCODEPAGE) to its encoding, compared after ASCII lower-casing, whole names
// only. None for the Unicode names ("utf8", "utf-8", "ascii", "unicode") and for names it does
// not know, the empty name included: the caller's encoding then stays as it is.
std::optional<LegacyEncoding> encoding_from_code_page(std::string_view name);

// A DWG file-header code-page number to its encoding; numbers outside 1..44 mean "ANSI_1252",
// and a name without an encoding falls back to windows-1252.
LegacyEncoding encoding_from_dwg_code_page(std::int32_t number);

// The DWG code-page number of a name (after ASCII lower-casing); 30 for unknown names.
std::uint16_t dwg_code_page_index(std::string_view name);

// The name of a DWG code-page number; "ANSI_1252" outside 1..44.
std::string_view dwg_code_page_name(std::int32_t number) noexcept;

// Encodes `text`; characters the code page cannot hold are written as "\U+XXXX" escapes (two
// escapes, high surrogate first, above U+FFFF).
std::vector<std::uint8_t> encode_with_unicode_escapes(std::string_view text,
                                                      const LegacyEncoding& encoding);

// UTF-16 little-endian bytes to UTF-8; unpaired surrogates and a trailing odd byte become U+FFFD.
// U+0000 characters are dropped when `drop_nul` is set.
std::string utf16le_to_utf8(std::span<const std::uint8_t> bytes, bool drop_nul);

// Appends one code point as UTF-8 (surrogates and values above U+10FFFF as U+FFFD).
void append_utf8(std::string& out, char32_t cp);

// ---- Escapes ---------------------------------------------------------------------------------

// True when `text` contains "\U+" or "\M+".
bool has_legacy_escape(std::string_view text) noexcept;

// Replaces "\U+XXXX" escapes; surrogate pairs of two escapes are joined, lone surrogates dropped.
std::string decode_cif_escapes(std::string_view text);

// Replaces "\M+nXXXX" escapes (n: 1 Shift_JIS, 2 Big5, 3 EUC-KR, 4 Johab, 5 GBK) whose two
// bytes decode cleanly; others stay as written.
std::string decode_mif_escapes(std::string_view text);

// "\M+" escapes, then "\U+" escapes.
std::string decode_legacy_escapes(std::string_view text);

// As `decode_legacy_escapes`, but a text without escapes is handed back without copying.
std::string decode_legacy_escapes_owned(std::string text);

}  // namespace draftkit::dxf
