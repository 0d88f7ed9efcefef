/*
 * Tests DxfError: each variant's kind, display text and fmt output, the quoting of
 * unsupported-version text, its use as the error of Result, and the debug form.
 */
#include "draftkit/error/dxf_error.h"

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace draftkit {
namespace {

// Passing every factory through kind(), message() and fmt checks that the variant order, the enum
// and the message lambdas agree.
TEST(DxfErrorTest, EveryVariantDisplaysWithItsFixedText) {
  struct Case {
    DxfError error;
    DxfErrorKind kind;
    std::string text;
  };
  const Case cases[] = {
      {DxfError::io("No such file or directory"), DxfErrorKind::Io,
       "IO error: No such file or directory"},
      {DxfError::unsupported_version("AC1099"), DxfErrorKind::UnsupportedVersion,
       "Unsupported CAD version: \"AC1099\""},
      {DxfError::compression("bad run"), DxfErrorKind::Compression, "Compression error: bad run"},
      {DxfError::parse("x"), DxfErrorKind::Parse, "Parse error: x"},
      {DxfError::invalid_dxf_code(-5), DxfErrorKind::InvalidDxfCode, "Invalid DXF code: -5"},
      {DxfError::invalid_handle(Handle{255}), DxfErrorKind::InvalidHandle, "Invalid handle: 0xFF"},
      {DxfError::object_not_found(Handle{0}), DxfErrorKind::ObjectNotFound,
       "Object not found: handle 0x0"},
      {DxfError::invalid_entity_type("FOO"), DxfErrorKind::InvalidEntityType,
       "Invalid entity type: FOO"},
      {DxfError::checksum_mismatch(0x10, 0), DxfErrorKind::ChecksumMismatch,
       "CRC checksum mismatch: expected 0x10, got 0x0"},
      {DxfError::checksum_mismatch(0xDEADBEEF, 0xab), DxfErrorKind::ChecksumMismatch,
       "CRC checksum mismatch: expected 0xDEADBEEF, got 0xAB"},
      {DxfError::invalid_header("h"), DxfErrorKind::InvalidHeader, "Invalid file header: h"},
      {DxfError::invalid_format("f"), DxfErrorKind::InvalidFormat, "Invalid file format: f"},
      {DxfError::invalid_sentinel("s"), DxfErrorKind::InvalidSentinel, "Invalid sentinel: s"},
      {DxfError::decompression("d"), DxfErrorKind::Decompression, "Decompression error: d"},
      {DxfError::decryption("c"), DxfErrorKind::Decryption, "Decryption error: c"},
      {DxfError::encoding("e"), DxfErrorKind::Encoding, "Encoding error: e"},
      {DxfError::not_implemented("n"), DxfErrorKind::NotImplemented, "Not implemented: n"},
      {DxfError::custom(""), DxfErrorKind::Custom, ""},
      {DxfError::custom("free text"), DxfErrorKind::Custom, "free text"},
  };
  for (const Case& c : cases) {
    // The expected text is streamed as failure context, so a wrong kind names its case.
    EXPECT_EQ(c.error.kind(), c.kind) << c.text;
    EXPECT_EQ(c.error.message(), c.text);
    // Goes through fmt::formatter<DxfError>, which must yield exactly message().
    EXPECT_EQ(fmt::format("{}", c.error), c.text);
  }
  // Pins the enum size: Custom is the seventeenth variant, so kNames in debug_string needs
  // seventeen names.
  EXPECT_EQ(static_cast<int>(DxfErrorKind::Custom), 16);
}

TEST(DxfErrorTest, UnsupportedVersionEscapesItsText) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // The NUL case splits its literal so that \0 is not read together with the following digits as
  // one octal escape. It also passes length 5 so the string keeps the NUL and the bytes after it,
  // which must show as \0 followed by 15.
  const Case cases[] = {
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\t\n\r", R"("\t\n\r")"},
      {std::string("AC\0"
                   "15",
                   5),
       R"("AC\015")"},
      {"\x01\x7f", R"("\u{1}\u{7f}")"},
      {"caf\xC3\xA9 \xE6\x97\xA5", "\"caf\xC3\xA9 \xE6\x97\xA5\""},  // printable non-ASCII stays
      {"\xC2\x85", R"("\u{85}")"},                                   // C1 control
      {"\xE2\x80\x8B", R"("\u{200b}")"},                             // zero-width space
      {"\xFF", "\"\xEF\xBF\xBD\""},  // a stray byte reads as the replacement character
  };
  for (const Case& c : cases) {
    // Each shown form is compared inside the full message, so the fixed prefix is checked too.
    EXPECT_EQ(DxfError::unsupported_version(c.text).message(),
              "Unsupported CAD version: " + c.shown);
  }
}

TEST(DxfErrorTest, WorksAsTheErrorOfResult) {
  // Returns a bare payload struct through std::unexpected, relying on the implicit converting
  // constructor.
  auto fails = []() -> Result<int> { return std::unexpected(DxfError::Parse{"bad"}); };
  const Result<int> r = fails();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind(), DxfErrorKind::Parse);
  ASSERT_NE(r.error().get_if<DxfError::Parse>(), nullptr);
  EXPECT_EQ(r.error().get_if<DxfError::Parse>()->text, "bad");
  // Equality compares the whole variant, so the same text under Custom is a different error.
  EXPECT_EQ(r.error(), DxfError::parse("bad"));
  EXPECT_NE(r.error(), DxfError::custom("bad"));
}

TEST(DxfErrorTest, DebugFormNamesTheVariant) {
  // The debug form prints checksums in decimal and handles in uppercase hex.
  EXPECT_EQ(DxfError::checksum_mismatch(16, 0).debug_string(),
            "ChecksumMismatch { expected: 16, actual: 0 }");
  EXPECT_EQ(DxfError::parse("x").debug_string(), "Parse(\"x\")");
  EXPECT_EQ(DxfError::invalid_handle(Handle{31}).debug_string(), "InvalidHandle(0x1F)");
}

}  // namespace
}  // namespace draftkit
