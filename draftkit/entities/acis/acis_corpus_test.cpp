/*
 * Checks, over every DXF drawing of the test corpus, that each solid-model text (SAT) and binary
 * block (SAB) in the drawing reads without error. Each one, once written as SAB, must read back to
 * the same bytes. Each one that holds point records must give a finite geometry centre. collect
 * walks the group-code pairs once, tracking the current section and whether the current record is
 * a 3DSOLID, REGION or BODY. finish_record flushes the gathered text and hex bytes at every code-0
 * pair and at the end of the stream. The test gathers every failure with its file name and prints
 * counts before one final expectation, so one bad drawing does not hide the others.
 */
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "draftkit/entities/acis/parser.h"
#include "draftkit/entities/acis/placement.h"
#include "draftkit/entities/acis/sab.h"
#include "draftkit/io/dxf/reader/xdata_recorder.h"
#include "draftkit/testing/corpus_test_support.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::acis {
namespace {

struct Collected {
  std::vector<std::string> sat;              // SAT texts of 3DSOLID, REGION and BODY
  std::vector<std::vector<std::uint8_t>> sab;  // non-empty ASM_Data blocks of ACDSDATA
};

// The solid-model data of one drawing, gathered the way the DXF readers gather it.
Collected collect(const std::string& bytes) {
  Collected out;
  auto stream = dxf::open_dxf_stream(bytes);
  if (!stream) return out;
  std::string section;
  bool section_start = false;
  bool modeler = false;  // inside a 3DSOLID, REGION or BODY record
  std::string text;
  // The code-70 value of the current record; it stays 1 until set, and finish_record tests only
  // its low byte.
  std::int64_t format = 1;
  bool asm_data = false;
  std::vector<std::uint8_t> block;
  // Flushes the record being gathered. A modeler record's text is decoded when the low byte of its
  // format is 1: 0x0101 gives low byte 1 and is decoded, while 2 is kept as is. The text is then
  // stripped of its terminator and kept only if nonempty. All per-record state is reset, with
  // format back to 1.
  const auto finish_record = [&] {
    if (modeler && !text.empty()) {
      if ((format & 0xFF) == 1) text = decode_dxf_sat_text(text);
      text = strip_sat_terminator(text);
      if (!text.empty()) out.sat.push_back(std::move(text));
    }
    if (asm_data && !block.empty()) out.sab.push_back(std::move(block));
    modeler = asm_data = false;
    text.clear();
    block.clear();
    format = 1;
  };
  while (true) {
    auto pair = stream->read_pair();
    // Stops when the reader yields nothing or a failed pair.
    if (!pair || !*pair) break;
    const dxf::DxfCodePair& p = **pair;
    const std::int32_t code = p.raw_code();
    const std::string_view value = p.text();
    // The section name is the code-2 value right after a code-0 SECTION pair. section_start still
    // holds the previous pair's flag here, so this line must stay before the next one.
    if (section_start && code == 2) section = value;
    section_start = code == 0 && value == "SECTION";
    // Every code-0 pair starts a new record, so the previous one is flushed first. After ENDSEC no
    // section matches, so later records are not collected.
    if (code == 0) {
      finish_record();
      if (value == "ENDSEC") section.clear();
      modeler = (section == "ENTITIES" || section == "BLOCKS") &&
                (value == "3DSOLID" || value == "REGION" || value == "BODY");
      continue;
    }
    if (modeler) {
      // A code-1 value starts a new text line.
      if (code == 1) {
        text += value;
        text += '\n';
      } else if (code == 3) {
        if (text.ends_with('\n')) text.pop_back();
        text += value;
        text += '\n';
      } else if (code == 70) {
        // Values outside the 16-bit range are ignored and keep the earlier format.
        if (const auto v = p.as_i64(); v && *v >= INT16_MIN && *v <= INT16_MAX) format = *v;
      }
    } else if (section == "ACDSDATA") {
      // In ACDSDATA, each code-2 name decides whether the following 310 hex pairs belong to an
      // ASM_Data block; any other name stops collection.
      if (code == 2) asm_data = value == "ASM_Data";
      else if (code == 310 && asm_data) dxf::append_hex_bytes(value, block);
    }
  }
  // Flushes the last record when the stream ends without a closing code-0 pair.
  finish_record();
  return out;
}

bool has_points(const SatDocument& document) {
  for (const SatRecord& record : document.records)
    if (record.type_name == "point") return true;
  return false;
}

// False for an absent centre as well as for any infinite or NaN coordinate.
bool finite(const std::optional<Vector3>& v) {
  return v && std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z);
}

TEST(AcisCorpus, EverySolidOfTheDxfDrawingsReadsAndRewritesStably) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus not present";
  std::size_t files = 0, sat_count = 0, sab_count = 0, with_points = 0;
  std::vector<std::string> failures;
  for (const auto& path : draftkit::test::corpus_files({".dxf"})) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const Collected found = collect(bytes.str());
    // Drawings without solid data are not counted.
    if (found.sat.empty() && found.sab.empty()) continue;
    ++files;
    const std::string name = path.filename().string();
    for (const std::string& sat : found.sat) {
      ++sat_count;
      const auto parsed = SatParser::parse(sat);
      if (!parsed) {
        failures.push_back(name + ": SAT text does not parse");
        continue;
      }
      // The parsed text is written as SAB, read back, and written again. The check needs every
      // byte consumed and the second write equal to the first; for example, a 500-byte write read
      // back with 498 consumed fails.
      const std::vector<std::uint8_t> first = SabWriter::write(*parsed);
      const auto again = SabReader::read_with_consumed(first);
      if (!again || again->consumed != first.size() || SabWriter::write(again->document) != first)
        failures.push_back(name + ": SAT data (release " + std::to_string(parsed->header.version_number()) +
                           ") written as SAB does not come back the same");
      AcisData data;
      data.sat = sat;
      // The centre is checked, and counted, only for data holding point records.
      if (has_points(*parsed)) {
        ++with_points;
        if (!finite(geometry_centre(data))) failures.push_back(name + ": SAT centre not finite");
      }
    }
    for (const auto& sab : found.sab) {
      ++sab_count;
      const auto read = SabReader::read_with_consumed(sab);
      if (!read) {
        // The error kind is the index of the active alternative in the error's variant.
        failures.push_back(name + ": ASM_Data block does not read, error kind " +
                           std::to_string(read.error().value.index()));
        continue;
      }
      const std::vector<std::uint8_t> first = SabWriter::write(read->document);
      const auto again = SabReader::read_with_consumed(first);
      if (!again || again->consumed != first.size() || SabWriter::write(again->document) != first)
        failures.push_back(name + ": ASM_Data block written again does not come back the same");
      AcisData data;
      data.sab = sab;
      data.is_binary = true;
      if (has_points(read->document)) {
        ++with_points;
        if (!finite(geometry_centre(data))) failures.push_back(name + ": SAB centre not finite");
      }
    }
  }
  std::cout << "[acis corpus] " << files << " drawings with solids, " << sat_count << " SAT texts, "
            << sab_count << " SAB blocks, " << with_points << " with points, " << failures.size()
            << " failures\n";
  // All failures are reported at once, each with its file name.
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

}  // namespace
}  // namespace draftkit::acis
