// A report object written straight as JSON text. Its members are given in whatever order the
// converter finds them and come out in the order the library writes an object's keys (byte
// order), with the library's number and string forms: the text is the library's dump of the
// same object, without building a tree for it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvik-drawscan/affine.h"
#include "tarvik-drawscan/tessellation.h"

namespace drawscan {

// Appends `text` as the library dumps a string (invalid UTF-8 replaced).
void append_json_string(std::string& out, std::string_view text);
// Appends {"x":…,"y":…}, each coordinate rounded as rounded_coordinate_value rounds it (null
// when it gives nothing).
void append_json_point(std::string& out, Point p);
// Appends a list of such points, each mapped by `transform` first.
void append_json_points(std::string& out, std::span<const Point> points, const Affine2D& transform);
void append_json_points(std::string& out, std::span<const Point> points);

class ReportObject {
 public:
  // Starts an empty object; the one before must have been finished.
  void begin();
  bool is_open() const noexcept { return open_; }

  // Members. A key must stay valid until finish (the converters name their keys with literals);
  // a key given twice keeps the value given last.
  void string(std::string_view key, std::string_view text);
  // Text known to be written as it is (is_plain_json_text): names and codes the converter makes.
  void plain_string(std::string_view key, std::string_view text);
  // Null when not finite.
  void number(std::string_view key, double value);
  void integer(std::string_view key, std::int64_t value);
  void boolean(std::string_view key, bool value);
  void point(std::string_view key, Point p);
  // A long list (and the transform) must stay as it is until finish: its text is written
  // straight into the finished object rather than held twice.
  void points(std::string_view key, std::span<const Point> list, const Affine2D& transform);
  void points(std::string_view key, std::span<const Point> list);
  // [elements], where `elements` is the comma-separated JSON text of the elements. The text is
  // not copied: it must stay as it is until finish.
  void list(std::string_view key, std::string_view elements);
  // The member's value as JSON text written by the caller into the returned buffer; ended by
  // the next member or by finish.
  std::string& open_value(std::string_view key);

  // Appends the object to `objects` (the comma-separated text of a list's elements) and ends it.
  void finish_into(std::string& objects);

  // While a long point list is written into `target`, the text before it is handed to `spill`
  // (all of it but its last byte, which stays so that `target` still reads as a list begun)
  // before it would grow past kSpillBytes: a polyline of a hundred thousand points is then never
  // held whole, nor in a string grown by doubling. Null: kept whole.
  using Spill = std::function<void(std::string_view text)>;
  void spill_long_lists(const std::string* target, Spill spill);
  static constexpr std::size_t kSpillBytes = std::size_t{256} << 10;

 private:
  struct Member {
    std::string_view key;
    std::size_t begin;
    std::size_t end;
    // A list member's elements, held by the caller.
    std::string_view elements;
    bool is_list = false;
    // A long point list written at finish (transform null: the points as they are).
    std::span<const Point> point_list;
    const Affine2D* transform = nullptr;
    bool is_point_list = false;
  };
  void defer_points(std::string_view key, std::span<const Point> list, const Affine2D* transform);
  void finish_with_point_lists(std::string& objects);
  std::string& start(std::string_view key);
  void close_member();

  std::vector<Member> members_;
  // The members' indexes in key order (made by finish).
  std::vector<std::uint32_t> order_;
  std::string values_;
  bool open_ = false;
  bool member_open_ = false;
  bool has_point_lists_ = false;
  const std::string* spill_target_ = nullptr;
  Spill spill_;
};

}  // namespace drawscan
