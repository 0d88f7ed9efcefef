/*
 * Walks an AssociativeData value and passes each Handle it stores, by reference, to a caller's
 * callback, which may rewrite it in place. visit_references picks a branch per kind at compile
 * time, and shared sub-records such as the action header, dependency header, action body, compound
 * and single parameters and array items each have one helper that several kinds reuse. Optional
 * handles are visited only when present. A kind that matches no earlier branch must be listed in
 * the final static_assert as handle-free, or the build fails.
 */
#include "draftkit/objects/associative/associative_data.h"

#include <type_traits>

namespace draftkit {
namespace {

using Visit = absl::FunctionRef<void(Handle&)>;

void visit_all(std::vector<Handle>& handles, Visit visit) {
  for (Handle& h : handles) visit(h);
}

void visit_eval(AssocEvalValue& value, Visit visit) {
  // Only the HandleValue alternative holds a handle; every other value is left untouched.
  if (auto* h = std::get_if<AssocEvalValue::HandleValue>(&value.value)) visit(h->value);
}

void visit_variable(AssocValueParamVariable& variable, Visit visit) {
  visit(variable.handle);
  visit_eval(variable.value, visit);
}

void visit_value_params(std::vector<AssocValueParam>& params, Visit visit) {
  for (AssocValueParam& p : params) {
    for (AssocValueParamVariable& v : p.variables) visit_variable(v, visit);
    visit(p.object);
    visit(p.second_handle);
  }
}

void visit_action(AssocActionData& a, Visit visit) {
  visit(a.owning_network);
  visit(a.action_body);
  for (AssocActionDependency& d : a.dependencies) visit(d.handle);
  visit_all(a.owned_params, visit);
  visit_value_params(a.value_params, visit);
}

void visit_dependency(AssocDependencyData& d, Visit visit) {
  visit(d.dependent_on);
  visit(d.handle_a);
  visit(d.handle_b);
  visit(d.handle_c);
}

void visit_compound(AssocCompoundParamData& c, Visit visit) {
  visit_all(c.params, visit);
  // The optional tail is visited only when present; its three handles come after the child
  // parameter list.
  if (c.child) {
    visit(c.child->handle);
    visit(c.child->handle_2);
    visit(c.child->handle_3);
  }
}

void visit_single(AssocSingleParamData& s, Visit visit) { visit(s.dependency_handle); }

void visit_body(AssocActionBodyData& b, Visit visit) {
  visit_all(b.dependency_handles, visit);
  visit(b.dependency_handle);
  for (AssocIndexedHandle& e : b.entries) visit(e.handle);
  visit_value_params(b.value_params, visit);
}

void visit_items(std::vector<AssocArrayItem>& items, Visit visit) {
  for (AssocArrayItem& item : items) {
    // Absent optional handles are skipped, so the callback can change a handle but never add one.
    if (item.item_handle) visit(*item.item_handle);
    if (item.second_handle) visit(*item.second_handle);
  }
}

void visit_array_body(AssocArrayBodyData& b, Visit visit) {
  visit_body(b.param_body, visit);
  visit(b.handle_1);
  visit(b.handle_2);
  visit_items(b.items, visit);
}

void visit_acis(AcisData& acis, Visit visit) {
  for (AcisMaterial& m : acis.materials) {
    // Materials without a handle are skipped.
    if (m.material_handle) visit(*m.material_handle);
  }
}

void visit_constraint_node(AssocConstraintNode& node, Visit visit) {
  std::visit(
      [&](auto& d) {
        using T = std::remove_cvref_t<decltype(d)>;
        // Node kinds with one geometry handle visit it, and those with geometry_1 visit both; the
        // rest, such as Plain or Orientation, have no handle.
        if constexpr (requires { d.geometry; }) visit(d.geometry);
        if constexpr (requires { d.geometry_1; }) {
          visit(d.geometry_1);
          visit(d.geometry_2);
        }
        (void)sizeof(T);
      },
      node.data.value);
}

}  // namespace

void visit_references(AssociativeData& data, Visit visit) {
  using A = AssociativeData;
  std::visit(
      [&](auto& v) {
        using T = std::remove_cvref_t<decltype(v)>;
        // Branch order matters: every kind with a dependency member, that is Dependency,
        // ValueDependency and GeomDependency, is caught here before the named cases below.
        if constexpr (requires { v.dependency; }) {
          visit_dependency(v.dependency, visit);
          if constexpr (std::is_same_v<T, A::ValueDependency>) visit_variable(v.variable, visit);
        } else if constexpr (std::is_same_v<T, A::SurfaceActionBody>) {
          visit_body(v.body.param_body, visit);
          visit(v.body.surface_handle);
        } else if constexpr (std::is_same_v<T, A::Action>) {
          visit_action(v.action, visit);
        } else if constexpr (std::is_same_v<T, A::Network>) {
          visit_action(v.action, visit);
          // A network visits its own action header first, then the handles of its action list and
          // its owned actions.
          for (AssocActionDependency& d : v.actions) visit(d.handle);
          visit_all(v.owned_actions, visit);
        } else if constexpr (std::is_same_v<T, A::AnnotationActionBody>) {
          AssocAnnotationBodyData& b = v.body;
          visit_body(b.param_body, visit);
          visit(b.assoc_handle);
          for (AssocAnnotationDependency& d : b.leader_dependencies) visit(d.handle);
          // All three node handles are visited, whatever their value.
          for (Handle& h : b.node_handles) visit(h);
          visit(b.state_handle);
        } else if constexpr (std::is_same_v<T, A::EdgeActionParam>) {
          visit_single(v.single, visit);
          visit(v.edge_handle);
        } else if constexpr (std::is_same_v<T, A::ConstraintGroup>) {
          AssocConstraintGroupData& g = v.group;
          visit_action(g.action, visit);
          visit(g.group_handle);
          visit_all(g.group_handles, visit);
          for (AssocConstraintNode& node : g.nodes) visit_constraint_node(node, visit);
        } else if constexpr (std::is_same_v<T, A::Variable>) {
          visit_action(v.action, visit);
          visit_variable(v.variable, visit);
        } else if constexpr (requires { v.compound; }) {
          // Catches every kind built on a compound parameter; only ViewRepHatchManager adds
          // handles beyond it.
          visit_compound(v.compound, visit);
          if constexpr (std::is_same_v<T, A::ViewRepHatchManager>) {
            for (AssocViewRepHatchManagerItem& item : v.items) visit(item.handle);
            visit(v.handle);
          }
        } else if constexpr (std::is_same_v<T, A::AsmBodyActionParam>) {
          // AsmBodyActionParam is tested before the generic single-parameter branch, which would
          // otherwise skip its material and body handles.
          visit_single(v.single, visit);
          visit_acis(v.body, visit);
          visit(v.body_handle);
        } else if constexpr (requires { v.single; }) {
          // The remaining single-parameter kinds, such as ObjectActionParam and FaceActionParam,
          // have no handle beyond the bound dependency.
          visit_single(v.single, visit);
        } else if constexpr (std::is_same_v<T, A::ArrayParameters>) {
          visit_items(v.parameters.items, visit);
          visit(v.parameters.handle);
        } else if constexpr (std::is_same_v<T, A::ArrayActionBody> ||
                             std::is_same_v<T, A::ArrayModifyActionBody>) {
          visit_array_body(v.body, visit);
        } else if constexpr (std::is_same_v<T, A::DimAssoc>) {
          visit(v.data.dimension_handle);
          // All four slots are walked without consulting slot_mask; an empty slot contributes
          // nothing.
          for (auto& slot : v.data.slots) {
            for (AssocDimensionReference& r : slot) {
              visit_all(r.main_handles, visit);
              visit_all(r.intersect_handles, visit);
            }
          }
        } else if constexpr (std::is_same_v<T, A::ViewRepActionBody>) {
          visit(v.view_handle);
        } else if constexpr (std::is_same_v<T, A::CenterMarkActionBody>) {
          visit_body(v.param_body, visit);
        } else {
          // Kinds without handles.
          static_assert(std::is_same_v<T, A::Unset> || std::is_same_v<T, A::ActionParam> ||
                        std::is_same_v<T, A::AssocPersSubentManager> ||
                        std::is_same_v<T, A::DimDependencyBody> ||
                        std::is_same_v<T, A::PersSubentManager>);
        }
      },
      data.value);
}

}  // namespace draftkit
