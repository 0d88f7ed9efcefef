#include "draftkit/compound_file/property_set.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "draftkit/compound_file/little_endian.h"
#include "draftkit/compound_file/vba_streams.h"
#include "draftkit/text/code_page.h"

namespace draftkit {
namespace {

using compound::as_records;
using compound::Bytes;
using compound::slice;
using compound::tail;
using compound::u16_at;
using compound::u32_at;
using compound::u64_at;
using Value = CompoundPropertyValue;

constexpr std::uint32_t kMaxCount = 1'000'000;
constexpr std::uint32_t kMaxSections = 64;
constexpr std::uint16_t kDefaultCodePage = 1252;
constexpr std::uint16_t kUtf16CodePage = 1200;

Bytes without_final_zero(Bytes bytes) {
  return !bytes.empty() && bytes.back() == 0 ? bytes.first(bytes.size() - 1) : bytes;
}

std::size_t round_up4(std::size_t n) {
  return (n + 3) & ~std::size_t{3};
}

// The byte count of a fixed-size type, or none for the types with a length of their own.
std::optional<std::size_t> fixed_size(std::uint32_t type) {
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

Value fixed_value(std::uint32_t type, Bytes b) {
  switch (type) {
    case 0:
      return {Value::Empty{}};
    case 1:
      return {Value::Null{}};
    case 2:
      return {Value::Int16{static_cast<std::int16_t>(u16_at(b, 0))}};
    case 3:
    case 10:
      return {Value::Int32{static_cast<std::int32_t>(u32_at(b, 0))}};
    case 4:
      return {Value::Float32{std::bit_cast<float>(u32_at(b, 0))}};
    case 5:
    case 7:
      return {Value::Float64{std::bit_cast<double>(u64_at(b, 0))}};
    case 11:
      return {Value::Bool{u16_at(b, 0) != 0}};
    case 18:
      return {Value::UInt16{u16_at(b, 0)}};
    case 19:
      return {Value::UInt32{u32_at(b, 0)}};
    case 20:
      return {Value::Int64{static_cast<std::int64_t>(u64_at(b, 0))}};
    case 21:
      return {Value::UInt64{u64_at(b, 0)}};
    case 64:
      return {Value::FileTime{u64_at(b, 0)}};
    default: {
      Value::GuidValue guid;
      std::copy_n(b.begin(), guid.value.size(), guid.value.begin());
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
  if (!compound::fits(bytes, offset, 4)) return std::nullopt;
  const std::size_t end = static_cast<std::size_t>(
      std::min<std::uint64_t>(bytes.size(), std::uint64_t{offset} + u32_at(bytes, offset)));
  if (end < offset || end - offset < 8) return std::nullopt;
  const std::uint32_t count = u32_at(bytes, offset + 4);
  if (count > kMaxCount || std::uint64_t{count} * 8 > end - offset - 8) return std::nullopt;

  struct Slot {
    std::uint32_t id;
    std::uint64_t start;
  };
  std::vector<Slot> slots;
  slots.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = offset + 8 + std::size_t{i} * 8;
    slots.push_back({u32_at(bytes, at), std::uint64_t{offset} + u32_at(bytes, at + 4)});
  }
  std::stable_sort(slots.begin(), slots.end(),
                   [](const Slot& a, const Slot& b) { return a.start < b.start; });

  CompoundPropertySet set;
  set.properties.reserve(count);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const std::uint64_t start = slots[i].start;
    const std::uint64_t stop = i + 1 < slots.size() ? slots[i + 1].start : end;
    if (start > end || stop > end || stop < start) return std::nullopt;
    const Bytes value =
        bytes.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(stop - start));
    CompoundProperty property;
    property.id = slots[i].id;
    if (property.id == 0) {
      property.value.value = Value::Dictionary{decode_dictionary(value)};
    } else {
      property.value = decode_property_value(value);
    }
    set.properties.push_back(std::move(property));
  }
  std::stable_sort(
      set.properties.begin(), set.properties.end(),
      [](const CompoundProperty& a, const CompoundProperty& b) { return a.id < b.id; });
  const std::uint16_t code_page = section_code_page(set.properties);
  if (code_page != kDefaultCodePage) {
    for (CompoundProperty& p : set.properties) apply_section_code_page(p.value, code_page);
  }
  return set;
}

}  // namespace

std::string decode_property_text(Bytes bytes, std::uint16_t code_page) {
  if (code_page == kUtf16CodePage) {
    return dxf::LegacyEncoding(dxf::StandardEncoding::Utf16Le).decode(bytes).text;
  }
  return decode_vba_text(bytes, code_page);
}

ScalarValue decode_scalar_value(std::uint32_t type, Bytes bytes) {
  const std::size_t n = bytes.size();
  if (const auto size = fixed_size(type)) {
    if (n >= *size) return {fixed_value(type, bytes), *size};
  } else if (n >= 4 && (type == 30 || type == 31 || type == 65 || type == 71)) {
    const std::uint32_t declared = u32_at(bytes, 0);
    if (type == 30) {
      const Bytes data = slice(bytes, 4, declared);
      Value::CodePageString text;
      text.text = decode_property_text(without_final_zero(data), kDefaultCodePage);
      text.raw = as_records(data);
      return {{std::move(text)}, data.size() + 4};
    }
    if (type == 31) {
      const std::size_t count = std::min<std::size_t>(declared, (n - 4) / 2);
      std::size_t units = 0;
      while (units < count && u16_at(bytes, 4 + units * 2) != 0) ++units;
      return {{Value::Utf16String{dxf::utf16le_to_utf8(bytes.subspan(4, units * 2), false)}},
              count * 2 + 4};
    }
    const Bytes data = slice(bytes, 4, declared);
    if (type == 65) return {{Value::Blob{as_records(data)}}, data.size() + 4};
    Value::ClipboardData clip;
    if (n >= 8) {
      clip.format = static_cast<std::int32_t>(u32_at(bytes, 4));
      clip.data = as_records(tail(data, 4));
    } else {
      clip.data = as_records(data);
    }
    return {{std::move(clip)}, data.size() + 4};
  }
  return {{Value::Raw{type, as_records(bytes)}}, n};
}

CompoundPropertyValue decode_property_value(Bytes bytes) {
  if (bytes.size() < 4) return {Value::Raw{}};
  const std::uint32_t type = u32_at(bytes, 0);
  if ((type & 0x1000U) == 0) return decode_scalar_value(type, bytes.subspan(4)).value;

  Value::Vector vector;
  vector.element_type = static_cast<std::uint16_t>(type & 0x0FFFU);
  if (bytes.size() < 8) return {std::move(vector)};
  // Every element but a zero-sized one takes at least four bytes: the count cannot ask for
  // more elements than that, whatever it claims.
  const std::size_t fits = (bytes.size() - 8 + 3) / 4;
  const std::size_t count = std::min<std::size_t>({u32_at(bytes, 4), kMaxCount, fits});
  vector.values.reserve(count);
  std::size_t pos = 8;
  while (vector.values.size() < count && pos < bytes.size()) {
    ScalarValue element = decode_scalar_value(vector.element_type, bytes.subspan(pos));
    vector.values.push_back(std::move(element.value));
    pos += round_up4(element.used);
  }
  return {std::move(vector)};
}

std::vector<CompoundDictionaryEntry> decode_dictionary(Bytes bytes) {
  std::vector<CompoundDictionaryEntry> entries;
  const std::size_t count = std::min(u32_at(bytes, 0), kMaxCount);
  entries.reserve(std::min(count, bytes.size() / 8));
  std::size_t pos = 4;
  const dxf::LegacyEncoding utf8(dxf::StandardEncoding::Utf8);
  for (std::size_t i = 0; i < count; ++i) {
    if (!compound::fits(bytes, pos, 8)) break;
    const std::uint32_t length = u32_at(bytes, pos + 4);
    if (!compound::fits(bytes, pos + 8, length)) break;
    CompoundDictionaryEntry entry;
    entry.id = u32_at(bytes, pos);
    entry.name = utf8.decode(bytes.subspan(pos + 8, length)).text;
    while (!entry.name.empty() && entry.name.back() == '\0') entry.name.pop_back();
    entries.push_back(std::move(entry));
    pos = round_up4(pos + 8 + length);
  }
  return entries;
}

void apply_section_code_page(CompoundPropertyValue& value, std::uint16_t code_page) {
  if (auto* text = std::get_if<Value::CodePageString>(&value.value)) {
    const std::vector<std::uint8_t> bytes = BinaryRecord::join(text->raw);
    Bytes stored(bytes);
    // A UTF-16 string ends in a zero unit, not a zero byte: dropping one byte would leave half
    // a unit behind, read as U+FFFD.
    if (code_page == kUtf16CodePage && stored.size() >= 2 && stored.size() % 2 == 0 &&
        stored[stored.size() - 1] == 0 && stored[stored.size() - 2] == 0) {
      stored = stored.first(stored.size() - 2);
    } else {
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
  if (bytes.size() < 28 || bytes[0] != 0xFE || bytes[1] != 0xFF) return std::nullopt;
  const std::uint32_t count = u32_at(bytes, 24);
  if (count > kMaxSections || 28 + std::size_t{count} * 20 > bytes.size()) return std::nullopt;
  CompoundPropertySetStream stream;
  stream.version = u16_at(bytes, 2);
  stream.system_identifier = u32_at(bytes, 4);
  std::copy_n(bytes.begin() + 8, stream.clsid.size(), stream.clsid.begin());
  stream.sections.reserve(count);
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::size_t at = 28 + std::size_t{k} * 20;
    auto section = decode_section(bytes, u32_at(bytes, at + 16));
    if (!section) return std::nullopt;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), section->fmtid.size(),
                section->fmtid.begin());
    stream.sections.push_back(std::move(*section));
  }
  return stream;
}

}  // namespace draftkit
