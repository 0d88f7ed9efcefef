#include "tarvik-drawscan/report_object.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "tarvik-drawscan/json_writer.h"

namespace drawscan {
namespace {

char* write_point(char* out, Point p) { return write_json_xy(out, p.x, p.y); }

// The points as a JSON list, each taken through `map` first, written into room reserved for the
// longest text of a block of points at a time: reserved for the whole list at once, a long
// polyline's text took about two and a half times its size. `before_block` sees `out` and the
// room a block is about to take.
template <class Map, class BeforeBlock>
void append_point_list(std::string& out, std::span<const Point> points, Map map, BeforeBlock before_block) {
  constexpr std::size_t kBlock = 1024;
  out += '[';
  for (std::size_t first = 0; first < points.size(); first += kBlock) {
    const std::size_t last = std::min(points.size(), first + kBlock);
    const std::size_t room = (last - first) * (kMaxJsonPointText + 1);
    before_block(out, room);
    const std::size_t old = out.size();
    out.resize_and_overwrite(old + room, [&](char* data, std::size_t) {
      char* p = data + old;
      for (std::size_t i = first; i < last; ++i) {
        if (i != 0) *p++ = ',';
        p = write_point(p, map(points[i]));
      }
      return static_cast<std::size_t>(p - data);
    });
  }
  out += ']';
}

template <class Map>
void append_point_list(std::string& out, std::span<const Point> points, Map map) {
  append_point_list(out, points, map, [](std::string&, std::size_t) {});
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  if (is_plain_json_text(text)) {
    out += '"';
    out.append(text);
    out += '"';
    return;
  }
  // Escapes, other scripts and invalid UTF-8: the library's own serializer.
  out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void append_json_point(std::string& out, Point p) {
  const std::size_t old = out.size();
  out.resize_and_overwrite(old + kMaxJsonPointText, [&](char* data, std::size_t) {
    return static_cast<std::size_t>(write_point(data + old, p) - data);
  });
}

void append_json_points(std::string& out, std::span<const Point> points, const Affine2D& transform) {
  append_point_list(out, points, [&](Point p) { return transform.apply(p); });
}

void append_json_points(std::string& out, std::span<const Point> points) {
  append_point_list(out, points, [](Point p) { return p; });
}

void ReportObject::begin() {
  assert(!open_);
  members_.clear();
  values_.clear();
  has_point_lists_ = false;
  open_ = true;
  member_open_ = false;
}

std::string& ReportObject::start(std::string_view key) {
  assert(open_);
  close_member();
  members_.push_back({key, values_.size(), values_.size(), {}, false, {}, nullptr, false});
  member_open_ = true;
  return values_;
}

void ReportObject::close_member() {
  if (!member_open_) return;
  members_.back().end = values_.size();
  member_open_ = false;
}

void ReportObject::string(std::string_view key, std::string_view text) { append_json_string(start(key), text); }

void ReportObject::plain_string(std::string_view key, std::string_view text) {
  assert(is_plain_json_text(text));
  std::string& out = start(key);
  const std::size_t old = out.size();
  // The size handed to the callback is not used: this library may pass the grown capacity.
  const std::size_t size = old + text.size() + 2;
  out.resize_and_overwrite(size, [&](char* data, std::size_t) {
    data[old] = '"';
    std::memcpy(data + old + 1, text.data(), text.size());
    data[size - 1] = '"';
    return size;
  });
}

void ReportObject::number(std::string_view key, double value) { append_json_double(start(key), value); }

void ReportObject::integer(std::string_view key, std::int64_t value) { fmt::format_to(std::back_inserter(start(key)), "{}", value); }

void ReportObject::boolean(std::string_view key, bool value) { start(key).append(value ? "true" : "false"); }

void ReportObject::point(std::string_view key, Point p) { append_json_point(start(key), p); }

namespace {
// From this many points a list's text (about 40 bytes a point) is written only once, at finish:
// held in the object's values first, a long polyline's text sat in memory twice, the values'
// copy with the room its growth left.
constexpr std::size_t kDeferredPointList = 4096;
}  // namespace

void ReportObject::defer_points(std::string_view key, std::span<const Point> list, const Affine2D* transform) {
  start(key);
  Member& member = members_.back();
  member.point_list = list;
  member.transform = transform;
  member.is_point_list = true;
  has_point_lists_ = true;
}

void ReportObject::points(std::string_view key, std::span<const Point> list, const Affine2D& transform) {
  if (list.size() >= kDeferredPointList) return defer_points(key, list, &transform);
  append_json_points(start(key), list, transform);
}

void ReportObject::points(std::string_view key, std::span<const Point> list) {
  if (list.size() >= kDeferredPointList) return defer_points(key, list, nullptr);
  append_json_points(start(key), list);
}

void ReportObject::spill_long_lists(const std::string* target, Spill spill) {
  spill_target_ = target;
  spill_ = std::move(spill);
}

void ReportObject::list(std::string_view key, std::string_view elements) {
  start(key);
  members_.back().elements = elements;
  members_.back().is_list = true;
}

std::string& ReportObject::open_value(std::string_view key) { return start(key); }

void ReportObject::finish_into(std::string& objects) {
  assert(open_);
  close_member();
  // Few members: an insertion sort of their indexes (a member is too large to move about), stable,
  // so of a key given twice the later value is last. Keys mostly differ in their first byte,
  // which is compared before the rest.
  const auto less = [](std::string_view a, std::string_view b) {
    if (!a.empty() && !b.empty() && a[0] != b[0]) return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
    return a < b;
  };
  order_.resize(members_.size());
  for (std::size_t i = 0; i < members_.size(); ++i) {
    const std::string_view key = members_[i].key;
    std::size_t j = i;
    for (; j > 0 && less(key, members_[order_[j - 1]].key); --j) order_[j] = order_[j - 1];
    order_[j] = static_cast<std::uint32_t>(i);
  }
  if (has_point_lists_) return finish_with_point_lists(objects);
  std::size_t length = 2 + (objects.empty() ? 0 : 1);
  for (const Member& m : members_) length += m.key.size() + 6 + (m.end - m.begin) + m.elements.size();
  const std::size_t old = objects.size();
  // One resize for the whole object, its pieces copied straight in.
  objects.resize_and_overwrite(old + length, [&](char* data, std::size_t) {
    char* p = data + old;
    const auto copy = [&p](std::string_view text) {
      if (text.empty()) return;  // an empty list's view may hold no pointer at all
      std::memcpy(p, text.data(), text.size());
      p += text.size();
    };
    if (old != 0) *p++ = ',';
    *p++ = '{';
    bool first = true;
    for (std::size_t i = 0; i < order_.size(); ++i) {
      const Member& m = members_[order_[i]];
      if (i + 1 < order_.size() && members_[order_[i + 1]].key == m.key) continue;
      if (!first) *p++ = ',';
      first = false;
      *p++ = '"';
      copy(m.key);
      *p++ = '"';
      *p++ = ':';
      if (m.is_list) {
        *p++ = '[';
        copy(m.elements);
        *p++ = ']';
      } else {
        copy(std::string_view(values_).substr(m.begin, m.end - m.begin));
      }
    }
    *p++ = '}';
    return static_cast<std::size_t>(p - data);
  });
  open_ = false;
}

// The same text as finish_into's, appended piece by piece: a long point list goes straight into
// `objects` a block of points at a time.
void ReportObject::finish_with_point_lists(std::string& objects) {
  if (!objects.empty()) objects += ',';
  objects += '{';
  bool first = true;
  for (std::size_t i = 0; i < order_.size(); ++i) {
    const Member& m = members_[order_[i]];
    if (i + 1 < order_.size() && members_[order_[i + 1]].key == m.key) continue;
    if (!first) objects += ',';
    first = false;
    objects += '"';
    objects.append(m.key);
    objects += "\":";
    if (m.is_point_list) {
      // Before the text would grow past the bound (and its string with it).
      const auto spill = [this, &objects](std::string& out, std::size_t room) {
        if (&objects != spill_target_ || !spill_ || out.size() + room <= kSpillBytes || out.size() < 2) return;
        spill_(std::string_view(out).substr(0, out.size() - 1));
        out.erase(0, out.size() - 1);
      };
      if (m.transform != nullptr) {
        const Affine2D& transform = *m.transform;
        append_point_list(objects, m.point_list, [&](Point p) { return transform.apply(p); }, spill);
      } else {
        append_point_list(objects, m.point_list, [](Point p) { return p; }, spill);
      }
    } else if (m.is_list) {
      objects += '[';
      if (!m.elements.empty()) objects.append(m.elements);
      objects += ']';
    } else {
      objects.append(std::string_view(values_).substr(m.begin, m.end - m.begin));
    }
  }
  objects += '}';
  has_point_lists_ = false;
  open_ = false;
}

}  // namespace drawscan
