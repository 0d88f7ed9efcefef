// BLOCK_RECORD table records, merged into records of the same name, and the end of their table.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "draftkit/io/dxf/reader/tables/records_readers.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {

// Builds one BLOCK_RECORD from the record's pairs, files its reactor list under its handle, then
// either adds it to target.block_records or, when that name is already stored, merges its handle,
// layout, references and units into the stored record. The RecordContext is not used.
Result<void> read_block_record_record(DxfStreamReader& stream, TablesTarget& target, RecordContext&) {
  BlockRecord record;
  // A record with no code 2 keeps this name, so it lands on, or merges into, the model space
  // record.
  record.name = "*Model_Space";
  std::optional<std::string> group;  // the application group the last "{..." 102 opened
  std::vector<Handle> reactors;
  std::optional<std::vector<std::int16_t>> design_center;
  // Set by code 70 so that a DesignCenter units value never overrides units the record gives
  // itself.
  bool units_seen = false;
  bool true_name_group = false;  // inside the extended data that gives an anonymous name's block
  std::optional<std::string> true_name;
  Result<void> read = for_each_record_pair(stream, [&](DxfCodePair& pair) -> Result<void> {
    switch (pair.raw_code()) {
      case 2:
        record.name = std::string(pair.text());
        break;
      case 5:
        if (const auto h = table_value::handle(pair)) record.handle = *h;
        break;
      case 70:
        units_seen = true;
        if (const auto v = table_value::i16(pair)) record.units = *v;
        break;
      case 280:
        if (const auto v = table_value::flag(pair)) record.explodable = *v;
        break;
      case 281:
        if (const auto v = table_value::flag(pair)) record.scalable = *v;
        break;
      case 310:
        // Each 310 pair's hex text is appended, so several 310 pairs in a row build one preview
        // byte string in file order.
        append_hex_bytes(pair.text(), record.preview);
        break;
      case 340:
        if (const auto h = table_value::handle(pair)) record.layout = *h;
        break;
      case 102:
        // Only a 102 whose text starts with "{" opens a group. Any other 102, such as the closing
        // "}", clears it, so 330 and 331 pairs after a closed group are not taken.
        if (!pair.text().empty() && pair.text().front() == '{') {
          group = std::string(pair.text());
        } else {
          group.reset();
        }
        break;
      case 330:
        // A 330 outside "{ACAD_REACTORS" is ignored here. Only handles inside that group become
        // reactors.
        if (group && *group == "{ACAD_REACTORS") {
          if (const auto h = pair.as_handle()) reactors.push_back(Handle{*h});
        }
        break;
      case 331:
        if (group && *group == "{BLKREFS") {
          if (const auto h = pair.as_handle()) record.references.push_back(Handle{*h});
        }
        break;
      case 1001:
        // Each new 1001 application starts clean: an earlier "DesignCenter Data" list stops
        // collecting, and the true-name flag holds only for the two dynamic-block application
        // names.
        design_center.reset();
        true_name_group = pair.text() == "ACDBDYNAMICBLOCKTRUENAME" || pair.text() == "ACDBDYNAMICBLOCKTRUENAME2";
        break;
      case 1000:
        // "DesignCenter Data" starts a new empty list of 1070 values. Inside a true-name group
        // only the first 1000 text becomes the true name.
        if (pair.text() == "DesignCenter Data") design_center.emplace();
        if (true_name_group && !true_name) true_name = std::string(pair.text());
        break;
      case 1070:
        if (design_center) {
          if (const auto v = table_value::i16(pair)) {
            design_center->push_back(*v);
            // The second 1070 after "DesignCenter Data" is taken as the units, unless a 70 was
            // seen before it. Example: 1070 values 1 then 4 with no 70 give units 4. A 70 that
            // comes later still overwrites this.
            if (design_center->size() == 2 && !units_seen) record.units = (*design_center)[1];
          }
        }
        break;
      default:
        break;
    }
    return {};
  });
  if (!read) return read;

  // A record stored under an anonymous name whose true name is the model space or a paper space
  // is that layout's record: its BLOCK entry and its entities name it by handle.
  if (true_name && !record.is_model_space() && !record.is_paper_space()) {
    // A scratch record holding the true name lets the same model/paper space test decide the
    // rename. Any other true name leaves the anonymous name in place.
    BlockRecord layout;
    layout.name = *true_name;
    if (layout.is_model_space() || layout.is_paper_space()) record.name = std::move(layout.name);
  }

  // Reactor lists are keyed by handle, so a record without one files none. A later record with the
  // same handle replaces the list.
  if (!reactors.empty() && !record.handle.is_null()) {
    target.reactor_lists.insert_or_assign(record.handle, std::move(reactors));
  }
  // Copies are taken before the record is moved into add, because a failed add still needs these
  // values for the merge below.
  const std::string name = record.name;
  const Handle handle = record.handle;
  const Handle layout = record.layout;
  std::vector<Handle> references = record.references;
  const std::int16_t units = record.units;
  if (target.block_records.add(std::move(record))) return {};
  // The name is taken (the default model and paper spaces, or a repeated name): the stored record
  // takes the file's identity and links and keeps its own contents.
  if (BlockRecord* stored = target.block_records.get_mut(name)) {
    // A null handle or layout from the file keeps the stored one. References and units are always
    // replaced, even by an empty list. The listed flags are reset to false.
    if (!handle.is_null()) stored->handle = handle;
    if (!layout.is_null()) stored->layout = layout;
    stored->references = std::move(references);
    stored->units = units;
    stored->anonymous = false;
    stored->has_attributes = false;
    stored->is_xref = false;
    stored->is_xref_overlay = false;
    stored->xref_dependent = false;
    stored->loaded = false;
  }
  return {};
}

void finish_block_record_table(TablesTarget& target, BlockRecordTableStart start) {
  HeaderVariables& header = target.header;
  if (const BlockRecord* model = target.block_records.get("*Model_Space"); model && !model->handle.is_null()) {
    header.MODEL_SPACE_BLOCK_HANDLE = model->handle;
  }
  if (const BlockRecord* paper = target.block_records.get("*Paper_Space"); paper && !paper->handle.is_null()) {
    header.PAPER_SPACE_BLOCK_HANDLE = paper->handle;
  }
  // Neither handle changed, so no layout can hold a stale one and the object scan is skipped.
  if (header.MODEL_SPACE_BLOCK_HANDLE == start.model_space && header.PAPER_SPACE_BLOCK_HANDLE == start.paper_space) {
    return;
  }
  for (auto it = target.objects.begin(); it != target.objects.end(); ++it) {
    Layout* layout = object_as<Layout>(it.value());
    if (layout == nullptr) continue;
    if (layout->block_record == start.model_space) {
      layout->block_record = header.MODEL_SPACE_BLOCK_HANDLE;
    } else if (layout->block_record == start.paper_space) {
      layout->block_record = header.PAPER_SPACE_BLOCK_HANDLE;
    }
  }
}

}  // namespace draftkit::dxf
