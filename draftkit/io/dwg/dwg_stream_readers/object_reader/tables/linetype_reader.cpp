// LTYPE: the pattern's dashes, then the block of texts that text dashes point into by byte
// offset, then one shape-file handle per dash.
#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/tables/table_readers.h"
#include "draftkit/text/code_page.h"

namespace draftkit::dwg::object_reader::tables {

namespace {

constexpr std::size_t kLegacyAreaBytes = 256;
constexpr std::size_t kWideAreaBytes = 512;
constexpr std::uint16_t kTextDash = 2;

bool draws_text(const LinetypeSegment& s) {
  return (s.shape_flags & kTextDash) != 0;
}

// Raw bytes one at a time: bytes past the end of the data read as zero, which ends every text
// there, and the stream latches its message once.
template <std::size_t N>
std::array<std::uint8_t, N> read_area(DwgMergedReader& r) {
  std::array<std::uint8_t, N> area{};
  for (std::uint8_t& b : area) b = r.read_byte();
  return area;
}

// Code-page text from `start` (capped at the last byte) up to a zero byte or the area's end.
std::string legacy_text(const DwgMergedReader& r, std::span<const std::uint8_t> area,
                        std::uint16_t offset) {
  const std::size_t start = std::min<std::size_t>(offset, area.size() - 1);
  const auto rest = area.subspan(start);
  const auto end = std::find(rest.begin(), rest.end(), std::uint8_t{0});
  const auto bytes = rest.first(static_cast<std::size_t>(end - rest.begin()));
  return DwgBitReader::decode_legacy_text(r.main().encoding(), bytes);
}

// UTF-16 units from `offset` until a zero unit; no unit reaches past the area, so the last one
// starts at 510 at most. An offset past 510 gives an empty text; odd offsets are used as they are.
std::string wide_text(std::span<const std::uint8_t> area, std::uint16_t offset) {
  std::size_t end = offset;
  while (end + 1 < area.size() && (area[end] != 0 || area[end + 1] != 0)) end += 2;
  if (offset >= end) return {};
  return dxf::utf16le_to_utf8(area.subspan(offset, end - offset), false);
}

}  // namespace

DwgLinetypeData read_linetype(DwgMergedReader& r, DwgVersion family) {
  DwgLinetypeData d;
  d.name = r.read_text();
  d.xref_dependent = read_table_entry_flags(r, family).xref_dependent;
  d.description = r.read_text();
  d.pattern_length = r.read_bit_double();
  d.alignment = r.read_byte();
  const std::uint8_t count = r.read_byte();
  // One byte bounds the count; stop early only once the stream has failed.
  d.dashes.reserve(r.has_error() ? 0 : count);
  for (unsigned k = 0; k < count && !r.has_error(); ++k) {
    LinetypeSegment s;
    s.dash_length = r.read_bit_double();
    s.shape_number = static_cast<std::uint16_t>(r.read_bit_short());
    s.x_offset = r.main().read_raw_double();
    s.y_offset = r.main().read_raw_double();
    s.scale = r.read_bit_double();
    s.rotation = r.read_bit_double();
    s.shape_flags = static_cast<std::uint16_t>(r.read_bit_short());
    d.dashes.push_back(std::move(s));
  }

  if (family <= DwgVersion::AC18) {
    const auto area = read_area<kLegacyAreaBytes>(r);
    for (LinetypeSegment& s : d.dashes) {
      if (draws_text(s)) s.text = legacy_text(r, area, s.shape_number);
    }
  } else if (std::any_of(d.dashes.begin(), d.dashes.end(), draws_text)) {
    const auto area = read_area<kWideAreaBytes>(r);
    for (LinetypeSegment& s : d.dashes) {
      if (draws_text(s)) s.text = wide_text(area, s.shape_number);
    }
  }

  d.xref_block = r.read_handle();
  d.shape_files.reserve(d.dashes.size());
  for (std::size_t k = 0; k < d.dashes.size(); ++k) d.shape_files.push_back(r.read_handle());
  return d;
}

}  // namespace draftkit::dwg::object_reader::tables
