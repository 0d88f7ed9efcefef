/*
 * Walks every handle stored inside a ClassObjectData payload and passes each one by reference to a
 * caller's callback, which can read it or rewrite it in place. visit_references picks a branch for
 * the variant's active kind at compile time. Each branch visits its handles in member order and
 * goes through vectors of nested records; visit_view_rep does the same for the larger ViewRep
 * kind. Handles in an optional or in a record that may be absent are visited only when present.
 * Kinds with no branch report nothing, and the ClassObject fields around the payload are outside
 * this walk.
 */
#include "draftkit/objects/class_object/class_object_data.h"

#include <type_traits>

namespace draftkit {
namespace {

using Visit = absl::FunctionRef<void(Handle&)>;
using C = ClassObjectData;

// Visits each element in vector order; an empty vector produces no call.
void visit_all(std::vector<Handle>& handles, Visit visit) {
  for (Handle& h : handles) visit(h);
}

// Visits in a fixed order: sketch references, handles_1, handle_8 to handle_10, object path
// handles, the optional handle, handle_11, block path entries, then handle_12.
void visit_view_rep(C::ViewRep& v, Visit visit) {
  for (ViewRepSketch& sketch : v.sketches) {
    for (ViewRepSketchReference& r : sketch.references) visit(r.handle);
  }
  for (Handle& h : v.handles_1) visit(h);
  visit(v.handle_8);
  visit(v.handle_9);
  visit(v.handle_10);
  for (ViewRepObjectPath& path : v.object_paths) visit_all(path.handles, visit);
  // Only an engaged optional is visited; an empty one produces no call and stays empty.
  if (v.optional_handle) visit(*v.optional_handle);
  visit(v.handle_11);
  // The block path's entries are reached only when the block path itself is present.
  if (v.block_path) {
    for (ViewRepBlockPathEntry& e : v.block_path->entries) visit(e.handle);
  }
  visit(v.handle_12);
}

}  // namespace

// Visit is an absl::FunctionRef, which does not own its callable, so the callable must stay alive
// until this call returns.
void visit_references(ClassObjectData& data, Visit visit) {
  std::visit(
      [&](auto& v) {
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<T, C::SpatialIndex>) {
          visit_all(v.entries, visit);
        } else if constexpr (std::is_same_v<T, C::PartialViewingIndex>) {
          for (PartialViewingIndexEntry& e : v.entries) visit(e.handle);
        } else if constexpr (std::is_same_v<T, C::SectionManager>) {
          visit_all(v.section_handles, visit);
        } else if constexpr (std::is_same_v<T, C::SectionSettings>) {
          // Each settings entry gives its source handles first, then its destination block handle.
          for (SectionTypeSettings& s : v.type_settings) {
            visit_all(s.source_handles, visit);
            visit(s.destination_block_handle);
          }
        } else if constexpr (std::is_same_v<T, C::LightList>) {
          for (LightListEntry& e : v.lights) visit(e.handle);
        } else if constexpr (std::is_same_v<T, C::IblBackground>) {
          visit(v.secondary_background_handle);
        } else if constexpr (std::is_same_v<T, C::SkylightBackground>) {
          visit(v.sun_handle);
        } else if constexpr (std::is_same_v<T, C::MotionPath>) {
          visit(v.handle_1);
          visit(v.handle_2);
          visit(v.handle_3);
        } else if constexpr (std::is_same_v<T, C::CurvePath>) {
          visit(v.curve_handle);
        } else if constexpr (std::is_same_v<T, C::ContextDataManager>) {
          visit(v.handle);
          // Each sub-manager's own handle comes before the handles of its entries.
          for (ContextDataSubManager& sub : v.sub_managers) {
            visit(sub.handle);
            for (ContextDataEntry& e : sub.entries) visit(e.handle);
          }
        } else if constexpr (std::is_same_v<T, C::SunStudy>) {
          visit(v.page_setup_handle);
          visit(v.view_handle);
          visit(v.visual_style_handle);
          visit(v.text_style_handle);
        } else if constexpr (std::is_same_v<T, DataTable>) {
          // Only handle columns hold handles; the slot is unused in the other cell types.
          for (DataTableColumn& column : v.columns) {
            // Cells in other columns are skipped, whatever their handle_value holds.
            if (column.cell_type != 5) continue;
            for (DataTableValue& cell : column.values) visit(cell.handle_value);
          }
        } else if constexpr (std::is_same_v<T, C::DataLink>) {
          // The custom data handles come before the link's own handle.
          for (DataLinkCustomData& d : v.custom_data) visit(d.handle);
          visit(v.handle);
        } else if constexpr (std::is_same_v<T, C::DetailViewStyle>) {
          visit(v.identifier_style_handle);
          visit(v.arrow_symbol_handle);
          visit(v.boundary_line_type_handle);
          visit(v.view_label_text_style_handle);
          visit(v.connection_line_type_handle);
          visit(v.border_line_type_handle);
        } else if constexpr (std::is_same_v<T, C::SectionViewStyle>) {
          visit(v.identifier_style_handle);
          visit(v.arrow_start_symbol_handle);
          visit(v.arrow_end_symbol_handle);
          visit(v.plane_line_type_handle);
          visit(v.bend_line_type_handle);
          visit(v.view_label_text_style_handle);
        } else if constexpr (std::is_same_v<T, C::ViewRepSourceManager>) {
          visit(v.handle);
        } else if constexpr (std::is_same_v<T, C::ModelSpaceViewSelectionSet>) {
          visit_all(v.handles, visit);
        } else if constexpr (std::is_same_v<T, C::ViewRep>) {
          visit_view_rep(v, visit);
        } else if constexpr (std::is_same_v<T, C::ViewRepModelSpaceSource>) {
          visit(v.main_handle);
          visit(v.handle_1);
          visit(v.handle_2);
          visit(v.handle_3);
        }
        // Every other kind holds no handle.
      },
      data.value);
}

}  // namespace draftkit
