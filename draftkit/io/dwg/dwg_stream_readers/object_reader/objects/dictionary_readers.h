// Body readers of the container-like objects: dictionaries (plain and with a default entry),
// dictionary variables, groups, draw-order tables and annotation scales.
//
// Each takes the record's merged reader standing just after the common non-entity data, reads
// the object's own fields in file order and returns a plain record. None fails: short data reads
// as zeros with the first message latched in the merged reader, and a count the record cannot
// hold gives an empty list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/types/handle.h"

namespace draftkit::dwg::object_reader::objects {

struct DictionaryEntry {
  std::string name;  // cut at its first control character
  Handle handle;
  friend bool operator==(const DictionaryEntry&, const DictionaryEntry&) = default;
};

// DICTIONARY
struct DwgDictionaryData {
  std::vector<DictionaryEntry> entries;  // file order; empty and repeated names kept
  std::uint16_t cloning_flag = 0;
  bool hard_owner = false;
  friend bool operator==(const DwgDictionaryData&, const DwgDictionaryData&) = default;
};

// ACDBDICTIONARYWDFLT
struct DwgDictionaryWithDefaultData {
  std::vector<DictionaryEntry> entries;
  Handle default_entry;
  std::uint16_t cloning_flag = 0;
  bool hard_owner = false;
  friend bool operator==(const DwgDictionaryWithDefaultData&,
                         const DwgDictionaryWithDefaultData&) = default;
};

// DICTIONARYVAR: its name is the key under which a dictionary lists it.
struct DwgDictionaryVariableData {
  std::string value;
  std::uint8_t schema_number = 0;
  friend bool operator==(const DwgDictionaryVariableData&,
                         const DwgDictionaryVariableData&) = default;
};

// GROUP
struct DwgGroupData {
  std::string description;
  std::vector<Handle> entities;
  std::uint16_t unnamed = 0;  // as read; 1 = unnamed
  bool selectable = false;
  friend bool operator==(const DwgGroupData&, const DwgGroupData&) = default;
};

struct SortEntitiesEntry {
  Handle sort_handle;  // the entity's place in the draw order
  Handle entity;
  friend bool operator==(const SortEntitiesEntry&, const SortEntitiesEntry&) = default;
};

// SORTENTSTABLE
struct DwgSortEntitiesTableData {
  std::vector<SortEntitiesEntry> entries;
  Handle block;  // the block record whose entities the table orders
  friend bool operator==(const DwgSortEntitiesTableData&,
                         const DwgSortEntitiesTableData&) = default;
};

// SCALE
struct DwgScaleData {
  std::string name;
  double paper_units = 0.0;
  double drawing_units = 0.0;
  std::uint16_t flag = 0;
  bool unit_scale = false;
  friend bool operator==(const DwgScaleData&, const DwgScaleData&) = default;
};

// `name` up to its first character below U+0020; unchanged when it has none.
std::string trim_entry_name(std::string name);

DwgDictionaryData read_dictionary(DwgMergedReader& r, DwgVersion family);
DwgDictionaryWithDefaultData read_dictionary_with_default(DwgMergedReader& r);
DwgDictionaryVariableData read_dictionary_variable(DwgMergedReader& r);
DwgGroupData read_group(DwgMergedReader& r);
DwgSortEntitiesTableData read_sort_entities_table(DwgMergedReader& r);
DwgScaleData read_scale(DwgMergedReader& r);

}  // namespace draftkit::dwg::object_reader::objects
