/*
 * Tests the recorder's push-back stack, when it records handle text and extended data, how reset
 * and record_xdata treat the recording, forwarding to the inner text or binary stream, and how
 * open_dxf_stream picks a reader.
 */
#include "draftkit/io/dxf/reader/xdata_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace draftkit::dxf {
namespace {

XDataRecorder recorder_over(std::string text) { return XDataRecorder(DxfTextReader(std::move(text))); }

DxfCodePair next(DxfStreamReader& s) {
  auto pair = s.read_pair();
  EXPECT_TRUE(pair.has_value() && pair->has_value());
  // Yields a pair with code -1 when the read fails or the stream has ended, after the failed
  // expectation.
  return pair && *pair ? std::move(**pair) : DxfCodePair(-1, "");
}

std::vector<std::int32_t> codes(const std::vector<DxfCodePair>& pairs) {
  std::vector<std::int32_t> out;
  for (const auto& p : pairs) out.push_back(p.raw_code());
  return out;
}

TEST(XDataRecorder, GivesBackPairsLastInFirstOut) {
  auto s = recorder_over("0\nA\n0\nB\n0\nC\n");
  DxfCodePair a = next(s);
  DxfCodePair b = next(s);
  // b is pushed last, so it is read first, and peek_code sees it.
  s.push_back(a);
  s.push_back(b);
  EXPECT_EQ(**s.peek_code(), 0);
  EXPECT_EQ(next(s).text(), "B");
  EXPECT_EQ(next(s).text(), "A");
  EXPECT_EQ(next(s).text(), "C");
  EXPECT_FALSE(s.read_pair()->has_value());
  EXPECT_FALSE(s.peek_code()->has_value());
}

TEST(XDataRecorder, RecordsHandleAndExtendedData) {
  auto s = recorder_over(
      "1000\nbefore\n0\nLAYER\n5\n 1A \n8\n0\n105\n2B\n1001\nAPP\n1000\nx\n1040\n1.5\n"
      "0\nLINE\n1000\nafter\n");
  s.record_xdata(true);
  // Ten reads consume every pair. "before" comes ahead of any 1001, 8 is not a handle code, and 0
  // LINE ends the run, so "after" is not recorded.
  for (int i = 0; i < 10; ++i) next(s);
  RecordedXData rec = s.take_recorded_xdata();
  EXPECT_EQ(rec.handle_text, "1A");  // trimmed; the later 105 does not replace it
  EXPECT_EQ(codes(rec.pairs), (std::vector<std::int32_t>{1001, 1000, 1040}));
  EXPECT_EQ(rec.pairs[1].text(), "x");
  // Taken once: a second take is empty, and recording is still on.
  RecordedXData again = s.take_recorded_xdata();
  EXPECT_EQ(again.handle_text, std::nullopt);
  EXPECT_TRUE(again.pairs.empty());
}

TEST(XDataRecorder, GivenBackPairsAreRecordedOnce) {
  auto s = recorder_over("1001\nAPP\n1070\n5\n0\nLINE\n");
  s.record_xdata(true);
  DxfCodePair app = next(s);
  DxfCodePair value = next(s);
  // Re-reading both pairs takes them from the stack and adds nothing.
  s.push_back(value);
  s.push_back(app);
  next(s);
  next(s);
  EXPECT_EQ(**s.peek_code(), 0);  // read ahead, not yet recorded
  s.record_xdata(true);           // starts a new recording and drops the old one
  // Reads the 0 pair, which ends the run without being recorded.
  next(s);
  EXPECT_EQ(codes(s.take_recorded_xdata().pairs), std::vector<std::int32_t>{});

  auto t = recorder_over("1001\nAPP\n1070\n5\n");
  t.record_xdata(true);
  next(t);
  // The 1070 is recorded when first read and not again when it comes back from the stack.
  t.push_back(next(t));
  next(t);
  EXPECT_EQ(codes(t.take_recorded_xdata().pairs), (std::vector<std::int32_t>{1001, 1070}));
}

TEST(XDataRecorder, OffRecordsNothingAndResetKeepsTheRecording) {
  auto s = recorder_over("5\n1A\n1001\nAPP\n0\nLINE\n");
  // Recording is off until record_xdata(true).
  RecordedXData none = s.take_recorded_xdata();
  EXPECT_EQ(none.handle_text, std::nullopt);
  EXPECT_TRUE(none.pairs.empty());
  next(s);
  next(s);
  EXPECT_TRUE(s.take_recorded_xdata().pairs.empty());

  ASSERT_TRUE(s.reset().has_value());
  s.record_xdata(true);
  next(s);
  next(s);
  // Reads 5, 1001 and 0, then gives the 0 back.
  s.push_back(next(s));
  ASSERT_TRUE(s.reset().has_value());
  EXPECT_EQ(s.diagnostic_context().line, std::nullopt);
  EXPECT_EQ(next(s).raw_code(), 5);  // the stack was dropped, the stream rewound
  s.record_xdata(false);
  RecordedXData rec = s.take_recorded_xdata();
  EXPECT_TRUE(rec.pairs.empty());  // switching off discards the recording
}

TEST(XDataRecorder, ResetKeepsWhatWasRecorded) {
  auto s = recorder_over("5\n1A\n1001\nAPP\n0\nLINE\n");
  s.record_xdata(true);
  next(s);
  next(s);
  ASSERT_TRUE(s.reset().has_value());
  RecordedXData rec = s.take_recorded_xdata();
  EXPECT_EQ(rec.handle_text, "1A");
  EXPECT_EQ(codes(rec.pairs), std::vector<std::int32_t>{1001});
}

TEST(XDataRecorder, ForwardsContextAndEncodingToTheInnerStream) {
  auto s = recorder_over("0\nLINE\n5\n2F\n1\n\xE9\n");
  next(s);
  next(s);
  const DiagnosticContext ctx = s.diagnostic_context();
  EXPECT_EQ(ctx.record_type, "LINE");
  EXPECT_EQ(ctx.handle, 0x2Fu);
  EXPECT_EQ(ctx.line, 3u);
  s.set_encoding(LegacyEncoding(StandardEncoding::Windows1251));
  // The byte is decoded through the chosen legacy encoding into its two-byte UTF-8 form.
  EXPECT_EQ(next(s).text(), "\xD0\xB9");

  std::string binary(kBinaryDxfSentinel);
  // A two-byte group code 0 followed by a null-terminated string.
  binary += std::string("\0\0SECTION\0", 10);
  auto opened = DxfBinaryReader::open(binary);
  ASSERT_TRUE(opened.has_value());
  XDataRecorder b(std::move(*opened));
  EXPECT_EQ(next(b).text(), "SECTION");
  // The pair begins right after the sentinel, so its offset is the sentinel's length.
  EXPECT_EQ(b.diagnostic_context().byte_offset, 22u);
}

TEST(OpenDxfStream, ChoosesTheReaderByTheFirstBytes) {
  auto text = open_dxf_stream("0\nEOF\n");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(next(*text).text(), "EOF");
  EXPECT_EQ(text->diagnostic_context().line, 1u);

  auto binary = open_dxf_stream(std::string(kBinaryDxfSentinel) + std::string("\0\0EOF\0", 6));
  ASSERT_TRUE(binary.has_value());
  EXPECT_EQ(next(*binary).text(), "EOF");
  EXPECT_EQ(binary->diagnostic_context().line, std::nullopt);

  // Starts with the 18-character prefix, so the binary reader is chosen and rejects the rest of
  // the sentinel.
  const std::string wrong_line_end("AutoCAD Binary DXF\n\n\x1A\0 and more", 31);
  EXPECT_EQ(open_dxf_stream(wrong_line_end).error().message(),
            "Parse error: Invalid binary DXF sentinel");
  // A text file that merely starts like the sentinel's first words is still text.
  auto almost = open_dxf_stream("AutoCAD Binary\n");
  ASSERT_TRUE(almost.has_value());
  EXPECT_EQ(almost->read_pair().error().message(),
            "Parse error: Invalid DXF code at line 1: 'AutoCAD Binary'");
}

}  // namespace
}  // namespace draftkit::dxf
