#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/dictionary_readers.h"

#include <algorithm>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::objects {

namespace {

using entities::detail::more_items;
using entities::detail::reserve_items;

// The least an entry can take of the main stream: a handle's code byte (in records without a
// handle stream) or a text's length code. Only a bound for the up-front reservation.
constexpr std::int64_t kMinEntryBits = 8;

std::vector<DictionaryEntry> read_entries(DwgMergedReader& r, std::int64_t count) {
  std::vector<DictionaryEntry> out;
  reserve_items(out, count, kMinEntryBits, r);
  for (std::int64_t k = 0; more_items(r, k, count); ++k) {
    DictionaryEntry e;
    e.name = trim_entry_name(r.read_text());
    e.handle = r.read_handle();
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace

std::string trim_entry_name(std::string name) {
  // Every byte of a multi-byte UTF-8 sequence is 0x80 or above, so a byte below 0x20 is always a
  // whole C0 control character.
  const auto cut = std::find_if(name.begin(), name.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  name.erase(cut, name.end());
  return name;
}

DwgDictionaryData read_dictionary(DwgMergedReader& r, DwgVersion family) {
  DwgDictionaryData d;
  const std::int64_t count = r.read_array_count();
  if (r.release() == DxfVersion::AC1014) {
    d.hard_owner = r.read_byte() != 0;
  } else if (family >= DwgVersion::AC15) {
    d.cloning_flag = static_cast<std::uint16_t>(r.read_bit_short());
    d.hard_owner = r.read_byte() != 0;
  }
  d.entries = read_entries(r, count);
  return d;
}

DwgDictionaryWithDefaultData read_dictionary_with_default(DwgMergedReader& r) {
  DwgDictionaryWithDefaultData d;
  const std::int64_t count = r.read_array_count();
  d.cloning_flag = static_cast<std::uint16_t>(r.read_bit_short());
  d.hard_owner = r.read_byte() != 0;
  d.entries = read_entries(r, count);
  d.default_entry = r.read_handle();
  return d;
}

DwgDictionaryVariableData read_dictionary_variable(DwgMergedReader& r) {
  DwgDictionaryVariableData d;
  d.schema_number = r.read_byte();
  d.value = r.read_text();
  return d;
}

DwgGroupData read_group(DwgMergedReader& r) {
  DwgGroupData d;
  d.description = r.read_text();
  d.unnamed = static_cast<std::uint16_t>(r.read_bit_short());
  d.selectable = r.read_bit_short() != 0;
  const std::int64_t count = r.read_array_count();
  reserve_items(d.entities, count, kMinEntryBits, r);
  for (std::int64_t k = 0; more_items(r, k, count); ++k) d.entities.push_back(r.read_handle());
  return d;
}

DwgSortEntitiesTableData read_sort_entities_table(DwgMergedReader& r) {
  DwgSortEntitiesTableData d;
  const std::int64_t count = r.read_array_count();
  // Every sort handle comes from the main stream, before any handle-stream reference.
  reserve_items(d.entries, count, kMinEntryBits, r);
  for (std::int64_t k = 0; more_items(r, k, count); ++k) {
    d.entries.push_back({r.read_main_handle(), Handle()});
  }
  d.block = r.read_handle();
  for (std::size_t k = 0; k < d.entries.size() && !r.has_error(); ++k) {
    d.entries[k].entity = r.read_handle();
  }
  return d;
}

DwgScaleData read_scale(DwgMergedReader& r) {
  DwgScaleData d;
  d.flag = static_cast<std::uint16_t>(r.read_bit_short());
  d.name = r.read_text();
  d.paper_units = r.read_bit_double();
  d.drawing_units = r.read_bit_double();
  d.unit_scale = r.read_bit();
  return d;
}

}  // namespace draftkit::dwg::object_reader::objects
