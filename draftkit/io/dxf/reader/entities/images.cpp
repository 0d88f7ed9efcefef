// IMAGE, WIPEOUT, the three underlays and OLE2FRAME: pictures and documents placed in the drawing.
#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

#include "draftkit/compound_file/structured_storage.h"
#include "draftkit/io/dxf/reader/entities/placed.h"
#include "draftkit/io/dxf/reader/entities/support.h"

namespace draftkit::dxf {
namespace {

// The low `bits` bits of a 16-bit value.
std::optional<std::uint16_t> pair_low_bits(const DxfCodePair& pair, unsigned bits) noexcept {
  // Parses a 16-bit integer, reinterprets it as unsigned and masks it: 31 with 4 bits gives 15,
  // and 300 with 8 bits gives 44. A pair that does not parse gives nullopt, so callers keep their
  // field.
  if (const auto v = pair_i16(pair)) {
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(*v) & ((1u << bits) - 1u));
  }
  return std::nullopt;
}

// Each X opens a new clip vertex with Y 0 for a later set_clip_y to fill; an unparsable value adds
// nothing.
void append_clip_x(const DxfCodePair& pair, std::vector<Vector2>& clip) {
  if (const auto v = pair.as_f64()) clip.push_back(Vector2{*v, 0.0});
}

// Writes the Y of the last vertex, which may be a starting corner; an empty list or an unparsable
// value changes nothing.
void set_clip_y(const DxfCodePair& pair, std::vector<Vector2>& clip) noexcept {
  if (const auto v = pair.as_f64(); v && !clip.empty()) clip.back().y = *v;
}

// IMAGE and WIPEOUT share their layout; they differ in the brightness clamp, in the class
// version (read by WIPEOUT only) and in how the two object handles are taken.
template <class Picture, bool kWipeout>
Result<Picture> read_picture(SectionReader& reader, Picture picture) {
  PointAccumulator insertion;
  PointAccumulator u;
  PointAccumulator v;
  // A wipeout clamps to 0..100 before narrowing, while an image narrows directly, so 300 becomes
  // 44 and -5 becomes 251.
  auto set_byte = [](const DxfCodePair& pair, std::uint8_t& target) {
    const auto value = pair_i16(pair);
    if (!value) return;
    if constexpr (kWipeout) {
      target = static_cast<std::uint8_t>(std::clamp<std::int16_t>(*value, 0, 100));
    } else {
      target = static_cast<std::uint8_t>(*value);
    }
  };
  // A wipeout parses the hex text itself and skips a zero handle; an image goes through
  // untrimmed_handle. The tests show "0" kept only by the image and " 1F" kept only by the
  // wipeout.
  auto set_handle = [](const DxfCodePair& pair, std::optional<Handle>& target) {
    if constexpr (kWipeout) {
      if (const std::uint64_t h = parse_hex_handle(pair.text()); h != 0) target = Handle(h);
    } else {
      if (const auto h = untrimmed_handle(pair)) target = h;
    }
  };
  auto read = read_entity_pairs(reader, picture.common, [&](const DxfCodePair& pair) {
    // Returning false from any case leaves the pair unclaimed by this callback.
    if (insertion.take(pair, 10) || u.take(pair, 11) || v.take(pair, 12)) return true;
    switch (pair.raw_code()) {
      case 13:
        set_real(pair, picture.width);
        return true;
      case 23:
        set_real(pair, picture.height);
        return true;
      case 14:
        append_clip_x(pair, picture.clip_boundary);
        return true;
      case 24:
        set_clip_y(pair, picture.clip_boundary);
        return true;
      case 91:
        // The vertex count: the vertices that follow replace the default corners.
        picture.clip_boundary.clear();
        return true;
      case 70:
        // Only the low four bits are kept, so 31 becomes 15.
        if (const auto flags = pair_low_bits(pair, 4)) picture.display_flags = *flags;
        return true;
      case 71:
        // Any type other than 2, 3 included, is stored as 1.
        if (const auto t = pair_i16(pair)) picture.clip_boundary_type = *t == 2 ? 2 : 1;
        return true;
      case 90:
        // Only a wipeout reads a class version; for an image the 90 stays unclaimed.
        if constexpr (kWipeout) {
          if (const auto version = pair_i32(pair)) picture.class_version = static_cast<std::uint32_t>(*version);
          return true;
        }
        return false;
      case 280:
        if (const auto on = pair_i16(pair)) picture.clipping_enabled = *on != 0 ? 1 : 0;
        return true;
      case 281:
        set_byte(pair, picture.brightness);
        return true;
      case 282:
        set_byte(pair, picture.contrast);
        return true;
      case 283:
        set_byte(pair, picture.fade);
        return true;
      case 290:
        if (const auto mode = pair.as_bool()) picture.clip_mode = *mode ? 1 : 0;
        return true;
      case 340:
        set_handle(pair, picture.definition_handle);
        return true;
      case 360:
        set_handle(pair, picture.definition_reactor_handle);
        return true;
      default:
        return false;
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // A point given 10 and 30 but no 20 leaves the field at its starting value, as the tests show.
  insertion.finish(picture.insertion_point);
  u.finish(picture.u_vector);
  v.finish(picture.v_vector);
  return picture;
}

// The coordinate of a corner a code addresses on its own (10 X, 20 Y, 30 Z and so on): the frame's
// corners take no point rule.
double& corner_coordinate(Vector3& corner, std::int32_t code) noexcept {
  // Integer division picks the axis: 10 and 11 give 1 (X), 20 and 21 give 2 (Y), and 30 and 31
  // fall to Z.
  switch (code / 10) {
    case 1:
      return corner.x;
    case 2:
      return corner.y;
    default:
      return corner.z;
  }
}

// The OLE frame's 310 chunks, decoded straight into the joined byte list. A chunk with a step that
// fails, an odd length or a character outside ASCII is dropped whole: a step never splits a
// character nor reads past the text.
void append_ole_chunk(std::string_view text, std::vector<std::uint8_t>& joined) {
  const std::string_view chunk = trim_white_space(text);
  if (chunk.size() % 2 != 0) return;
  // The size before the chunk lets a failed step roll back what the chunk already pushed; for
  // "0B0G" the 0x0B is removed again when "0G" fails.
  const std::size_t kept = joined.size();
  for (std::size_t at = 0; at < chunk.size(); at += 2) {
    const auto byte = next_hex_byte(chunk, at);
    if (!byte) {
      joined.resize(kept);
      return;
    }
    joined.push_back(*byte);
  }
}

}  // namespace

std::optional<std::uint8_t> next_hex_byte(std::string_view chunk, std::size_t at) noexcept {
  // At least two characters must remain from at; otherwise the result is nullopt, so substr never
  // comes up short.
  if (at > chunk.size() || chunk.size() - at < 2) return std::nullopt;
  std::string_view digits = chunk.substr(at, 2);
  // A leading '+' is dropped, so "+A" parses as the single digit A, giving 0x0A.
  if (digits.front() == '+') digits.remove_prefix(1);
  // An unsigned parse takes no sign of its own, so "-" and a second "+" fail here.
  unsigned value = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, value, 16);
  if (ec != std::errc{} || ptr != end) return std::nullopt;
  // At most two hex digits are parsed, so value is at most 0xFF and the narrowing keeps it whole.
  return static_cast<std::uint8_t>(value);
}

Result<RasterImage> read_image_entity(SectionReader& reader) {
  return read_picture<RasterImage, false>(reader, RasterImage(std::string(), Vector3{}, 1.0, 1.0));
}

Result<Wipeout> read_wipeout_entity(SectionReader& reader) {
  return read_picture<Wipeout, true>(reader, Wipeout{});
}

Result<Underlay> read_underlay_entity(SectionReader& reader, std::string_view name) {
  // The comparison is exact and case-sensitive: any other name, "dgnunderlay" included, gives a
  // PDF underlay.
  Underlay underlay(name == "DWFUNDERLAY"   ? kUnderlayDwf
                    : name == "DGNUNDERLAY" ? kUnderlayDgn
                                            : kUnderlayPdf);
  PointAccumulator insertion;
  PointAccumulator normal;
  auto read = read_entity_pairs(reader, underlay.common, [&](const DxfCodePair& pair) {
    if (insertion.take(pair, 10) || normal.take(pair, 210)) return true;
    switch (pair.raw_code()) {
      // The clip list holds only these vertices: 11 1, 21 2, 11 3 give (1, 2) and (3, 0).
      case 11:
        append_clip_x(pair, underlay.clip_boundary);
        return true;
      case 21:
        set_clip_y(pair, underlay.clip_boundary);
        return true;
      case 41:
        set_real(pair, underlay.x_scale);
        return true;
      case 42:
        set_real(pair, underlay.y_scale);
        return true;
      case 43:
        set_real(pair, underlay.z_scale);
        return true;
      case 50:
        set_degrees(pair, underlay.rotation);
        return true;
      case 280:
        // Five bits are kept, and bit 16 of them is the clip-inside flag: 19 stays 19 with
        // clip_inside 1, and 35 becomes 3 with clip_inside 0.
        if (const auto flags = pair_low_bits(pair, 5)) {
          underlay.flags = static_cast<std::uint8_t>(*flags);
          underlay.clip_inside = (*flags & 16u) != 0 ? 1 : 0;
        }
        return true;
      case 281:
        if (const auto contrast = pair_low_bits(pair, 8)) underlay.contrast = static_cast<std::uint8_t>(*contrast);
        return true;
      case 282:
        if (const auto fade = pair_low_bits(pair, 8)) underlay.fade = static_cast<std::uint8_t>(*fade);
        return true;
      case 340:
        if (const auto h = untrimmed_handle(pair)) underlay.definition_handle = *h;
        return true;
      default:
        return false;
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  insertion.finish(underlay.insertion_point);
  normal.finish(underlay.normal);
  return underlay;
}

Result<Ole2Frame> read_ole2frame_entity(SectionReader& reader) {
  Ole2Frame frame;
  std::vector<std::uint8_t> joined;
  auto read = read_entity_pairs(reader, frame.common, [&](const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 3:
        frame.ole_type.assign(pair.text());
        return true;
      case 10:
      case 20:
      case 30:
        // Each coordinate is set on its own, so a lone 20 changes only Y of the starting corner.
        set_real(pair, corner_coordinate(frame.upper_left, pair.raw_code()));
        return true;
      case 11:
      case 21:
      case 31:
        set_real(pair, corner_coordinate(frame.lower_right, pair.raw_code()));
        return true;
      case 70:
        if (const auto v = pair_i16(pair)) frame.version = static_cast<std::uint16_t>(*v);
        return true;
      case 71:
        // Only 1 and 3 are kept; any other value, 5 for one, becomes 2.
        if (const auto v = pair_i16(pair)) frame.object_type = *v == 1 || *v == 3 ? static_cast<std::uint16_t>(*v) : 2;
        return true;
      case 72:
        if (const auto v = pair_i16(pair)) {
          // One nonzero value sets both tile_mode and paper_space.
          frame.tile_mode = *v != 0 ? 1 : 0;
          frame.paper_space = *v != 0;
        }
        return true;
      case 73:
        if (const auto v = pair_i16(pair)) {
          // Clamped before narrowing: 300 gives 255 and -4 gives 0.
          frame.trailing_byte = static_cast<std::uint8_t>(std::clamp<std::int16_t>(*v, 0, 255));
        }
        return true;
      case 310:
        append_ole_chunk(pair.text(), joined);
        return true;
      case 1:   // the end-of-data marker
      case 90:  // the declared length: what the chunks decode to is what counts
        return true;
      default:
        return false;
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // Decoding runs once over the whole joined list, after the last chunk.
  frame.decoded = decode_ole2frame_data(joined);
  return frame;
}

}  // namespace draftkit::dxf
