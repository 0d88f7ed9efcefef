// Fields and field lists. A field's groups repeat codes with different meanings (a 90 is the child
// count, then a value's data type; a 1 the evaluator, then a text value), so the reader first
// collects the record's pairs and then walks them in the order the record is written.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "draftkit/io/dxf/reader/objects/readers.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {
namespace {

// No field has anywhere near this many children, referenced objects or data values.
constexpr std::uint32_t kMaxFieldListCount = 20000;

// Texts of these groups are kept as written; every other value is trimmed.
bool keeps_field_text(std::int32_t code) noexcept {
  return (code >= 1 && code <= 9) || (code >= 300 && code <= 309);
}

std::optional<std::uint32_t> field_u32(std::string_view text) noexcept {
  const auto v = parse_decimal_i64(text);
  if (!v || *v < 0 || *v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

std::int32_t field_i32(std::string_view text) noexcept {
  const auto v = parse_decimal_i64(text);
  if (!v || *v < std::numeric_limits<std::int32_t>::min() ||
      *v > std::numeric_limits<std::int32_t>::max()) {
    return 0;
  }
  return static_cast<std::int32_t>(*v);
}

std::uint32_t field_count(std::string_view text) noexcept {
  const std::uint32_t count = field_u32(text).value_or(0);
  return count < kMaxFieldListCount ? count : kMaxFieldListCount;
}

// A value that names exactly one kind of the `bits` low bits, else 0.
std::uint32_t single_kind(std::uint32_t value, std::uint32_t bits) noexcept {
  const bool one_bit = value != 0 && (value & (value - 1)) == 0;
  return one_bit && value < (std::uint32_t{1} << bits) ? value : 0;
}

// The walk over the collected pairs: `at` looks at the pair under the cursor, `scan` moves past
// the next pair of a code (or to the end when there is none).
class FieldCursor {
 public:
  FieldCursor(const std::vector<FieldPair>& pairs, std::size_t& position) noexcept
      : pairs_(pairs), position_(position) {}

  bool at_end() const noexcept { return position_ >= pairs_.size(); }
  bool at(std::int32_t code, std::size_t ahead = 0) const noexcept {
    return position_ + ahead < pairs_.size() && pairs_[position_ + ahead].code == code;
  }
  // The text under the cursor, which moves on; call after `at`.
  std::string_view take() noexcept { return pairs_[position_++].text; }
  const std::string* scan(std::int32_t code) noexcept {
    while (position_ < pairs_.size()) {
      const FieldPair& pair = pairs_[position_++];
      if (pair.code == code) return &pair.text;
    }
    return nullptr;
  }

 private:
  const std::vector<FieldPair>& pairs_;
  std::size_t& position_;
};

bool field_layout_is_newer(DxfVersion version) noexcept {
  return version == DxfVersion::Unknown || version >= DxfVersion::AC1021;
}

}  // namespace

CellValue read_field_value(const std::vector<FieldPair>& pairs, std::size_t& cursor,
                           DxfVersion version) {
  const bool newer = field_layout_is_newer(version);
  FieldCursor walk(pairs, cursor);
  CellValue value;
  if (newer && walk.at(93)) value.flags = field_u32(walk.take()).value_or(0);
  // An empty value (flag bit 1) names its type but carries no data.
  const bool with_data = !newer || (value.flags & 1) == 0;
  if (const std::string* type = walk.scan(90)) value.raw_data_type = field_u32(*type).value_or(0);
  value.data_type = single_kind(value.raw_data_type, 10);
  if (with_data) {
    switch (value.raw_data_type) {
      case 0:
      case 1:
        if (const std::string* text = walk.scan(91)) value.number = field_i32(*text);
        break;
      case 2:
        if (const std::string* text = walk.scan(140)) {
          value.number = parse_decimal_f64(*text).value_or(0.0);
        }
        break;
      case 4:
      case 512:
        if (const std::string* text = walk.scan(1)) value.text = *text;
        break;
      case 8:
        if (const std::string* size = walk.scan(92)) value.size = field_u32(*size).value_or(0);
        while (walk.at(310)) append_hex_bytes(walk.take(), value.bytes);
        break;
      case 16:
      case 32:
        if (walk.at(92)) value.size = field_u32(walk.take()).value_or(0);
        if (walk.at(11)) value.point.x = parse_decimal_f64(walk.take()).value_or(0.0);
        if (walk.at(21)) value.point.y = parse_decimal_f64(walk.take()).value_or(0.0);
        if (value.raw_data_type == 32 && walk.at(31)) {
          value.point.z = parse_decimal_f64(walk.take()).value_or(0.0);
        }
        break;
      case 64:
        if (const std::string* handle = walk.scan(330)) value.handle = Handle{parse_hex_handle(*handle)};
        break;
      default:
        break;
    }
  }
  if (newer) {
    if (walk.at(94)) {
      value.raw_unit_type = field_u32(walk.take()).value_or(0);
      value.unit_type = static_cast<std::uint8_t>(single_kind(value.raw_unit_type, 6));
    }
    if (walk.at(300)) value.format_string = walk.take();
    if (value.raw_unit_type != 12 && walk.at(302)) value.value_string = walk.take();
    if (walk.at(304)) walk.take();
  }
  return value;
}

Result<Field> read_field_object(SectionReader& reader) {
  Field field;
  std::vector<FieldPair> pairs;
  XDataRecorder& stream = reader.stream();
  auto read = read_object_pairs(stream, [&](const DxfCodePair& pair) -> Result<void> {
    const std::int32_t code = pair.raw_code();
    if (code == 5) {
      field.handle = Handle{parse_hex_handle(pair.text())};
    } else if (code == 330 && field.owner.value == 0) {
      field.owner = Handle{parse_hex_handle(pair.text())};
    } else if (code == 1001) {
      stream.push_back(pair);
      auto xdata = reader.read_xdata();
      if (!xdata) return std::unexpected(std::move(xdata.error()));
      field.extended_data = std::move(xdata->data);
      if (xdata->ending_pair) stream.push_back(std::move(*xdata->ending_pair));
    } else if (code != 100) {
      const std::string_view text = pair.text();
      pairs.push_back(FieldPair{code, std::string(keeps_field_text(code) ? text : trim_white_space(text))});
    }
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));

  const DxfVersion version = reader.version();
  const bool newer = field_layout_is_newer(version);
  std::size_t cursor = 0;
  FieldCursor walk(pairs, cursor);
  if (const std::string* evaluator = walk.scan(1)) {
    field.evaluator_id = *evaluator;
    while (walk.at(2) || walk.at(3)) field.field_code.append(walk.take());
  }
  if (!newer && walk.at(4)) field.format = walk.take();
  // The lists stop at the end of the pairs: a count cannot make entries the record does not hold.
  if (const std::string* count = walk.scan(90)) {
    for (std::uint32_t i = field_count(*count); i > 0; --i) {
      const std::string* child = walk.scan(360);
      if (child == nullptr) break;
      field.child_fields.push_back(Handle{parse_hex_handle(*child)});
    }
  }
  if (const std::string* count = walk.scan(97)) {
    for (std::uint32_t i = field_count(*count); i > 0; --i) {
      const std::string* object = walk.scan(331);
      if (object == nullptr) break;
      field.objects.push_back(Handle{parse_hex_handle(*object)});
    }
  }
  if (!newer && walk.at(4)) field.format = walk.take();
  const auto scan_i32 = [&](std::int32_t code, std::int32_t& target) {
    if (const std::string* text = walk.scan(code)) target = field_i32(*text);
  };
  scan_i32(91, field.evaluation_option);
  scan_i32(92, field.filing_option);
  scan_i32(94, field.state);
  scan_i32(95, field.status);
  scan_i32(96, field.error_code);
  if (const std::string* message = walk.scan(300)) field.error_message = *message;
  if (newer ? walk.at(93) && walk.at(90, 1) : walk.at(90)) {
    field.value = read_field_value(pairs, cursor, version);
  }
  if (walk.at(93)) {
    for (std::uint32_t i = field_count(walk.take()); i > 0; --i) {
      const std::string* key = walk.scan(6);
      if (key == nullptr) break;
      FieldChildValue entry{*key, {}};
      entry.value = read_field_value(pairs, cursor, version);
      field.child_values.push_back(std::move(entry));
    }
  }
  if (walk.at(7)) {
    walk.take();
    field.value = read_field_value(pairs, cursor, version);
  }
  if (walk.at(301)) {
    field.value_string = walk.take();
    if (walk.at(98)) field.value_string_length = field_i32(walk.take());
  }
  return field;
}

Result<FieldList> read_field_list_object(SectionReader& reader) {
  FieldList list;
  std::uint32_t count = 0;
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    switch (pair.raw_code()) {
      case 5:
        set_hex16_handle(pair, list.handle);
        break;
      case 90:
        count = field_count(trim_white_space(pair.text()));
        break;
      case 290: {
        const auto v = parse_decimal_i64(pair.text());
        list.flag = v && *v != 0 && *v >= std::numeric_limits<std::int32_t>::min() &&
                    *v <= std::numeric_limits<std::int32_t>::max();
        break;
      }
      case 330:
        // Reactor groups are not told apart: every 330 after the owner names a field.
        if (list.owner.value == 0) {
          set_hex16_handle(pair, list.owner);
        } else if (list.fields.size() < count) {
          if (const auto h = parse_hex16(pair.text())) list.fields.push_back(*h);
        }
        break;
      default:
        break;
    }
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return list;
}

}  // namespace draftkit::dxf
