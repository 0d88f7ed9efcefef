// Associative action parameters: the plain, single-dependency and compound parameter layers and
// the records built on them (point references, paths, faces, vertices, ACIS bodies, views).
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/acis.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/associative_readers.h"

namespace draftkit::dwg::object_reader::associative {

namespace {

// The fewest main bits of a hatch-manager item: two BLL and a BL of their shortest codes.
constexpr std::int64_t kMinHatchManagerItemBits = 3 + 3 + 2;

}  // namespace

// The innermost parameter layer, which every parameter record reads first. Before AC1027 no BL
// sits between the class version and the name, so param_value keeps its default; the tests read
// that default as 0.
AssocActionParamData read_assoc_action_param_part(DwgMergedReader& r, DxfVersion version) {
  AssocActionParamData out;
  out.class_version = r.read_bit_short();
  if (version >= DxfVersion::AC1027) out.param_value = r.read_bit_long();
  out.name = r.read_text();
  return out;
}

AssocSingleParamData read_assoc_single_dependency_param(DwgMergedReader& r, DxfVersion version) {
  AssocSingleParamData out;
  // Each layer reads the layer inside it before its own fields. The stream order is therefore the
  // plain part, then status, handle and trailing BL; reordering these reads would shift every
  // later field.
  out.param = read_assoc_action_param_part(r, version);
  out.status = r.read_bit_long();
  out.dependency_handle = r.read_handle();
  out.trailing_value = r.read_bit_long();
  return out;
}

AssocCompoundParamData read_assoc_compound_param(DwgMergedReader& r, DxfVersion version,
                                                 bool with_child) {
  AssocCompoundParamData out;
  out.param = read_assoc_action_param_part(r, version);
  out.first_version = r.read_bit_short();
  out.second_version = r.read_bit_short();
  // The BL is the handle count and is read before any handle of the list.
  out.params = read_handle_list(r, r.read_bit_long());
  if (with_child) {
    AssocCompoundParamChild child;
    child.version = r.read_bit_short();
    child.id = r.read_bit_long();
    child.handle = r.read_handle();
    // An id of 0 ends the child after its first handle. handle_2, value and handle_3 then keep
    // their defaults, and the point-reference test checks handle_3 as 0.
    if (child.id != 0) {
      child.handle_2 = r.read_handle();
      child.value = r.read_bit_long();
      child.handle_3 = r.read_handle();
    }
    out.child = child;
  }
  return out;
}

AssociativeData::AsmBodyActionParam read_assoc_asm_body_param(DwgMergedReader& r, DwgVersion family,
                                                              DxfVersion version) {
  AssociativeData::AsmBodyActionParam out;
  out.single = read_assoc_single_dependency_param(r, version);
  // The ACIS body sits in the stream between the parameter and the body handle. modeler_version is
  // copied out first because the body is moved into acis_data_from on the next line.
  entities::DwgAcisData body = entities::read_acis_entity(r, family, version, false);
  const std::uint16_t modeler_version = body.modeler_version;
  out.body = entities::acis_data_from(std::move(body), version);
  // Only modeler version 2 and later store a body handle; for 0 or 1, body_handle keeps its
  // default.
  if (modeler_version >= 2) out.body_handle = r.read_handle();
  return out;
}

AssociativeData::ViewRepHatchManager read_assoc_view_rep_hatch_manager(DwgMergedReader& r,
                                                                       DxfVersion version) {
  AssociativeData::ViewRepHatchManager out;
  out.compound = read_assoc_compound_param(r, version, false);
  out.manager_version = r.read_bit_short();
  // Each item takes at least kMinHatchManagerItemBits, that is 8 main bits. A count of 100000
  // behind a short record therefore reserves little, latches a message and yields no items, as the
  // hatch-manager test checks.
  out.items = read_assoc_items<AssocViewRepHatchManagerItem>(
      r, r.read_array_count(), kMinHatchManagerItemBits, [&r] {
        AssocViewRepHatchManagerItem item;
        // Both ids are BLL read from the main stream directly, not through the merged reader.
        item.first_id = r.main().read_bit_long_long();
        item.second_id = r.main().read_bit_long_long();
        item.item_value = r.read_bit_long();
        item.handle = r.read_handle();
        return item;
      });
  return out;
}

AssociativeData::ViewLabelActionParam read_assoc_view_label_param(DwgMergedReader& r,
                                                                  DxfVersion version) {
  AssociativeData::ViewLabelActionParam out;
  out.single = read_assoc_single_dependency_param(r, version);
  out.label_version = r.read_bit_short();
  out.label_value = r.read_bit_short();
  out.offset = r.read_2raw_double();
  out.label_flag = r.read_byte();
  return out;
}

}  // namespace draftkit::dwg::object_reader::associative
