/*
 * Turns one run of DXF extended-data pairs into per-application records. Each 1001 pair opens a
 * record named by its text, and the pairs after it become typed values chosen by their code. The
 * first code outside the extended-data families, or the end of input, closes the run. Coordinates
 * arrive as separate X, Y and Z pairs, so a PointInProgress keeps partial points between pairs and
 * yields a value only at a Z code. Binary chunks are decoded from their hexadecimal text by
 * xdata_chunk_bytes.
 */
#include "draftkit/io/dxf/reader/xdata_reader.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {
namespace {

// Value 0 to 15 of one hexadecimal digit in either case, or -1 for anything else.
int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Codes that belong to extended data; the gaps between the families end a run.
bool is_xdata_code(std::int32_t code) noexcept {
  // For example 1006, 1014, 1043 and 1060 fall in gaps and return false, which ends the run.
  if (code >= 1000 && code <= 1005) return true;
  if (code >= 1010 && code <= 1013) return true;
  if (code >= 1020 && code <= 1023) return true;
  if (code >= 1030 && code <= 1033) return true;
  if (code >= 1040 && code <= 1042) return true;
  return code == 1070 || code == 1071;
}

// The integer a pair carries, a flag counting as 0 or 1.
std::optional<std::int64_t> pair_integer(const DxfCodePair& pair) noexcept {
  if (auto v = pair.as_i64()) return v;
  if (auto b = pair.as_bool()) return *b ? 1 : 0;
  return std::nullopt;
}

class PointInProgress {
 public:
  // Applies one coordinate pair; gives the finished value at a Z code when X and Y came.
  std::optional<XDataValue> apply(const DxfCodePair& pair) {
    const std::int32_t code = pair.raw_code();
    const std::int32_t family = code % 10;  // 0 point, 1 position, 2 displacement, 3 direction
    // For 1021, family is 1021 % 10 = 1 and axis is 21 / 10 = 2. Only codes 1010 to 1033 reach
    // here, so axis is always 1 to 3.
    const std::int32_t axis = (code - 1000) / 10;  // 1 X, 2 Y, 3 Z
    // An X code always starts over: 1010 1, 1020 2, 1010 7, 1020 8, 1030 9 gives (7, 8, 9).
    if (axis == 1) clear();
    const std::uint8_t slot = point_code_slot(code).value_or(0);
    // A coordinate is stored only when no point is under way or the code's slot matches the
    // point's slot. An unreadable value leaves its axis empty.
    if (!in_progress_ || slot == slot_) {
      slot_ = slot;
      in_progress_ = true;
      if (auto v = pair.as_f64()) coord_[axis - 1] = *v;
    }
    if (axis != 3) return std::nullopt;
    std::optional<XDataValue> out;
    // X and Y are required; a missing Z becomes 0.
    if (coord_[0] && coord_[1]) {
      const Vector3 p{*coord_[0], *coord_[1], coord_[2].value_or(0.0)};
      switch (family) {
        case 0: out = XDataValue::Point{p}; break;
        case 1: out = XDataValue::Position{p}; break;
        case 2: out = XDataValue::Displacement{p}; break;
        default: out = XDataValue::Direction{p}; break;
      }
    }
    // Each Z code ends the point, even when it produced nothing.
    clear();
    return out;
  }

 private:
  void clear() noexcept {
    coord_[0].reset();
    coord_[1].reset();
    coord_[2].reset();
    in_progress_ = false;
  }

  std::optional<double> coord_[3];
  std::uint8_t slot_ = 0;
  bool in_progress_ = false;
};

}  // namespace

std::vector<std::uint8_t> xdata_chunk_bytes(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2 + 1);
  // "0A1B2" gives 0x0A, 0x1B and then 0x02 from the lone last digit; "+F1" gives 0x0F then 0x01;
  // "0G1B" skips "0G" and gives 0x1B.
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const std::string_view piece = text.substr(i, 2);
    if (piece.size() == 2) {
      const int hi = hex_digit(piece[0]);
      const int lo = hex_digit(piece[1]);
      if (hi >= 0 && lo >= 0) {
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
      } else if (piece[0] == '+' && lo >= 0) {
        bytes.push_back(static_cast<std::uint8_t>(lo));
      }
    } else if (const int d = hex_digit(piece[0]); d >= 0) {
      bytes.push_back(static_cast<std::uint8_t>(d));
    }
  }
  return bytes;
}

Result<XDataReadResult> read_xdata(DxfStreamReader& stream) {
  XDataReadResult result;
  std::optional<ExtendedDataRecord> open;
  PointInProgress point;
  // Called before each successful return and before each new 1001, so a repeated application name
  // still yields a separate record.
  auto close_group = [&] {
    if (open) result.data.add_record(std::move(*open));
    open.reset();
  };

  for (;;) {
    auto next = stream.read_pair();
    // A stream error discards everything collected so far.
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) {
      close_group();
      return result;
    }
    DxfCodePair& pair = **next;
    const std::int32_t code = pair.raw_code();
    if (!is_xdata_code(code)) {
      close_group();
      result.ending_pair.emplace(std::move(pair));
      return result;
    }
    if (code == 1001) {
      close_group();
      open.emplace();
      open->application_name.assign(pair.text());
      continue;
    }
    if (!open) continue;  // values before the first 1001 belong to no application
    std::vector<XDataValue>& values = open->values;
    switch (code) {
      case 1000: values.emplace_back(XDataValue::String{std::string(pair.text())}); break;
      case 1002: values.emplace_back(XDataValue::ControlString{std::string(pair.text())}); break;
      case 1003: values.emplace_back(XDataValue::LayerName{std::string(pair.text())}); break;
      case 1004: values.emplace_back(XDataValue::BinaryData{xdata_chunk_bytes(pair.text())}); break;
      case 1005:
        if (auto h = pair.as_handle()) values.emplace_back(XDataValue::Handle{Handle(*h)});
        break;
      case 1040:
        if (auto v = pair.as_f64()) values.emplace_back(XDataValue::Real{*v});
        break;
      case 1041:
        if (auto v = pair.as_f64()) values.emplace_back(XDataValue::Distance{*v});
        break;
      case 1042:
        if (auto v = pair.as_f64()) values.emplace_back(XDataValue::ScaleFactor{*v});
        break;
      case 1070:
        // Out-of-range values such as 70000 are dropped, not narrowed; 1071 does the same at the
        // 32-bit bounds.
        if (auto v = pair_integer(pair); v && *v >= std::numeric_limits<std::int16_t>::min() &&
                                         *v <= std::numeric_limits<std::int16_t>::max()) {
          values.emplace_back(XDataValue::Integer16{static_cast<std::int16_t>(*v)});
        }
        break;
      case 1071:
        if (auto v = pair_integer(pair); v && *v >= std::numeric_limits<std::int32_t>::min() &&
                                         *v <= std::numeric_limits<std::int32_t>::max()) {
          values.emplace_back(XDataValue::Integer32{static_cast<std::int32_t>(*v)});
        }
        break;
      default:
        // The point state spans the whole run and is not reset by a 1001.
        if (auto value = point.apply(pair)) values.push_back(std::move(*value));
        break;
    }
  }
}

}  // namespace draftkit::dxf
