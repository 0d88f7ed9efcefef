// The record decoder's frame: entity or object, the common data with its checks, the entity
// common part every entity starts from and the side records every object leaves.

#include "draftkit/io/dwg/builder/builder.h"
#include "draftkit/io/dwg/builder/class_named_objects.h"
#include "draftkit/io/dwg/builder/entity_arms.h"
#include "draftkit/io/dwg/builder/object_arms.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg {

namespace {

bool is_entity_code(std::uint16_t c, const ClassLookups& classes) {
  // Codes from FIRST_CLASS_NUMBER up, compared as signed, are entities only when entity_classes
  // lists them; fixed codes are entities in the two ranges, the single codes named and any code
  // from kFirstOwnTypeCode up.
  if (static_cast<std::int16_t>(c) >= DxfClass::FIRST_CLASS_NUMBER) {
    return classes.entity_classes.contains(c);
  }
  return (c >= kTypeText && c <= kTypeXline) || (c >= kTypeOleframe && c <= kTypeMline) ||
         c == kTypeOle2frame || c == kTypeLwpolyline || c == kTypeHatch ||
         c == kTypeAcadProxyEntity || c >= kFirstOwnTypeCode;
}

EntityCommon entity_common_from(const DecodeContext& context, const DwgCommonEntityData& data,
                                const DwgMergedReader& reader, SlabCursor* slabs) {
  EntityCommon common;
  common.handle = data.common.handle;
  common.line_type_scale = data.linetype_scale;
  // Mode 1 sets the owner to the paper-space block handle and mode 2 to the model-space one; any
  // other mode keeps the owner read from the record.
  switch (data.entity_mode) {
    case 1:
      common.owner_handle = Handle(context.paper_space_block_handle);
      break;
    case 2:
      common.owner_handle = Handle(context.model_space_block_handle);
      break;
    default:
      common.owner_handle = data.owner;
      break;
  }
  common.color = data.color;
  // Kinds 0 to 2 map directly; any larger value becomes ByLayer.
  common.transparency.kind = data.transparency_kind <= 2
                                 ? static_cast<TransparencyKind>(data.transparency_kind)
                                 : TransparencyKind::ByLayer;
  common.transparency.value = data.transparency_value;
  common.invisible = data.invisible;
  // A layer handle missing from the name map leaves the layer named "0".
  if (auto it = context.names->layer_names.find(data.layer.value);
      it != context.names->layer_names.end()) {
    common.layer = it->second;
  } else {
    common.layer.assign(1, '0');  // not = "0": GCC 12 sees an overlap that cannot be
  }
  if (!data.layer.is_null()) common.layer_handle = data.layer;
  common.line_weight = LineWeight::from_index(data.line_weight);
  // Most entities carry none of these links; setting only those present keeps them from
  // allocating the out-of-line block.
  if (!data.reactors.empty()) common.extras_mut().reactors = data.reactors;
  // set_link writes an extras field only when the value is present, so absent links never create
  // the extras block.
  const auto set_link = [&](std::optional<Handle> EntityCommonExtras::*field,
                            const std::optional<Handle>& value) {
    if (value) common.extras_mut().*field = value;
  };
  set_link(&EntityCommonExtras::xdictionary_handle, data.xdictionary);
  set_link(&EntityCommonExtras::color_book_handle, data.color_book);
  set_link(&EntityCommonExtras::material_handle, data.material);
  set_link(&EntityCommonExtras::plot_style_handle, data.plot_style);
  set_link(&EntityCommonExtras::full_visual_style_handle, data.full_visual_style);
  set_link(&EntityCommonExtras::face_visual_style_handle, data.face_visual_style);
  set_link(&EntityCommonExtras::edge_visual_style_handle, data.edge_visual_style);
  // Flags 3 take the name from the linetype map and leave it unchanged if the handle is missing; 2
  // gives Continuous, 1 ByBlock, and any other value leaves the default.
  switch (data.linetype_flags) {
    case 3:
      if (auto it = context.names->linetype_names.find(data.linetype.value);
          it != context.names->linetype_names.end()) {
        common.line_type = it->second;
      }
      break;
    case 2:
      common.line_type = "Continuous";
      break;
    case 1:
      common.line_type = "ByBlock";
      break;
    default:
      break;
  }
  if (!data.linetype.is_null()) common.extras_mut().line_type_handle = data.linetype;
  for (const auto& block : data.common.extended_data) {
    // Undecoded blocks ride in the numbered-text list until the extended-data pass decodes them.
    common.extras_mut().xdata.pairs.emplace_back(block.application.value,
                                    std::string(block.bytes.begin(), block.bytes.end()));
  }
  if (data.graphics) common.extras_mut().graphics_data = *data.graphics;
  // Keeps the raw entity mode, narrowed to a byte.
  common.space = static_cast<std::uint8_t>(data.entity_mode);
  common.ds_data_flag = data.has_ds_data ? 1 : 0;
  common.material_flags = data.material_flags;
  common.shadow_flags = data.shadow_flags;
  common.plot_style_flags = data.plot_style_flags;

  // Only when raw entity records are requested: the merged bytes, their handle stream size and the
  // release byte, allocated through the chunk's slab cursor.
  if (context.entity_raw_records) {
    auto raw = make_shared_in<RawRecord>(slabs);
    raw->bytes = reader.raw_merged_data();
    raw->size = raw_record_size(context, reader, raw->bytes.size());
    raw->version = context.reader->release().byte();
    common.raw_record = std::move(raw);
  }
  return common;
}

void decode_entity(const DecodeContext& context, std::uint64_t expected_handle,
                   std::uint16_t raw_type, std::uint16_t type, DwgMergedReader& reader,
                   DecodedChunk& chunk) {
  const DwgCommonEntityData data = context.reader->read_common_entity_data(reader, type);
  // A mismatch is recorded only if the main stream has no error yet, so an earlier error is kept;
  // either way the record stops at the next check.
  if (data.common.handle.value != expected_handle && !reader.main().has_error()) {
    reader.main().record_error("DWG entity handle disagrees with handle map");
  }
  if (reader.has_error()) return;
  const DwgVersion family = context.reader->family();
  // In the AC12 and AC15 families each entity links to its next entity; without an explicit next
  // handle the link is the handle plus one, saturating at the top instead of wrapping.
  if (family == DwgVersion::AC12 || family == DwgVersion::AC15) {
    const std::uint64_t h = data.common.handle.value;
    const std::uint64_t next = data.next_entity ? data.next_entity->value : saturating_add(h, 1);
    // A later record for the same handle replaces the link.
    chunk.next_entity_links.insert_or_assign(h, next);
  }
  decode_entity_arm(context, raw_type, type, reader,
                    entity_common_from(context, data, reader, chunk.slabs), data, chunk);
}

void decode_object(const DecodeContext& context, std::uint64_t expected_handle,
                   std::uint16_t raw_type, std::uint16_t type, DwgMergedReader& reader,
                   DecodedChunk& chunk) {
  DwgCommonNonEntityData data = context.reader->read_common_non_entity_data(reader, type);
  if (data.common.handle.value != expected_handle && !reader.main().has_error()) {
    reader.main().record_error("DWG object handle disagrees with handle map");
  }
  if (reader.has_error()) return;
  const std::uint64_t h = data.common.handle.value;
  // These side records are added before the body is decoded; if the body fails, decode_chunk's
  // roll_back takes them out again.
  if (data.has_ds_data) chunk.ds_flagged.push_back(h);
  if (!data.common.extended_data.empty()) {
    RawExtendedDataList list;
    list.reserve(data.common.extended_data.size());
    for (auto& block : data.common.extended_data) {
      list.emplace_back(block.application.value, std::move(block.bytes));
    }
    chunk.extended_data.emplace_back(h, std::move(list));
  }
  if (data.xdictionary) chunk.xdictionary_links.emplace_back(h, data.xdictionary->value);
  if (!data.reactors.empty()) chunk.reactor_links.emplace_back(h, data.reactors);

  // The fixed object arms get the first chance; a type none of them takes goes to the class-named
  // object path.
  if (decode_object_arm(context, type, reader, data, chunk)) return;
  decode_class_named_object(context, raw_type, type, reader, data, chunk);
}

}  // namespace

void decode_record(const DecodeContext& context, std::uint64_t expected_handle,
                   std::uint16_t raw_type, std::uint16_t type, DwgMergedReader& reader,
                   DecodedChunk& chunk) {
  if (is_entity_code(type, *context.classes)) {
    decode_entity(context, expected_handle, raw_type, type, reader, chunk);
    return;
  }
  // Table records return without reading anything more in this pass.
  if (is_table_type_code(type)) return;  // table records belong to pass 1
  decode_object(context, expected_handle, raw_type, type, reader, chunk);
}

std::uint64_t raw_record_size(const DecodeContext& context, const DwgMergedReader& reader,
                              std::size_t byte_count) {
  // Bits from the handle stream start to the end of the bytes, e.g. 50 bytes with the start at bit
  // 300 give 100; 0 before AC24 or when the start lies outside 0..total.
  if (context.reader->family() < DwgVersion::AC24) return 0;
  const std::int64_t total = static_cast<std::int64_t>(byte_count) * 8;
  const std::int64_t start = reader.handle_stream_start();
  return start >= 0 && start <= total ? static_cast<std::uint64_t>(total - start) : 0;
}

}  // namespace draftkit::dwg
