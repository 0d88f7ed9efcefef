/*
 * Table-driven test of `dxf_name_to_type_code`. Each case pairs an input with the full expected
 * `TypeCodeLookup` and compares them with its defaulted `operator==`, so both the found flag and
 * the code are checked. The cases cover mixed case, alias spellings that share one code, non-ASCII
 * input that needs full case mapping, and near misses that must return `{false, 0}`: surrounding
 * spaces, a truncated name, an overlong name, an unlisted class and the empty string.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/common.h"

#include <gtest/gtest.h>

namespace draftkit::dwg::object_reader {
namespace {

TEST(DxfNameToTypeCode, MapsNamesInAnyCase) {
  struct Case {
    const char* name;
    TypeCodeLookup expected;
  };
  // Codes are pinned as literal numbers, so a change to the type-code constants shows up here as a
  // failure.
  const Case cases[] = {
      {"HATCH", {true, 78}},
      {"hatch", {true, 78}},
      {"Hatch", {true, 78}},
      {"ACIDBLOCKREFERENCE", {true, 7}},
      {"AcDbViewRepBlockReference", {true, 7}},
      {"GEOPOSITIONMARKER", {true, 0xFFE8}},
      {"POSITIONMARKER", {true, 0xFFE8}},
      {"LWPOLYLINE", {true, 77}},
      {"acad_proxy_entity", {true, 498}},
      {"ACAD_PROXY_OBJECT", {true, 499}},
      {"SPATIAL_FILTER", {true, 134}},
      {"MPOLYGON", {true, 0xFFE4}},
      {"IMAGE", {true, 0xFFFF}},
      {"MESH", {true, 0xFFFE}},
      {"SURFACE", {true, 0xFFFB}},
      {"LARGE_RADIAL_DIMENSION", {true, 0xFFED}},
      // Full Unicode upper-casing: the long s and the fi ligature become plain capitals.
      {"\xC5\xBF"
       "cale",
       {true, 126}},
      {"\xEF\xAC\x81"
       "eld",
       {true, 138}},
      // Not in the table.
      {"HATCH ", {false, 0}},
      {" HATCH", {false, 0}},
      {"HATC", {false, 0}},
      {"DICTIONARY", {false, 0}},
      {"GROUP", {false, 0}},
      {"MLINESTYLE", {false, 0}},
      {"VBA_PROJECT", {false, 0}},
      {"LINE", {false, 0}},
      {"ACDBBLOCKREFERENCE", {false, 0}},
      {"", {false, 0}},
      {"ACDB_BLOCKREPRESENTATION_DATA_AND_MORE", {false, 0}},
  };
  for (const auto& c : cases) {
    // The input is printed between quotes so that a failing case with a leading or trailing space
    // can be told apart in the output.
    EXPECT_EQ(dxf_name_to_type_code(c.name), c.expected) << '"' << c.name << '"';
  }
}

}  // namespace
}  // namespace draftkit::dwg::object_reader
