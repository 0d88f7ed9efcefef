// The annotation context block of a multileader: three nested levels (context, leader root,
// leader line), each ended by its own marker or, all at once, by the next record's code 0 pair.
#include "draftkit/io/dxf/reader/multileader_context.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "draftkit/document/color_word.h"
#include "draftkit/io/dxf/reader/entities/support.h"

namespace draftkit::dxf {

// Top bytes 0xC0-0xC3 and 0xC8 go to decode_color_word. Other words are 0 for by-block, 256 for
// by-layer, 1..255 for an index, and anything larger for a true colour. For example, 5 gives index
// 5 and 0x00FF8000 goes to true_color.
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

// Returns nullopt when pair_color_bits yields nothing, so set_multileader_color leaves its target
// alone.
std::optional<Color> pair_multileader_color(const DxfCodePair& pair) noexcept {
  if (const auto bits = pair_color_bits(pair)) return multileader_color(*bits);
  return std::nullopt;
}

namespace {

// A break given as start and end coordinates; it counts only once both X and Y of each came.
struct PendingBreak {
  PointAccumulator start;
  PointAccumulator end;

  // Z is not required; X and Y of both ends are.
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
  // Takes the start codes (X at `start_code`, Y and Z 10 and 20 above) and the end codes; a start
  // X that parses begins a new pair, after appending the pending one when it is complete.
  bool take(const DxfCodePair& pair, std::int32_t start_code, std::int32_t end_code,
            std::vector<StartEndPointPair>& pairs) {
    // Only a start X that parses closes the previous break. A start X that fails to parse is just
    // offered to the accumulators.
    if (pair.raw_code() == start_code && pair.as_f64()) flush_into(pairs);
    // Returning true tells the caller that the pair was used, so its own switch never sees that
    // code.
    return start.take(pair, start_code) || end.take(pair, end_code);
  }
};

void set_multileader_color(const DxfCodePair& pair, Color& target) noexcept {
  if (const auto c = pair_multileader_color(pair)) target = *c;
}

// A marker value that opens a level: at least as long as its name and starting with it.
bool opens(const DxfCodePair& pair, std::string_view name) noexcept { return pair.text().starts_with(name); }

// Reads one context block into MultiLeaderContextData in three nested levels. read handles the top
// level. A 302 pair starting with "LEADER" calls read_root, and a 304 pair starting with
// "LEADER_LINE" inside a root calls read_line. Context points are only collected in points_ and
// are written into the context by finish after the top level ends. When the record ends inside a
// nested level, record_ended_ makes each enclosing level stop as well.
class ContextReading {
 public:
  ContextReading(XDataRecorder& stream, MultiLeaderContextData& context)
      : stream_(stream), context_(context) {}

  Result<void> read() {
    auto read = read_record_pairs(stream_, [this](const DxfCodePair& pair) -> Result<RecordStep> {
      switch (pair.raw_code()) {
        case 301:
          return RecordStep::Stop;
        case 302:
          // A 302 value that does not start with "LEADER" is skipped, not read as a level.
          if (!opens(pair, "LEADER")) return RecordStep::Next;
          if (auto root = read_root(); !root) return std::unexpected(std::move(root.error()));
          // If the record ended inside the root, the context stops too; otherwise it goes on until
          // 301.
          return record_ended_ ? RecordStep::Stop : RecordStep::Next;
        default:
          apply(pair);
          return RecordStep::Next;
      }
    });
    // On a stream error finish is skipped, so the collected points never reach the context.
    if (!read) return std::unexpected(std::move(read.error()));
    finish();
    return {};
  }

 private:
  // Coordinate codes go to the accumulator chosen by point_of; every other known code sets one
  // context field directly; unknown codes are ignored.
  void apply(const DxfCodePair& pair) {
    MultiLeaderContextData& c = context_;
    const std::int32_t code = pair.raw_code();
    if (PointAccumulator* point = point_of(code)) {
      // The tens digit gives the axis. point_of has already rejected anything but 1..3, so the
      // default case is Z. For example, code 112 gives 11 % 10 = 1, which is X.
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
        // Code-47 values fill block_transform in order. Values beyond its size are dropped, and a
        // value that fails to parse takes no slot.
        if (const auto v = pair.as_f64(); v && matrix_entries_ < c.block_transform.size()) {
          c.block_transform[matrix_entries_++] = *v;
        }
        return;
      case 90:
        return set_multileader_color(pair, c.text_color);
      case 91:
        return set_multileader_color(pair, c.background_color);
      case 92:
        // The signed value is kept bit for bit as unsigned.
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
        // Code 144 may repeat, and each parsed value adds one column size.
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
        // A pair that gives no handle keeps the previous value.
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
    // Take the tens digit as the axis and step back to the X code. For example, 21 gives axis 2
    // and base 11, so points_[1]. 132 gives axis 3 and base 112, so points_[9]. 17 is in neither
    // range, and 41 has axis 4, so both give nullptr.
    const std::int32_t axis = code / 10 % 10;
    if (axis < 1 || axis > 3) return nullptr;
    const std::int32_t base = code - (axis - 1) * 10;
    if (base >= 10 && base <= 16) return &points_[base - 10];
    // Codes 110-112 take slots 7..9, after the seven slots used by codes 10-16.
    if (base >= 110 && base <= 112) return &points_[7 + base - 110];
    return nullptr;
  }

  void finish() {
    MultiLeaderContextData& c = context_;
    // This order must match the slots point_of assigns: codes 10..16 first, then 110..112.
    Vector3* const targets[] = {&c.content_base_point, &c.text_normal,    &c.text_location,
                                &c.text_direction,     &c.block_normal,   &c.block_location,
                                &c.block_scale,        &c.base_point,     &c.base_direction,
                                &c.base_vertical};
    for (std::size_t n = 0; n < points_.size(); ++n) points_[n].finish(*targets[n]);
  }

  // Reads one level's pairs up to the step that stops it; the end of the record ends every open
  // level.
  template <class Step>
  Result<void> read_level(Step&& step) {
    auto read = read_record_pairs(stream_, std::forward<Step>(step));
    if (!read) return std::unexpected(std::move(read.error()));
    // A false result means the record ended rather than the step returning Stop.
    if (!*read) record_ended_ = true;
    return {};
  }

  // A leader root up to its 303, appended to the context however it ends.
  Result<void> read_root() {
    LeaderRoot root;
    // These defaults hold unless the file overrides them. For example, a root with no code 40
    // keeps a landing distance of 0.36, and one with no code 11 keeps the unit X direction.
    root.has_set_last_leader_line_point = true;
    root.has_set_dogleg_vector = true;
    root.direction = Vector3::unit_x();
    root.landing_distance = 0.36;
    PointAccumulator connection;
    PointAccumulator direction;
    PendingBreak pending;
    auto read = read_level([&](const DxfCodePair& pair) -> Result<RecordStep> {
      // Coordinate codes are tried first: 10 and 11 with their Y and Z codes (for example 20 and
      // 31), and break start 12 and end 13. The switch below never sees them.
      if (connection.take(pair, 10) || direction.take(pair, 11) ||
          pending.take(pair, 12, 13, root.break_pairs)) {
        return RecordStep::Next;
      }
      switch (pair.raw_code()) {
        case 303:
          return RecordStep::Stop;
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
          // A 304 that does not start with "LEADER_LINE" is ignored.
          if (!opens(pair, "LEADER_LINE")) break;
          if (auto line = read_line(root); !line) return std::unexpected(std::move(line.error()));
          // A record that ended inside the line ends the root too.
          if (record_ended_) return RecordStep::Stop;
          break;
        default:
          break;
      }
      return RecordStep::Next;
    });
    // A stream error drops the partial root. A root that ended at 303 or at the end of the record
    // is still appended.
    if (!read) return read;
    connection.finish(root.connection_point);
    direction.finish(root.direction);
    pending.flush_into(root.break_pairs);
    context_.leader_roots.push_back(std::move(root));
    return {};
  }

  // A leader line up to its 305, appended to `root` however it ends.
  Result<void> read_line(LeaderRoot& root) {
    LeaderLine line;
    // Defaults hold unless overridden; the index defaults to the line's position in its root.
    line.arrow_size = 0.18;
    line.leader_type = 1;
    line.leader_line_index = static_cast<std::int32_t>(root.leader_lines.size());
    LeaderLineBreakInfo segment;
    bool has_breaks = false;
    PendingBreak pending;
    auto read = read_level([&](const DxfCodePair& pair) -> Result<RecordStep> {
      const std::int32_t code = pair.raw_code();
      if (code == 11) {
        // Break data before any segment index belongs to segment 0.
        if (!has_breaks) segment.segment_index = 0;
        has_breaks = true;
      }
      if (pending.take(pair, 11, 12, segment.pairs)) return RecordStep::Next;
      switch (code) {
        case 305:
          return RecordStep::Stop;
        case 10:
          // Each code 10 starts a new point with Y and Z at 0, and codes 20 and 30 then set the
          // last point. A 20 or 30 before any 10 is dropped.
          if (const auto v = pair.as_f64()) line.points.push_back(Vector3{*v, 0.0, 0.0});
          break;
        case 20:
          if (const auto v = pair.as_f64(); v && !line.points.empty()) line.points.back().y = *v;
          break;
        case 30:
          if (const auto v = pair.as_f64(); v && !line.points.empty()) line.points.back().z = *v;
          break;
        case 40:
          set_real(pair, line.arrow_size);
          break;
        case 90:
          // Code 90 starts a new segment. It flushes any complete pending break, pushes the
          // current segment if any break data came, then gives the fresh segment the new index.
          // For example, 90=2, break data, 90=5 stores segment 2 and opens segment 5.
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
          // A zero handle is ignored as well as an unparsable one.
          if (const auto h = untrimmed_handle(pair); h && *h) line.line_type_handle = h;
          break;
        case 341:
          if (const auto h = untrimmed_handle(pair); h && *h) line.arrowhead_handle = h;
          break;
        default:
          break;
      }
      return RecordStep::Next;
    });
    if (!read) return read;
    pending.flush_into(segment.pairs);
    // The last segment is pushed here, since no later code 90 did it.
    if (has_breaks) line.break_infos.push_back(std::move(segment));
    line.break_info_count = static_cast<std::int32_t>(
        std::min<std::size_t>(line.break_infos.size(), std::numeric_limits<std::int32_t>::max()));
    // The first segment also supplies the line's own segment index and break pairs.
    if (!line.break_infos.empty()) {
      line.segment_index = line.break_infos.front().segment_index;
      line.break_pairs = line.break_infos.front().pairs;
    }
    root.leader_lines.push_back(std::move(line));
    return {};
  }

  XDataRecorder& stream_;
  MultiLeaderContextData& context_;
  // Content base point, text normal, location and direction, block normal, position and scale,
  // then the leader plane's origin, X axis and Y axis.
  std::array<PointAccumulator, 10> points_{};
  // Counts the code-47 values stored so far and is the next slot in block_transform.
  std::size_t matrix_entries_ = 0;
  // The record ended inside the block (a code 0 pair given back, or the end of the input): every
  // open level ends with it.
  bool record_ended_ = false;
};

}  // namespace

// Reads one context block from the section reader's stream. Only stream errors are returned.
Result<void> read_mleader_context_data(SectionReader& reader, MultiLeaderContextData& context) {
  return ContextReading(reader.stream(), context).read();
}

}  // namespace draftkit::dxf
