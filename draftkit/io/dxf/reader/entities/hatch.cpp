// HATCH and MPOLYGON: the main loop with pattern lines, seeds and gradient, and the boundary
// paths with their edges.
//
// Counts written in the file (seeds, vertices, knots, control and fit points, source handles)
// only bound loops that each consume input: the end of the input ends the whole group, a foreign
// pair ends it where every further pass could only meet that same pair again, and nothing is
// reserved beyond a small cap, so an overstated count costs neither time nor memory.
#include <algorithm>
#include <utility>

#include "draftkit/io/dxf/reader/entities/drawn.h"
#include "draftkit/io/dxf/reader/entities/support.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {
namespace {

// Upper bound on the vertex slots reserved from a polyline path's written count; a count of
// 1,000,000 reserves only 1024, and the vector grows past that only as vertices actually arrive.
constexpr std::size_t kReserveCap = 1024;
// Subclass text that, for an MPOLYGON, sends codes 11/21 to the offset and code 62 to the fill
// color instead of to the common entity fields.
constexpr std::string_view kPolygonMarker = "AcDbMPolygon";

// Reads a real with 0.0 as the fallback; coordinates, angles, dash lengths and knots all use it.
double group_real(const DxfCodePair& pair) noexcept { return real_or(pair, 0.0); }

// One pair of a group: the pair, or none at the end of the input.
using Next = Result<std::optional<DxfCodePair>>;

// Reads one HATCH or MPOLYGON record pair by pair: apply dispatches each pair, and nested readers
// consume the pairs that follow their lead code and give back the first pair they do not own, so
// the next loop sees it. Loose values such as layer, color and elevation are held in members and
// moved into hatch_ only by finish.
class HatchReader {
 public:
  // stream_ is the section reader's own stream, so pairs given back here are seen by the section
  // reader after this entity ends.
  HatchReader(SectionReader& reader, bool polygon, DxfVersion version)
      : reader_(reader), stream_(reader.stream()), polygon_(polygon), version_(version) {
    hatch_.is_mpolygon = polygon;
  }

  // A code 0 starts the next record, so it is given back and the loop stops; the end of the input
  // also stops it. An error from reading or from apply returns at once without finish.
  Result<Hatch> read() {
    for (;;) {
      auto next = stream_.read_pair();
      if (!next) return std::unexpected(std::move(next.error()));
      if (!*next) break;
      DxfCodePair& pair = **next;
      if (pair.raw_code() == 0) {
        stream_.push_back(std::move(pair));
        break;
      }
      if (auto applied = apply(pair); !applied) return std::unexpected(std::move(applied.error()));
    }
    finish();
    return std::move(hatch_);
  }

 private:
  // True only for an MPOLYGON whose latest code 100 is the marker; a HATCH carrying that subclass
  // still answers false.
  bool under_polygon_marker() const noexcept { return polygon_ && subclass_ == kPolygonMarker; }

  // Only the error of the common reader matters here; whatever it reports on success is dropped.
  Result<void> to_common(const DxfCodePair& pair) {
    auto taken = reader_.read_common_entity_code(pair, hatch_.common);
    if (!taken) return std::unexpected(std::move(taken.error()));
    return {};
  }

  Result<void> apply(const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 2: pattern_name_.assign(pair.text()); return {};
      case 8: layer_.assign(pair.text()); return {};
      // Before the first code 92 these give the elevation point; after it, stray coordinates go to
      // the common fields, because edges read their own 10/20 through read_edge.
      case 10:
      case 20:
      case 30:
        if (paths_started_) return to_common(pair);
        if (pair.raw_code() == 10) elevation_.set_x(pair);
        if (pair.raw_code() == 20) elevation_.set_y(pair);
        if (pair.raw_code() == 30) elevation_.set_z(pair);
        return {};
      case 11:
      case 21:
        if (!under_polygon_marker()) return to_common(pair);
        if (pair.raw_code() == 11) offset_.set_x(pair);
        if (pair.raw_code() == 21) offset_.set_y(pair);
        return {};
      case 41: set_real(pair, hatch_.pattern_scale); return {};
      case 47: set_real(pair, hatch_.pixel_size); return {};
      case 52: set_degrees(pair, hatch_.pattern_angle); return {};
      // Under the MPOLYGON marker this is the fill color; otherwise it is held in color_ and
      // applied by finish.
      case 62:
        if (const auto v = pair_i16(pair)) {
          if (under_polygon_marker()) {
            hatch_.mpolygon_fill_color = color_from_number(*v);
          } else {
            color_ = color_from_number(*v);
          }
        }
        return {};
      case 70:
        if (const auto v = pair_i16(pair)) hatch_.is_solid = *v != 0;
        return {};
      case 71:
        if (const auto v = pair_i16(pair)) hatch_.is_associative = *v != 0;
        return {};
      case 72:
        if (const auto v = pair_i16(pair)) return read_edge(*v);
        return {};
      case 75:
        // Only 1 and 2 are kept; any other value, such as 5, becomes 0.
        if (const auto v = pair_i16(pair)) hatch_.hatch_style = *v == 1 || *v == 2 ? static_cast<std::uint8_t>(*v) : 0;
        return {};
      case 76:
        // 0 and 2 are kept and any other value becomes 1, matching the default of pattern_type_.
        if (const auto v = pair_i16(pair)) pattern_type_ = *v == 0 || *v == 2 ? static_cast<std::uint8_t>(*v) : 1;
        return {};
      case 77:
        if (const auto v = pair_i16(pair)) hatch_.is_double = *v != 0;
        return {};
      case 78:
        // A count of zero, a negative count or an unreadable count reads no pattern lines.
        if (const auto v = pair_i16(pair); v && *v >= 1) return read_pattern_lines(*v);
        return {};
      case 91:
      case 93: return {};  // path and edge counts: the lists hold what arrives
      // An unreadable flag word counts as 0, so the path is not read as a polyline.
      case 92: return begin_path(pair_i32(pair).value_or(0));
      case 97: return read_source_boundary(pair_i32(pair).value_or(0));
      case 98:
        if (const auto v = pair_i32(pair); v && *v >= 1) return read_seeds(*v);
        return {};
      case 99:
        // For an MPOLYGON the code is swallowed; a HATCH passes it to the common fields.
        if (polygon_) return {};
        return to_common(pair);
      case 100: subclass_.assign(pair.text()); return {};
      case 210: normal_.set_x(pair); return {};
      case 220: normal_.set_y(pair); return {};
      case 230: normal_.set_z(pair); return {};
      case 370:
        if (const auto v = pair_i16(pair)) line_weight_ = line_weight_from_number(*v);
        return {};
      // The gradient block is read whatever the value of 450; only a nonzero value enables it.
      case 450: {
        const auto v = pair_i32(pair);
        hatch_.gradient_enabled = v && *v != 0;
        return read_gradient();
      }
      default: return to_common(pair);
    }
  }

  // ---- Pattern lines, seeds, gradient.

  Result<void> read_pattern_lines(std::int16_t count) {
    // Each pass fills one line until its 79 or a foreign pair, which is given back and ends that
    // line. The 79 ends the line after up to its dash count of 49 pairs, stopping early at a
    // foreign pair or at the end of the input. Angle 53 is stored in radians.
    for (std::int16_t i = 0; i < count; ++i) {
      HatchPatternLine line;
      for (bool open = true; open;) {
        auto next = stream_.read_pair();
        if (!next) return std::unexpected(std::move(next.error()));
        if (!*next) break;
        DxfCodePair& pair = **next;
        switch (pair.raw_code()) {
          case 53: line.angle = group_real(pair) * kDegreesToRadians; break;
          case 43: line.base_point.x = group_real(pair); break;
          case 44: line.base_point.y = group_real(pair); break;
          case 45: line.offset.x = group_real(pair); break;
          case 46: line.offset.y = group_real(pair); break;
          case 79: {
            const auto dashes = pair_i16(pair).value_or(0);
            open = false;
            for (std::int16_t d = 0; d < dashes; ++d) {
              auto dash = stream_.read_pair();
              if (!dash) return std::unexpected(std::move(dash.error()));
              if (!*dash) break;
              if ((*dash)->raw_code() != 49) {
                stream_.push_back(std::move(**dash));
                break;
              }
              line.dash_lengths.push_back(group_real(**dash));
            }
            break;
          }
          default:
            stream_.push_back(std::move(pair));
            open = false;
            break;
        }
      }
      hatch_.pattern_lines.push_back(std::move(line));
    }
    return {};
  }

  // Reads the pair of `code` that a pass needs. Ok(true) with the value, Ok(false) when another
  // pair came (given back), and the end of the input as `ended`.
  Result<bool> take_code(std::int32_t code, double& value, bool& ended, double fallback = 0.0) {
    // An unreadable value takes `fallback`; a missing pair leaves `value` as the caller set it.
    auto next = stream_.read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) {
      ended = true;
      return false;
    }
    if ((*next)->raw_code() != code) {
      stream_.push_back(std::move(**next));
      return false;
    }
    value = real_or(**next, fallback);
    return true;
  }

  // A count-driven list of (X, Y) points with the codes `xc` and `yc`, and an optional third value
  // (`wc`, with `w_fallback`). A foreign first pair ends the list; the end of the input ends it
  // without appending the point being read.
  template <class Append>
  Result<void> read_point_passes(std::int64_t count, std::int32_t xc, std::int32_t yc, std::int32_t wc,
                                 double w_fallback, Append&& append) {
    // Only a missing X ends the list with nothing appended. A missing Y or third value keeps its
    // default and the point is still appended: with codes 10, 20, 42, the input 10, 20, 0 appends
    // (x, y, w_fallback) and gives the 0 back.
    for (std::int64_t i = 0; i < count; ++i) {
      bool ended = false;
      double x = 0.0, y = 0.0, w = w_fallback;
      auto got = take_code(xc, x, ended);
      if (!got) return std::unexpected(std::move(got.error()));
      if (ended || !*got) return {};
      got = take_code(yc, y, ended);
      if (!got) return std::unexpected(std::move(got.error()));
      if (ended) return {};
      if (wc != 0) {
        got = take_code(wc, w, ended, w_fallback);
        if (!got) return std::unexpected(std::move(got.error()));
        if (ended) return {};
      }
      append(x, y, w);
    }
    return {};
  }

  // Seeds are plain (10, 20) points with no third value.
  Result<void> read_seeds(std::int32_t count) {
    return read_point_passes(count, 10, 20, 0, 0.0,
                             [&](double x, double y, double) { hatch_.seed_points.push_back(Vector2{x, y}); });
  }

  // Consumes gradient codes until one outside the set, which is given back, or until the end of
  // the input. Code 463 opens a color entry, and the later 63 or 421 pairs color the latest entry;
  // a 63 never replaces an RGB color, so a 421 wins in either order. A 63 outside the 16-bit
  // range, such as 40000, is ignored.
  Result<void> read_gradient() {
    for (;;) {
      auto next = stream_.read_pair();
      if (!next) return std::unexpected(std::move(next.error()));
      if (!*next) return {};
      DxfCodePair& pair = **next;
      switch (pair.raw_code()) {
        case 451: hatch_.gradient_reserved = pair_i32(pair).value_or(0); break;
        case 452: {
          const auto v = pair_i16(pair);
          hatch_.gradient_single_color = v && *v != 0;
          break;
        }
        case 453: break;
        case 460: set_real(pair, hatch_.gradient_angle); break;
        case 461: set_real(pair, hatch_.gradient_shift); break;
        case 462: set_real(pair, hatch_.gradient_tint); break;
        case 463: {
          GradientColorEntry entry;
          entry.value = group_real(pair);
          hatch_.gradient_colors.push_back(std::move(entry));
          break;
        }
        case 63:
          if (!hatch_.gradient_colors.empty() && !hatch_.gradient_colors.back().color.is_rgb()) {
            const auto v = parse_decimal_i64(trim_white_space(pair.text()));
            if (v && *v >= -32768 && *v <= 32767) {
              hatch_.gradient_colors.back().color = color_from_number(static_cast<std::int16_t>(*v));
            }
          }
          break;
        case 421:
          if (!hatch_.gradient_colors.empty()) {
            if (const auto v = parse_dxf_int(pair.text())) {
              hatch_.gradient_colors.back().color = true_color(static_cast<std::uint32_t>(*v));
            }
          }
          break;
        case 470: hatch_.gradient_name.assign(pair.text()); break;
        default: stream_.push_back(std::move(pair)); return {};
      }
    }
  }

  // ---- Boundary paths.

  void close_path() {
    // Nothing closes before the first code 92, and a path without edges is not added.
    if (!paths_started_ || pending_edges_.empty()) return;
    BoundaryPath path;
    path.edges = std::move(pending_edges_);
    path.boundary_handles = std::move(pending_handles_);
    path.flags = path_flags_;
    hatch_.boundary_paths.push_back(std::move(path));
    // The moved-from vectors are valid but unspecified, so clearing them makes the next path start
    // empty.
    pending_edges_.clear();
    pending_handles_.clear();
  }

  // The open path is closed before the new flags are stored, so each path keeps its own flags. A
  // polyline path reads its vertices right away as a single polyline edge. paths_started_ is set
  // only afterwards, which keeps the first close_path from adding anything.
  Result<void> begin_path(std::int32_t flags) {
    close_path();
    path_flags_ = static_cast<std::uint32_t>(flags);
    if ((path_flags_ & kBoundaryPathPolyline) != 0) {
      if (auto read = read_polyline_path(); !read) return read;
    }
    paths_started_ = true;
    return {};
  }

  // The header takes up to three pairs in any order: 72 (bulge present), 73 (closed) and 93
  // (vertex count). A foreign pair is given back and ends it. With 72=1, 73=1 and 93=4, four
  // passes each read 10, 20 and a 42 bulge.
  Result<void> read_polyline_path() {
    BoundaryEdge::Polyline poly;
    bool has_bulge = false;
    std::int32_t count = 0;
    for (int i = 0; i < 3; ++i) {
      auto next = stream_.read_pair();
      if (!next) return std::unexpected(std::move(next.error()));
      if (!*next) break;
      DxfCodePair& pair = **next;
      if (pair.raw_code() == 72) {
        has_bulge = pair_i16(pair).value_or(0) != 0;
      } else if (pair.raw_code() == 73) {
        poly.closed = pair_i16(pair).value_or(0) != 0;
      } else if (pair.raw_code() == 93) {
        count = pair_i32(pair).value_or(0);
      } else {
        stream_.push_back(std::move(pair));
        break;
      }
    }
    if (count > 0) poly.vertices.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), kReserveCap));
    auto read = read_point_passes(count, 10, 20, has_bulge ? 42 : 0, 0.0, [&](double x, double y, double bulge) {
      poly.vertices.push_back(HatchPolylineVertex{Vector2{x, y}, bulge});
    });
    if (!read) return read;
    poly.has_bulge = has_bulge;
    pending_edges_.push_back(BoundaryEdge{std::move(poly)});
    return {};
  }

  // Reads up to `count` pairs: codes 330 whose handle parses are kept for the open path, and any
  // other pair except a 0 is consumed and dropped.
  Result<void> read_source_boundary(std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
      auto next = stream_.read_pair();
      if (!next) return std::unexpected(std::move(next.error()));
      if (!*next) return {};
      DxfCodePair& pair = **next;
      if (pair.raw_code() == 0) {
        // An overstated count never swallows the next record.
        stream_.push_back(std::move(pair));
        return {};
      }
      if (pair.raw_code() == 330) {
        if (const auto h = pair.as_handle()) pending_handles_.push_back(Handle(*h));
      }
    }
    return {};
  }

  // Up to `reads` pair reads; `take` applies a code of the edge's table and returns false for any
  // other code, which is given back and ends the edge.
  template <class Take>
  Result<void> read_edge_pairs(int reads, Take&& take) {
    // The pairs may come in any order and a repeated code still uses up a read. For example, a
    // line edge that meets 10, 10, 20, 11 stops after four reads and leaves its 21 to the main
    // loop.
    for (int i = 0; i < reads; ++i) {
      auto next = stream_.read_pair();
      if (!next) return std::unexpected(std::move(next.error()));
      if (!*next) continue;  // the end of the input uses up a read
      if (!take(**next)) {
        stream_.push_back(std::move(**next));
        return {};
      }
    }
    return {};
  }

  // Only an explicit 0 means clockwise; a missing or unreadable value counts as counter-clockwise.
  static bool counter_clockwise(const DxfCodePair& pair) noexcept {
    const auto v = pair_i16(pair);
    return !(v && *v == 0);
  }

  // Kinds 1 to 4 are line, circular arc, elliptic arc and spline. Any other kind reads nothing and
  // adds no edge, so its pairs fall to the main loop. Circular arc angles become radians.
  Result<void> read_edge(std::int16_t kind) {
    switch (kind) {
      case 1: {
        BoundaryEdge::Line e;
        auto r = read_edge_pairs(4, [&](const DxfCodePair& p) {
          switch (p.raw_code()) {
            case 10: e.start.x = group_real(p); return true;
            case 20: e.start.y = group_real(p); return true;
            case 11: e.end.x = group_real(p); return true;
            case 21: e.end.y = group_real(p); return true;
            default: return false;
          }
        });
        if (!r) return r;
        pending_edges_.push_back(BoundaryEdge{e});
        return {};
      }
      case 2: {
        BoundaryEdge::CircularArc e;
        auto r = read_edge_pairs(6, [&](const DxfCodePair& p) {
          switch (p.raw_code()) {
            case 10: e.center.x = group_real(p); return true;
            case 20: e.center.y = group_real(p); return true;
            case 40: e.radius = group_real(p); return true;
            case 50: e.start_angle = group_real(p) * kDegreesToRadians; return true;
            case 51: e.end_angle = group_real(p) * kDegreesToRadians; return true;
            case 73: e.counter_clockwise = counter_clockwise(p); return true;
            default: return false;
          }
        });
        if (!r) return r;
        pending_edges_.push_back(BoundaryEdge{e});
        return {};
      }
      // The defaults describe a full unit-ratio ellipse along X, from 0 to 2π, for files that omit
      // those codes.
      case 3: {
        BoundaryEdge::EllipticArc e;
        e.major_axis = Vector2{1.0, 0.0};
        e.ratio = 1.0;
        e.end_angle = kTwoPi;
        auto r = read_edge_pairs(8, [&](const DxfCodePair& p) {
          switch (p.raw_code()) {
            case 10: e.center.x = group_real(p); return true;
            case 20: e.center.y = group_real(p); return true;
            case 11: e.major_axis.x = group_real(p); return true;
            case 21: e.major_axis.y = group_real(p); return true;
            case 40: e.ratio = real_or(p, 1.0); return true;
            case 50: e.start_angle = group_real(p); return true;  // kept as written
            // Like the start angle, the end angle is stored as written, with no degree conversion.
            case 51: e.end_angle = real_or(p, kTwoPi); return true;
            case 73: e.counter_clockwise = counter_clockwise(p); return true;
            default: return false;
          }
        });
        if (!r) return r;
        pending_edges_.push_back(BoundaryEdge{e});
        return {};
      }
      case 4: return read_spline_edge();
      default: return {};
    }
  }

  // The header takes up to five reads for degree (default 3), rational, periodic, and the knot and
  // control point counts. Knots follow as 40 pairs, then control points as 10/20 pairs with an
  // optional 42 weight.
  Result<void> read_spline_edge() {
    BoundaryEdge::Spline e;
    e.degree = 3;
    std::int32_t knot_count = 0, control_count = 0;
    auto r = read_edge_pairs(5, [&](const DxfCodePair& p) {
      switch (p.raw_code()) {
        case 94: e.degree = pair_i32(p).value_or(3); return true;
        case 73: e.rational = pair_i16(p).value_or(0) != 0; return true;
        case 74: e.periodic = pair_i16(p).value_or(0) != 0; return true;
        case 95: knot_count = pair_i32(p).value_or(0); return true;
        case 96: control_count = pair_i32(p).value_or(0); return true;
        default: return false;
      }
    });
    if (!r) return r;
    // Knots: a foreign pair or the end of the input ends them.
    for (std::int32_t i = 0; i < knot_count; ++i) {
      auto next = stream_.read_pair();
      if (!next) return std::unexpected(std::move(next.error()));
      if (!*next) break;
      if ((*next)->raw_code() != 40) {
        stream_.push_back(std::move(**next));
        break;
      }
      e.knots.push_back(group_real(**next));
    }
    // A missing 42 gives the control point a weight of 1.0.
    r = read_point_passes(control_count, 10, 20, 42, 1.0, [&](double x, double y, double w) {
      e.control_points.push_back(HatchSplineControlPoint{Vector2{x, y}, w});
    });
    if (!r) return r;
    // Fit points. Files before AC1024 may write no fit data at all, so a 97 there is the path's
    // source-boundary count unless fit points (or, with the release unknown, tangents) follow it.
    {
      // At AC1024 or later a 97 always opens the fit points. In an earlier file, a 97 followed by
      // 11 opens them too, while a 97 followed by 330 is given back and the main loop reads it as
      // the source-boundary count.
      auto next = stream_.read_pair();
      if (!next) return std::unexpected(std::move(next.error()));
      if (*next) {
        DxfCodePair pair = std::move(**next);
        bool fit = false;
        if (pair.raw_code() == 97) {
          if (version_ >= DxfVersion::AC1024) {
            fit = true;
          } else {
            auto peek = stream_.peek_code();
            if (!peek) return std::unexpected(std::move(peek.error()));
            fit = *peek && (**peek == 11 || (version_ == DxfVersion::Unknown && **peek == 12));
          }
        }
        if (fit) {
          r = read_point_passes(pair_i32(pair).value_or(0), 11, 21, 0, 0.0,
                                [&](double x, double y, double) { e.fit_points.push_back(Vector2{x, y}); });
          if (!r) return r;
        } else {
          stream_.push_back(std::move(pair));
        }
      }
    }
    // Up to four reads for the start and end tangents; a foreign pair is given back to the main
    // loop.
    r = read_edge_pairs(4, [&](const DxfCodePair& p) {
      switch (p.raw_code()) {
        case 12: e.start_tangent.x = group_real(p); return true;
        case 22: e.start_tangent.y = group_real(p); return true;
        case 13: e.end_tangent.x = group_real(p); return true;
        case 23: e.end_tangent.y = group_real(p); return true;
        default: return false;
      }
    });
    if (!r) return r;
    pending_edges_.push_back(BoundaryEdge{std::move(e)});
    return {};
  }

  // A color already set to RGB through the common fields is kept. Otherwise color_ replaces it.
  // The elevation is set only when X and Y were both seen, with a missing Z giving 0. The MPOLYGON
  // offset also needs both coordinates.
  void finish() {
    if (paths_started_) close_path();
    hatch_.common.layer = std::move(layer_);
    hatch_.common.line_weight = line_weight_;
    hatch_.pattern_name = std::move(pattern_name_);
    hatch_.pattern_type = pattern_type_;
    if (!hatch_.common.color.is_rgb()) hatch_.common.color = color_;
    if (elevation_.has_x && elevation_.has_y) hatch_.elevation = elevation_.has_z ? elevation_.z : 0.0;
    normal_.finish(hatch_.normal);
    if (offset_.has_x && offset_.has_y) hatch_.mpolygon_offset = Vector2{offset_.x, offset_.y};
  }

  SectionReader& reader_;
  XDataRecorder& stream_;
  bool polygon_;
  DxfVersion version_;
  Hatch hatch_;
  // Used when the record has no code 8.
  std::string layer_ = "0";
  // Used when the record has no code 2.
  std::string pattern_name_ = "SOLID";
  std::string subclass_;
  Color color_ = Color::by_layer();
  LineWeight line_weight_;
  std::uint8_t pattern_type_ = 1;
  PointAccumulator elevation_, normal_, offset_;
  // Set by the first code 92; it decides where coordinates go and whether pending edges form a
  // path.
  bool paths_started_ = false;
  // Edges and source handles of the open path, moved into a BoundaryPath by close_path.
  std::vector<BoundaryEdge> pending_edges_;
  std::vector<Handle> pending_handles_;
  std::uint32_t path_flags_ = 0;
};

}  // namespace

// `polygon` selects MPOLYGON handling, and `version` decides how a code 97 after a spline's
// control points is read.
Result<Hatch> read_hatch_entity(SectionReader& reader, bool polygon, DxfVersion version) {
  return HatchReader(reader, polygon, version).read();
}

}  // namespace draftkit::dxf
