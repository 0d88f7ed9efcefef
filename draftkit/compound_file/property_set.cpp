/*
 * Decodes property-set streams. A stream is a header with a byte-order mark and a section list;
 * each section holds a size, a count and (id, offset) pairs, followed by typed values.
 * CompoundPropertySetStream::decode reads the header and passes each section offset to
 * decode_section. decode_section orders the pairs by offset so that each value runs up to the next
 * one, and decodes values through decode_property_value and decode_scalar_value, using
 * decode_dictionary for id 0. It then sorts the properties by id and decodes code-page strings
 * again with the code page that property 1 names. Counts are capped and every length is checked
 * against the bytes before use.
 */
#include "draftkit/compound_file/property_set.h"

#include <algorithm>
#include <utility>

#include "draftkit/compound_file/vba_streams.h"
#include "draftkit/text/code_page.h"
#include "draftkit/types/byte_cursor.h"

namespace draftkit {
namespace {

using Bytes = std::span<const std::uint8_t>;
using Value = CompoundPropertyValue;

// Cap on property, vector-element and dictionary counts, so a corrupt count cannot force a huge
// reservation.
constexpr std::uint32_t kMaxCount = 1'000'000;
// A stream declaring 65 or more sections is rejected.
constexpr std::uint32_t kMaxSections = 64;
// Strings are first decoded in this code page; a section that names another code page decodes them
// again.
constexpr std::uint16_t kDefaultCodePage = 1252;
constexpr std::uint16_t kUtf16CodePage = 1200;

// Drops one terminating zero byte if present, and only one.
Bytes without_final_zero(Bytes bytes) {
  return !bytes.empty() && bytes.back() == 0 ? bytes.first(bytes.size() - 1) : bytes;
}

// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8.
std::size_t round_up4(std::size_t n) {
  return (n + 3) & ~std::size_t{3};
}

// The byte count of a fixed-size type, or none for the types with a length of their own.
std::optional<std::size_t> fixed_size(std::uint32_t type) {
  // Types 0 and 1 take no bytes and type 72 takes 16; any type not listed has a length prefix or
  // is unknown.
  switch (type) {
    case 0:
    case 1:
      return 0;
    case 2:
    case 11:
    case 18:
      return 2;
    case 3:
    case 4:
    case 10:
    case 19:
      return 4;
    case 5:
    case 7:
    case 20:
    case 21:
    case 64:
      return 8;
    case 72:
      return 16;
    default:
      return std::nullopt;
  }
}

// Callers pass only a type known to fixed_size and enough bytes for it, so the default case is
// type 72, a 16-byte GUID.
Value fixed_value(std::uint32_t type, Bytes b) {
  ByteCursor c(b);
  switch (type) {
    case 0:
      return {Value::Empty{}};
    case 1:
      return {Value::Null{}};
    case 2:
      return {Value::Int16{c.i16()}};
    case 3:
    case 10:
      return {Value::Int32{c.i32()}};
    case 4:
      return {Value::Float32{c.f32()}};
    case 5:
    case 7:
      return {Value::Float64{c.f64()}};
    case 11:
      return {Value::Bool{c.u16() != 0}};
    case 18:
      return {Value::UInt16{c.u16()}};
    case 19:
      return {Value::UInt32{c.u32()}};
    case 20:
      return {Value::Int64{c.i64()}};
    case 21:
      return {Value::UInt64{c.u64()}};
    case 64:
      return {Value::FileTime{c.u64()}};
    default: {
      Value::GuidValue guid;
      std::ranges::copy(c.take(guid.value.size()), guid.value.begin());
      return {guid};
    }
  }
}

// The code page property 1 names, when it holds one.
std::uint16_t section_code_page(const std::vector<CompoundProperty>& properties) {
  for (const CompoundProperty& p : properties) {
    if (p.id != 1) continue;
    const auto& v = p.value.value;
    if (const auto* i = std::get_if<Value::Int16>(&v); i && i->value >= 0) {
      return static_cast<std::uint16_t>(i->value);
    }
    if (const auto* u = std::get_if<Value::UInt16>(&v)) return u->value;
    if (const auto* i = std::get_if<Value::Int32>(&v); i && i->value >= 0 && i->value < 0x10000) {
      return static_cast<std::uint16_t>(i->value);
    }
    if (const auto* u = std::get_if<Value::UInt32>(&v); u && u->value < 0x10000) {
      return static_cast<std::uint16_t>(u->value);
    }
    break;
  }
  return kDefaultCodePage;
}

// One section at `offset`; none when its size or property list does not fit.
std::optional<CompoundPropertySet> decode_section(Bytes bytes, std::size_t offset) {
  ByteCursor c(bytes, offset);
  // The size covers the whole section, including the size and count words themselves.
  const std::uint32_t size = c.u32();
  if (!c.ok()) return std::nullopt;
  // The end is clipped to the buffer, so an oversized section still decodes the bytes that are
  // there; an offset beyond the buffer makes end < offset.
  const std::size_t end = static_cast<std::size_t>(
      std::min<std::uint64_t>(bytes.size(), std::uint64_t{offset} + size));
  if (end < offset || end - offset < 8) return std::nullopt;
  const std::uint32_t count = c.u32();
  // Each pair takes 8 bytes after the 8-byte head; for example, a 24-byte section holds at most 2
  // pairs.
  if (count > kMaxCount || std::uint64_t{count} * 8 > end - offset - 8) return std::nullopt;

  struct Slot {
    std::uint32_t id;
    std::uint64_t start;
  };
  std::vector<Slot> slots;
  slots.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t id = c.u32();
    // Offsets are relative to the section start; widening to 64 bits keeps the sum from wrapping.
    slots.push_back({id, std::uint64_t{offset} + c.u32()});
  }
  // Values store no length here: each one runs to the next value's start, or to the section end
  // for the last. The pairs are therefore ordered by offset, and the stable sort keeps equal
  // offsets in stored order.
  std::stable_sort(slots.begin(), slots.end(),
                   [](const Slot& a, const Slot& b) { return a.start < b.start; });

  CompoundPropertySet set;
  set.properties.reserve(count);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const std::uint64_t start = slots[i].start;
    const std::uint64_t stop = i + 1 < slots.size() ? slots[i + 1].start : end;
    // A start beyond the clipped end rejects the whole section, not just this property.
    if (start > end || stop > end || stop < start) return std::nullopt;
    const Bytes value =
        bytes.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(stop - start));
    CompoundProperty property;
    property.id = slots[i].id;
    // Id 0 is the dictionary, which has no type word.
    if (property.id == 0) {
      property.value.value = Value::Dictionary{decode_dictionary(value)};
    } else {
      property.value = decode_property_value(value);
    }
    set.properties.push_back(std::move(property));
  }
  // The stable sort leaves properties with a duplicate id in offset order.
  std::stable_sort(
      set.properties.begin(), set.properties.end(),
      [](const CompoundProperty& a, const CompoundProperty& b) { return a.id < b.id; });
  const std::uint16_t code_page = section_code_page(set.properties);
  // The strings are already decoded as 1252, so only another code page needs the second pass.
  if (code_page != kDefaultCodePage) {
    for (CompoundProperty& p : set.properties) apply_section_code_page(p.value, code_page);
  }
  return set;
}

}  // namespace

// 1200 is decoded as UTF-16LE; every other code page goes through decode_vba_text.
std::string decode_property_text(Bytes bytes, std::uint16_t code_page) {
  if (code_page == kUtf16CodePage) {
    return dxf::LegacyEncoding(dxf::StandardEncoding::Utf16Le).decode(bytes).text;
  }
  return decode_vba_text(bytes, code_page);
}

// The byte count in used tells vector decoding where the next element starts. Fixed types report
// their size; length-prefixed types report 4 plus the bytes taken. For example, type 30 with
// length 5 uses 9 bytes, rounded up to 12 by the caller.
ScalarValue decode_scalar_value(std::uint32_t type, Bytes bytes) {
  const std::size_t n = bytes.size();
  if (const auto size = fixed_size(type)) {
    if (n >= *size) return {fixed_value(type, bytes), *size};
  } else if (n >= 4 && (type == 30 || type == 31 || type == 65 || type == 71)) {
    ByteCursor c(bytes);
    const std::uint32_t declared = c.u32();
    if (type == 30) {
      // A declared length past the bytes is cut to what remains.
      const Bytes data = c.take(std::min<std::size_t>(declared, c.remaining()));
      Value::CodePageString text;
      // Decoded as 1252 for now. raw keeps the bytes, terminator included, so that
      // apply_section_code_page can decode them again.
      text.text = decode_property_text(without_final_zero(data), kDefaultCodePage);
      text.raw = BinaryRecord::split(data, kBinaryRecordSize);
      return {{std::move(text)}, data.size() + 4};
    }
    if (type == 31) {
      // The length counts 16-bit units, capped at what the bytes hold. The text stops at the first
      // zero unit, but used still covers the declared count: for a length of 3 with units A, B, 0,
      // the text is "AB" and used is 10.
      const std::size_t count = std::min<std::size_t>(declared, (n - 4) / 2);
      std::size_t units = 0;
      while (units < count && c.u16() != 0) ++units;
      return {{Value::Utf16String{dxf::utf16le_to_utf8(bytes.subspan(4, units * 2), false)}},
              count * 2 + 4};
    }
    // Blob (65) and clipboard data (71) share this length-prefixed read.
    const Bytes data = c.take(std::min<std::size_t>(declared, c.remaining()));
    if (type == 65) {
      return {{Value::Blob{BinaryRecord::split(data, kBinaryRecordSize)}}, data.size() + 4};
    }
    Value::ClipboardData clip;
    // The format is read only when the input has at least 8 bytes; below that, everything taken
    // stays data.
    if (n >= 8) {
      // The format is the four bytes after the length, whatever length the data declares.
      clip.format = ByteCursor(bytes, 4).i32();
      clip.data =
          BinaryRecord::split(data.size() > 4 ? data.subspan(4) : Bytes{}, kBinaryRecordSize);
    } else {
      clip.data = BinaryRecord::split(data, kBinaryRecordSize);
    }
    return {{std::move(clip)}, data.size() + 4};
  }
  // Unknown types, and fixed types with too few bytes, keep all their bytes as Raw. used is then
  // every byte, which ends a vector after this element.
  return {{Value::Raw{type, BinaryRecord::split(bytes, kBinaryRecordSize)}}, n};
}

CompoundPropertyValue decode_property_value(Bytes bytes) {
  // Under 4 bytes there is no type word, and the result is an empty Raw.
  if (bytes.size() < 4) return {Value::Raw{}};
  ByteCursor c(bytes);
  const std::uint32_t type = c.u32();
  // Bit 0x1000 marks a vector; otherwise the rest of the bytes is one scalar.
  if ((type & 0x1000U) == 0) return decode_scalar_value(type, bytes.subspan(4)).value;

  Value::Vector vector;
  vector.element_type = static_cast<std::uint16_t>(type & 0x0FFFU);
  if (bytes.size() < 8) return {std::move(vector)};
  // Every element but a zero-sized one takes at least four bytes: the count cannot ask for
  // more elements than that, whatever it claims.
  const std::size_t fits = (bytes.size() - 8 + 3) / 4;
  const std::size_t count = std::min<std::size_t>({c.u32(), kMaxCount, fits});
  vector.values.reserve(count);
  std::size_t pos = 8;
  // A zero-sized element never advances pos, so for those the count, capped by fits, is what ends
  // the loop.
  while (vector.values.size() < count && pos < bytes.size()) {
    ScalarValue element = decode_scalar_value(vector.element_type, bytes.subspan(pos));
    vector.values.push_back(std::move(element.value));
    // Each element starts on a four-byte boundary.
    pos += round_up4(element.used);
  }
  return {std::move(vector)};
}

std::vector<CompoundDictionaryEntry> decode_dictionary(Bytes bytes) {
  std::vector<CompoundDictionaryEntry> entries;
  ByteCursor c(bytes);
  const std::size_t count = std::min(c.u32(), kMaxCount);
  // Each entry needs at least 8 bytes, so the reservation is bounded by the input.
  entries.reserve(std::min(count, bytes.size() / 8));
  const dxf::LegacyEncoding utf8(dxf::StandardEncoding::Utf8);
  for (std::size_t i = 0; i < count; ++i) {
    CompoundDictionaryEntry entry;
    entry.id = c.u32();
    const std::uint32_t length = c.u32();
    const Bytes name = c.take(length);
    // An entry whose name runs past the end ends the list; the entries before it are kept.
    if (!c.ok()) break;
    // Names are decoded as UTF-8 with trailing zeros stripped, and apply_section_code_page leaves
    // dictionaries untouched.
    entry.name = utf8.decode(name).text;
    while (!entry.name.empty() && entry.name.back() == '\0') entry.name.pop_back();
    entries.push_back(std::move(entry));
    // Each entry starts on a four-byte boundary.
    c.skip(round_up4(c.offset()) - c.offset());
  }
  return entries;
}

void apply_section_code_page(CompoundPropertyValue& value, std::uint16_t code_page) {
  if (auto* text = std::get_if<Value::CodePageString>(&value.value)) {
    // The text is decoded again from the stored bytes, not converted from the earlier 1252 text.
    const std::vector<std::uint8_t> bytes = BinaryRecord::join(text->raw);
    Bytes stored(bytes);
    // A UTF-16 string ends in a zero unit, not a zero byte: dropping one byte would leave half
    // a unit behind, read as U+FFFD.
    if (code_page == kUtf16CodePage && stored.size() >= 2 && stored.size() % 2 == 0 &&
        stored[stored.size() - 1] == 0 && stored[stored.size() - 2] == 0) {
      stored = stored.first(stored.size() - 2);
    } else {
      // For any other code page, or an odd length, one terminating zero byte is dropped.
      stored = without_final_zero(stored);
    }
    text->text = decode_property_text(stored, code_page);
    text->code_page = code_page;
  } else if (auto* vector = std::get_if<Value::Vector>(&value.value)) {
    for (CompoundPropertyValue& element : vector->values) {
      apply_section_code_page(element, code_page);
    }
  }
}

std::optional<CompoundPropertySetStream> CompoundPropertySetStream::decode(Bytes bytes) {
  // 28 bytes: the byte-order mark FE FF, version, system identifier, 16-byte CLSID and section
  // count.
  if (bytes.size() < 28 || bytes[0] != 0xFE || bytes[1] != 0xFF) return std::nullopt;
  ByteCursor c(bytes, 2);
  CompoundPropertySetStream stream;
  stream.version = c.u16();
  stream.system_identifier = c.u32();
  std::ranges::copy(c.take(stream.clsid.size()), stream.clsid.begin());
  const std::uint32_t count = c.u32();
  // Each section entry is a 16-byte format id and a 4-byte offset; for example, 2 sections need 28
  // + 40 = 68 bytes.
  if (count > kMaxSections || 28 + std::size_t{count} * 20 > bytes.size()) return std::nullopt;
  stream.sections.reserve(count);
  for (std::uint32_t k = 0; k < count; ++k) {
    // Each section's format id and the offset of its bytes.
    const Bytes fmtid = c.take(16);
    auto section = decode_section(bytes, c.u32());
    // One section that does not fit rejects the whole stream.
    if (!section) return std::nullopt;
    // The format id is copied after decoding, because decode_section does not see it.
    std::ranges::copy(fmtid.first(section->fmtid.size()), section->fmtid.begin());
    stream.sections.push_back(std::move(*section));
  }
  return stream;
}

}  // namespace draftkit
