// The layers most associative records start with (the action part, the dependency part, typed
// values and value parameters, handle lists) and the records that hold little more than them:
// actions, networks, variables, dependencies and the dimension-dependency body.
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/associative_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::associative {

namespace {

namespace assoc_detail = entities::detail;

// Both ends are inclusive, so assoc_code_in(c, 320, 369) accepts both 320 and 369.
bool assoc_code_in(std::uint16_t c, std::uint16_t low, std::uint16_t high) {
  return c >= low && c <= high;
}

// The flag bit comes from the main stream and the handle from the handle stream, so one item costs
// at least 1 main bit. That is the minimum passed along with the count.
std::vector<AssocActionDependency> read_assoc_action_dependencies(DwgMergedReader& r) {
  return read_assoc_items<AssocActionDependency>(r, r.read_array_count(), 1, [&r] {
    AssocActionDependency dependency;
    dependency.is_owned = r.read_bit();
    dependency.handle = r.read_handle();
    return dependency;
  });
}

}  // namespace

// The caller supplies the count, unlike the dependency list, which reads its own; the count is
// checked before any handle is read.
std::vector<Handle> read_handle_list(DwgMergedReader& r, std::int32_t count) {
  return read_assoc_items<Handle>(r, r.check_array_count(count), assoc_detail::kMinHandleBits,
                                  [&r] { return r.read_handle(); });
}

// Strips every trailing NUL, so "abc\0\0" becomes "abc" and a text made only of NULs becomes
// empty.
std::string read_assoc_class_text(DwgMergedReader& r) {
  std::string text = r.read_text();
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// The group code is read as a BS and tested as unsigned, so a negative code such as -1 becomes
// 65535 and is read as a handle. Code 0 carries no value. Point and vector codes, and any code no
// branch lists (290, for example), leave the value empty and read nothing. The next field is then
// read from where a value would otherwise have been.
AssocEvalValue read_assoc_eval_value(DwgMergedReader& r) {
  AssocEvalValue out;
  out.group_code = r.read_bit_short();
  const auto c = static_cast<std::uint16_t>(out.group_code);
  if (c == 0) return out;
  if (c >= 32768 || c == 5 || c == 105 || assoc_code_in(c, 320, 369) ||
      assoc_code_in(c, 390, 399)) {
    out.value = AssocEvalValue::HandleValue{r.read_handle()};
  } else if (assoc_code_in(c, 1, 9) || assoc_code_in(c, 100, 102) || assoc_code_in(c, 300, 309) ||
             assoc_code_in(c, 410, 419) || assoc_code_in(c, 430, 439) ||
             assoc_code_in(c, 470, 479) || c == 999 || assoc_code_in(c, 1000, 1009)) {
    out.value = AssocEvalValue::Text{r.read_text()};
  } else if (c == 1070) {
    out.value = AssocEvalValue::Int16{r.read_bit_short()};
  } else if (c == 1071) {
    out.value = AssocEvalValue::Int32{r.read_bit_long()};
  } else if (assoc_code_in(c, 10, 37) || assoc_code_in(c, 110, 139) || assoc_code_in(c, 210, 269) ||
             assoc_code_in(c, 1010, 1039) || assoc_code_in(c, 1043, 1069)) {
    // Points and vectors carry no value here.
  } else if (assoc_code_in(c, 38, 59) || assoc_code_in(c, 140, 149) || assoc_code_in(c, 460, 469) ||
             assoc_code_in(c, 1040, 1042)) {
    out.value = AssocEvalValue::Real{r.read_bit_double()};
  } else if (assoc_code_in(c, 60, 79) || assoc_code_in(c, 170, 179) || assoc_code_in(c, 270, 279) ||
             assoc_code_in(c, 370, 389) || assoc_code_in(c, 400, 409)) {
    out.value = AssocEvalValue::Int16{r.read_bit_short()};
  } else if (assoc_code_in(c, 80, 99) || assoc_code_in(c, 420, 429) || assoc_code_in(c, 440, 459)) {
    out.value = AssocEvalValue::Int32{r.read_bit_long()};
  } else if (assoc_code_in(c, 280, 289)) {
    out.value = AssocEvalValue::Byte{r.read_byte()};
  }
  return out;
}

std::vector<AssocValueParam> read_assoc_value_params(DwgMergedReader& r, std::int32_t count) {
  // A parameter takes at least its three BL, its BL count and a text length.
  return read_assoc_items<AssocValueParam>(r, r.check_array_count(count), 10, [&r] {
    AssocValueParam param;
    param.class_version = r.read_bit_long();
    param.name = r.read_text();
    param.kind = r.read_bit_long();
    // Each parameter reads its own variable count. A variable needs at least the 2 bits of its
    // value's BS code in the main stream, because its handle is in the handle stream.
    param.variables = read_assoc_items<AssocValueParamVariable>(r, r.read_array_count(), 2, [&r] {
      AssocValueParamVariable variable;
      variable.value = read_assoc_eval_value(r);
      variable.handle = r.read_handle();
      return variable;
    });
    param.object = r.read_handle();
    return param;
  });
}

AssocActionData read_assoc_action_part(DwgMergedReader& r) {
  AssocActionData out;
  out.class_version = r.read_bit_short();
  out.status = r.read_bit_long();
  out.owning_network = r.read_handle();
  out.action_body = r.read_handle();
  out.action_index = r.read_bit_long();
  out.max_dependency_index = r.read_bit_long();
  out.dependencies = read_assoc_action_dependencies(r);
  // The owned and value parameters exist from class version 2.
  if (out.class_version > 1) {
    out.owned_params_version = r.read_bit_short();
    // Each list's count is a BL, read right after the list's version short and just before the
    // list itself.
    out.owned_params = read_handle_list(r, r.read_bit_long());
    out.value_params_version = r.read_bit_short();
    out.value_params = read_assoc_value_params(r, r.read_bit_long());
  }
  return out;
}

// The four flags are kept in read order. The name is read only when the bit before it is set;
// otherwise it keeps its default.
AssocDependencyData read_assoc_dependency_part(DwgMergedReader& r) {
  AssocDependencyData out;
  out.class_version = r.read_bit_short();
  out.status = r.read_bit_long();
  for (std::size_t k = 0; k < 4; ++k) out.flags[k] = r.read_bit();
  out.order = r.read_bit_long();
  out.dependent_on = r.read_handle();
  if (r.read_bit()) out.name = r.read_text();
  out.handle_a = r.read_handle();
  out.handle_b = r.read_handle();
  out.handle_c = r.read_handle();
  out.trailing_value = r.read_bit_long();
  return out;
}

// A full action part comes first. owned_count_value is stored and also used as the count of owned
// action handles, so it passes through the count check in read_handle_list.
AssociativeData::Network read_assoc_network(DwgMergedReader& r) {
  AssociativeData::Network out;
  out.action = read_assoc_action_part(r);
  out.network_version = r.read_bit_short();
  out.network_value = r.read_bit_long();
  out.actions = read_assoc_action_dependencies(r);
  out.owned_count_value = r.read_bit_long();
  out.owned_actions = read_handle_list(r, out.owned_count_value);
  return out;
}

AssociativeData::Variable read_assoc_variable(DwgMergedReader& r) {
  AssociativeData::Variable out;
  out.action = read_assoc_action_part(r);
  out.variable_value = r.read_bit_long();
  for (std::string& text : out.texts) text = r.read_text();
  out.variable.value = read_assoc_eval_value(r);
  out.has_extra_text = r.read_bit();
  if (out.has_extra_text) out.extra_text = r.read_text();
  out.second_flag = r.read_bit();
  // Older records end here; one bit is not enough for a BL.
  if (r.main_remaining_bits() >= 2) out.trailing_value = r.read_bit_long();
  return out;
}

AssociativeData::ValueDependency read_assoc_value_dependency(DwgMergedReader& r) {
  AssociativeData::ValueDependency out;
  out.dependency = read_assoc_dependency_part(r);
  out.value_index = r.read_bit_long();
  out.value_name = r.read_text();
  out.variable.value = read_assoc_eval_value(r);
  return out;
}

AssociativeData::DimDependencyBody read_assoc_dim_dependency_body(DwgMergedReader& r) {
  AssociativeData::DimDependencyBody out;
  out.first_value = r.read_bit_short();
  out.second_value = r.read_bit_short();
  out.text = r.read_text();
  out.third_value = r.read_bit_short();
  return out;
}

}  // namespace draftkit::dwg::object_reader::associative
