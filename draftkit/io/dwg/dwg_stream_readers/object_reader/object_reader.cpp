/*
 * Frames and opens object records in a DWG object section, held in a shared byte buffer with its
 * release, family and a handle-to-offset map. frame decodes the MS record size and, from AC24, the
 * MC handle-stream size; type_code_at peeks a record's type code from those bytes, and
 * frame_record builds a DwgFramedRecord whose main, text and handle streams are bounded according
 * to the family. After framing, read_common_entity_data or read_common_non_entity_data reads the
 * shared prefix, both starting with read_common_data, leaving the streams positioned for a body
 * reader. Framing failures are returned as errors; later read problems are recorded in the
 * readers.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_reader.h"

#include <limits>

#include <fmt/format.h>

#include "draftkit/types/numeric.h"

namespace draftkit::dwg {
namespace {

// Truncation means the data ends inside a size field; overflow means a field's value does not fit
// in 64 bits.
constexpr const char* kTruncatedFraming = "Truncated DWG record framing";
constexpr const char* kFramingOverflow = "DWG record framing integer overflow";
constexpr const char* kBadHandleBoundary = "Invalid DWG object handle-stream boundary";

DxfError parse_error(std::string text) {
  return DxfError::parse(std::move(text));
}

// Record bits, saturated at the largest signed value.
std::int64_t bits_of(std::uint64_t bytes) noexcept {
  // Above kMax / 8 the product would exceed the signed maximum: 2^60 bytes is 2^63 bits, so it
  // saturates.
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return bytes > kMax / 8 ? std::numeric_limits<std::int64_t>::max()
                          : static_cast<std::int64_t>(bytes * 8);
}

// Handles read where no own handle exists yet resolve against base 0.
Handle read_plain_handle(DwgBitReader& main) {
  // Base handle 0 resolves any offset form before read_common_data has set the record's own
  // handle.
  return main.read_handle_reference(Handle(0)).handle;
}

// Reads up to `count` handles, stopping at the first message of any stream, and reserving no
// more than the handle stream can hold at 8 bits per handle.
std::vector<Handle> read_handle_list(DwgMergedReader& r, std::int64_t count) {
  std::vector<Handle> out;
  if (count <= 0) return out;
  // Without a separate handle stream, the main stream bounds the reservation.
  const DwgBitReader* source = r.handles() != nullptr ? r.handles() : &r.main();
  const std::int64_t room = source->remaining_bits() / 8;
  // A count of 1e9 with 4000 bits left reserves only 500 entries; the loop stops at the first
  // latched message, so the list can be shorter than `count`.
  out.reserve(static_cast<std::size_t>(count < room ? count : room));
  for (std::int64_t k = 0; k < count && !r.has_error(); ++k) out.push_back(r.read_handle());
  return out;
}

}  // namespace

// Reads 8 bits starting at any bit offset, most significant bit first, and always advances `bit`
// by 8; bytes past the span read as zero. With bit 2 over {0xC1, 0x80}: 0xC1 << 2 is 0x304, 0x80
// >> 6 is 0x02, and the masked result is 0x06.
std::uint8_t read_byte_at_bit(std::span<const std::uint8_t> bytes, std::uint64_t& bit) noexcept {
  const std::uint64_t index = bit / 8;
  const unsigned shift = static_cast<unsigned>(bit % 8);
  bit += 8;
  const unsigned hi = index < bytes.size() ? bytes[index] : 0u;
  if (shift == 0) return static_cast<std::uint8_t>(hi);
  const unsigned lo = index + 1 < bytes.size() ? bytes[index + 1] : 0u;
  return static_cast<std::uint8_t>(((hi << shift) | (lo >> (8 - shift))) & 0xFFu);
}

Result<DwgObjectReader> DwgObjectReader::create(std::vector<std::uint8_t> section,
                                                DxfVersion release, RecordOffsetMap object_map,
                                                dxf::LegacyEncoding encoding) {
  // A release without a DWG family fails here with that error.
  auto family = DwgVersion::from_dxf_version(release);
  if (!family) return std::unexpected(family.error());
  // The section goes into a shared buffer so read_record_at can hand records a share of it.
  return DwgObjectReader(std::make_shared<const ByteBuffer>(std::move(section)), release, *family,
                         std::move(object_map), encoding);
}

// Handles come out in the map's iteration order.
std::vector<std::uint64_t> DwgObjectReader::handles() const {
  std::vector<std::uint64_t> out;
  out.reserve(map_.size());
  for (const auto& [handle, offset] : map_) out.push_back(handle);
  return out;
}

Result<DwgObjectReader::Framing> DwgObjectReader::frame(std::int64_t offset) const {
  const ByteBuffer& data = *section_;
  // Rejects negative offsets and offsets at or past the end, so at least one byte lies at `pos`.
  if (offset < 0 || static_cast<std::uint64_t>(offset) >= data.size()) {
    return std::unexpected(parse_error(
        fmt::format("Object offset {} out of range (data len {})", offset, data.size())));
  }
  std::size_t pos = static_cast<std::size_t>(offset);

  // MS: 15 bits per little-endian word, bit 15 continues; five words at most, the fifth holding
  // bits 60 to 63 only.
  std::uint64_t size = 0;
  // Words 0x8001 then 0x0002 give 1 | (2 << 15) = 65537.
  for (unsigned word = 0;; ++word) {
    // A word needs two bytes; `pos` never passes the data size, so the subtraction cannot wrap.
    if (data.size() - pos < 2) return std::unexpected(parse_error(kTruncatedFraming));
    const unsigned w = data[pos] | (static_cast<unsigned>(data[pos + 1]) << 8);
    pos += 2;
    const std::uint64_t group = w & 0x7FFFu;
    const bool more = (w & 0x8000u) != 0;
    // The fifth word lands at bit 60, where only 4 bits fit; a continuation bit there is overflow
    // when more data follows and truncation when it doesn't.
    if (word == 4) {
      if (group > 15) return std::unexpected(parse_error(kFramingOverflow));
      if (more) {
        return std::unexpected(
            parse_error(data.size() - pos >= 2 ? kFramingOverflow : kTruncatedFraming));
      }
    }
    size |= group << (15 * word);
    if (!more) break;
  }

  // MC (AC1024 and later): the handle-stream size in bits, 7 bits per byte, unsigned.
  std::uint64_t handle_bits = 0;
  if (family_ >= DwgVersion::AC24) {
    for (unsigned shift = 0;; shift += 7) {
      if (pos >= data.size()) return std::unexpected(parse_error(kTruncatedFraming));
      const unsigned b = data[pos++];
      const std::uint64_t group = b & 0x7Fu;
      // Shifts step 0, 7, ..., 56, 63; past 63 no group fits. At 63 only one bit fits, so the
      // group must be 0 or 1.
      if (shift > 63) return std::unexpected(parse_error(kFramingOverflow));
      if (shift > 57 && (group >> (64 - shift)) != 0) {
        return std::unexpected(parse_error(kFramingOverflow));
      }
      handle_bits |= group << shift;
      if ((b & 0x80u) == 0) break;
      if (pos >= data.size()) return std::unexpected(parse_error(kTruncatedFraming));
    }
  }
  // `pos` is the first byte after the size fields, where the record's bits begin.
  return Framing{size, handle_bits, pos};
}

Result<std::uint16_t> DwgObjectReader::type_code_at(std::int64_t offset) const {
  auto framing = frame(offset);
  if (!framing) return std::unexpected(framing.error());
  const ByteBuffer& data = *section_;
  const std::uint64_t left = data.size() - framing->start;
  // A record must be non-empty and lie wholly inside the section before its bytes are peeked.
  if (framing->size == 0 || framing->size > left) {
    return std::unexpected(
        parse_error(fmt::format("Object record at {} has no type prefix", offset)));
  }
  // The span is capped at the record's size, so bytes past the record read as zero through
  // read_byte_at_bit.
  const std::size_t n = framing->size < 32 ? static_cast<std::size_t>(framing->size) : 32;
  const std::span<const std::uint8_t> head(data.data() + framing->start, n);
  // The top two bits of the first byte pick the type encoding; the value starts at bit 2.
  const unsigned code = head[0] >> 6;
  std::uint64_t bit = 2;
  if (family_ < DwgVersion::AC24) {
    // Before AC24 the bit-short encoding applies: a little-endian short, one byte, 0, or 256.
    switch (code) {
      case 0: {
        const unsigned lo = read_byte_at_bit(head, bit);
        const unsigned hi = read_byte_at_bit(head, bit);
        return static_cast<std::uint16_t>(lo | (hi << 8));
      }
      case 1:
        return read_byte_at_bit(head, bit);
      case 2:
        return std::uint16_t{0};
      default:
        return std::uint16_t{256};
    }
  }
  // From AC24 a code of 0 gives one byte, 1 gives one byte plus 496 (0x05 gives 501), and 2 or 3
  // two bytes, low first.
  const unsigned lo = read_byte_at_bit(head, bit);
  if (code == 0) return static_cast<std::uint16_t>(lo);
  if (code == 1) return static_cast<std::uint16_t>(lo + 496);
  const unsigned hi = read_byte_at_bit(head, bit);
  return static_cast<std::uint16_t>(lo | (hi << 8));
}

Result<DwgFramedRecord> DwgObjectReader::read_record_at(std::int64_t offset) const {
  return frame_record(offset, section_);
}

// Same framing as read_record_at, but with a null owner in place of the section's shared pointer.
Result<DwgFramedRecord> DwgObjectReader::read_record_view_at(std::int64_t offset) const {
  return frame_record(offset, nullptr);
}

Result<DwgFramedRecord> DwgObjectReader::frame_record(std::int64_t offset,
                                                      std::shared_ptr<const void> owner) const {
  auto framing = frame(offset);
  if (!framing) return std::unexpected(framing.error());
  const ByteBuffer& data = *section_;
  const std::uint64_t left = data.size() - framing->start;
  // The record's declared bytes must all lie in the section.
  if (framing->size > left) {
    return std::unexpected(
        parse_error(fmt::format("Object record extends past data: offset={}, size={}, data_len={}",
                                offset, framing->size, data.size())));
  }
  // The streams read the record where it lies in the section: no copy per record.
  const std::span<const std::uint8_t> bytes(data.data() + framing->start,
                                            static_cast<std::size_t>(framing->size));
  // Saturation keeps the boundary checks below from working with an overflowed bit count.
  const std::int64_t record_bits = bits_of(framing->size);
  // Every stream starts as a copy of this one; the framed record is built where it is returned,
  // so its readers are not moved from object to object.
  DwgBitReader stream(std::move(owner), bytes, family_, release_, encoding_,
                      static_cast<std::size_t>(data.size() - framing->start));
  // Builds the record in place from the template stream; `with_text` is true only for AC21 and
  // later.
  const auto framed = [&](bool with_text) {
    return Result<DwgFramedRecord>(std::in_place, stream, with_text, release_, encoding_);
  };

  // AC12 and earlier have no boundary field; only the type code is read from the main stream.
  if (family_ <= DwgVersion::AC12) {
    Result<DwgFramedRecord> out = framed(false);
    out->type_code = out->reader.main().read_object_type();
    return out;
  }

  if (family_ <= DwgVersion::AC18) {
    Result<DwgFramedRecord> out = framed(false);
    // The handle-stream boundary follows the type code; the main stream is left before it.
    stream.read_object_type();
    const std::int64_t boundary = stream.read_raw_long();
    // The boundary, in bits, must lie within the record; the handle stream starts there and the
    // main data ends there.
    if (boundary < 0 || boundary > record_bits) {
      return std::unexpected(parse_error(kBadHandleBoundary));
    }
    DwgMergedReader& merged = out->reader;
    merged.handles()->set_position_in_bits(boundary);
    merged.set_handle_stream_start(boundary);
    merged.set_main_data_end(boundary);
    out->type_code = merged.main().read_object_type();
    return out;
  }

  Result<DwgFramedRecord> out = framed(true);
  DwgMergedReader& merged = out->reader;
  DwgBitReader& main = merged.main();
  const std::uint16_t type = main.read_object_type();
  std::int64_t boundary = 0;
  // AC21 stores the boundary in the main stream; later families derive it from the MC size: an
  // 800-bit record with 120 handle bits gives 680.
  if (family_ == DwgVersion::AC21) {
    boundary = main.read_raw_long();
  } else if (framing->handle_bits > static_cast<std::uint64_t>(record_bits)) {
    return std::unexpected(parse_error(kBadHandleBoundary));
  } else {
    boundary = record_bits - static_cast<std::int64_t>(framing->handle_bits);
  }
  const std::int64_t prefix_end = main.position_in_bits();
  // The boundary must lie past the prefix already read and inside the record.
  if (boundary > record_bits || boundary <= prefix_end) {
    return std::unexpected(parse_error(kBadHandleBoundary));
  }
  DwgBitReader& text = *merged.text();
  // The text stream is located from the bit just before the boundary; its start bounds the main
  // data.
  const std::int64_t text_start = text.set_position_by_flag(boundary - 1);
  if (text.has_error()) return std::unexpected(parse_error(text.error_message()));
  if (text_start < prefix_end) {
    return std::unexpected(parse_error("DWG text stream overlaps object prefix"));
  }
  merged.handles()->set_position_in_bits(boundary);
  merged.set_handle_stream_start(boundary);
  merged.set_main_data_end(text_start);
  out->type_code = type;
  return out;
}

// Reads the own handle, then extended-data blocks; the own handle is set on the reader at once, so
// later relative handle reads resolve against it.
DwgCommonData DwgObjectReader::read_common_data(DwgMergedReader& reader,
                                                std::uint16_t type_code) const {
  DwgBitReader& main = reader.main();
  DwgCommonData out;
  out.type_code = type_code;
  // AC15 and AC18 carry a raw long here, read and discarded.
  if (family_ == DwgVersion::AC15 || family_ == DwgVersion::AC18) main.read_raw_long();
  out.handle = read_plain_handle(main);
  reader.set_own_handle(out.handle);

  // Extended data: (size, application handle, bytes) until a size of 0. The data's end reads
  // as size 0, so the list cannot outgrow the record.
  for (;;) {
    std::int64_t size = 0;
    // The size code follows bit-short form: 0 a raw short, 1 a byte, 2 zero, 3 256. A negative
    // short latches a message and returns the blocks read so far.
    switch (main.read_2bits()) {
      case 0:
        size = main.read_raw_short();
        if (size < 0) {
          main.record_error("Negative DWG extended-data length");
          return out;
        }
        break;
      case 1:
        size = main.read_byte();
        break;
      case 2:
        size = 0;
        break;
      default:
        size = 256;
        break;
    }
    if (size == 0) break;
    DwgExtendedDataBlock block;
    block.application = read_plain_handle(main);
    block.bytes = main.read_bytes(static_cast<std::uint64_t>(size));
    out.extended_data.push_back(std::move(block));
  }
  return out;
}

std::vector<Handle> DwgObjectReader::read_reactors(DwgMergedReader& reader,
                                                   std::int64_t count) const {
  return read_handle_list(reader, count);
}

DwgCommonEntityData DwgObjectReader::read_common_entity_data(DwgMergedReader& r,
                                                             std::uint16_t type_code) const {
  DwgCommonEntityData out;
  // Main-stream fields are read first, in family order; handle-stream fields follow in their own
  // order, using flags saved from the main stream.
  out.common = read_common_data(r, type_code);
  DwgBitReader& main = r.main();
  const bool r12 = family_ <= DwgVersion::AC12;
  const bool from15 = family_ >= DwgVersion::AC15;
  const bool from18 = family_ >= DwgVersion::AC18;
  const bool from21 = family_ >= DwgVersion::AC21;
  const bool from24 = family_ >= DwgVersion::AC24;

  // Main stream.
  out.graphics_present = main.read_bit();
  if (out.graphics_present) {
    const std::int64_t size = from24 ? saturating_cast<std::int64_t>(main.read_bit_long_long())
                                     : std::int64_t{main.read_raw_long()};
    // Only a count the reader accepts at 8 bits per byte is read; zero or less reads no graphics.
    const std::int64_t accepted = r.check_item_count(size, 8);
    out.graphics = accepted > 0 ? main.read_bytes(static_cast<std::uint64_t>(accepted))
                                : std::vector<std::uint8_t>{};
  }
  // AC12 and earlier give the handle stream's position here in a raw long.
  if (r12) r.reposition_handle_reader(main.read_raw_long());
  out.entity_mode = main.read_2bits();
  const std::int64_t reactor_count = r.check_array_count(main.read_bit_long());
  // From AC18 a set bit means no xdictionary handle follows.
  const bool xdictionary_missing = from18 && main.read_bit();
  if (r.release() >= DxfVersion::AC1027) out.has_ds_data = main.read_bit();
  bool linetype_by_layer = true;
  if (r12) {
    linetype_by_layer = main.read_bit();
    // A clear bit in AC12 records means a linetype handle, flagged as 3 like the later 2-bit
    // flags.
    out.linetype_flags = linetype_by_layer ? 0 : 3;
  }
  bool links = false;
  // Through AC15 a clear bit means previous and next entity handles follow.
  if (family_ <= DwgVersion::AC15) links = !main.read_bit();
  bool color_book = false;
  if (from15) {
    const EnColor en = main.read_en_color();
    out.color = en.color;
    out.transparency_kind = static_cast<std::uint8_t>(en.transparency.kind);
    out.transparency_value = en.transparency.value;
    color_book = en.has_color_handle;
  } else {
    out.color = main.read_cm_color();
  }
  out.linetype_scale = main.read_bit_double();
  if (from15) out.linetype_flags = main.read_2bits();
  if (from21) {
    out.material_flags = main.read_2bits();
    out.shadow_flags = main.read_byte();
  }
  if (from15) out.plot_style_flags = main.read_2bits();
  bool full_style = false;
  bool face_style = false;
  bool edge_style = false;
  if (from24) {
    full_style = main.read_bit();
    face_style = main.read_bit();
    edge_style = main.read_bit();
  }
  out.invisible = main.read_bit_short() != 0;
  if (from15) out.line_weight = main.read_byte();

  // Handle stream, in its own fixed order.
  if (out.entity_mode == 0) out.owner = r.read_handle();
  out.reactors = read_reactors(r, reactor_count);
  // Before AC18 an xdictionary handle is always read; a null one is left unset.
  if (!from18) {
    const Handle x = r.read_handle();
    if (x) out.xdictionary = x;
  } else if (!xdictionary_missing) {
    out.xdictionary = r.read_handle();
  }
  if (r12) {
    out.layer = r.read_handle();
    if (!linetype_by_layer) out.linetype = r.read_handle();
  }
  if (links) {
    out.previous_entity = r.read_handle();
    out.next_entity = r.read_handle();
  }
  // The color-book handle follows only from AC18 when the colour said it has one.
  if (from18 && color_book) out.color_book = r.read_handle();
  if (from15) {
    out.layer = r.read_handle();
    // A linetype handle follows only for flag value 3; flags 0 to 2 read none.
    if (out.linetype_flags == 3) out.linetype = r.read_handle();
  }
  if (from21 && out.material_flags == 3) out.material = r.read_handle();
  if (from15 && out.plot_style_flags == 3) out.plot_style = r.read_handle();
  if (full_style) out.full_visual_style = r.read_handle();
  if (face_style) out.face_visual_style = r.read_handle();
  if (edge_style) out.edge_visual_style = r.read_handle();
  return out;
}

// Reads the owner, reactors, xdictionary and, from AC1027, the DS-data bit, after the common data.
DwgCommonNonEntityData DwgObjectReader::read_common_non_entity_data(DwgMergedReader& r,
                                                                    std::uint16_t type_code) const {
  DwgCommonNonEntityData out;
  out.common = read_common_data(r, type_code);
  DwgBitReader& main = r.main();
  if (family_ <= DwgVersion::AC12) r.reposition_handle_reader(main.read_raw_long());
  out.owner = r.read_handle();
  const std::int64_t reactor_count = r.check_array_count(main.read_bit_long());
  out.reactors = read_reactors(r, reactor_count);
  if (family_ < DwgVersion::AC18) {
    const Handle x = r.read_handle();
    if (x) out.xdictionary = x;
  } else if (!main.read_bit()) {
    out.xdictionary = r.read_handle();
  }
  if (r.release() >= DxfVersion::AC1027) out.has_ds_data = main.read_bit();
  return out;
}

}  // namespace draftkit::dwg
