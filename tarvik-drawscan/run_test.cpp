#include "tarvik-drawscan/run.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <tbb/task_arena.h>
#include <unistd.h>

#include "draftkit/document/read_outcome.h"
#include "draftkit/document/roundtrip_restores.h"
#include "draftkit/io/dwg/dwg_reader.h"
#include "draftkit/io/dwg/r12/r12_file_test_support.h"
#include "draftkit/io/dxf/reader/xdata_recorder.h"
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

// The reserve is address space only, but it must neither overflow nor grow without bound, and
// tiny drawings keep the allocator's defaults.
TEST(RunHeap, ReserveFollowsTheFileAndIsBounded) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  EXPECT_EQ(plan_heap(0, true).reserve_bytes, 0u);
  EXPECT_EQ(plan_heap(100, false).reserve_bytes, 0u);
  const std::size_t dwg = plan_heap(2 * kMiB, false).reserve_bytes;
  const std::size_t dxf = plan_heap(2 * kMiB, true).reserve_bytes;
  EXPECT_GE(dwg, 60 * kMiB);  // a DWG document is many times its file
  EXPECT_GE(dxf, 16 * kMiB);
  EXPECT_GT(dwg, dxf);
  for (const std::uint64_t huge : {std::uint64_t{1} << 40, ~std::uint64_t{0}}) {
    EXPECT_EQ(plan_heap(huge, false).reserve_bytes, std::size_t{1} << 30);
    EXPECT_EQ(plan_heap(huge, true).reserve_bytes, std::size_t{1} << 30);
  }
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

  // A release the reader does not know is an empty drawing, exit status 0, whose report says why.
  const RunResult unknown = run_drawing(write("odd.dwg", "XX9999 and more bytes"));
  EXPECT_EQ(unknown.exit_status, 0);
  EXPECT_EQ(unknown.text,
            R"j({"entities":[],"layers":[],"linetypeScale":1.0,"report":{"diagnostics":[{"code":)j"
            R"j("file-header-read-failed","message":"Failsafe: file header read failed, returning )j"
            R"j(partial document: Unsupported CAD version: \"XX9999\""}],"reader":"tarvik-drawscan )j"
            R"j(0.1.0 (draftkit 0.6.4)","skipped":{}},"sharedBlocks":{},"units":"mm","version":3})j");
}

// Releases older than R12 and bytes that are no drawing at all are not read; each gives the
// empty report with the diagnostic of the unknown release, never the report of a healthy file.
TEST_F(RunTest, UnreadableReleasesSayWhy) {
  std::string random(64, '\0');
  std::uint32_t state = 12345;
  for (char& c : random) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"r10.dwg", "AC1006" + std::string(200, '\0')},
      {"r25.dwg", "AC2.10" + std::string(200, '\x01')},
      {"noise.dwg", random},
      {"text.dwg", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n"},
  };
  for (const auto& c : cases) {
    const RunResult result = run_drawing(write(c.name, c.bytes));
    EXPECT_EQ(result.exit_status, 0) << c.name;
    const nlohmann::json report = result.output();
    EXPECT_EQ(report["entities"].dump(), "[]") << c.name;
    ASSERT_EQ(report["report"]["diagnostics"].size(), 1u) << result.text;
    EXPECT_EQ(report["report"]["diagnostics"][0]["code"], "file-header-read-failed") << c.name;
    EXPECT_NE(report["report"]["diagnostics"][0]["message"].get<std::string>().find(
                  "Unsupported CAD version: "),
              std::string::npos)
        << c.name;
    EXPECT_FALSE(report["report"].contains("diagnosticsTotal")) << c.name;
  }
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
  // Cut before its end marker, a text DXF is an error too: the read is strict.
  const RunResult cut = run_drawing(write("cut.dxf", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n"));
  EXPECT_EQ(cut.output().dump(),
            R"({"error":"DXF 읽기 실패: Parse error: drawing stream ended before the EOF marker"})");
  // A DXF read never carries diagnostics in its report.
  EXPECT_FALSE(result.output()["report"].contains("diagnostics"));
}

// Objects no reader knows, with names that look like section ends, are kept and do not cut the
// drawing short.
TEST_F(RunTest, UnknownObjectsLeaveTheDrawingWhole) {
  const std::string dxf =
      "0\nSECTION\n2\nENTITIES\n"
      "0\nLINE\n5\n2F\n8\n0\n10\n0\n20\n0\n30\n0\n11\n3\n21\n4\n31\n0\n"
      "0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n"
      "0\ndictionary\n5\nA0\n0\nFOOBAR\n5\nA1\n330\nzz\n330\n1A\n0\nEOF\n5\nA2\n"
      "0\nENDSEC\n0\nEOF\n";
  const RunResult result = run_drawing(write("objects.dxf", dxf));
  ASSERT_EQ(result.exit_status, 0) << result.output().dump();
  ASSERT_EQ(result.output()["entities"].size(), 1u) << result.output().dump();
  EXPECT_EQ(result.output()["entities"][0]["id"], "2F-1");
}

// Each coordinate of a point is rounded on its own: a coordinate that is not a number, or is
// infinite, becomes 0 without taking the other one with it; one too large to scale is null.
TEST_F(RunTest, PointCoordinatesRoundedOneByOne) {
  const std::string dxf =
      "0\nSECTION\n2\nENTITIES\n"
      "0\nLINE\n8\n0\n10\n-0.00005\n20\nnan\n30\n0\n11\n1e305\n21\n-INF\n31\n0\n"
      "0\nLINE\n8\n0\n10\nInfinity\n20\n1.23456789\n30\n0\n11\n0.00005\n21\nNaN\n31\n0\n"
      "0\nENDSEC\n0\nEOF\n";
  const RunResult result = run_drawing(write("odd_numbers.dxf", dxf));
  ASSERT_EQ(result.exit_status, 0) << result.text;
  const nlohmann::json entities = result.output()["entities"];
  ASSERT_EQ(entities.size(), 2u) << result.text;
  EXPECT_EQ(entities[0]["points"].dump(), R"([{"x":-0.0001,"y":0.0},{"x":null,"y":0.0}])");
  EXPECT_EQ(entities[1]["points"].dump(), R"([{"x":0.0,"y":1.2346},{"x":0.0001,"y":0.0}])");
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

// A model-space polyline whose text outgrows the report's held text is handed over as it is
// written: first, between others and last, the list still reads as the library writes it, and
// one inside a block expanded in place (written into the block's own text) is unchanged.
TEST_F(RunTest, LongPolylinesAreHandedOverAsTheyAreWritten) {
  constexpr int kVertices = 20000;  // about 22 bytes a point: well past the held bound
  std::string polyline = "0\nLWPOLYLINE\n8\n0\n90\n" + std::to_string(kVertices) + "\n70\n0\n";
  for (int i = 0; i < kVertices; ++i) {
    polyline += "10\n" + std::to_string(i) + ".5\n20\n" + std::to_string(i % 7) + "\n";
  }
  const std::string line = "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";
  const std::string dxf = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n30\n0\n3\nB\n" +
                          polyline + "0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + polyline + line +
                          polyline + "0\nINSERT\n8\n0\n2\nB\n10\n0\n20\n0\n30\n0\n41\n1\n42\n2\n" + line +
                          polyline + "0\nENDSEC\n0\nEOF\n";
  const RunResult result = run_drawing(write("long.dxf", dxf));
  ASSERT_EQ(result.exit_status, 0) << result.text.substr(0, 200);
  const nlohmann::json report = result.output();
  EXPECT_EQ(report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), result.text);
  const nlohmann::json& entities = report["entities"];
  ASSERT_EQ(entities.size(), 6u);
  for (const std::size_t i : {0u, 2u, 5u}) {
    ASSERT_EQ(entities[i]["points"].size(), static_cast<std::size_t>(kVertices)) << i;
    EXPECT_EQ(entities[i]["points"][kVertices - 1].dump(), R"({"x":19999.5,"y":0.0})") << i;
  }
  EXPECT_EQ(entities[1]["type"], "line");
  ASSERT_EQ(entities[3]["entities"].size(), 1u);
  EXPECT_EQ(entities[3]["entities"][0]["points"][kVertices - 1].dump(), R"({"x":19999.5,"y":0.0})");
  EXPECT_EQ(entities[4]["points"].size(), 2u);
  // In small pieces the same text arrives.
  std::string streamed;
  run_drawing(write("long2.dxf", dxf), [&](std::string_view piece) { streamed.append(piece); }, 4096);
  EXPECT_TRUE(streamed == result.text);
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

// A viewport in model space is drawn nowhere and counted nowhere; lights, drawing-view borders and
// section lines are counted as other records.
TEST_F(RunTest, ViewKindsInModelSpace) {
  const std::string dxf =
      "0\nSECTION\n2\nENTITIES\n"
      "0\nVIEWPORT\n8\n0\n10\n5\n20\n5\n40\n10\n41\n10\n69\n2\n"
      "0\nLIGHT\n8\n0\n1\nLamp\n10\n1\n20\n1\n30\n1\n"
      "0\nDRAWINGVIEW\n8\n0\n100\nAcDbViewBorder\n10\n0\n20\n0\n10\n4\n20\n3\n"
      "0\nSECTIONLINE\n8\n0\n100\nAcDbSectionSymbol\n10\n0\n20\n0\n10\n4\n20\n0\n"
      "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n"
      "0\nENDSEC\n0\nEOF\n";
  const RunResult result = run_drawing(write("views.dxf", dxf));
  ASSERT_EQ(result.exit_status, 0) << result.text;
  const nlohmann::json report = result.output();
  EXPECT_EQ(report["entities"].size(), 1u) << result.text;
  EXPECT_EQ(report["report"]["skipped"].dump(), R"({"other":3})");
}

// The smallest corpus DWG of each release from AC1012 on, cut at half its length: exit status 0,
// what the first half holds, and the diagnostics that tell the cut file from a healthy one.
TEST_F(RunTest, CutDrawingsReportTheirDiagnostics) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "no corpus";
  std::map<std::string, std::pair<std::uintmax_t, fs::path>> smallest;
  for (const auto& entry : fs::recursive_directory_iterator(draftkit::test::corpus_dir())) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string release(6, '\0');
    if (!in.read(release.data(), 6) || !release.starts_with("AC10") || release < "AC1012") continue;
    const std::uintmax_t size = entry.file_size();
    auto [it, added] = smallest.try_emplace(release, size, entry.path());
    if (!added && size < it->second.first) it->second = {size, entry.path()};
  }
  ASSERT_FALSE(smallest.empty());
  for (const auto& [release, file] : smallest) {
    std::ifstream in(file.second, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(bytes.size() / 2);
    const RunResult cut = run_drawing(write("half.dwg", bytes));
    EXPECT_EQ(cut.exit_status, 0) << release << " " << cut.text.substr(0, 200);
    // A file whose second half the reader never reads (CIRCLE.DWG, AC1014) loses nothing the
    // report shows: its report is the whole file's, byte for byte.
    if (cut.text == run_drawing(file.second.string()).text) continue;
    const nlohmann::json report = cut.output()["report"];
    EXPECT_GE(report["diagnostics"].size(), 1u) << release << " " << file.second;
    EXPECT_LE(report["diagnostics"].size(), 20u) << release;
    if (report.contains("diagnosticsTotal")) {
      EXPECT_GT(report["diagnosticsTotal"], 20) << release;
    }
  }
}

// Calls `visit(path, outcome)` for every corpus DWG drawing from AC1012 on that reads.
template <class Visit>
void each_corpus_dwg(Visit&& visit) {
  for (const fs::path& path : draftkit::test::corpus_files({".dwg"})) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // Releases before AC1012 are read by the R12 path.
    if (bytes.size() < 6 || std::string(bytes.begin(), bytes.begin() + 6) < "AC1012") continue;
    SCOPED_TRACE(path.string());
    draftkit::dwg::DwgReader reader(std::move(bytes), {}, true);
    auto outcome = reader.read();
    if (outcome) visit(path, *outcome);
  }
}

// Every ACAD_TABLE record of the corpus drawings decodes: none fails, none is kept as an unknown
// entity, and the report counts each one in model space as a table.
TEST(RunCorpus, DwgTablesAreCountedAsTables) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "no corpus";
  std::size_t tables = 0;
  each_corpus_dwg([&](const fs::path& path, const draftkit::ReadOutcome& outcome) {
    const auto* malformed = draftkit::test::malformed_drawing(path);
    for (const draftkit::ReadDiagnostic& d : outcome.stats.diagnostics) {
      if (malformed != nullptr && d.handle && malformed->holds_record(d.handle->value)) continue;
      EXPECT_FALSE(d.code == "record-decode-failed" && d.record_type == "-16") << d.message;
    }
    std::uint64_t in_model_space = 0;
    for (const draftkit::EntityType& entity : outcome.document.model_space_entities()) {
      if (entity.get_if<draftkit::Table>() != nullptr) ++in_model_space;
      if (const auto* unknown = entity.get_if<draftkit::UnknownEntity>()) {
        EXPECT_NE(unknown->name, "ACAD_TABLE");
      }
    }
    if (in_model_space == 0) return;
    tables += in_model_space;
    const RunResult result = run_drawing(path.string());
    ASSERT_EQ(result.exit_status, 0);
    const nlohmann::json skipped = result.output()["report"]["skipped"];
    EXPECT_EQ(skipped.value("table", std::uint64_t{0}), in_model_space) << skipped.dump();
  });
  EXPECT_GT(tables, 0u);
}

// REGION, 3DSOLID and BODY records decode into their own kinds, which the report counts as "3d".
TEST(RunCorpus, SolidsAreCountedAs3d) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "no corpus";
  std::size_t solids = 0;
  each_corpus_dwg([&](const fs::path& path, const draftkit::ReadOutcome& outcome) {
    std::uint64_t in_model_space = 0;
    for (const draftkit::EntityType& entity : outcome.document.model_space_entities()) {
      if (entity.get_if<draftkit::Region>() || entity.get_if<draftkit::Solid3D>() || entity.get_if<draftkit::Body>()) {
        ++in_model_space;
      }
      if (const auto* unknown = entity.get_if<draftkit::UnknownEntity>()) {
        EXPECT_FALSE(unknown->type_code >= 37 && unknown->type_code <= 39) << unknown->name;
      }
    }
    if (in_model_space == 0) return;
    solids += in_model_space;
    const RunResult result = run_drawing(path.string());
    ASSERT_EQ(result.exit_status, 0);
    const nlohmann::json skipped = result.output()["report"]["skipped"];
    EXPECT_GE(skipped.value("3d", std::uint64_t{0}), in_model_space) << skipped.dump();
  });
  EXPECT_GT(solids, 0u);
}

// Multileaders, placed pictures and the meshes, helices and surfaces that own codes carry reach
// their headings, never "other", and the report is the same text on one thread and on eight.
TEST(RunCorpus, OwnCodeEntitiesAreCountedUnderTheirHeadings) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "no corpus";
  std::map<std::string, std::uint64_t> totals;
  each_corpus_dwg([&](const fs::path& path, const draftkit::ReadOutcome& outcome) {
    std::map<std::string, std::uint64_t> expected;
    for (const draftkit::EntityType& entity : outcome.document.model_space_entities()) {
      if (entity.get_if<draftkit::MultiLeader>()) ++expected["multileader"];
      if (entity.get_if<draftkit::RasterImage>() || entity.get_if<draftkit::Wipeout>() ||
          entity.get_if<draftkit::Underlay>() || entity.get_if<draftkit::Ole2Frame>()) {
        ++expected["image"];
      }
      if (entity.get_if<draftkit::Mesh>() || entity.get_if<draftkit::Helix>() ||
          entity.get_if<draftkit::Surface>()) {
        ++expected["3d"];
      }
      if (const auto* unknown = entity.get_if<draftkit::UnknownEntity>()) {
        EXPECT_FALSE(unknown->type_code >= 0xFFE4 || unknown->type_code == 34 ||
                     unknown->type_code == 74)
            << unknown->name;
      }
    }
    if (expected.empty()) return;
    std::string texts[2];
    for (int k = 0; k < 2; ++k) {
      tbb::task_arena arena(k == 0 ? 1 : 8);
      arena.execute([&] { texts[k] = run_drawing(path.string()).text; });
    }
    EXPECT_TRUE(texts[0] == texts[1]) << "one and eight threads differ";
    const nlohmann::json skipped = nlohmann::json::parse(texts[0])["report"]["skipped"];
    for (const auto& [heading, count] : expected) {
      EXPECT_GE(skipped.value(heading, std::uint64_t{0}), count) << heading << " " << skipped.dump();
      totals[heading] += count;
    }
  });
  for (const auto& [heading, count] : totals) {
    std::printf("[model space] %s: %llu\n", heading.c_str(), static_cast<unsigned long long>(count));
  }
  EXPECT_GT(totals["image"], 0u);
}

// R12 dimensions name their blocks by table index; the table stores anonymous names bare ("*D")
// and finds each definition by its offset in the blocks section, whose BLOCK entity may carry
// the bare name or none at all. Each dimension draws its own block.
TEST_F(RunTest, R12DimensionsDrawTheirBlocks) {
  namespace r12 = draftkit::dwg::r12;
  namespace fixture = draftkit::dwg::r12::test;
  using fixture::entity;
  using fixture::Writer;
  const auto line = [](double x, double y) {
    return entity(1, 4, 0, 0, Writer().f64(0).f64(0).f64(x).f64(y).bytes);
  };
  const auto dimension = [](std::int16_t block) {
    return entity(23, 0, 0, 0, Writer().i16(block).f64(0).f64(0).f64(0).f64(1).f64(1).bytes);
  };
  const std::vector<fixture::Bytes> first = {
      entity(12, 0, 0, 1u << 2, Writer().f64(0).f64(0).text("*D").bytes), line(1, 0), entity(13, 0, 0, 0, {})};
  const std::vector<fixture::Bytes> second = {
      entity(12, 0, 0, 0, Writer().f64(0).f64(0).bytes), line(0, 2), entity(13, 0, 0, 0, {})};
  fixture::FileBuilder b;
  std::uint32_t offset = 0;
  for (const auto* definition : {&first, &second}) {
    b.tables[r12::kBlockTable].push_back(fixture::table_record(
        45, 65, "*D", Writer().u32(0x40000000u | offset).i16(-1).i16(-1).bytes));
    for (const auto& record : *definition) {
      b.blocks.push_back(record);
      offset += static_cast<std::uint32_t>(record.size());
    }
  }
  b.entities = {dimension(0), dimension(1)};
  const fixture::Bytes file = b.build();
  const RunResult result = run_drawing(write("dims.dwg", std::string(file.begin(), file.end())));
  ASSERT_EQ(result.exit_status, 0) << result.text;
  const nlohmann::json report = result.output();
  EXPECT_EQ(report["report"]["skipped"].dump(), "{}");
  ASSERT_EQ(report["entities"].size(), 2u) << result.text;
  EXPECT_EQ(report["entities"][0]["sharedBlock"], "*D0");
  EXPECT_EQ(report["entities"][1]["sharedBlock"], "*D1");
  const nlohmann::json& blocks = report["sharedBlocks"];
  ASSERT_EQ(blocks["*D0"]["entities"].size(), 1u) << result.text;
  EXPECT_EQ(blocks["*D0"]["entities"][0]["points"].dump(), R"([{"x":0.0,"y":0.0},{"x":1.0,"y":0.0}])");
  ASSERT_EQ(blocks["*D1"]["entities"].size(), 1u) << result.text;
  EXPECT_EQ(blocks["*D1"]["entities"][0]["points"].dump(), R"([{"x":0.0,"y":0.0},{"x":0.0,"y":2.0}])");
}

// The model space's BLOCK entry of this file carries the name "*U" and belongs (330) to the
// model space's block record: the record keeps its name and its entities are drawn.
TEST_F(RunTest, ModelSpaceSurvivesAnOddBlockName) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "no corpus";
  const fs::path path = draftkit::test::corpus_dir() / "libredwg/test/test-data/example_r14.dxf";
  if (!fs::exists(path)) GTEST_SKIP() << "no example_r14.dxf";
  const RunResult result = run_drawing(path.string());
  ASSERT_EQ(result.exit_status, 0) << result.text.substr(0, 200);
  EXPECT_GE(result.output()["entities"].size(), 50u);
}

// The records the report shows under one heading, picked by `counted` on the record name: those
// of the ENTITIES section that are not in paper space (67 = 1) nor invisible (60 = 1), both read
// before the record's first `level_end` code (a table's first cell, a multileader's context),
// and, apart, those of the BLOCKS section, which the report adds as it draws block references.
struct RecordCount {
  std::size_t model_space = 0;
  std::size_t in_blocks = 0;
};

RecordCount count_records(std::string bytes, bool (*counted)(std::string_view), int level_end) {
  RecordCount count;
  auto stream = draftkit::dxf::open_dxf_stream(std::move(bytes));
  if (!stream) return count;
  enum class Section { Other, Entities, Blocks } section = Section::Other;
  bool after_section = false;
  bool in_record = false;
  bool record_level = false;
  bool hidden = false;
  for (;;) {
    auto next = stream->read_pair();
    if (!next || !*next) break;
    const draftkit::dxf::DxfCodePair& pair = **next;
    const int code = pair.raw_code();
    if (after_section) {
      section = code != 2                   ? Section::Other
                : pair.text() == "ENTITIES" ? Section::Entities
                : pair.text() == "BLOCKS"   ? Section::Blocks
                                            : Section::Other;
      after_section = false;
      continue;
    }
    if (code != 0) {
      if (!in_record || !record_level) continue;
      if (code == level_end) record_level = false;
      if ((code == 67 || code == 60) && pair.as_i64() == 1) hidden = true;
      continue;
    }
    if (in_record && !hidden) ++count.model_space;
    in_record = false;
    if (pair.text() == "ENDSEC") section = Section::Other;
    if (section == Section::Blocks && counted(pair.text())) ++count.in_blocks;
    if (section != Section::Entities) {
      after_section = pair.text() == "SECTION";
      continue;
    }
    in_record = counted(pair.text());
    record_level = true;
    hidden = false;
  }
  if (in_record && !hidden) ++count.model_space;
  return count;
}

// The text drawing with every VIEWPORT record of its ENTITIES section moved into model space: their
// 67 and 330 pairs (paper space, owner, reactors) are left out, everything else is kept byte for
// byte. Binary drawings come back empty.
std::string viewports_in_model_space(const std::string& bytes) {
  if (bytes.starts_with("AutoCAD Binary DXF")) return {};
  const auto trimmed = [](std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    return line;
  };
  std::string out;
  out.reserve(bytes.size());
  std::string_view rest(bytes);
  const auto next_line = [&rest] {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
    rest.remove_prefix(line.size());
    return line;
  };
  bool entities = false;
  bool after_section = false;
  bool in_viewport = false;
  while (!rest.empty()) {
    const std::string_view code_line = next_line();
    const std::string_view value_line = next_line();
    const std::string_view code = trimmed(code_line);
    const std::string_view value = trimmed(value_line);
    if (after_section && code == "2") entities = value == "ENTITIES";
    after_section = code == "0" && value == "SECTION";
    if (code == "0") in_viewport = entities && value == "VIEWPORT";
    if (in_viewport && (code == "67" || code == "330")) continue;
    out += code_line;
    out += value_line;
  }
  return out;
}

// Every DXF drawing of the corpus reads, and each table, multileader, placed picture, multiline,
// solid-model, surface and drawing-view record the drawing shows is counted under its heading: exactly the
// visible model-space records when no block holds one, at least those when a block does.
TEST_F(RunTest, CorpusDrawingsCountTheirRecordsByHeading) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "no corpus";
  struct Heading {
    const char* name;
    bool (*counted)(std::string_view);
    int level_end;
    // Other kinds share the heading too (polyface and polygon meshes under "3d").
    bool shared = false;
    std::size_t total = 0;
  };
  Heading headings[] = {
      {"table", [](std::string_view n) { return n == "ACAD_TABLE"; }, 171},
      {"multileader", [](std::string_view n) { return n == "MULTILEADER" || n == "MLEADER"; }, 300},
      {"image",
       [](std::string_view n) {
         return n == "IMAGE" || n == "WIPEOUT" || n == "PDFUNDERLAY" || n == "DWFUNDERLAY" ||
                n == "DGNUNDERLAY" || n == "OLE2FRAME";
       },
       0},
      {"mline", [](std::string_view n) { return n == "MLINE"; }, 0},
      {"3d",
       [](std::string_view n) {
         return n == "MESH" || n == "3DSOLID" || n == "REGION" || n == "BODY" || n == "SURFACE" ||
                n == "PLANESURFACE" || n == "EXTRUDEDSURFACE" || n == "LOFTEDSURFACE" || n == "REVOLVEDSURFACE" ||
                n == "SWEPTSURFACE" || n == "NURBSURFACE";
       },
       0, true},
      {"other", [](std::string_view n) { return n == "LIGHT" || n == "DRAWINGVIEW" || n == "SECTIONLINE"; }, 0,
       true},
  };
  for (const fs::path& path : draftkit::test::corpus_files({".dxf"})) {
    // Release 1.4 wrote no group pairs at all.
    const std::string folder = path.parent_path().filename().string();
    if (folder == "r1.4" || folder == "r1_4") continue;
    const RunResult result = run_drawing(path.string());
    ASSERT_EQ(result.exit_status, 0) << path << ": " << result.text.substr(0, 200);
    const std::string bytes = draftkit::test::read_file_text(path);
    const nlohmann::json skipped = result.output()["report"]["skipped"];
    for (Heading& h : headings) {
      const RecordCount expected = count_records(bytes, h.counted, h.level_end);
      const std::size_t reported = skipped.value(h.name, std::size_t{0});
      if (expected.in_blocks == 0 && !h.shared) {
        EXPECT_EQ(reported, expected.model_space) << path << " " << h.name;
      } else {
        EXPECT_GE(reported, expected.model_space) << path << " " << h.name;
      }
      h.total += expected.model_space;
    }
  }
  for (const Heading& h : headings) EXPECT_GT(h.total, 0u) << h.name;
}

// Viewports are counted nowhere: with its viewports moved into model space a corpus drawing reports
// the same entities and the same counts. A few dozen smaller drawings show every kind of viewport
// record the corpus holds; each is read twice.
TEST_F(RunTest, CorpusViewportsAreCountedNowhere) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "no corpus";
  constexpr std::size_t kDrawings = 40;
  std::size_t drawings = 0;
  std::size_t moved_viewports = 0;
  for (const fs::path& path : draftkit::test::corpus_files({".dxf"})) {
    if (drawings == kDrawings) break;
    if (fs::file_size(path) > (std::uintmax_t{128} << 10)) continue;
    const std::string bytes = draftkit::test::read_file_text(path);
    const std::string moved = viewports_in_model_space(bytes);
    if (moved.empty() || moved.size() == bytes.size()) continue;
    ++drawings;
    const auto is_viewport = [](std::string_view n) { return n == "VIEWPORT"; };
    const std::size_t viewports = count_records(moved, is_viewport, 0).model_space;
    EXPECT_GT(viewports, 0u) << path;
    moved_viewports += viewports;
    const RunResult original = run_drawing(path.string());
    const RunResult with_viewports = run_drawing(write("viewports.dxf", moved));
    ASSERT_EQ(original.exit_status, 0) << path;
    ASSERT_EQ(with_viewports.exit_status, 0) << path;
    const nlohmann::json before = original.output();
    const nlohmann::json after = with_viewports.output();
    EXPECT_EQ(after["report"]["skipped"], before["report"]["skipped"]) << path;
    EXPECT_EQ(after["entities"].size(), before["entities"].size()) << path;
  }
  EXPECT_GT(moved_viewports, 0u);
}

// The program streams the report in pieces; the tests read it whole. Both must be the same text,
// exactly what the library would print for the parsed report, however small the pieces.
TEST(RunStreaming, PiecesJoinToTheReturnedText) {
  const fs::path source = draftkit::test::source_dir();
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

// The report is written as text without a tree; for every corpus drawing and example it must be
// exactly the library's dump of what it holds (key order, number and string forms, escapes and
// replaced invalid UTF-8), or parsing and dumping it again would change it.
TEST(RunCorpus, ReportsAreTheLibrarysDumpOfThemselves) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "no corpus";
  std::vector<fs::path> drawings = draftkit::test::corpus_files({".dxf", ".dwg"});
  for (const auto& entry : fs::directory_iterator(draftkit::test::source_dir() / "examples")) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".dxf" || ext == ".dwg") drawings.push_back(entry.path());
  }
  std::size_t checked = 0;
  for (const fs::path& path : drawings) {
    const RunResult result = run_drawing(path.string());
    const auto parsed = nlohmann::json::parse(result.text, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << path;
    EXPECT_TRUE(parsed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) == result.text) << path;
    ++checked;
  }
  EXPECT_GT(checked, 100u);
}

}  // namespace
}  // namespace drawscan
