// The one error type of every fallible operation of the drawing package.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include <fmt/format.h>

#include "draftkit/types/handle.h"

namespace draftkit {

// The variants in their declared order; the index of each is its number.
enum class DxfErrorKind : std::uint8_t {
  Io,
  UnsupportedVersion,
  Compression,
  Parse,
  InvalidDxfCode,
  InvalidHandle,
  ObjectNotFound,
  InvalidEntityType,
  ChecksumMismatch,
  InvalidHeader,
  InvalidFormat,
  InvalidSentinel,
  Decompression,
  Decryption,
  Encoding,
  NotImplemented,
  Custom,
};

class DxfError {
 public:
  // One payload struct per variant, in the order of DxfErrorKind.
  struct Io {
    std::error_code code;  // may be empty when only the message is known
    std::string message;   // the I/O error's own message
    bool operator==(const Io&) const = default;
  };
  struct UnsupportedVersion {
    std::string text;
    bool operator==(const UnsupportedVersion&) const = default;
  };
  struct Compression {
    std::string text;
    bool operator==(const Compression&) const = default;
  };
  struct Parse {
    std::string text;
    bool operator==(const Parse&) const = default;
  };
  struct InvalidDxfCode {
    std::int32_t code = 0;
    bool operator==(const InvalidDxfCode&) const = default;
  };
  struct InvalidHandle {
    Handle handle;
    bool operator==(const InvalidHandle&) const = default;
  };
  struct ObjectNotFound {
    Handle handle;
    bool operator==(const ObjectNotFound&) const = default;
  };
  struct InvalidEntityType {
    std::string text;
    bool operator==(const InvalidEntityType&) const = default;
  };
  struct ChecksumMismatch {
    std::uint32_t expected = 0;
    std::uint32_t actual = 0;
    bool operator==(const ChecksumMismatch&) const = default;
  };
  struct InvalidHeader {
    std::string text;
    bool operator==(const InvalidHeader&) const = default;
  };
  struct InvalidFormat {
    std::string text;
    bool operator==(const InvalidFormat&) const = default;
  };
  struct InvalidSentinel {
    std::string text;
    bool operator==(const InvalidSentinel&) const = default;
  };
  struct Decompression {
    std::string text;
    bool operator==(const Decompression&) const = default;
  };
  struct Decryption {
    std::string text;
    bool operator==(const Decryption&) const = default;
  };
  struct Encoding {
    std::string text;
    bool operator==(const Encoding&) const = default;
  };
  struct NotImplemented {
    std::string text;
    bool operator==(const NotImplemented&) const = default;
  };
  struct Custom {
    std::string text;
    bool operator==(const Custom&) const = default;
  };

  using Payload = std::variant<Io, UnsupportedVersion, Compression, Parse, InvalidDxfCode,
                               InvalidHandle, ObjectNotFound, InvalidEntityType, ChecksumMismatch,
                               InvalidHeader, InvalidFormat, InvalidSentinel, Decompression,
                               Decryption, Encoding, NotImplemented, Custom>;

  // Any payload struct converts to an error: `return std::unexpected(DxfError::Parse{"..."});`
  // works as well as the named constructors below.
  template <typename T>
  requires std::is_constructible_v<Payload, T&&> DxfError(T&& payload)
      : payload_(std::forward<T>(payload)) {}  // NOLINT: implicit by design

  static DxfError io(std::error_code code) { return Io{code, code.message()}; }
  static DxfError io(std::string message) { return Io{{}, std::move(message)}; }
  static DxfError unsupported_version(std::string text) {
    return UnsupportedVersion{std::move(text)};
  }
  static DxfError compression(std::string text) { return Compression{std::move(text)}; }
  static DxfError parse(std::string text) { return Parse{std::move(text)}; }
  static DxfError invalid_dxf_code(std::int32_t code) { return InvalidDxfCode{code}; }
  static DxfError invalid_handle(Handle handle) { return InvalidHandle{handle}; }
  static DxfError object_not_found(Handle handle) { return ObjectNotFound{handle}; }
  static DxfError invalid_entity_type(std::string text) {
    return InvalidEntityType{std::move(text)};
  }
  static DxfError checksum_mismatch(std::uint32_t expected, std::uint32_t actual) {
    return ChecksumMismatch{expected, actual};
  }
  static DxfError invalid_header(std::string text) { return InvalidHeader{std::move(text)}; }
  static DxfError invalid_format(std::string text) { return InvalidFormat{std::move(text)}; }
  static DxfError invalid_sentinel(std::string text) { return InvalidSentinel{std::move(text)}; }
  static DxfError decompression(std::string text) { return Decompression{std::move(text)}; }
  static DxfError decryption(std::string text) { return Decryption{std::move(text)}; }
  static DxfError encoding(std::string text) { return Encoding{std::move(text)}; }
  static DxfError not_implemented(std::string text) { return NotImplemented{std::move(text)}; }
  static DxfError custom(std::string text) { return Custom{std::move(text)}; }

  DxfErrorKind kind() const noexcept { return static_cast<DxfErrorKind>(payload_.index()); }
  const Payload& payload() const noexcept { return payload_; }
  template <typename T>
  const T* get_if() const noexcept {
    return std::get_if<T>(&payload_);
  }

  // The display text: the fixed text of the variant followed by its payload
  // ("Invalid handle: 0xFF", "Unsupported CAD version: \"AC1099\"").
  std::string message() const;
  // The variant name with its payload, for reports of broken internal invariants.
  std::string debug_string() const;

  bool operator==(const DxfError&) const = default;

 private:
  Payload payload_;
};

template <class T>
using Result = std::expected<T, DxfError>;

// A text between double quotes with quote, backslash, tab, line feed, carriage return and NUL
// escaped by a backslash and other non-printable characters as \u{hex}; printable characters,
// non-ASCII ones included, stay as they are.
std::string quote_escaped(std::string_view text);

}  // namespace draftkit

template <>
struct fmt::formatter<draftkit::DxfError> : fmt::formatter<std::string_view> {
  template <typename FormatContext>
  auto format(const draftkit::DxfError& e, FormatContext& ctx) const {
    return fmt::formatter<std::string_view>::format(e.message(), ctx);
  }
};
