// Test support: DWG object records written field by field with the bit writer, framed as the
// objects section stores them (MS size, MC handle bits, type code, object size, main data, string
// data with its size and flag, handle data), for every release family.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "draftkit/io/dwg/dwg_stream_writers/bit_writer.h"

namespace draftkit::dwg::test {

inline void append_bits(DwgBitWriter& dst, const DwgBitWriter& src) {
  const std::vector<std::uint8_t> bytes = src.to_bytes_snapshot();
  for (std::uint64_t k = 0; k < src.bit_length(); ++k) {
    dst.write_bit(((bytes[k / 8] >> (7 - k % 8)) & 1) != 0);
  }
}

// The fields of one record body, sent to the stream each belongs to.
class Body {
 public:
  Body(DwgVersion family, DxfVersion release)
      : family_(family),
        release_(release),
        main_(family, release),
        text_(family, release),
        handles_(family, release) {}

  DwgVersion family() const { return family_; }
  DxfVersion release() const { return release_; }
  DwgBitWriter& main() { return main_; }
  DwgBitWriter& text_stream() { return text_; }
  DwgBitWriter& handle_stream() { return handles_; }

  Body& b(bool v) { return main_.write_bit(v), *this; }
  Body& bb(std::uint8_t v) { return main_.write_2bits(v), *this; }
  Body& rc(std::uint8_t v) { return main_.write_byte(v), *this; }
  Body& rs(std::uint16_t v) {
    main_.write_byte(static_cast<std::uint8_t>(v & 0xFF));
    return main_.write_byte(static_cast<std::uint8_t>(v >> 8)), *this;
  }
  Body& rl(std::uint32_t v) {
    for (int k = 0; k < 4; ++k) main_.write_byte(static_cast<std::uint8_t>(v >> (8 * k)));
    return *this;
  }
  Body& bs(std::uint16_t v) { return main_.write_bit_short(v), *this; }
  Body& bl(std::uint32_t v) { return main_.write_bit_long(v), *this; }
  Body& bll(std::uint64_t v) { return main_.write_bit_long_long(v), *this; }
  Body& bd(double v) { return main_.write_bit_double(v), *this; }
  Body& rd(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int k = 0; k < 8; ++k) main_.write_byte(static_cast<std::uint8_t>(bits >> (8 * k)));
    return *this;
  }
  Body& rd2(Vector2 v) { return rd(v.x).rd(v.y); }
  Body& bd2(Vector2 v) { return bd(v.x).bd(v.y); }
  Body& bd3(Vector3 v) { return main_.write_3bit_double(v), *this; }
  // DD: code 00 when the value equals the default, else code 11 and the RD.
  Body& dd(double v, double default_value) {
    if (std::bit_cast<std::uint64_t>(v) == std::bit_cast<std::uint64_t>(default_value)) {
      return bb(0);
    }
    return bb(3).rd(v);
  }
  Body& be(Vector3 v) {
    if (family_ < DwgVersion::AC15) return bd3(v);
    if (v == Vector3::unit_z()) return b(true);
    return b(false).bd3(v);
  }
  Body& bt(double v) {
    if (family_ < DwgVersion::AC15) return bd(v);
    if (v == 0.0) return b(true);
    return b(false).bd(v);
  }
  // CMC: before AC1018 a colour number; from AC1018 the colour record (index ignored, value,
  // flags without names).
  Body& cmc(std::uint16_t number, std::uint32_t value) {
    if (release_ < DxfVersion::AC1018) return bs(number);
    return bs(0).bl(value).rc(0);
  }
  // T: TV inline before AC1021, TU in the string stream from AC1021 (ASCII only here).
  Body& t(std::string_view s) {
    DwgBitWriter& w = family_ >= DwgVersion::AC21 ? text_ : main_;
    w.write_bit_short(static_cast<std::uint16_t>(s.size()));
    for (const char c : s) {
      w.write_byte(static_cast<std::uint8_t>(c));
      if (family_ >= DwgVersion::AC21) w.write_byte(0);
    }
    return *this;
  }
  // H: an absolute reference in the handle stream.
  Body& h(std::uint64_t value, std::uint8_t code = 5) {
    return handles_.write_handle(code, value), *this;
  }

 private:
  DwgVersion family_;
  DxfVersion release_;
  DwgBitWriter main_;
  DwgBitWriter text_;
  DwgBitWriter handles_;
};

// What the common entity data of a test record holds. The defaults make a plain entity: no
// extended data or graphics, entity mode 2 (no owner), no reactors, no xdictionary, layer 0x10,
// linetype by layer, colour by layer, linetype scale 1.0, line weight 0x1D.
struct EntityPrefix {
  std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> xdata;
  std::optional<std::vector<std::uint8_t>> graphics;
  std::uint8_t entity_mode = 2;
  std::uint64_t owner = 0;
  std::vector<std::uint64_t> reactors;
  std::optional<std::uint64_t> xdictionary;
  std::uint64_t layer = 0x10;
  std::uint8_t linetype_flags = 0;  // AC1012/AC1014: 0 by layer, 3 with a handle
  std::uint64_t linetype = 0;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> links;  // up to AC1015
  std::uint16_t color_word = 256;                                // CMC number or ENC word
  std::optional<std::uint32_t> color_value;                      // ENC from AC1018 with flag 0x8000
  std::optional<std::uint32_t> transparency;                     // ENC from AC1018 with flag 0x2000
  std::optional<std::uint64_t> color_book;                       // ENC from AC1018 with flag 0x4000
  double linetype_scale = 1.0;
  std::uint8_t material_flags = 0;
  std::uint64_t material = 0;
  std::uint8_t shadow_flags = 0;
  std::uint8_t plot_style_flags = 0;
  std::uint64_t plot_style = 0;
  std::array<std::optional<std::uint64_t>, 3> visual_styles;
  std::uint16_t invisibility = 0;
  std::uint8_t line_weight = 0x1D;
};

// What the common object data of a test record holds.
struct ObjectPrefix {
  std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> xdata;
  std::uint64_t owner = 0x1;
  std::vector<std::uint64_t> reactors;
  std::optional<std::uint64_t> xdictionary;
  bool has_ds_data = false;
};

struct BuiltRecord {
  std::vector<std::uint8_t> section;  // MS, MC and the record, at offset 0
  std::int64_t main_end = 0;          // bit offset in the record where the body's main data ends
  std::int64_t handles_end = 0;       // bit offset where the handle data ends
};

namespace detail {

inline void write_xdata(
    Body& m, const std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>>& xs) {
  for (const auto& [app, bytes] : xs) {
    m.bs(static_cast<std::uint16_t>(bytes.size()));
    m.main().write_handle(0, app);
    m.main().write_bytes(bytes);
  }
  m.bs(0);
}

inline void write_raw_long(DwgBitWriter& w, std::int64_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int k = 0; k < 4; ++k) w.write_byte(static_cast<std::uint8_t>(u >> (8 * k)));
}

inline std::vector<std::uint8_t> modular_short(std::uint64_t v) {
  std::vector<std::uint8_t> out;
  do {
    std::uint16_t word = static_cast<std::uint16_t>(v & 0x7FFF);
    v >>= 15;
    if (v != 0) word |= 0x8000;
    out.push_back(static_cast<std::uint8_t>(word & 0xFF));
    out.push_back(static_cast<std::uint8_t>(word >> 8));
  } while (v != 0);
  return out;
}

inline std::vector<std::uint8_t> modular_char(std::uint64_t v) {
  std::vector<std::uint8_t> out;
  do {
    std::uint8_t b = static_cast<std::uint8_t>(v & 0x7F);
    v >>= 7;
    if (v != 0) b |= 0x80;
    out.push_back(b);
  } while (v != 0);
  return out;
}

// Frames a record from its parts. `head` is the main data before the AC1012/AC1014 object size
// (handle, extended data and, for entities, the graphics), `tail` the rest of the main data.
inline BuiltRecord frame_record(DwgVersion family, DxfVersion release, std::uint16_t type,
                                const DwgBitWriter& head, const DwgBitWriter& tail,
                                const DwgBitWriter& text, const DwgBitWriter& handles) {
  DwgBitWriter type_bits(family, release);
  type_bits.write_object_type(type);
  const auto type_len = static_cast<std::int64_t>(type_bits.bit_length());
  const auto head_len = static_cast<std::int64_t>(head.bit_length());
  const auto tail_len = static_cast<std::int64_t>(tail.bit_length());
  const auto text_len = static_cast<std::int64_t>(text.bit_length());

  DwgBitWriter rec(family, release);
  append_bits(rec, type_bits);
  BuiltRecord out;
  if (family <= DwgVersion::AC12) {
    append_bits(rec, head);
    const std::int64_t boundary = type_len + head_len + 32 + tail_len;
    write_raw_long(rec, boundary);
    append_bits(rec, tail);
    out.main_end = boundary;
  } else if (family <= DwgVersion::AC18) {
    const std::int64_t boundary = type_len + 32 + head_len + tail_len;
    write_raw_long(rec, boundary);
    append_bits(rec, head);
    append_bits(rec, tail);
    out.main_end = boundary;
  } else {
    const std::int64_t rl = family == DwgVersion::AC21 ? 32 : 0;
    const std::int64_t string_part = text_len > 0 ? text_len + 16 + 1 : 1;
    const std::int64_t boundary = type_len + rl + head_len + tail_len + string_part;
    if (family == DwgVersion::AC21) write_raw_long(rec, boundary);
    append_bits(rec, head);
    append_bits(rec, tail);
    out.main_end = type_len + rl + head_len + tail_len;
    if (text_len > 0) {
      append_bits(rec, text);
      rec.write_byte(static_cast<std::uint8_t>(text_len & 0xFF));  // fits 15 bits in tests
      rec.write_byte(static_cast<std::uint8_t>((text_len >> 8) & 0x7F));
      rec.write_bit(true);
    } else {
      rec.write_bit(false);
    }
  }
  append_bits(rec, handles);
  out.handles_end = static_cast<std::int64_t>(rec.bit_length());
  rec.flush();
  const std::vector<std::uint8_t>& bytes = rec.buffer();

  out.section = modular_short(bytes.size());
  if (family >= DwgVersion::AC24) {
    const std::uint64_t boundary = static_cast<std::uint64_t>(
        out.handles_end - static_cast<std::int64_t>(handles.bit_length()));
    const auto mc = modular_char(bytes.size() * 8 - boundary);
    out.section.insert(out.section.end(), mc.begin(), mc.end());
  }
  out.section.insert(out.section.end(), bytes.begin(), bytes.end());
  return out;
}

}  // namespace detail

using BodyWriter = std::function<void(Body&)>;

// An entity record: common data from `prefix`, then the body.
inline BuiltRecord entity_record(DwgVersion family, DxfVersion release, std::uint16_t type,
                                 std::uint64_t handle, const EntityPrefix& p,
                                 const BodyWriter& body) {
  Body head(family, release);
  Body all(family, release);  // the tail of the main data, the text and handle streams
  head.main().write_handle(0, handle);
  detail::write_xdata(head, p.xdata);
  head.b(p.graphics.has_value());
  if (p.graphics) {
    if (family >= DwgVersion::AC24) {
      head.bll(p.graphics->size());
    } else {
      detail::write_raw_long(head.main(), static_cast<std::int64_t>(p.graphics->size()));
    }
    head.main().write_bytes(*p.graphics);
  }
  const bool r12 = family <= DwgVersion::AC12;
  all.bb(p.entity_mode);
  all.bl(static_cast<std::uint32_t>(p.reactors.size()));
  if (family >= DwgVersion::AC18) all.b(!p.xdictionary.has_value());
  if (release >= DxfVersion::AC1027) all.b(false);
  if (r12) all.b(p.linetype_flags != 3);
  if (family <= DwgVersion::AC15) all.b(!p.links.has_value());
  if (family < DwgVersion::AC18) {
    all.bs(p.color_word);
  } else {
    std::uint16_t word = p.color_word;
    // A book colour (0x4000) takes its number from the word; only without it does a colour
    // value (0x8000) follow.
    if (p.color_value && !p.color_book) word |= 0x8000;
    if (p.transparency) word |= 0x2000;
    if (p.color_book) word |= 0x4000;
    all.bs(word);
    if (p.color_value && !p.color_book) all.bl(*p.color_value);
    if (p.transparency) all.bl(*p.transparency);
  }
  all.bd(p.linetype_scale);
  if (family >= DwgVersion::AC15) all.bb(p.linetype_flags);
  if (family >= DwgVersion::AC21) all.bb(p.material_flags).rc(p.shadow_flags);
  if (family >= DwgVersion::AC15) all.bb(p.plot_style_flags);
  if (family >= DwgVersion::AC24) {
    for (const auto& v : p.visual_styles) all.b(v.has_value());
  }
  all.bs(p.invisibility);
  if (family >= DwgVersion::AC15) all.rc(p.line_weight);

  if (p.entity_mode == 0) all.h(p.owner, 4);
  for (auto r : p.reactors) all.h(r, 4);
  if (family < DwgVersion::AC18) {
    all.h(p.xdictionary.value_or(0), 3);
  } else if (p.xdictionary) {
    all.h(*p.xdictionary, 3);
  }
  if (r12) {
    all.h(p.layer);
    if (p.linetype_flags == 3) all.h(p.linetype);
  }
  if (p.links) all.h(p.links->first, 4).h(p.links->second, 4);
  if (family >= DwgVersion::AC18 && p.color_book) all.h(*p.color_book);
  if (family >= DwgVersion::AC15) {
    all.h(p.layer);
    if (p.linetype_flags == 3) all.h(p.linetype);
  }
  if (family >= DwgVersion::AC21 && p.material_flags == 3) all.h(p.material);
  if (family >= DwgVersion::AC15 && p.plot_style_flags == 3) all.h(p.plot_style);
  if (family >= DwgVersion::AC24) {
    for (const auto& v : p.visual_styles) {
      if (v) all.h(*v);
    }
  }
  if (body) body(all);
  return detail::frame_record(family, release, type, head.main(), all.main(), all.text_stream(),
                              all.handle_stream());
}

// A non-entity record: common object data from `prefix`, then the body.
inline BuiltRecord object_record(DwgVersion family, DxfVersion release, std::uint16_t type,
                                 std::uint64_t handle, const ObjectPrefix& p,
                                 const BodyWriter& body) {
  Body head(family, release);
  Body all(family, release);
  head.main().write_handle(0, handle);
  detail::write_xdata(head, p.xdata);
  all.h(p.owner, 4);
  all.bl(static_cast<std::uint32_t>(p.reactors.size()));
  for (auto r : p.reactors) all.h(r, 4);
  if (family < DwgVersion::AC18) {
    all.h(p.xdictionary.value_or(0), 3);
  } else {
    all.b(!p.xdictionary.has_value());
    if (p.xdictionary) all.h(*p.xdictionary, 3);
  }
  if (release >= DxfVersion::AC1027) all.b(p.has_ds_data);
  if (body) body(all);
  return detail::frame_record(family, release, type, head.main(), all.main(), all.text_stream(),
                              all.handle_stream());
}

// A release of each layout family, with its family.
struct Release {
  DwgVersion family;
  DxfVersion release;
};
inline constexpr Release kAc1014{DwgVersion::AC12, DxfVersion::AC1014};
inline constexpr Release kAc1015{DwgVersion::AC15, DxfVersion::AC1015};
inline constexpr Release kAc1018{DwgVersion::AC18, DxfVersion::AC1018};
inline constexpr Release kAc1021{DwgVersion::AC21, DxfVersion::AC1021};
inline constexpr Release kAc1024{DwgVersion::AC24, DxfVersion::AC1024};
inline constexpr Release kAc1027{DwgVersion::AC24, DxfVersion::AC1027};
inline constexpr Release kAc1032{DwgVersion::AC24, DxfVersion::AC1032};
inline constexpr std::array<Release, 6> kAllReleases{kAc1014, kAc1015, kAc1018,
                                                     kAc1021, kAc1024, kAc1032};

inline DwgObjectReader reader_for(const BuiltRecord& rec, DxfVersion release,
                                  std::uint64_t handle = 0x2A) {
  RecordOffsetMap map;
  map[handle] = 0;
  auto r = DwgObjectReader::create(rec.section, release, std::move(map), {});
  return std::move(*r);
}

// The first message held by the record's streams as its parse error text, or "(sound)".
inline std::string first_message(const DwgMergedReader& r) {
  const auto status = r.check_error();
  return status ? std::string("(sound)") : status.error().message();
}

// An entity record framed and its common data read: the merged reader stands at the body.
struct OpenedEntity {
  DwgObjectReader reader;
  DwgFramedRecord record;
  DwgCommonEntityData common;
};

inline OpenedEntity open_entity(const BuiltRecord& rec, Release rel) {
  DwgObjectReader reader = reader_for(rec, rel.release);
  auto framed = reader.read_record_at(0);
  if (!framed) std::abort();
  DwgFramedRecord record = std::move(*framed);
  DwgCommonEntityData common = reader.read_common_entity_data(record.reader, record.type_code);
  return {std::move(reader), std::move(record), std::move(common)};
}

}  // namespace draftkit::dwg::test
