#include "tarvik-drawscan/run.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "draftkit/testing/corpus_test_support.h"

namespace drawscan {
namespace {

namespace fs = std::filesystem;

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("drawscan_run_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  fs::path dir_;
};

TEST(RunPaths, ReaderIsChosenByTheNameAlone) {
  const struct {
    const char* path;
    bool dxf;
  } cases[] = {{"a.dxf", true},      {"A.DXF", true},  {"b.Dxf", true}, {".dxf", true},
               {"a.dxf.bak", false}, {"a.dwg", false}, {"dxf", false},  {"", false}};
  for (const auto& c : cases) EXPECT_EQ(is_dxf_path(c.path), c.dxf) << c.path;
}

TEST_F(RunTest, UnreadableInputGivesTheErrorObject) {
  const RunResult missing = run_drawing((dir_ / "none.dwg").string());
  EXPECT_EQ(missing.exit_status, 1);
  ASSERT_EQ(missing.output().size(), 1u);
  EXPECT_TRUE(missing.output()["error"].get<std::string>().starts_with("도면 파일을 읽지 못했습니다: "));
  EXPECT_EQ(run_drawing(dir_.string()).exit_status, 1);  // a directory
  EXPECT_EQ(run_drawing("").exit_status, 1);
}

TEST_F(RunTest, DwgHeadersDecideBetweenErrorAndEmptyDrawing) {
  const RunResult short_file = run_drawing(write("short.dwg", "AC10"));
  EXPECT_EQ(short_file.output().dump(),
            R"({"error":"DWG 읽기 실패: IO error: failed to fill whole buffer"})");
  EXPECT_EQ(short_file.exit_status, 1);

  const RunResult unknown = run_drawing(write("odd.dwg", "XX9999 and more bytes"));
  EXPECT_EQ(unknown.output().dump().find("error"), std::string::npos);
  EXPECT_EQ(unknown.exit_status, 0);
  EXPECT_EQ(unknown.output()["entities"].dump(), "[]");
  EXPECT_EQ(unknown.output()["layers"].dump(), "[]");
  EXPECT_EQ(unknown.output()["version"], 3);
  EXPECT_EQ(unknown.text,
            R"j({"entities":[],"layers":[],"linetypeScale":1.0,"report":{"reader":"tarvik-drawscan 0.1.0 )j"
            R"j((draftkit 0.6.4)","skipped":{}},"sharedBlocks":{},"units":"mm","version":3})j");
}

TEST_F(RunTest, BinaryDxfSentinel) {
  const struct {
    std::string bytes;
    const char* error;
  } cases[] = {
      {"AutoCAD Binary DXF", "DXF 읽기 실패: IO error: failed to fill whole buffer"},
      {std::string("AutoCAD Binary DXF\r\n\x1a\0", 22),
       "DXF 읽기 실패: IO error: failed to fill whole buffer"},
      {"AutoCAD Binary DXFxxxx\0\0", "DXF 읽기 실패: Parse error: Invalid binary DXF sentinel"},
  };
  for (const auto& c : cases) {
    const RunResult result = run_drawing(write("bin.dxf", c.bytes));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.output()["error"], c.error);
  }
}

TEST_F(RunTest, TextDxfEndToEnd) {
  const std::string dxf =
      "0\nSECTION\n2\nENTITIES\n"
      "0\nLINE\n5\n2F\n8\nWalls\n10\n0\n20\n0\n30\n0\n11\n3\n21\n4\n31\n0\n"
      "0\nCIRCLE\n8\n0\n67\n1\n10\n1\n20\n1\n30\n0\n40\n2\n"
      "0\nENDSEC\n0\nEOF\n";
  const RunResult result = run_drawing(write("scene.DXF", dxf));
  ASSERT_EQ(result.exit_status, 0) << result.output().dump();
  ASSERT_EQ(result.output()["entities"].size(), 1u) << result.output().dump();
  EXPECT_EQ(result.output()["entities"][0]["id"], "2F-1");
  EXPECT_EQ(result.output()["entities"][0]["points"][1].dump(), R"({"x":3.0,"y":4.0})");

  const RunResult broken = run_drawing(write("broken.dxf", "0\nSECTION\n2\nENTITIES\n0\n"));
  EXPECT_EQ(broken.exit_status, 1);
  EXPECT_TRUE(broken.output()["error"].get<std::string>().starts_with("DXF 읽기 실패: "));
}

// A drawing of several mebibytes: the file is mapped and the pages read past are handed back as
// the read goes on; every entity still arrives, the last one too.
TEST_F(RunTest, LargeDrawingArrivesWhole) {
  std::string dxf = "0\nSECTION\n2\nENTITIES\n";
  constexpr int kLines = 60000;
  for (int i = 0; i < kLines; ++i) {
    dxf += "0\nLINE\n8\nWalls\n10\n" + std::to_string(i) + "\n20\n0.25\n30\n0\n11\n" +
           std::to_string(i) + "\n21\n" + std::to_string(i + 1) + "\n31\n0\n";
  }
  dxf += "0\nENDSEC\n0\nEOF\n";
  ASSERT_GT(dxf.size(), std::size_t{3} << 20);
  const RunResult result = run_drawing(write("large.dxf", dxf));
  ASSERT_EQ(result.exit_status, 0);
  const nlohmann::json output = result.output();
  ASSERT_EQ(output["entities"].size(), static_cast<std::size_t>(kLines));
  EXPECT_EQ(output["entities"][kLines - 1]["points"][1].dump(),
            fmt::format(R"({{"x":{}.0,"y":{}.0}})", kLines - 1, kLines));
}

TEST_F(RunTest, HeaderTablesAndDrawnKindsThroughTheReport) {
  const std::string dxf =
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$INSUNITS\n70\n1\n"
      "9\n$LTSCALE\n40\n2.5\n0\nENDSEC\n"
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n"
      "0\nLAYER\n2\nHidden\n70\n0\n62\n-3\n6\nContinuous\n0\nENDTAB\n0\nENDSEC\n"
      "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\n*D1\n70\n1\n10\n0\n20\n0\n30\n0\n3\n*D1\n"
      "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n0\nENDBLK\n8\n0\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n"
      "0\nLWPOLYLINE\n8\nHidden\n90\n4\n70\n1\n10\n0\n20\n0\n10\n1\n20\n0\n10\n1\n20\n1\n10\n0\n20\n1\n"
      "0\nDIMENSION\n8\n0\n2\n*D1\n10\n0\n20\n0\n30\n0\n70\n0\n"
      "0\nDIMENSION\n8\n0\n10\n0\n20\n0\n30\n0\n70\n0\n"
      "0\nHATCH\n8\n0\n10\n0\n20\n0\n30\n0\n2\nSOLID\n70\n1\n71\n0\n91\n2\n"
      "92\n2\n72\n0\n73\n1\n93\n4\n10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n10\n10\n0\n20\n10\n97\n0\n"
      "92\n2\n72\n0\n73\n1\n93\n4\n10\n4\n20\n4\n10\n6\n20\n4\n10\n6\n20\n6\n10\n4\n20\n6\n97\n0\n"
      "75\n0\n76\n1\n98\n0\n"
      "0\nENDSEC\n0\nEOF\n";
  const RunResult result = run_drawing(write("kinds.dxf", dxf));
  ASSERT_EQ(result.exit_status, 0) << result.output().dump();
  const nlohmann::json report = result.output();
  // The entities are written one by one into the rest of the report: the text is exactly what
  // the whole tree would print.
  EXPECT_EQ(report.dump(), result.text);
  EXPECT_EQ(report["units"], "in");
  EXPECT_EQ(report["linetypeScale"], 2.5);
  ASSERT_EQ(report["entities"].size(), 3u) << report.dump();
  EXPECT_EQ(report["entities"][0]["points"].size(), 4u);
  EXPECT_EQ(report["entities"][0]["closed"], true);
  EXPECT_EQ(report["entities"][1]["type"], "block");
  EXPECT_EQ(report["entities"][1]["sharedBlock"], "*D1");
  EXPECT_EQ(report["entities"][2]["type"], "hatch");
  EXPECT_EQ(report["entities"][2]["loops"].size(), 1u);
  EXPECT_EQ(report["report"]["skipped"]["dimension(no block)"], 1);
  bool hidden_listed = false;
  for (const auto& layer : report["layers"]) {
    if (layer["name"] == "Hidden") {
      hidden_listed = true;
      EXPECT_EQ(layer["visible"], false);
    }
  }
  EXPECT_TRUE(hidden_listed);
}

// The program streams the report in pieces; the tests read it whole. Both must be the same text,
// exactly what the library would print for the parsed report, however small the pieces.
TEST(RunStreaming, PiecesJoinToTheReturnedText) {
  const fs::path source = DRAFTKIT_SOURCE_DIR;
  std::vector<fs::path> drawings = {source / "examples" / "sample.dxf", source / "no such file.dxf"};
  if (draftkit::test::corpus_available()) {
    const fs::path corpus = draftkit::test::corpus_dir();
    for (const char* name : {"dxf-json/sample/A_000217.dxf", "dxf-parser/test/data/mtext-test.dxf",
                             "libredwg/test/test-data/example_2013.dwg"}) {
      if (fs::exists(corpus / name)) drawings.push_back(corpus / name);
    }
  }
  for (const fs::path& path : drawings) {
    const RunResult whole = run_drawing(path.string());
    constexpr std::size_t kChunk = 4096;
    std::string streamed;
    std::vector<std::size_t> pieces;
    const RunStatus status = run_drawing(path.string(), [&](std::string_view piece) {
      streamed.append(piece);
      pieces.push_back(piece.size());
    }, kChunk);
    EXPECT_EQ(status.exit_status, whole.exit_status) << path;
    EXPECT_TRUE(streamed == whole.text) << path;
    EXPECT_EQ(whole.output().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), whole.text)
        << path;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_GE(pieces[i], kChunk) << path;
    if (whole.text.size() > 2 * kChunk) {
      EXPECT_GT(pieces.size(), 1u) << path;
    }
  }
}

}  // namespace
}  // namespace drawscan
