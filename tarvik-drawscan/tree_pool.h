// The parts of written report objects, kept to be filled again. A large drawing's report is
// millions of small trees (an object per entity, one per point); building and freeing each
// allocation anew was most of the report's time, so the report loop hands every written tree
// back here and the next entities reuse its maps, map nodes, strings, arrays and points.
// What comes out is an ordinary tree, the same as one built from scratch.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "tarvik-drawscan/affine.h"
#include "tarvik-drawscan/tessellation.h"

namespace drawscan {

class TreePool {
 public:
  using Json = nlohmann::json;

  // {"x":…,"y":…} as point_json writes the point.
  Json point(Point p);
  Json point_list(std::span<const Point> points);
  // An empty object.
  Json object();

  // object[key] = value, for an object.
  void set(Json& object, std::string_view key, Json value);
  void set_string(Json& object, std::string_view key, std::string_view text);
  // object[key] = the points, each mapped by `transform` or as they are.
  void set_points(Json& object, std::string_view key, std::span<const Point> points,
                  const Affine2D& transform);
  void set_points(Json& object, std::string_view key, std::span<const Point> points);
  // object[key] = [], returned to be filled.
  Json::array_t& set_array(Json& object, std::string_view key);

  // Takes back every object, member and point inside `tree`; an object or point given back
  // is left null in its place.
  void recycle(Json& tree);

 private:
  using Node = Json::object_t::node_type;

  std::vector<Json> points_;
  std::vector<Json> objects_;  // empty maps
  std::vector<Node> plain_nodes_;
  std::vector<Node> string_nodes_;  // each still holds a string, to be assigned in place
  std::vector<Node> array_nodes_;   // each still holds an empty array with its capacity
};

}  // namespace drawscan
