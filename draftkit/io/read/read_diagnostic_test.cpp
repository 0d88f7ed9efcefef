/*
 * Tests the reader's diagnostic list cap, the message cutting that diagnostics share with
 * notifications, and at_file_byte, which fills a diagnostic's location from a stream's
 * diagnostic_context().
 */
#include "draftkit/io/read/read_diagnostic.h"

#include <string>

#include <gtest/gtest.h>

namespace draftkit {
namespace {

// 1005 pushes leave 1000 entries: the first 999 as pushed, then one limit marker at index 999 with
// its own code and stage Records; the six pushes after the 999th add nothing beyond that marker.
TEST(ReadDiagnosticTest, ListKeeps999ThenTheMarkerThenNothing) {
  ReadDiagnostics list;
  for (int i = 1; i <= 1005; ++i) {
    push_read_diagnostic(list, ReadDiagnostic("record-read-failed", ReadStage::Objects,
                                              "diagnostic " + std::to_string(i)));
  }
  ASSERT_EQ(list.size(), 1000u);
  EXPECT_EQ(list[0].message, "diagnostic 1");
  EXPECT_EQ(list[998].message, "diagnostic 999");
  EXPECT_EQ(list[998].stage, ReadStage::Objects);
  const ReadDiagnostic& marker = list[999];
  EXPECT_EQ(marker.code, "diagnostic-limit-reached");
  EXPECT_EQ(marker.message, "Additional reader diagnostics were omitted after the safety limit");
  EXPECT_EQ(marker.stage, ReadStage::Records);
  EXPECT_EQ(marker, ReadDiagnostic("diagnostic-limit-reached", ReadStage::Records,
                                   "Additional reader diagnostics were omitted after the safety "
                                   "limit"));  // every optional field absent
}

TEST(ReadDiagnosticTest, MessageIsCutLikeNotifications) {
  // 2000 ASCII bytes plus the two-byte é make 2001 characters, one over the cap, so é is dropped
  // and the mark appended; this constructor sets no location field.
  const ReadDiagnostic d("stream-read-failed", ReadStage::Records,
                         std::string(2000, 'x') + "\xC3\xA9");
  EXPECT_EQ(d.message, std::string(2000, 'x') + "\u2026 [message truncated]");
  EXPECT_FALSE(d.byte_offset || d.line || d.handle || d.section || d.location_kind ||
               d.record_type);
}

// Test double: at_file_byte gets the location only through diagnostic_context().
struct FakeStream {
  DiagnosticContext context;
  DiagnosticContext diagnostic_context() const { return context; }
};

TEST(ReadDiagnosticTest, AtFileByteCopiesTheStreamPosition) {
  // Context fields in order: byte offset, line, handle, record type; the section stays unset.
  const FakeStream stream{
      {std::uint64_t{1234}, std::uint64_t{57}, std::uint64_t{0x2A}, std::string("LINE")}};
  const ReadDiagnostic d =
      ReadDiagnostic::at_file_byte(stream, "section-read-failed", ReadStage::Sections, "boom");
  EXPECT_EQ(d.byte_offset, 1234u);
  EXPECT_EQ(d.line, 57u);
  EXPECT_EQ(d.handle, Handle{0x2A});
  EXPECT_EQ(d.record_type, "LINE");
  EXPECT_EQ(d.location_kind, "file-byte");
  EXPECT_EQ(d.section, std::nullopt);
  EXPECT_EQ(d.code, "section-read-failed");
  EXPECT_EQ(d.stage, ReadStage::Sections);

  // A default context sets no location field, yet location_kind is still file-byte.
  const ReadDiagnostic bare =
      ReadDiagnostic::at_file_byte(FakeStream{}, "c", ReadStage::Records, "m");
  EXPECT_FALSE(bare.byte_offset || bare.line || bare.handle || bare.record_type);
  EXPECT_EQ(bare.location_kind, "file-byte");
}

}  // namespace
}  // namespace draftkit
