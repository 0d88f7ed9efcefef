// The post-read passes over the extended data the builder leaves undecoded: FIELD objects get
// theirs decoded, and block records of AC1018 and earlier take their insertion units from the
// "DesignCenter Data" group.
#include <algorithm>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "draftkit/io/dwg/builder/builder.h"
#include "draftkit/io/dwg/driver/dwg_read_driver.h"

namespace draftkit::dwg {

namespace {

bool is_field_object(const CadDocument& document, Handle handle) {
  auto it = document.objects.find(handle);
  return it != document.objects.end() && object_as<Field>(it->second) != nullptr;
}

// The group's values when it is a "DesignCenter Data" group of the "ACAD" application: its
// units value, else none.
std::optional<std::int16_t> design_center_units(std::uint64_t acad,
                                                const std::pair<std::uint64_t, std::vector<std::uint8_t>>& group) {
  if (group.first != acad) return std::nullopt;
  const auto values = parse_xdata_values(group.second, false);
  if (!values || values->size() < 4) return std::nullopt;
  const auto* name = (*values)[0].get_if<XDataValue::String>();
  const auto* units = (*values)[3].get_if<XDataValue::Integer16>();
  if (name == nullptr || name->value != "DesignCenter Data" ||
      (*values)[1].get_if<XDataValue::ControlString>() == nullptr ||
      (*values)[2].get_if<XDataValue::Integer16>() == nullptr || units == nullptr) {
    return std::nullopt;
  }
  return units->value;
}

}  // namespace

void decode_field_xdata(CadDocument& document) {
  // Without a FIELD the pass below would rebuild the map as it is: the objects are far fewer
  // than the entries.
  const bool has_field = std::any_of(document.objects.begin(), document.objects.end(),
                                     [](const auto& entry) {
                                       return object_as<Field>(entry.second) != nullptr;
                                     });
  if (!has_field) return;
  // The first application-id record of each handle names the application.
  absl::flat_hash_map<std::uint64_t, const std::string*> app_names;
  for (const auto& [key, app] : document.app_ids) app_names.try_emplace(app.handle.value, &app.name);
  const bool unicode = document.version >= DxfVersion::AC1021;
  // Each FIELD's entry is taken out and, when groups stay undecoded, put back: behind every
  // other entry, in the order the FIELDs were met. The map is rebuilt once in that order rather
  // than erased from entry by entry.
  HandleMap<RawExtendedDataList> rest;
  std::vector<std::pair<Handle, RawExtendedDataList>> put_back;
  std::vector<std::pair<Handle, ExtendedData>> decoded;
  for (auto it = document.raw_extended_data.begin(); it != document.raw_extended_data.end(); ++it) {
    if (!is_field_object(document, it->first)) {
      rest.insert_or_assign(it->first, std::move(it.value()));
      continue;
    }
    ExtendedData data;
    RawExtendedDataList kept;
    for (auto& group : it.value()) {
      auto name = app_names.find(group.first);
      auto values = parse_xdata_values(group.second, unicode);
      if (name != app_names.end() && values) {
        data.add_record({*name->second, std::move(*values)});
      } else {
        kept.push_back(std::move(group));
      }
    }
    if (!kept.empty()) put_back.emplace_back(it->first, std::move(kept));
    decoded.emplace_back(it->first, std::move(data));
  }
  for (auto& [handle, groups] : put_back) rest.insert_or_assign(handle, std::move(groups));
  document.raw_extended_data = std::move(rest);
  for (auto& [handle, data] : decoded) {
    auto it = document.objects.find(handle);
    if (it == document.objects.end()) continue;
    if (Field* field = object_as<Field>(it.value())) field->extended_data = std::move(data);
  }
}

void decode_block_units_xdata(CadDocument& document) {
  if (document.version > DxfVersion::AC1018) return;
  const AppId* acad_app = document.app_ids.get("ACAD");
  if (acad_app == nullptr) return;
  const std::uint64_t acad = acad_app->handle.value;
  absl::flat_hash_set<Handle> emptied;
  document.block_records.for_each_mut([&](BlockRecord& block) {
    auto it = document.raw_extended_data.find(block.handle);
    if (it == document.raw_extended_data.end()) return;
    RawExtendedDataList& groups = it.value();
    RawExtendedDataList left;
    for (auto& group : groups) {
      if (const auto units = design_center_units(acad, group)) {
        if (block.units == 0) block.units = *units;
      } else {
        left.push_back(std::move(group));
      }
    }
    groups = std::move(left);
    if (groups.empty()) emptied.insert(block.handle);
  });
  if (emptied.empty()) return;
  // One rebuild keeps the other entries' order without erasing entry by entry.
  HandleMap<RawExtendedDataList> rest;
  for (auto it = document.raw_extended_data.begin(); it != document.raw_extended_data.end(); ++it) {
    if (!emptied.contains(it->first)) rest.insert_or_assign(it->first, std::move(it.value()));
  }
  document.raw_extended_data = std::move(rest);
}

}  // namespace draftkit::dwg
