/*
 * Backs TreePool with free lists: each taker pops the last pooled item and allocates afresh when
 * its list is empty. recycle takes a written tree apart into those lists. It keeps two-member x/y
 * objects whole as points, detaches other objects' map nodes by value kind and keeps the emptied
 * maps. set, set_string and set_array can then reinsert a node whose key, string or array storage
 * is already allocated.
 */
#include "tarvik-drawscan/tree_pool.h"

#include <string>
#include <utility>

#include "tarvik-drawscan/json_writer.h"
#include "tarvik-drawscan/report_values.h"

namespace drawscan {
namespace {

using Json = nlohmann::json;

// Keys are kept sorted, so a point's two members come x then y; any object of that shape is pooled
// as a point, whatever built it.
bool is_point(const Json::object_t& members) {
  return members.size() == 2 && is_one_letter(members.begin()->first, 'x') &&
         is_one_letter(members.rbegin()->first, 'y');
}

// A point's member set to the rounded coordinate, in place when it already holds a number.
void set_coordinate(Json& member, double v) {
  // A coordinate with no rounded value becomes null; a number already in the member is overwritten
  // in place, and anything else is replaced.
  const std::optional<double> rounded = rounded_coordinate_value(v);
  if (!rounded) {
    member = nullptr;
  } else if (double* slot = member.get_ptr<double*>()) {
    *slot = *rounded;
  } else {
    member = *rounded;
  }
}

template <class Node>
Node take(std::vector<Node>& pool) {
  Node node = std::move(pool.back());
  pool.pop_back();
  return node;
}

}  // namespace

Json TreePool::point(Point p) {
  if (points_.empty()) return point_json(p);
  Json point = take(points_);
  // Members are visited in key order, x then y, which is the shape is_point required when this
  // point was pooled.
  auto member = point.get_ref<Json::object_t&>().begin();
  set_coordinate(member->second, p.x);
  set_coordinate((++member)->second, p.y);
  return point;
}

Json TreePool::point_list(std::span<const Point> points) {
  Json list = Json::array();
  auto& elements = list.get_ref<Json::array_t&>();
  elements.reserve(points.size());
  for (const Point& p : points) elements.push_back(point(p));
  return list;
}

Json TreePool::object() {
  if (objects_.empty()) return Json::object();
  return take(objects_);
}

// The string_view lookup relies on the object map comparing keys transparently, and lower_bound
// doubles as the insertion hint. An existing member keeps its node and only its value changes.
void TreePool::set(Json& object, std::string_view key, Json value) {
  auto& members = object.get_ref<Json::object_t&>();
  const auto at = members.lower_bound(key);
  if (at != members.end() && at->first == key) {
    at->second = std::move(value);
  } else if (plain_nodes_.empty()) {
    members.emplace_hint(at, std::string(key), std::move(value));
  } else {
    Node node = take(plain_nodes_);
    node.key().assign(key);
    node.mapped() = std::move(value);
    members.insert(at, std::move(node));
  }
}

void TreePool::set_string(Json& object, std::string_view key, std::string_view text) {
  auto& members = object.get_ref<Json::object_t&>();
  const auto at = members.lower_bound(key);
  // An existing member gets a newly built string, so pooled string buffers serve only new keys;
  // with no string node left, set may take a plain node or allocate.
  if (at != members.end() && at->first == key) {
    at->second = std::string(text);
  } else if (string_nodes_.empty()) {
    set(object, key, std::string(text));
  } else {
    Node node = take(string_nodes_);
    node.key().assign(key);
    node.mapped().get_ref<std::string&>().assign(text);
    members.insert(at, std::move(node));
  }
}

Json::array_t& TreePool::set_array(Json& object, std::string_view key) {
  auto& members = object.get_ref<Json::object_t&>();
  auto at = members.lower_bound(key);
  if (at != members.end() && at->first == key) {
    at->second = Json::array();
  } else if (array_nodes_.empty()) {
    at = members.emplace_hint(at, std::string(key), Json::array());
  } else {
    Node node = take(array_nodes_);
    node.key().assign(key);
    at = members.insert(at, std::move(node));
  }
  // The reference stays valid while the member stays in the map, since map insertions do not move
  // nodes.
  return at->second.get_ref<Json::array_t&>();
}

void TreePool::set_points(Json& object, std::string_view key, std::span<const Point> points,
                          const Affine2D& transform) {
  Json::array_t& list = set_array(object, key);
  list.reserve(points.size());
  for (const Point& p : points) list.push_back(point(transform.apply(p)));
}

void TreePool::set_points(Json& object, std::string_view key, std::span<const Point> points) {
  Json::array_t& list = set_array(object, key);
  list.reserve(points.size());
  for (const Point& p : points) list.push_back(point(p));
}

void TreePool::recycle(Json& tree) {
  // Arrays are walked but not pooled themselves; strings, numbers and other scalars at the top are
  // left as they are.
  if (tree.is_array()) {
    for (Json& element : tree.get_ref<Json::array_t&>()) recycle(element);
    return;
  }
  if (!tree.is_object()) return;
  auto& members = tree.get_ref<Json::object_t&>();
  if (is_point(members)) {
    points_.push_back(std::move(tree));
    return;
  }
  while (!members.empty()) {
    Node node = members.extract(members.begin());
    Json& value = node.mapped();
    if (value.is_string()) {
      string_nodes_.push_back(std::move(node));
    } else if (value.is_array()) {
      auto& elements = value.get_ref<Json::array_t&>();
      // Elements are recycled before the clear so their objects and points go back to the pools;
      // the cleared array keeps its capacity.
      for (Json& element : elements) recycle(element);
      elements.clear();
      array_nodes_.push_back(std::move(node));
    } else {
      // Nested objects are taken apart first; the node then goes to the plain pool, whatever value
      // remains in it.
      recycle(value);
      plain_nodes_.push_back(std::move(node));
    }
  }
  objects_.push_back(std::move(tree));
}

}  // namespace drawscan
