// The annotation context block of a multileader: three nested levels (context, leader root,
// leader line), each ended by its own marker or, all at once, by the next record's code 0 pair.
#include "draftkit/io/dxf/reader/multileader_context.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "draftkit/document/color_word.h"
#include "draftkit/io/dxf/reader/entities_support.h"

namespace draftkit::dxf {

Color multileader_color(std::uint32_t word) noexcept {
  switch (word >> 24) {
    case 0xC0:
    case 0xC1:
    case 0xC2:
    case 0xC3:
    case 0xC8:
      return decode_color_word(static_cast<std::int32_t>(word), true);
    default:
      break;
  }
  if (word == 0) return Color::by_block();
  if (word == 256) return Color::by_layer();
  if (word < 256) return Color::index(static_cast<std::uint8_t>(word));
  return true_color(word);
}

std::optional<Color> pair_multileader_color(const DxfCodePair& pair) noexcept {
  if (const auto bits = pair_color_bits(pair)) return multileader_color(*bits);
  return std::nullopt;
}

namespace {

// How a level ended: by its own closing marker, or by the end of the record (a code 0 pair given
// back, or the end of the input), which ends every open level.
enum class LevelEnd : std::uint8_t { Marker, Record };

// A break given as start and end coordinates; it counts only once both X and Y of each came.
struct PendingBreak {
  PointAccumulator start;
  PointAccumulator end;

  bool complete() const noexcept { return start.has_x && start.has_y && end.has_x && end.has_y; }
  // Appends the pair when it is complete and starts a new one.
  void flush_into(std::vector<StartEndPointPair>& pairs) {
    if (!complete()) return;
    StartEndPointPair pair;
    start.finish(pair.start);
    end.finish(pair.end);
    pairs.push_back(pair);
    *this = PendingBreak{};
  }
};

void set_multileader_color(const DxfCodePair& pair, Color& target) noexcept {
  if (const auto c = pair_multileader_color(pair)) target = *c;
}

// A marker value that opens a level: at least as long as its name and starting with it.
bool opens(const DxfCodePair& pair, std::string_view name) noexcept { return pair.text().starts_with(name); }

class ContextReading {
 public:
  ContextReading(XDataRecorder& stream, MultiLeaderContextData& context)
      : stream_(stream), context_(context) {}

  Result<void> read() {
    for (;;) {
      auto next = stream_.read_pair();
      if (!next) return std::unexpected(std::move(next.error()));
      if (!*next) break;
      DxfCodePair& pair = **next;
      const std::int32_t code = pair.raw_code();
      if (code == 0) {
        stream_.push_back(std::move(pair));
        break;
      }
      if (code == 301) break;
      if (code == 302) {
        if (!opens(pair, "LEADER")) continue;
        auto end = read_root();
        if (!end) return std::unexpected(std::move(end.error()));
        if (*end == LevelEnd::Record) break;
        continue;
      }
      apply(pair);
    }
    finish();
    return {};
  }

 private:
  void apply(const DxfCodePair& pair) {
    MultiLeaderContextData& c = context_;
    const std::int32_t code = pair.raw_code();
    if (PointAccumulator* point = point_of(code)) {
      switch (code / 10 % 10) {
        case 1:
          point->set_x(pair);
          break;
        case 2:
          point->set_y(pair);
          break;
        default:
          point->set_z(pair);
          break;
      }
      return;
    }
    switch (code) {
      case 40:
        return set_real(pair, c.scale);
      case 41:
        return set_real(pair, c.text_height);
      case 42:
        return set_real(pair, c.text_rotation);
      case 43:
        return set_real(pair, c.boundary_width);
      case 44:
        return set_real(pair, c.boundary_height);
      case 45:
        return set_real(pair, c.line_spacing_factor);
      case 46:
        return set_real(pair, c.block_rotation);
      case 47:
        if (const auto v = pair.as_f64(); v && matrix_entries_ < c.block_transform.size()) {
          c.block_transform[matrix_entries_++] = *v;
        }
        return;
      case 90:
        return set_multileader_color(pair, c.text_color);
      case 91:
        return set_multileader_color(pair, c.background_color);
      case 92:
        if (const auto v = pair_i32(pair)) c.background_transparency = static_cast<std::uint32_t>(*v);
        return;
      case 93:
        return set_multileader_color(pair, c.block_color);
      case 140:
        return set_real(pair, c.arrowhead_size);
      case 141:
        return set_real(pair, c.background_scale_factor);
      case 142:
        return set_real(pair, c.column_width);
      case 143:
        return set_real(pair, c.column_gutter);
      case 144:
        if (const auto v = pair.as_f64()) c.column_sizes.push_back(*v);
        return;
      case 145:
        return set_real(pair, c.landing_gap);
      case 170:
        return set_mleader_choice(pair, c.line_spacing_style, {2}, 1);
      case 171:
        return set_mleader_choice(pair, c.text_attachment, {1, 3}, 2);
      case 172:
        return set_mleader_choice(pair, c.flow_direction, {3, 5}, 1);
      case 173:
        if (const auto v = pair_i16(pair)) c.column_type = static_cast<std::uint16_t>(*v);
        return;
      case 174:
        return set_mleader_attachment(pair, c.text_left_attachment);
      case 175:
        return set_mleader_attachment(pair, c.text_right_attachment);
      case 176:
        return set_mleader_choice(pair, c.text_align_type, {1, 2}, 0);
      case 177:
        return set_mleader_choice(pair, c.attachment_type, {1}, 0);
      case 272:
        return set_mleader_attachment(pair, c.bottom_attachment);
      case 273:
        return set_mleader_attachment(pair, c.top_attachment);
      case 290:
        return set_mleader_flag(pair, c.has_text_contents);
      case 291:
        return set_mleader_flag(pair, c.background_enabled);
      case 292:
        return set_mleader_flag(pair, c.background_mask_fill);
      case 293:
        return set_mleader_flag(pair, c.text_height_automatic);
      case 294:
        return set_mleader_flag(pair, c.column_flow_reversed);
      case 295:
        return set_mleader_flag(pair, c.word_break);
      case 296:
        return set_mleader_flag(pair, c.has_block_contents);
      case 297:
        return set_mleader_flag(pair, c.normal_reversed);
      case 304:
        c.text_label.assign(pair.text());
        return;
      case 340:
        if (const auto h = untrimmed_handle(pair)) c.text_style_handle = h;
        return;
      case 341:
        if (const auto h = untrimmed_handle(pair)) c.block_content_handle = h;
        return;
      default:
        return;
    }
  }

  // The context point a coordinate code addresses (10-16 and 110-112, each with its Y and Z).
  PointAccumulator* point_of(std::int32_t code) noexcept {
    const std::int32_t axis = code / 10 % 10;
    if (axis < 1 || axis > 3) return nullptr;
    const std::int32_t base = code - (axis - 1) * 10;
    if (base >= 10 && base <= 16) return &points_[base - 10];
    if (base >= 110 && base <= 112) return &points_[7 + base - 110];
    return nullptr;
  }

  void finish() {
    MultiLeaderContextData& c = context_;
    Vector3* const targets[] = {&c.content_base_point, &c.text_normal,    &c.text_location,
                                &c.text_direction,     &c.block_normal,   &c.block_location,
                                &c.block_scale,        &c.base_point,     &c.base_direction,
                                &c.base_vertical};
    for (std::size_t n = 0; n < points_.size(); ++n) points_[n].finish(*targets[n]);
  }

  // A leader root up to its 303; `LevelEnd::Record` when the record ended inside it.
  Result<LevelEnd> read_root() {
    LeaderRoot root;
    root.has_set_last_leader_line_point = true;
    root.has_set_dogleg_vector = true;
    root.direction = Vector3::unit_x();
    root.landing_distance = 0.36;
    PointAccumulator connection;
    PointAccumulator direction;
    PendingBreak pending;
    LevelEnd end = LevelEnd::Record;
    bool record_ended = false;
    for (;;) {
      auto next = stream_.read_pair();
      if (!next) return std::unexpected(std::move(next.error()));
      if (!*next) break;
      DxfCodePair& pair = **next;
      const std::int32_t code = pair.raw_code();
      if (code == 0) {
        stream_.push_back(std::move(pair));
        break;
      }
      if (code == 303) {
        end = LevelEnd::Marker;
        break;
      }
      switch (code) {
        case 10:
          connection.set_x(pair);
          break;
        case 20:
          connection.set_y(pair);
          break;
        case 30:
          connection.set_z(pair);
          break;
        case 11:
          direction.set_x(pair);
          break;
        case 21:
          direction.set_y(pair);
          break;
        case 31:
          direction.set_z(pair);
          break;
        case 12:
          if (pair.as_f64()) {
            pending.flush_into(root.break_pairs);
            pending.start.set_x(pair);
          }
          break;
        case 22:
          pending.start.set_y(pair);
          break;
        case 32:
          pending.start.set_z(pair);
          break;
        case 13:
          pending.end.set_x(pair);
          break;
        case 23:
          pending.end.set_y(pair);
          break;
        case 33:
          pending.end.set_z(pair);
          break;
        case 40:
          set_real(pair, root.landing_distance);
          break;
        case 90:
          if (const auto v = pair_i32(pair)) root.leader_index = *v;
          break;
        case 271:
          set_mleader_choice(pair, root.attachment_direction, {1}, 0);
          break;
        case 290:
          set_mleader_flag(pair, root.has_set_last_leader_line_point);
          break;
        case 291:
          set_mleader_flag(pair, root.has_set_dogleg_vector);
          break;
        case 304:
          if (opens(pair, "LEADER_LINE")) {
            auto line_end = read_line(root);
            if (!line_end) return std::unexpected(std::move(line_end.error()));
            record_ended = *line_end == LevelEnd::Record;
          }
          break;
        default:
          break;
      }
      if (record_ended) break;
    }
    connection.finish(root.connection_point);
    direction.finish(root.direction);
    pending.flush_into(root.break_pairs);
    context_.leader_roots.push_back(std::move(root));
    return end;
  }

  // A leader line up to its 305, appended to `root` however it ends.
  Result<LevelEnd> read_line(LeaderRoot& root) {
    LeaderLine line;
    line.arrow_size = 0.18;
    line.leader_type = 1;
    line.leader_line_index = static_cast<std::int32_t>(root.leader_lines.size());
    LeaderLineBreakInfo segment;
    bool has_breaks = false;
    PendingBreak pending;
    LevelEnd end = LevelEnd::Record;
    for (;;) {
      auto next = stream_.read_pair();
      if (!next) return std::unexpected(std::move(next.error()));
      if (!*next) break;
      DxfCodePair& pair = **next;
      const std::int32_t code = pair.raw_code();
      if (code == 0) {
        stream_.push_back(std::move(pair));
        break;
      }
      if (code == 305) {
        end = LevelEnd::Marker;
        break;
      }
      switch (code) {
        case 10:
          if (const auto v = pair.as_f64()) line.points.push_back(Vector3{*v, 0.0, 0.0});
          break;
        case 20:
          if (const auto v = pair.as_f64(); v && !line.points.empty()) line.points.back().y = *v;
          break;
        case 30:
          if (const auto v = pair.as_f64(); v && !line.points.empty()) line.points.back().z = *v;
          break;
        case 11:
          // Break data without a segment index belongs to segment 0.
          if (!has_breaks) segment.segment_index = 0;
          has_breaks = true;
          if (pair.as_f64()) {
            pending.flush_into(segment.pairs);
            pending.start.set_x(pair);
          }
          break;
        case 21:
          pending.start.set_y(pair);
          break;
        case 31:
          pending.start.set_z(pair);
          break;
        case 12:
          pending.end.set_x(pair);
          break;
        case 22:
          pending.end.set_y(pair);
          break;
        case 32:
          pending.end.set_z(pair);
          break;
        case 40:
          set_real(pair, line.arrow_size);
          break;
        case 90:
          if (const auto v = pair_i32(pair)) {
            pending.flush_into(segment.pairs);
            if (has_breaks) line.break_infos.push_back(std::exchange(segment, LeaderLineBreakInfo{}));
            segment.segment_index = *v;
            has_breaks = true;
          }
          break;
        case 91:
          if (const auto v = pair_i32(pair)) line.leader_line_index = *v;
          break;
        case 92:
          set_multileader_color(pair, line.line_color);
          break;
        case 93:
          if (const auto v = pair_i32(pair)) line.override_flags = static_cast<std::uint32_t>(*v);
          break;
        case 170:
          set_mleader_choice(pair, line.leader_type, {0, 2}, 1);
          break;
        case 171:
          if (const auto v = pair_i16(pair)) line.line_weight = line_weight_from_number(*v);
          break;
        case 340:
          if (const auto h = untrimmed_handle(pair); h && *h) line.line_type_handle = h;
          break;
        case 341:
          if (const auto h = untrimmed_handle(pair); h && *h) line.arrowhead_handle = h;
          break;
        default:
          break;
      }
    }
    pending.flush_into(segment.pairs);
    if (has_breaks) line.break_infos.push_back(std::move(segment));
    line.break_info_count = static_cast<std::int32_t>(
        std::min<std::size_t>(line.break_infos.size(), std::numeric_limits<std::int32_t>::max()));
    if (!line.break_infos.empty()) {
      line.segment_index = line.break_infos.front().segment_index;
      line.break_pairs = line.break_infos.front().pairs;
    }
    root.leader_lines.push_back(std::move(line));
    return end;
  }

  XDataRecorder& stream_;
  MultiLeaderContextData& context_;
  // Content base point, text normal, location and direction, block normal, position and scale,
  // then the leader plane's origin, X axis and Y axis.
  std::array<PointAccumulator, 10> points_{};
  std::size_t matrix_entries_ = 0;
};

}  // namespace

Result<void> read_mleader_context_data(SectionReader& reader, MultiLeaderContextData& context) {
  return ContextReading(reader.stream(), context).read();
}

}  // namespace draftkit::dxf
