#include "draftkit/io/dxf/reader/xdata_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "draftkit/io/dxf/reader/xdata_recorder.h"

namespace draftkit::dxf {
namespace {

using V = XDataValue;

// One run read from a text; the stream lives as long as the result, whose ending pair borrows
// its text from it.
struct XDataRun {
  explicit XDataRun(std::string text) : stream(DxfTextReader(std::move(text))) {
    auto read = read_xdata(stream);
    EXPECT_TRUE(read.has_value()) << read.error().message();
    if (read) result = std::move(*read);
  }
  XDataRecorder stream;
  XDataReadResult result;
};

ExtendedDataRecord record(std::string app, std::vector<XDataValue> values) {
  return ExtendedDataRecord{std::move(app), std::move(values)};
}

TEST(ReadXData, GroupsValuesByApplication) {
  const XDataRun run(
      "1000\norphan\n1070\n1\n"
      "1001\nAPP\n1000\na\n1002\n{\n1003\nL1\n1004\n0A1B2\n1005\n 2f \n1040\n1.5\n1041\n2\n"
      "1042\n3\n1070\n-7\n1071\n70000\n1002\n}\n"
      "1001\nAPP\n1070\n5\n"
      "0\nLINE\n");
  const XDataReadResult& r = run.result;
  ASSERT_EQ(r.data.records.size(), 2u);
  EXPECT_EQ(r.data.records[0],
            record("APP", {V::String{"a"}, V::ControlString{"{"}, V::LayerName{"L1"},
                           V::BinaryData{{0x0A, 0x1B, 0x02}}, V::Handle{Handle(0x2F)},
                           V::Real{1.5}, V::Distance{2.0}, V::ScaleFactor{3.0},
                           V::Integer16{-7}, V::Integer32{70000}, V::ControlString{"}"}}));
  EXPECT_EQ(r.data.records[1], record("APP", {V::Integer16{5}}));
  ASSERT_TRUE(r.ending_pair.has_value());
  EXPECT_EQ(r.ending_pair->raw_code(), 0);
  EXPECT_EQ(r.ending_pair->text(), "LINE");
  EXPECT_TRUE(r.data.pairs.empty());
}

TEST(ReadXData, DropsValuesThatDoNotFit) {
  const XDataRun run(
      "1001\nA\n1005\n-1F\n1005\nG\n1070\n70000\n1070\nx\n1071\n2147483648\n1040\nabc\n"
      "1004\n0G1B\n1004\n+F1\n1004\n\n");
  const XDataReadResult& r = run.result;
  ASSERT_EQ(r.data.records.size(), 1u);
  EXPECT_EQ(r.data.records[0],
            record("A", {V::BinaryData{{0x1B}}, V::BinaryData{{0x0F, 0x01}}, V::BinaryData{}}));
  EXPECT_FALSE(r.ending_pair.has_value());  // the input ended; the last group is kept
}

TEST(ReadXData, AssemblesPointsAtTheirZCode) {
  struct Case {
    const char* pairs;
    std::vector<XDataValue> values;
  };
  const Case cases[] = {
      {"1010\n1\n1020\n2\n1030\n3\n", {V::Point{{1, 2, 3}}}},
      {"1011\n1\n1021\n2\n1031\n3\n1012\n4\n1022\n5\n1032\n6\n1013\n7\n1023\n8\n1033\n9\n",
       {V::Position{{1, 2, 3}}, V::Displacement{{4, 5, 6}}, V::Direction{{7, 8, 9}}}},
      // the point stays in progress across other values
      {"1010\n1\n1020\n2\n1040\n3\n1030\n5\n", {V::Real{3.0}, V::Point{{1, 2, 5}}}},
      // a Z code of another family is ignored as a coordinate but ends the point, in its family
      {"1010\n1\n1020\n2\n1031\n3\n", {V::Position{{1, 2, 0}}}},
      // X and Y without Z add nothing
      {"1010\n1\n1020\n2\n", {}},
      // a Z code without X and Y adds nothing; an unreadable coordinate leaves its axis missing
      {"1030\n1\n1010\n1\n1020\nbad\n1030\n3\n", {}},
      // a new X code starts over
      {"1010\n1\n1020\n2\n1010\n7\n1020\n8\n1030\n9\n", {V::Point{{7, 8, 9}}}},
  };
  for (const Case& c : cases) {
    const XDataRun run(std::string("1001\nAPP\n") + c.pairs);
    const XDataReadResult& r = run.result;
    ASSERT_EQ(r.data.records.size(), 1u) << c.pairs;
    EXPECT_EQ(r.data.records[0].values, c.values) << c.pairs;
  }
}

TEST(ReadXData, EndsAtCodesOutsideTheFamilies) {
  for (const char* code : {"1060", "1006", "1014", "1043", "1072", "999", "5"}) {
    const XDataRun run(std::string("1001\nAPP\n1000\nx\n") + code + "\n1\n1000\ny\n");
    const XDataReadResult& r = run.result;
    ASSERT_EQ(r.data.records.size(), 1u);
    EXPECT_EQ(r.data.records[0].values.size(), 1u);
    ASSERT_TRUE(r.ending_pair.has_value()) << code;
    EXPECT_EQ(r.ending_pair->raw_code(), std::stoi(code));
  }
  EXPECT_TRUE(XDataRun("").result.data.records.empty());
}

TEST(ReadXData, StreamErrorsLoseTheData) {
  XDataRecorder stream{DxfTextReader(std::string("1001\nAPP\n1000\nx\nbad\n"))};
  auto result = read_xdata(stream);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "Parse error: Invalid DXF code at line 5: 'bad'");
}

}  // namespace
}  // namespace draftkit::dxf
