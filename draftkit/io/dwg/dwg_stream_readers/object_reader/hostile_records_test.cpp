// Random record bytes through the frame and every entity body reader: no crash, no hang, no
// unbounded allocation, whatever the bytes say (run under the sanitizers).
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/basic.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/dimension.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/hatch.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/mline_leader_mesh.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/polyline_spline.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/text.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/geodata_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/material_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/plot_settings_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/style_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/visibility_parameter_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/xrecord_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/records_test_support.h"

namespace draftkit::dwg::object_reader::entities {
namespace {

using namespace dwg::test;  // NOLINT
using BodyReader = std::function<void(DwgMergedReader&, DwgVersion, DxfVersion)>;

// Wraps each body reader in one signature taking the merged reader, the file family and the
// release, so the test can pick a reader by index; each lambda passes on only the arguments its
// reader takes, and hatch and lwpolyline each appear twice, once with false and once with true as
// the last argument. The list is a function-local static, so it is built once and shared by all
// iterations.
const std::vector<BodyReader>& body_readers() {
  static const std::vector<BodyReader> readers = {
      [](DwgMergedReader& r, DwgVersion f, DxfVersion) { read_line(r, f); },
      // Object bodies.
      [](DwgMergedReader& r, DwgVersion, DxfVersion) { objects::read_xrecord(r); },
      [](DwgMergedReader& r, DwgVersion f, DxfVersion) { objects::read_layout(r, f); },
      [](DwgMergedReader& r, DwgVersion f, DxfVersion) { objects::read_material(r, f); },
      [](DwgMergedReader& r, DwgVersion, DxfVersion) { objects::read_geodata(r); },
      [](DwgMergedReader& r, DwgVersion, DxfVersion) { objects::read_spatial_filter(r); },
      [](DwgMergedReader& r, DwgVersion, DxfVersion) { objects::read_book_color(r); },
      [](DwgMergedReader& r, DwgVersion, DxfVersion) {
        objects::read_block_visibility_parameter(r);
      },
      [](DwgMergedReader& r, DwgVersion, DxfVersion v) { objects::read_mlinestyle(r, v); },
      [](DwgMergedReader& r, DwgVersion f, DxfVersion v) { objects::read_visual_style(r, f, v); },
      [](DwgMergedReader& r, DwgVersion f, DxfVersion v) {
        objects::read_multileader_style(r, f, v);
      },
      [](DwgMergedReader& r, DwgVersion, DxfVersion) { read_point(r); },
      [](DwgMergedReader& r, DwgVersion, DxfVersion) { read_arc(r); },
      [](DwgMergedReader& r, DwgVersion, DxfVersion) { read_shape(r); },
      [](DwgMergedReader& r, DwgVersion f, DxfVersion) { read_face3d(r, f); },
      [](DwgMergedReader& r, DwgVersion f, DxfVersion) { read_minsert(r, f); },
      [](DwgMergedReader& r, DwgVersion f, DxfVersion) { read_vertex2d(r, f); },
      [](DwgMergedReader& r, DwgVersion f, DxfVersion) { read_polygon_mesh(r, f); },
      [](DwgMergedReader& r, DwgVersion f, DxfVersion v) { read_attribute_definition(r, f, v); },
      [](DwgMergedReader& r, DwgVersion f, DxfVersion v) { read_mtext(r, f, v); },
      [](DwgMergedReader& r, DwgVersion, DxfVersion v) { read_embedded_mtext(r, v); },
      [](DwgMergedReader& r, DwgVersion f, DxfVersion) { read_tolerance(r, f); },
      [](DwgMergedReader& r, DwgVersion, DxfVersion) { read_arc_aligned_text(r); },
      [](DwgMergedReader& r, DwgVersion f, DxfVersion v) { read_geo_position_marker(r, f, v); },
      [](DwgMergedReader& r, DwgVersion f, DxfVersion) { read_dimension_angular_2ln(r, f); },
      [](DwgMergedReader& r, DwgVersion f, DxfVersion) { read_dimension_arc(r, f); },
      [](DwgMergedReader& r, DwgVersion f, DxfVersion) { read_hatch(r, f, false); },
      [](DwgMergedReader& r, DwgVersion f, DxfVersion) { read_hatch(r, f, true); },
      [](DwgMergedReader& r, DwgVersion f, DxfVersion) { read_lwpolyline(r, f, false); },
      [](DwgMergedReader& r, DwgVersion f, DxfVersion) { read_lwpolyline(r, f, true); },
      [](DwgMergedReader& r, DwgVersion, DxfVersion v) { read_spline(r, v); },
      [](DwgMergedReader& r, DwgVersion, DxfVersion) { read_mline(r); },
      [](DwgMergedReader& r, DwgVersion f, DxfVersion v) { read_leader(r, f, v); },
      [](DwgMergedReader& r, DwgVersion, DxfVersion) { read_mesh(r); },
  };
  return readers;
}

// Each iteration builds a one-record section: a prefix from modular_short(size), for AC24 and
// later families an MC handle-stream bit count, then `size` body bytes. It frames the record at
// offset 0, reads the common prefix and runs one body reader; the test passes when nothing crashes
// or hangs and enough records frame.
TEST(HostileRecords, RandomBytesNeverCrashTheReaders) {
  // A fixed seed feeds the same bytes on every run, so a failing iteration can be reproduced.
  std::mt19937 rng(20261212);
  std::uniform_int_distribution<int> byte(0, 255);
  int framed = 0;
  for (int iteration = 0; iteration < 10000; ++iteration) {
    // Cycling by iteration gives every release an equal share of the 10000 records.
    const Release rel = kAllReleases[static_cast<std::size_t>(iteration) % kAllReleases.size()];
    // Body sizes run from 1 to 600 bytes.
    const std::size_t size = 1 + static_cast<std::size_t>(rng() % 600);
    std::vector<std::uint8_t> section = dwg::test::detail::modular_short(size);
    if (rel.family >= DwgVersion::AC24) {
      // The handle-stream bit count is below the body's bit count: for size 1 it falls in 0 to 7.
      const auto mc = dwg::test::detail::modular_char(rng() % (size * 8));
      section.insert(section.end(), mc.begin(), mc.end());
    }
    // Mostly ones and zeros in runs make the bit codes take every branch; random bytes the rest.
    const int mode = iteration % 3;
    for (std::size_t k = 0; k < size; ++k) {
      section.push_back(static_cast<std::uint8_t>(mode == 0 ? byte(rng)
                                                  : mode == 1
                                                      ? (byte(rng) < 200 ? 0xFF : byte(rng))
                                                      : (byte(rng) < 200 ? 0x00 : byte(rng))));
    }
    // Handle 1 maps to offset 0, where the record starts.
    RecordOffsetMap map{{1, 0}};
    auto reader = DwgObjectReader::create(section, rel.release, map, {});
    // Creation depends only on the release having a DWG family, so it must succeed for every entry
    // of kAllReleases.
    ASSERT_TRUE(reader.has_value());
    (void)reader->type_code_at(0);
    auto record = reader->read_record_at(0);
    // Records the frame rejects are skipped; only framed ones count and reach the readers.
    if (!record) continue;
    ++framed;
    DwgMergedReader& r = record->reader;
    // One iteration in seven reads the non-entity prefix, the rest the entity prefix, so body
    // readers start after either.
    if (iteration % 7 == 0) {
      reader->read_common_non_entity_data(r, record->type_code);
    } else {
      reader->read_common_entity_data(r, record->type_code);
    }
    const auto& readers = body_readers();
    readers[static_cast<std::size_t>(iteration) % readers.size()](r, rel.family, rel.release);
  }
  // At least 3000 framed records keep the test from passing only because the frame rejects
  // everything.
  EXPECT_GT(framed, 3000);
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::entities
