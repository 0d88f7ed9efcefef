// Extended entity data, kept typed but uninterpreted: what the file holds, in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"

namespace draftkit {

// The kinds in their declared order (the index of each alternative of XDataValue::Value).
enum class XDataKind : std::uint8_t {
  String,
  ControlString,
  LayerName,
  BinaryData,
  Handle,
  Point,
  Position,
  Displacement,
  Direction,
  Real,
  Distance,
  ScaleFactor,
  Integer16,
  Integer32,
};

// One typed value. DXF group / DWG item type of each kind in the comments.
struct XDataValue {
  struct String {  // 1000 / 0
    std::string value;
    bool operator==(const String&) const = default;
  };
  struct ControlString {  // 1002 / 2: "{" opens a nested list, "}" closes it
    std::string value;
    bool operator==(const ControlString&) const = default;
  };
  struct LayerName {  // 1003 / 3
    std::string value;
    bool operator==(const LayerName&) const = default;
  };
  struct BinaryData {  // 1004 / 4
    std::vector<std::uint8_t> value;
    bool operator==(const BinaryData&) const = default;
  };
  struct Handle {  // 1005 / 5
    draftkit::Handle value;
    bool operator==(const Handle&) const = default;
  };
  struct Point {  // 1010 / 10
    Vector3 value;
    bool operator==(const Point&) const = default;
  };
  struct Position {  // 1011 / 11
    Vector3 value;
    bool operator==(const Position&) const = default;
  };
  struct Displacement {  // 1012 / 12
    Vector3 value;
    bool operator==(const Displacement&) const = default;
  };
  struct Direction {  // 1013 / 13
    Vector3 value;
    bool operator==(const Direction&) const = default;
  };
  struct Real {  // 1040 / 40
    double value = 0.0;
    bool operator==(const Real&) const = default;
  };
  struct Distance {  // 1041 / 41
    double value = 0.0;
    bool operator==(const Distance&) const = default;
  };
  struct ScaleFactor {  // 1042 / 42
    double value = 0.0;
    bool operator==(const ScaleFactor&) const = default;
  };
  struct Integer16 {  // 1070 / 70
    std::int16_t value = 0;
    bool operator==(const Integer16&) const = default;
  };
  struct Integer32 {  // 1071 / 71
    std::int32_t value = 0;
    bool operator==(const Integer32&) const = default;
  };

  using Value =
      std::variant<String, ControlString, LayerName, BinaryData, Handle, Point, Position,
                   Displacement, Direction, Real, Distance, ScaleFactor, Integer16, Integer32>;

  Value value;

  XDataValue() = default;
  template <typename T>
  requires std::is_constructible_v<Value, T&&> &&
      (!std::is_same_v<std::remove_cvref_t<T>, XDataValue>)XDataValue(T&& v)
      : value(std::forward<T>(v)) {}  // NOLINT: implicit by design

  XDataKind kind() const noexcept { return static_cast<XDataKind>(value.index()); }
  template <typename T>
  const T* get_if() const noexcept {
    return std::get_if<T>(&value);
  }
  template <typename T>
  T* get_if() noexcept {
    return std::get_if<T>(&value);
  }

  bool operator==(const XDataValue&) const = default;
};

// The data of one registered application.
struct ExtendedDataRecord {
  std::string application_name;
  std::vector<XDataValue> values;

  bool operator==(const ExtendedDataRecord&) const = default;
};

struct ExtendedData {
  // In file order; two records of one application stay two records.
  std::vector<ExtendedDataRecord> records;
  // Numbered texts carried along with the data; the DXF reader leaves this empty.
  std::vector<std::pair<std::uint64_t, std::string>> pairs;

  void add_record(ExtendedDataRecord record) { records.push_back(std::move(record)); }
  bool empty() const noexcept { return records.empty() && pairs.empty(); }

  bool operator==(const ExtendedData&) const = default;
};

}  // namespace draftkit
