// Value forms shared by the HEADER and TABLES readers, and the record-level extended-data
// services the table and object readers call after each record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dxf/reader/code_pair.h"
#include "draftkit/io/dxf/reader/stream_reader.h"
#include "draftkit/objects/object_type.h"
#include "draftkit/types/color.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"
#include "draftkit/xdata/extended_data.h"

namespace draftkit::dxf {

// The document's maps keyed by handle, in insertion order.
using ObjectMap = tsl::ordered_map<Handle, ObjectType>;
using RecordXDataMap = tsl::ordered_map<Handle, ExtendedData>;

inline constexpr double kTableDegreesToRadians = 0.017453292519943295;

// A hexadecimal handle taken exactly as written: one optional leading "+", then one or more
// digits of either case, the value fitting 64 bits. Blanks, a "-" or any other character fail.
std::optional<std::uint64_t> parse_exact_hex(std::string_view text) noexcept;

namespace table_value {

// The parsed integer when it lies in -32768..32767; a parsed flag counts as 0 or 1.
std::optional<std::int16_t> i16(const DxfCodePair& pair) noexcept;
// A 16-bit integer that is not 0.
std::optional<bool> flag(const DxfCodePair& pair) noexcept;
// The parsed real.
inline std::optional<double> real(const DxfCodePair& pair) noexcept { return pair.as_f64(); }
// A real in degrees, in radians.
std::optional<double> angle(const DxfCodePair& pair) noexcept;
// The untrimmed value text read as an exact hexadecimal handle.
std::optional<Handle> handle(const DxfCodePair& pair) noexcept;
// A 16-bit colour number through `Color::from_index`.
std::optional<Color> color_number(const DxfCodePair& pair) noexcept;
// An integer in -2147483648..4294967295 as a 24-bit true colour (higher bits dropped).
std::optional<Color> true_color(const DxfCodePair& pair) noexcept;

}  // namespace table_value

// A point gathered from its coordinate codes while a record is read: it is taken only when both X
// and Y came; Z is 0 unless given; a repeated code overwrites the earlier value.
struct PointCodes {
  std::optional<double> x;
  std::optional<double> y;
  std::optional<double> z;

  // Applies the pair when its code is base, base + 10 or base + 20; true when it was one of them.
  bool take(const DxfCodePair& pair, std::int32_t base) noexcept;
  void apply_to(Vector3& point) const noexcept {
    if (x && y) point = Vector3{*x, *y, z.value_or(0.0)};
  }
};

// Files the extended data the stream recorded for the record just read under the record's handle
// (the recorded handle text, read as an exact hexadecimal handle). Recording is switched off
// first. Nothing is filed without a readable handle, without recorded pairs, for an object that
// keeps its extended data itself, or when the data holds no application group.
Result<void> store_recorded_xdata(DxfStreamReader& stream, const ObjectMap& objects,
                                  RecordXDataMap& record_xdata);
// As above, with the handle text decided by the caller instead of the recorder's (a DIMSTYLE's
// code 5 is its DIMBLK name, so only its 105 names the record).
Result<void> store_recorded_xdata_under(DxfStreamReader& stream, const ObjectMap& objects,
                                        RecordXDataMap& record_xdata,
                                        std::optional<std::string> handle_text);

// Reads the extended data that starts with `current` (a 1001 pair already taken) and tells whether
// its first "AcadAnnotative" group marks the record annotative (its last 1070 value is not 0).
Result<bool> read_annotative_flag(DxfStreamReader& stream, DxfCodePair current);

// Reads the extended data that starts with `current` (a 1001 pair already taken) and gives the
// pair that ended it back to the stream.
Result<ExtendedData> read_xdata_from(DxfStreamReader& stream, DxfCodePair current);

// The first application group of that exact name, or null.
const ExtendedDataRecord* find_xdata_group(const ExtendedData& data, std::string_view name) noexcept;

// Called after (102, "{ACAD_XDICTIONARY"): the last readable 360 handle up to the next 102 pair,
// which is consumed. The end of the input ends the group.
Result<std::optional<Handle>> read_xdictionary_group(DxfStreamReader& stream);

}  // namespace draftkit::dxf
