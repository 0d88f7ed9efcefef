/*
 * Turns code-pair text into the typed values the table readers store: exact hexadecimal handles,
 * range-checked 16-bit integers and flags, degrees converted to radians, indexed and true colours,
 * and points built from coordinate codes. It also files the extended data the stream recorded
 * while a record was read. The recorded pairs are pushed back onto the stream, parsed again by
 * read_xdata, and the resulting data is stored under the record's handle. Recording is switched
 * off before that re-read. The pair that ended the extended data goes back to the stream, so the
 * caller's next read still sees it.
 */
#include "draftkit/io/dxf/reader/tables/records_common.h"

#include <limits>
#include <utility>
#include <variant>

#include "draftkit/io/dxf/reader/xdata_reader.h"

namespace draftkit::dxf {

std::optional<std::uint64_t> parse_exact_hex(std::string_view text) noexcept {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a') + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A') + 10;
    } else {
      return std::nullopt;
    }
    // Checks the value, not the digit count. Leading zeros may run past 16 digits, but
    // "10000000000000000" fails: after 16 digits the value is 0x1000000000000000, which is above
    // max >> 4.
    if (value > (std::numeric_limits<std::uint64_t>::max() >> 4)) return std::nullopt;
    value = (value << 4) | digit;
  }
  return value;
}

namespace table_value {

std::optional<std::int16_t> i16(const DxfCodePair& pair) noexcept {
  // A pair that reads as a boolean gives 0 or 1 before any integer parse is tried.
  if (const auto b = pair.as_bool()) return static_cast<std::int16_t>(*b ? 1 : 0);
  if (const auto v = pair.as_i64()) {
    // An out-of-range value such as 40000 gives no value rather than wrapping.
    if (*v >= std::numeric_limits<std::int16_t>::min() && *v <= std::numeric_limits<std::int16_t>::max()) {
      return static_cast<std::int16_t>(*v);
    }
  }
  return std::nullopt;
}

std::optional<bool> flag(const DxfCodePair& pair) noexcept {
  if (const auto v = i16(pair)) return *v != 0;
  return std::nullopt;
}

std::optional<double> angle(const DxfCodePair& pair) noexcept {
  // Degrees times pi/180: 90 gives about 1.5708.
  if (const auto v = pair.as_f64()) return *v * kTableDegreesToRadians;
  return std::nullopt;
}

std::optional<Handle> handle(const DxfCodePair& pair) noexcept {
  // The text is not trimmed, so " 1F" gives no handle.
  if (const auto v = parse_exact_hex(pair.text())) return Handle{*v};
  return std::nullopt;
}

std::optional<Color> color_number(const DxfCodePair& pair) noexcept {
  if (const auto v = i16(pair)) return Color::from_index(*v);
  return std::nullopt;
}

std::optional<Color> true_color(const DxfCodePair& pair) noexcept {
  const auto v = pair.as_i64();
  // The range admits both signed and unsigned 32-bit writings of the same bits. -1 becomes
  // 0xFFFFFFFF, which is rgb(255, 255, 255). 16744448 (0x00FF8000) is rgb(255, 128, 0).
  if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  const auto bits = static_cast<std::uint32_t>(*v);
  return Color::rgb(static_cast<std::uint8_t>((bits >> 16) & 0xFF), static_cast<std::uint8_t>((bits >> 8) & 0xFF),
                    static_cast<std::uint8_t>(bits & 0xFF));
}

}  // namespace table_value

// With base 10, codes 10, 20 and 30 fill x, y and z. A matching code whose value does not parse
// still returns true, which consumes it, but leaves the slot as it was.
bool PointCodes::take(const DxfCodePair& pair, std::int32_t base) noexcept {
  const std::int32_t code = pair.raw_code();
  std::optional<double>* slot = nullptr;
  if (code == base) {
    slot = &x;
  } else if (code == base + 10) {
    slot = &y;
  } else if (code == base + 20) {
    slot = &z;
  } else {
    return false;
  }
  if (const auto v = pair.as_f64()) *slot = *v;
  return true;
}

namespace {

// Objects whose readers keep their extended data inside the object itself.
bool keeps_own_xdata(const ObjectType& object) noexcept {
  if (std::holds_alternative<XRecord>(object) || std::holds_alternative<UnderlayDefinition>(object) ||
      std::holds_alternative<Box<TableStyle>>(object) || std::holds_alternative<Box<Field>>(object) ||
      std::holds_alternative<UnknownObject>(object)) {
    return true;
  }
  // A sort table counts only when its reader kept its raw pairs.
  if (const auto* sort = std::get_if<SortEntitiesTable>(&object)) return sort->raw_pairs.has_value();
  return false;
}

}  // namespace

namespace {

// Files nothing without handle text, when that text is not exact hex, when nothing was recorded,
// or when the handle's object keeps its own extended data, so that data is not filed here as well.
Result<void> file_recording(DxfStreamReader& stream, const ObjectMap& objects,
                            RecordXDataMap& record_xdata, const std::optional<std::string>& handle_text,
                            std::vector<DxfCodePair> pairs) {
  if (!handle_text) return {};
  const auto value = parse_exact_hex(*handle_text);
  if (!value || pairs.empty()) return {};
  const Handle handle{*value};
  if (const auto it = objects.find(handle); it != objects.end() && keeps_own_xdata(it->second)) return {};

  // The recorder's pairs come back ahead of the pair the record reader gave back.
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) stream.push_back(std::move(*it));
  // read_xdata reads the pushed-back pairs as if they were next in the input. Its ending pair is
  // returned to the stream so the caller's next read sees it.
  auto read = read_xdata(stream);
  if (!read) return std::unexpected(std::move(read.error()));
  if (read->ending_pair) stream.push_back(std::move(*read->ending_pair));
  // Data with no application group is dropped. A second filing for the same handle replaces the
  // first.
  if (!read->data.records.empty()) record_xdata.insert_or_assign(handle, std::move(read->data));
  return {};
}

}  // namespace

Result<void> store_recorded_xdata(DxfStreamReader& stream, const ObjectMap& objects,
                                  RecordXDataMap& record_xdata) {
  // The recording is taken and switched off before file_recording re-reads it, so that re-read is
  // not recorded.
  RecordedXData recorded = stream.take_recorded_xdata();
  stream.record_xdata(false);
  return file_recording(stream, objects, record_xdata, recorded.handle_text, std::move(recorded.pairs));
}

Result<void> store_recorded_xdata_under(DxfStreamReader& stream, const ObjectMap& objects,
                                        RecordXDataMap& record_xdata,
                                        std::optional<std::string> handle_text) {
  // The recorder's own handle text is discarded in favour of the caller's.
  RecordedXData recorded = stream.take_recorded_xdata();
  stream.record_xdata(false);
  return file_recording(stream, objects, record_xdata, handle_text, std::move(recorded.pairs));
}

Result<ExtendedData> read_xdata_from(DxfStreamReader& stream, DxfCodePair current) {
  // The 1001 pair the caller already took is returned so read_xdata starts at it.
  stream.push_back(std::move(current));
  auto read = read_xdata(stream);
  if (!read) return std::unexpected(std::move(read.error()));
  if (read->ending_pair) stream.push_back(std::move(*read->ending_pair));
  return std::move(read->data);
}

// A linear scan with an exact, case-sensitive name match. Later groups of the same name are never
// returned.
const ExtendedDataRecord* find_xdata_group(const ExtendedData& data, std::string_view name) noexcept {
  for (const auto& record : data.records) {
    if (record.application_name == name) return &record;
  }
  return nullptr;
}

namespace {

// True when the group holds a 1070 value and the last one is not 0.
bool annotative_from(const ExtendedDataRecord& group) noexcept {
  std::optional<std::int16_t> last;
  for (const auto& value : group.values) {
    // Each 16-bit value overwrites the last. Values 1 then 0 give not annotative, and a group
    // without one gives false.
    if (const auto* v = value.get_if<XDataValue::Integer16>()) last = v->value;
  }
  return last.has_value() && *last != 0;
}

}  // namespace

Result<bool> read_annotative_flag(DxfStreamReader& stream, DxfCodePair current) {
  auto data = read_xdata_from(stream, std::move(current));
  if (!data) return std::unexpected(std::move(data.error()));
  // Other application groups in the same extended data are read and then dropped.
  const ExtendedDataRecord* group = find_xdata_group(*data, "AcadAnnotative");
  return group != nullptr && annotative_from(*group);
}

Result<std::optional<Handle>> read_xdictionary_group(DxfStreamReader& stream) {
  std::optional<Handle> found;
  for (;;) {
    auto pair = stream.read_pair();
    if (!pair) return std::unexpected(std::move(pair.error()));
    // The end of input or any 102 pair ends the group. The 102 is consumed and not returned, and
    // the last readable 360 before it wins.
    if (!*pair || (*pair)->raw_code() == 102) return found;
    if ((*pair)->raw_code() == 360) {
      if (const auto h = (*pair)->as_handle()) found = Handle{*h};
    }
  }
}

}  // namespace draftkit::dxf
