// The OBJECTS section and the readers of its object records. The section loop picks a reader by
// the record's name; each reader is entered after the record's (0, name) pair, reads its pairs
// through the section reader's stream up to the next code-0 pair, which it gives back, or to the
// end of the input, and builds one record. A stream error is returned at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "draftkit/io/dxf/reader/section_reader.h"
#include "draftkit/objects/object_type.h"
#include "draftkit/types/dxf_version.h"

namespace draftkit {
class CadDocument;
}

namespace draftkit::dxf {

// The pairs of one object record up to the next code-0 pair (given back) or the end of the
// input; `take(pair)` applies each pair and may read further pairs itself.
template <class Stream, class Take>
Result<void> read_object_pairs(Stream& stream, Take&& take) {
  for (;;) {
    auto next = stream.read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    DxfCodePair& pair = **next;
    if (pair.raw_code() == 0) {
      stream.push_back(std::move(pair));
      return {};
    }
    if (auto taken = take(pair); !taken) return taken;
  }
}

// Wraps a reader's record as the object it stores.
template <class T>
Result<ObjectType> as_object(Result<T> read) {
  if (!read) return std::unexpected(std::move(read.error()));
  if constexpr (std::is_constructible_v<ObjectType, T>) {
    return ObjectType(std::move(*read));
  } else {
    return ObjectType(Box<T>(std::move(*read)));
  }
}

// A handle written exactly (optional "+", hexadecimal digits, nothing else, at most 64 bits);
// the field keeps its value when the text does not read.
void set_exact_handle(const DxfCodePair& pair, Handle& field) noexcept;

// A handle of the style and layout readers: optional "+", then 1 to 16 hexadecimal digits;
// anything else gives none (and leaves the field).
std::optional<Handle> parse_hex16(std::string_view text) noexcept;
void set_hex16_handle(const DxfCodePair& pair, Handle& field) noexcept;

// Groups 5 and 330 of the style readers: the handle and the owner (the last 330 wins), both by
// the rule above. True when the pair was one of them.
bool take_handle_and_owner(const DxfCodePair& pair, Handle& handle, Handle& owner) noexcept;

// A 102 pair whose trimmed value opens the reactors or the extension-dictionary group reads that
// group into `reactors` or `xdictionary`; any other 102 value is dropped.
Result<void> read_common_group(SectionReader& reader, const DxfCodePair& pair,
                               std::vector<Handle>& reactors, std::optional<Handle>& xdictionary);

// ---- The section (objects/section.cpp).

// Reads the records up to and including (0, ENDSEC), or to the end of the input, into the
// document's object map, which is emptied first. The record count grows by the objects each
// record added. At the end every layout gets the viewports of its block record and the header's
// named-object dictionary is made to name an owner-less dictionary.
Result<void> read_objects_section(SectionReader& reader, CadDocument& document);

// Which branch of the dispatch an object name takes; the order of the tests decides.
enum class ObjectBranch : std::uint8_t {
  Table,         // one of the fixed names, exact case
  ContextData,   // any other name holding "OBJECTCONTEXTDATA", exact case
  Associative,   // the associative family, any case and spelling
  ClassObject,   // a class-kept object, exact case
  DgnLineStyle,  // a DGN line-style name, any case
  Proxy,         // "ACAD_PROXY_OBJECT", exact case
  Stub,          // a known foreign class, any case
  Unknown,
};
ObjectBranch object_branch(std::string_view name) noexcept;

// A record no reader understands: its handle, its owner and every other pair kept raw. The caller
// gives it its name.
Result<UnknownObject> read_unknown_object(SectionReader& reader);
// One pair of such a record: code 5 that reads gives the handle, the first code 330 that reads the
// owner (a 330 before it is spent on the search), any other pair goes to `pairs` as read.
void keep_unknown_pair(UnknownObject& object, RawPairs& pairs, std::int32_t code,
                       std::string_view text);

// The two repairs the section ends with; also run when the section ends with the input.
void attach_layout_viewports(CadDocument& document);
void choose_root_dictionary(CadDocument& document);

// ---- Dictionaries, extension records and data objects (objects/dictionaries.cpp,
// objects/data.cpp).

Result<Dictionary> read_dictionary_object(SectionReader& reader);
Result<DictionaryWithDefault> read_dictionary_with_default_object(SectionReader& reader);
Result<XRecord> read_xrecord_object(SectionReader& reader);
Result<DictionaryVariable> read_dictionary_variable(SectionReader& reader);
// The table keeps its pairs raw besides the entries it reads.
Result<SortEntitiesTable> read_sort_entities_table(SectionReader& reader);
// The placeholder's handle (first) and owner (second).
Result<std::pair<Handle, Handle>> read_handle_and_owner(SectionReader& reader);
// IDBUFFER, LAYER_INDEX, INDEX, ... : the kind comes from the name.
Result<DataObject> read_data_object(SectionReader& reader, std::string_view name);

// ---- Class-kept objects (objects/class_objects.cpp and the files it names) and DGN line styles
// (objects/dgn_linestyles.cpp).

// One record of the section's second name table, as `ObjectType::ClassObject`. A data table whose
// column cell type is not one of 1 to 5 is kept as an unknown object of its name instead, with a
// notification.
Result<ObjectType> read_class_object(SectionReader& reader, CadDocument& document,
                                     std::string_view name);

// A DGN line-style definition or component (`name` one of "LSDEFINITION", "LSSYMBOLCOMPONENT",
// ..., any case) as `ObjectType::DgnLineStyle`; the record is also filed in the document's
// definition or component map under its handle.
Result<ObjectType> read_dgn_line_style_object(SectionReader& reader, CadDocument& document,
                                              std::string_view name);
// The value of the first property with this subclass marker and code, removed from the list.
std::optional<SemanticPropertyValue> take_property(std::vector<SemanticProperty>& properties,
                                                   std::string_view subclass, std::int32_t code);
// The values of every such property in reading order, all removed from the list.
std::vector<SemanticPropertyValue> take_properties(std::vector<SemanticProperty>& properties,
                                                   std::string_view subclass, std::int32_t code);
// The stroke pattern of a stroke-pattern or internal component, taken out of the list.
DgnLsStrokePatternData read_dgn_stroke_pattern(std::vector<SemanticProperty>& properties,
                                               std::string_view subclass);

// ---- Proxy and stub objects (objects/proxy.cpp).

Result<ProxyObject> read_proxy_object(SectionReader& reader);
Result<StubObject> read_stub_object(SectionReader& reader, std::string_view name);

// ---- Layouts and page setups (objects/layouts.cpp).

Result<Layout> read_layout_object(SectionReader& reader);
Result<PlotSettings> read_plot_settings_object(SectionReader& reader);

// ---- Groups, scales and styles (objects/styles.cpp, objects/table_style.cpp).

Result<Group> read_group_object(SectionReader& reader);
Result<Scale> read_scale_object(SectionReader& reader);
Result<MLineStyle> read_mline_style_object(SectionReader& reader);
Result<MultiLeaderStyle> read_multileader_style_object(SectionReader& reader);
Result<VisualStyle> read_visual_style_object(SectionReader& reader);
Result<TableStyle> read_table_style_object(SectionReader& reader);

// ---- Image, raster and underlay definitions, clip filters, book colours and geographic data
// (objects/definitions.cpp).

Result<ImageDefinition> read_image_definition_object(SectionReader& reader);
Result<ImageDefinitionReactor> read_image_definition_reactor_object(SectionReader& reader);
Result<RasterVariables> read_raster_variables_object(SectionReader& reader);
Result<WipeoutVariables> read_wipeout_variables_object(SectionReader& reader);
// `kind` is the underlay's kind by its record name (PDF, DWF, DGN).
Result<UnderlayDefinition> read_underlay_definition_object(SectionReader& reader,
                                                           std::uint8_t kind);
Result<SpatialFilter> read_spatial_filter_object(SectionReader& reader);
Result<BookColor> read_book_color_object(SectionReader& reader);
Result<GeoData> read_geodata_object(SectionReader& reader);
// The reader of one of the names above.
Result<ObjectType> read_definition_object(SectionReader& reader, std::string_view name);

// ---- Fields and field lists (objects/fields.cpp).

// One collected pair of a field record.
struct FieldPair {
  std::int32_t code = 0;
  std::string text;
};
// The field value starting at `cursor` in a field's collected pairs; moves the cursor past it.
// `version` decides the layout (Unknown counts as the newest release).
CellValue read_field_value(const std::vector<FieldPair>& pairs, std::size_t& cursor,
                           DxfVersion version);
Result<Field> read_field_object(SectionReader& reader);
Result<FieldList> read_field_list_object(SectionReader& reader);

// ---- Materials (objects/materials.cpp).

// How deep procedural texture tables may nest; a deeper one reads as none.
inline constexpr int kMaxProceduralMapDepth = 32;

Result<Material> read_material_object(SectionReader& reader);
// The procedural texture that follows a map source of 2, or none when the next pair is not its
// 277 (given back) or `depth` is past the limit.
Result<std::optional<MaterialTexture>> read_procedural_map(SectionReader& reader, int depth);
// A colour given as (method, factor, value) groups; missing groups keep their defaults.
Result<MaterialColor> read_material_color(SectionReader& reader, std::int32_t method_code,
                                          std::int32_t factor_code, std::int32_t value_code);

}  // namespace draftkit::dxf
