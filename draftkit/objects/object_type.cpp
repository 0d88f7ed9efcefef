/*
 * Gives uniform access to the records held in ObjectType: the kind and its name come from the
 * alternative index, and handle, owner, extended dictionary and reactors come through
 * visit_record, where TableContent keeps these values in its table's common entity data. The
 * visit_references overloads walk the handles a record holds and pass each by reference to one
 * HandleVisitor, so a resolver can remap them in place; table, cell-style, data-object and context
 * data have their own walkers. restore_visual_style_roundtrip first gathers candidates through
 * read-only lookups, then writes restored properties into each style.
 */
#include "draftkit/objects/object_type.h"

#include <array>
#include <charconv>
#include <type_traits>

#include <fmt/format.h>

namespace draftkit {

namespace {

// Indexed by ObjectKind, which object_kind takes from the variant index, so this order has to
// follow the alternatives of ObjectType; a name out of step would report the wrong kind.
constexpr std::array<std::string_view, kObjectKindCount> kKindNames{"Dictionary",
                                                                    "Layout",
                                                                    "XRecord",
                                                                    "Group",
                                                                    "MLineStyle",
                                                                    "ImageDefinition",
                                                                    "UnderlayDefinition",
                                                                    "PlotSettings",
                                                                    "MultiLeaderStyle",
                                                                    "TableStyle",
                                                                    "TableContent",
                                                                    "Scale",
                                                                    "ObjectContextData",
                                                                    "SortEntitiesTable",
                                                                    "DictionaryVariable",
                                                                    "VisualStyle",
                                                                    "Material",
                                                                    "ImageDefinitionReactor",
                                                                    "GeoData",
                                                                    "SpatialFilter",
                                                                    "RasterVariables",
                                                                    "BookColor",
                                                                    "Placeholder",
                                                                    "DictionaryWithDefault",
                                                                    "WipeoutVariables",
                                                                    "BlockVisibilityParameter",
                                                                    "DynamicBlock",
                                                                    "Associative",
                                                                    "ClassObject",
                                                                    "Generic",
                                                                    "Field",
                                                                    "FieldList",
                                                                    "Stub",
                                                                    "DgnLineStyle",
                                                                    "Proxy",
                                                                    "Unknown"};

// These detect whether a record has an xdictionary or reactors member, so object_xdictionary and
// object_reactors compile for every record and give nullopt or an empty span where the member is
// absent.
template <class T>
concept HasXdictionary = requires(T& t) {
  t.xdictionary;
};
template <class T>
concept HasReactors = requires(T& t) {
  t.reactors;
};

// Reads a layout's group-333 text as a handle: one leading "+" is skipped (a lone sign is not a
// handle), then only hexadecimal digits that fit 64 bits.
std::optional<Handle> parse_pair_handle(std::string_view text) {
  // Traces: "+1A" loses its sign and parses as 0x1A; "++1A" still has a "+" after the skip, which
  // from_chars rejects; "-1A" is rejected for an unsigned value; "1G" stops at G so end falls
  // short; seventeen hex digits overflow and ec reports it.
  if (text == "+" || text == "-") return std::nullopt;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return Handle{value};
}

// Covers the text style of the cell format and the line type of every border, the plain ones and
// those in extra_borders.
void visit_cell_style(CellStyle& style, HandleVisitor visit) {
  visit(style.format.text_style_handle);
  for (CellBorder& border : style.borders) visit(border.line_type_handle);
  for (EdgeBorder& edge : style.extra_borders) visit(edge.border.line_type_handle);
}

// Only the handle inside each custom item's value is visited.
void visit_custom_data(std::vector<TableCustomData>& items, HandleVisitor visit) {
  for (TableCustomData& item : items) visit(item.value.handle);
}

// A named style contributes its text style and each grid border's line type.
void visit_named_cell_style(NamedTableCellStyle& style, HandleVisitor visit) {
  visit(style.text_style);
  for (TableGridFormat& border : style.borders) visit(border.line_type);
}

// Dispatches on the alternative held by kind.value; alternatives not named below are passed over.
void visit_data_object(DataObjectKind& kind, HandleVisitor visit) {
  std::visit(
      [&visit](auto& data) {
        using T = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<T, DataObjectKind::BreakData>) {
          visit(data.dimension);
          visit(data.second_handle);
        } else if constexpr (std::is_same_v<T, DataObjectKind::CellStyleMap>) {
          for (NamedTableCellStyle& style : data.styles) visit_named_cell_style(style, visit);
        } else if constexpr (std::is_same_v<T, DataObjectKind::IdBuffer>) {
          visit(data.handles);
        } else if constexpr (std::is_same_v<T, DataObjectKind::LayerIndex>) {
          for (LayerIndexEntry& entry : data.entries) visit(entry.handle);
        } else if constexpr (std::is_same_v<T, DataObjectKind::TableGeometry>) {
          for (TableGeometryCell& cell : data.cells) visit(cell.handle);
        }
      },
      kind.value);
}

// Used by records that carry owner, xdictionary and reactors; an empty xdictionary is skipped by
// HandleVisitor's optional overload, and reactors are visited in order.
void visit_links(auto& record, HandleVisitor visit) {
  visit(record.owner);
  visit(record.xdictionary);
  visit(record.reactors);
}

}  // namespace

// Correct only while ObjectKind lists its kinds in the same order as the alternatives of
// ObjectType.
ObjectKind object_kind(const ObjectType& object) noexcept {
  return static_cast<ObjectKind>(object.index());
}

std::string_view object_kind_name(ObjectKind kind) noexcept {
  // A kind past the end of the name table yields an empty view instead of reading beyond it.
  const auto i = static_cast<std::size_t>(kind);
  return i < kKindNames.size() ? kKindNames[i] : std::string_view{};
}

Handle object_handle(const ObjectType& object) noexcept {
  return visit_record(
      [](const auto& record) -> Handle {
        // TableContent has no handle member of its own; its handle is the one in the table's
        // common data, and the three accessors below follow the same split.
        if constexpr (std::is_same_v<std::decay_t<decltype(record)>, TableContent>) {
          return record.table.common.handle;
        } else {
          return record.handle;
        }
      },
      object);
}

void set_object_handle(ObjectType& object, Handle handle) noexcept {
  visit_record(
      [handle](auto& record) {
        if constexpr (std::is_same_v<std::decay_t<decltype(record)>, TableContent>) {
          record.table.common.handle = handle;
        } else {
          record.handle = handle;
        }
      },
      object);
}

Handle object_owner(const ObjectType& object) noexcept {
  return visit_record(
      [](const auto& record) -> Handle {
        if constexpr (std::is_same_v<std::decay_t<decltype(record)>, TableContent>) {
          return record.table.common.owner_handle;
        } else {
          return record.owner;
        }
      },
      object);
}

void set_object_owner(ObjectType& object, Handle owner) noexcept {
  visit_record(
      [owner](auto& record) {
        if constexpr (std::is_same_v<std::decay_t<decltype(record)>, TableContent>) {
          record.table.common.owner_handle = owner;
        } else {
          record.owner = owner;
        }
      },
      object);
}

std::optional<Handle> object_xdictionary(const ObjectType& object) noexcept {
  return visit_record(
      [](const auto& record) -> std::optional<Handle> {
        using T = std::decay_t<decltype(record)>;
        if constexpr (std::is_same_v<T, TableContent>) {
          // For TableContent the extended dictionary and reactors are read from the table's common
          // extras, the same place the Table walker remaps them.
          return record.table.common.extras().xdictionary_handle;
        } else if constexpr (HasXdictionary<const T>) {
          return record.xdictionary;
        } else {
          return std::nullopt;
        }
      },
      object);
}

std::span<const Handle> object_reactors(const ObjectType& object) noexcept {
  return visit_record(
      [](const auto& record) -> std::span<const Handle> {
        using T = std::decay_t<decltype(record)>;
        if constexpr (std::is_same_v<T, TableContent>) {
          return record.table.common.extras().reactors;
        } else if constexpr (HasReactors<const T>) {
          return record.reactors;
        } else {
          return {};
        }
      },
      object);
}

// Only value.handle is visited; nothing else in a cell value is walked.
void visit_cell_value_references(CellValue& value, HandleVisitor visit) {
  visit(value.handle);
}

// Walks the owner, the common extras, then every style, column, row, cell and content handle.
// extras_mut gives the writable extras the remap needs, and compact_extras runs after the last
// extras handle is visited, before the table's own parts.
void visit_references(Table& table, HandleVisitor visit) {
  EntityCommon& common = table.common;
  visit(common.owner_handle);
  EntityCommonExtras& extras = common.extras_mut();
  visit(extras.reactors);
  visit(extras.line_type_handle);
  visit(extras.xdictionary_handle);
  visit(extras.full_visual_style_handle);
  visit(extras.face_visual_style_handle);
  visit(extras.edge_visual_style_handle);
  visit(extras.plot_style_handle);
  visit(extras.material_handle);
  common.compact_extras();
  // Cell styles are optional at table, column, row and cell level and are walked only where
  // present.
  if (table.cell_style) visit_cell_style(*table.cell_style, visit);
  for (TableColumn& column : table.columns) {
    if (column.cell_style) visit_cell_style(*column.cell_style, visit);
    visit_custom_data(column.custom_data, visit);
  }
  for (TableRow& row : table.rows) {
    if (row.cell_style) visit_cell_style(*row.cell_style, visit);
    visit_custom_data(row.custom_data, visit);
    for (TableCell& cell : row.cells) {
      visit(cell.cell_handle);
      if (cell.cell_style) visit_cell_style(*cell.cell_style, visit);
      for (CellContent& content : cell.contents) {
        visit(content.value.handle);
        visit(content.field_handle);
        visit(content.block_record_handle);
        for (TableAttribute& attribute : content.attributes)
          visit(attribute.attribute_definition_handle);
        visit(content.format.text_style_handle);
      }
      for (CellBorder& border : cell.borders) visit(border.line_type_handle);
      for (TableAttribute& attribute : cell.attributes)
        visit(attribute.attribute_definition_handle);
      visit_custom_data(cell.custom_data, visit);
      visit(cell.data_link_handle);
      visit(cell.geometry_handle);
    }
  }
}

// The definition's own handle is visited along with its owner and objects, so a remap renames the
// definition itself.
void visit_references(FieldDef& definition, HandleVisitor visit) {
  visit(definition.handle);
  visit(definition.owner);
  visit(definition.objects);
}

// Only the context kinds named below have handles walked; any other context data is left as read.
void visit_context_data_references(ContextData& data, HandleVisitor visit) {
  std::visit(
      [&visit](auto& context) {
        using T = std::decay_t<decltype(context)>;
        if constexpr (std::is_same_v<T, DimensionContext>) {
          visit(context.block_handle);
        } else if constexpr (std::is_same_v<T, MTextAttributeContext>) {
          // The MText context's handles are reached only when it carries embedded data.
          if (context.embedded) {
            visit(context.embedded->scale_handle);
            visit(context.embedded->first_handle);
            visit(context.embedded->handles);
            visit(context.embedded->extra_handle);
            visit(context.embedded->last_handle);
          }
        } else if constexpr (std::is_same_v<T, MultiLeaderContext>) {
          MultiLeaderContextData& mleader = context.data;
          for (LeaderRoot& root : mleader.leader_roots) {
            for (LeaderLine& line : root.leader_lines) {
              visit(line.line_type_handle);
              visit(line.arrowhead_handle);
            }
          }
          visit(mleader.text_style_handle);
          visit(mleader.block_content_handle);
          visit(mleader.handles);
        } else if constexpr (std::is_same_v<T, HatchScaleContext> ||
                             std::is_same_v<T, HatchViewContext>) {
          // Both hatch contexts walk each loop's source handles and, when the loop has a boundary
          // path, its boundary handles; only the view context adds a view handle.
          for (HatchLoopContext& loop : context.hatch.loops) {
            if (loop.boundary_path) visit(loop.boundary_path->boundary_handles);
            visit(loop.source_handles);
          }
          if constexpr (std::is_same_v<T, HatchViewContext>) visit(context.view_handle);
        }
      },
      data);
}

void visit_references(ObjectType& object, HandleVisitor visit) {
  // The dynamic-block, associative and class-object families take their own callable type.
  const auto family_visitor = [&visit](Handle& h) { visit(h); };
  visit_record(
      [&visit, &family_visitor](auto& r) {
        using T = std::decay_t<decltype(r)>;
        // Dictionaries visit their owner and every entry's handle, with keys untouched; the
        // variant with a default also visits that default entry.
        if constexpr (std::is_same_v<T, Dictionary>) {
          visit(r.owner);
          for (DictionaryEntry& entry : r.entries) visit(entry.handle);
        } else if constexpr (std::is_same_v<T, DictionaryWithDefault>) {
          visit(r.owner);
          for (DictionaryEntry& entry : r.entries) visit(entry.handle);
          visit(r.default_entry);
        } else if constexpr (std::is_same_v<T, XRecord>) {
          visit_links(r, visit);
          visit(r.references);
          for (XRecordEntry& entry : r.entries) {
            // Only entries whose value holds a Handle are remapped; other values stay as they are.
            if (auto* h = std::get_if<Handle>(&entry.value)) visit(*h);
          }
        } else if constexpr (std::is_same_v<T, Layout>) {
          visit_links(r, visit);
          visit(r.block_record);
          visit(r.last_viewport);
          visit(r.viewports);
          visit(r.base_ucs);
          visit(r.named_ucs);
          visit(r.plot_view);
          visit(r.shade_plot);
          // Group-333 pairs kept as raw text hold handles too. Each one that parses is remapped
          // through a local copy and its text rewritten only if the handle changed, so an
          // unchanged "+1a" keeps its exact text while one remapped to 0x2F becomes "2F",
          // upper-case hex with no sign. Texts that do not parse are left alone.
          if (r.raw_pairs) {
            for (RawPair& pair : *r.raw_pairs) {
              if (pair.code != 333) continue;
              const auto parsed = parse_pair_handle(pair.text);
              if (!parsed) continue;
              Handle h = *parsed;
              visit(h);
              if (h != *parsed) pair.text = fmt::format("{:X}", h.value);
            }
          }
        } else if constexpr (std::is_same_v<T, PlotSettings>) {
          visit_links(r, visit);
          visit(r.plot_view);
          visit(r.shade_plot);
        } else if constexpr (std::is_same_v<T, GeoData>) {
          visit_links(r, visit);
          visit(r.host_block);
        } else if constexpr (std::is_same_v<T, MLineStyle> ||
                             std::is_same_v<T, DictionaryVariable> ||
                             std::is_same_v<T, Placeholder>) {
          // These three records are walked only for their owner.
          visit(r.owner);
        } else if constexpr (std::is_same_v<T, FieldList>) {
          visit(r.owner);
          visit(r.fields);
        } else if constexpr (std::is_same_v<T, Field>) {
          // A field's own handle is not visited here; its cached value, child fields, objects and
          // each child value are.
          visit(r.owner);
          visit_cell_value_references(r.value, visit);
          visit(r.child_fields);
          visit(r.objects);
          for (FieldChildValue& child : r.child_values)
            visit_cell_value_references(child.value, visit);
        } else if constexpr (std::is_same_v<T, StubObject>) {
          // Stub objects visit their links, every property whose value holds a Handle, then their
          // reference list.
          visit_links(r, visit);
          for (SemanticProperty& property : r.properties) {
            if (auto* h = std::get_if<Handle>(&property.value)) visit(*h);
          }
          visit(r.references);
        } else if constexpr (std::is_same_v<T, ProxyObject>) {
          visit_links(r, visit);
          visit(r.references);
        } else if constexpr (std::is_same_v<T, DataObject>) {
          visit_links(r, visit);
          visit_data_object(r.kind, visit);
        } else if constexpr (std::is_same_v<T, DgnLineStyle>) {
          visit_links(r, visit);
          // A DGN line style holds either a definition, whose one handle is visited, or a
          // component, which walks its own data; any other alternative adds nothing beyond the
          // links.
          if (auto* definition = std::get_if<DgnLsDefinition>(&r.data)) {
            visit(definition->handle_340);
          } else if (auto* component = std::get_if<DgnLsComponent>(&r.data)) {
            component->data.visit_references(visit);
          }
        } else if constexpr (std::is_same_v<T, TableContent>) {
          // TableContent goes through the table walker, which covers its owner and extras itself,
          // so visit_links is not used.
          visit_references(r.table, visit);
        } else if constexpr (std::is_same_v<T, ObjectContextDataObject>) {
          visit_links(r, visit);
          visit_context_data_references(r.data, visit);
        } else if constexpr (std::is_same_v<T, BlockVisibilityParameter>) {
          // family_visitor forwards each handle to visit unchanged; it captures visit by reference
          // and lives only for this call.
          visit_references(r, family_visitor);
        } else if constexpr (std::is_same_v<T, DynamicBlockObject> ||
                             std::is_same_v<T, AssociativeObject>) {
          visit_links(r, visit);
          visit_references(r.data, family_visitor);
        } else if constexpr (std::is_same_v<T, ClassObject>) {
          // Class objects visit their owner and handle list, then their data, but no xdictionary
          // or reactors.
          visit(r.owner);
          visit(r.handles);
          visit_references(r.data, family_visitor);
        }
        // Every other kind keeps its references as read.
      },
      object);
}

// A style qualifies only with exactly kLegacyCount properties and an xdictionary that is a
// Dictionary whose first entry keyed kVisualStyleRoundtripKey points at an XRecord; a lookup that
// finds nothing, or an object of the wrong type at any step, drops that style. All candidates are
// gathered before any style is changed.
void restore_visual_style_roundtrip(std::span<const Handle> handles, const ObjectLookup& find) {
  // The record's entries are looked at where they lie: a lookup moves no object.
  struct Candidate {
    Handle style;
    const std::vector<XRecordEntry>* entries;
  };
  std::vector<Candidate> candidates;
  for (const Handle handle : handles) {
    const ObjectType* object = find(handle);
    const auto* style = object ? object_as<VisualStyle>(*object) : nullptr;
    if (!style || style->properties.size() != VisualStyle::kLegacyCount || !style->xdictionary)
      continue;
    const ObjectType* dictionary_object = find(*style->xdictionary);
    const auto* dictionary =
        dictionary_object ? object_as<Dictionary>(*dictionary_object) : nullptr;
    if (!dictionary) continue;
    const DictionaryEntry* entry = nullptr;
    for (const DictionaryEntry& e : dictionary->entries) {
      if (e.key == kVisualStyleRoundtripKey) {
        entry = &e;
        break;
      }
    }
    if (!entry) continue;
    const ObjectType* record_object = find(entry->handle);
    const auto* record = record_object ? object_as<XRecord>(*record_object) : nullptr;
    if (!record) continue;
    candidates.push_back(Candidate{handle, &record->entries});
  }
  // Each style is found again for writing and its count checked once more, so one whose properties
  // no longer number kLegacyCount when it is reached is skipped.
  for (Candidate& candidate : candidates) {
    ObjectType* object = find(candidate.style);
    auto* style = object ? object_as<VisualStyle>(*object) : nullptr;
    if (!style || style->properties.size() != VisualStyle::kLegacyCount) continue;
    // An empty result leaves the style's properties as they were.
    if (auto restored = visual_style_roundtrip_properties(*style, *candidate.entries)) {
      style->properties = std::move(*restored);
    }
  }
}

}  // namespace draftkit
