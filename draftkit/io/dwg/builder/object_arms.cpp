// Object arms of the record decoder for the fixed object codes and the class-based objects with
// codes of their own; objects of any other class stay with the caller.
#include "draftkit/io/dwg/builder/object_arms.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "draftkit/io/dwg/builder/opaque_payload.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/image_proxy.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/multileader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/class_object_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/dictionary_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/field_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/geodata_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/material_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/plot_settings_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/table_style_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/visibility_parameter_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/xrecord_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/record_probe.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg {

namespace o = object_reader::objects;

namespace object_arms {
namespace {

// Bundles what every arm needs: the decode context, the merged reader, the record's common
// non-entity data and the chunk that collects results. Each arm reads its fields from `r` in
// record order, fills an output object, stamps handle and owner, and passes it to emit. All four
// members are references, so an ObjectArm lives only as long as the decode_object_arm call that
// builds it.
struct ObjectArm {
  const DecodeContext& context;
  DwgMergedReader& r;
  DwgCommonNonEntityData& data;
  DecodedChunk& chunk;

  // Both version getters go through context.reader, so the context must carry a reader before any
  // arm runs.
  DwgVersion family() const { return context.reader->family(); }
  DxfVersion release() const { return context.reader->release(); }
  // The record's own handle, taken from the common data; emit keys the chunk's object list by its
  // raw value.
  Handle handle() const { return data.common.handle; }

  // Handle and owner, the fields every object gets.
  template <class T>
  void set_common(T& object) const {
    // Only handle and owner; objects set up this way do not get the record's extension dictionary
    // or reactors.
    object.handle = handle();
    object.owner = data.owner;
  }
  // Handle, owner and the object's own copy of the record's links.
  template <class T>
  void set_linked(T& object) const {
    // Copies the reactor list instead of moving it, so `data` still holds its reactors after the
    // call.
    set_common(object);
    object.xdictionary = data.xdictionary;
    object.reactors = data.reactors;
  }
  // Appends the object and does not check for an earlier entry with the same handle, so a repeated
  // handle gives two entries in chunk.objects.
  void emit(ObjectType object) { chunk.objects.emplace_back(handle().value, std::move(object)); }
};

// Turns a null handle into an empty optional, so optional fields hold no value instead of a zero
// handle; any non-null handle is kept unchanged.
std::optional<Handle> present(Handle h) {
  return h.is_null() ? std::nullopt : std::optional<Handle>(h);
}

// ---- Page setups

// The fields the plot-settings part of a layout and a page setup share, as read.
template <class T>
void take_plot_settings(T& out, o::DwgPlotSettingsData& in, const NameLookups& names) {
  // The string fields are moved out of `in` and are empty afterwards, so a caller that needs
  // in.page_setup_name has to read it before this call, as arm_plot_settings does when it creates
  // the object.
  out.page_setup_name = std::move(in.page_setup_name);
  out.printer_name = std::move(in.printer_name);
  out.paper_size = std::move(in.paper_size_name);
  out.plot_view_name = std::move(in.plot_view_name);
  out.style_sheet = std::move(in.style_sheet_name);
  out.margin_left = in.left_margin;
  out.margin_bottom = in.bottom_margin;
  out.margin_right = in.right_margin;
  out.margin_top = in.top_margin;
  out.paper_width = in.paper_width;
  out.paper_height = in.paper_height;
  out.origin_x = in.plot_origin.x;
  out.origin_y = in.plot_origin.y;
  out.scale_numerator = in.real_world_units;
  out.scale_denominator = in.drawing_units;
  out.standard_scale_factor = in.scale_factor;
  out.image_origin_x = in.paper_image_origin.x;
  out.image_origin_y = in.paper_image_origin.y;
  // Converted to whatever integer type the output's field has, so a value outside that type's
  // range does not keep its number.
  out.shade_plot_dpi = static_cast<decltype(out.shade_plot_dpi)>(in.shade_plot_custom_dpi);
  // The plot-layout flag word and both output fields go to split_plot_flags, which fills out.flags
  // and out.flag_bits.
  split_plot_flags(in.plot_layout_flags, out.flags, out.flag_bits);
  out.plot_view = in.plot_view;
  out.shade_plot = in.visual_style;
  // The plot view's name is looked up by handle only when the record named no view; an unknown
  // handle leaves the name empty.
  if (!in.plot_view.is_null() && out.plot_view_name.empty()) {
    if (auto it = names.view_names.find(in.plot_view.value); it != names.view_names.end()) {
      out.plot_view_name = it->second;
    }
  }
}

// A page setup turns its small codes into PlotSettings' own values, while a layout keeps the same
// codes as raw numbers.
void arm_plot_settings(ObjectArm& a) {
  o::DwgPlotSettingsData in = o::read_plot_settings_data(a.r, a.family());
  // Runs before take_plot_settings empties the page setup name, so `create` still sees the name
  // that was read.
  PlotSettings out = PlotSettings::create(in.page_setup_name);
  a.set_linked(out);
  // Sorts the window corners so that min <= max on each axis. For example, a min of (5,2) and a
  // max of (1,8) become (1,2) and (5,8). If one coordinate is NaN, fmin and fmax return the other.
  out.window_min_x = std::fmin(in.window_min.x, in.window_max.x);
  out.window_min_y = std::fmin(in.window_min.y, in.window_max.y);
  out.window_max_x = std::fmax(in.window_min.x, in.window_max.x);
  out.window_max_y = std::fmax(in.window_min.y, in.window_max.y);
  out.paper_units = PlotSettings::paper_units_from(in.paper_units);
  out.rotation = PlotSettings::rotation_from(in.plot_rotation);
  out.plot_type = PlotSettings::plot_type_from(in.plot_type);
  out.standard_scale_type = PlotSettings::standard_scale_type_from(in.scale_type);
  out.shade_plot_mode = PlotSettings::shade_plot_mode_from(in.shade_plot_mode);
  out.shade_plot_resolution = PlotSettings::shade_plot_resolution_from(in.shade_plot_resolution_level);
  take_plot_settings(out, in, *a.context.names);
  a.emit(Box<PlotSettings>(std::move(out)));
}

// Reads the layout record, which holds a full plot-settings block plus the layout's own UCS,
// limits, extents and viewport list.
void arm_layout(ObjectArm& a) {
  o::DwgLayoutData in = o::read_layout(a.r, a.family());
  // in.layout_name is not moved by take_plot_settings, which only touches in.plot_settings, so the
  // name stays valid here.
  Layout out = Layout::create(in.layout_name);
  a.set_linked(out);
  o::DwgPlotSettingsData& plot = in.plot_settings;
  // A layout keeps its window corners and small codes as stored.
  out.window_min_x = plot.window_min.x;
  out.window_min_y = plot.window_min.y;
  out.window_max_x = plot.window_max.x;
  out.window_max_y = plot.window_max.y;
  // Each code is narrowed to 16 bits, so a value too large for int16 does not keep its number.
  out.paper_units = static_cast<std::int16_t>(plot.paper_units);
  out.rotation = static_cast<std::int16_t>(plot.plot_rotation);
  out.plot_type = static_cast<std::int16_t>(plot.plot_type);
  out.standard_scale_type = static_cast<std::int16_t>(plot.scale_type);
  out.shade_plot_mode = static_cast<std::int16_t>(plot.shade_plot_mode);
  out.shade_plot_resolution = static_cast<std::int16_t>(plot.shade_plot_resolution_level);
  take_plot_settings(out, plot, *a.context.names);
  out.tab_order = static_cast<std::int16_t>(in.tab_order);
  out.layout_flags = static_cast<std::int16_t>(in.layout_flags);
  out.ucs_origin = in.ucs_origin;
  out.limits_min = in.limits_min;
  out.limits_max = in.limits_max;
  out.insertion_base = in.insertion_base;
  out.ucs_x_axis = in.ucs_x_axis;
  out.ucs_y_axis = in.ucs_y_axis;
  out.elevation = in.elevation;
  out.ucs_ortho_type = static_cast<std::int16_t>(in.ortho_view_type);
  out.extents_min = in.extents_min;
  out.extents_max = in.extents_max;
  // make_missing_space in the repair phase finds a space's layout through this field. When it
  // moves a space to a fresh handle, it rewrites this field to match.
  out.block_record = in.paper_space_block;
  out.last_viewport = in.last_active_viewport;
  out.base_ucs = in.base_ucs;
  out.named_ucs = in.named_ucs;
  // The viewport handles are moved, so in.viewports is empty afterwards.
  out.viewports = std::move(in.viewports);
  a.emit(Box<Layout>(std::move(out)));
}

// ---- Dictionaries, groups, records

// The entries, cloning flag and hard-owner flag both kinds of dictionary share, as read.
template <class Out, class In>
void take_dictionary(Out& out, In& in, const ObjectArm& a) {
  // Entries keep the file's order and its duplicates; each name is moved out of `in`.
  out.entries.reserve(in.entries.size());
  for (auto& e : in.entries) out.entries.push_back({std::move(e.name), e.handle});
  out.cloning_flag = static_cast<std::int16_t>(in.cloning_flag);
  out.hard_owner = in.hard_owner;
  // Handle and owner are set last, after the entries, and neither kind of dictionary gets the
  // record's links.
  a.set_common(out);
}

void arm_dictionary(ObjectArm& a) {
  o::DwgDictionaryData in = o::read_dictionary(a.r, a.family());
  Dictionary out;
  take_dictionary(out, in, a);
  a.emit(std::move(out));
}

// Same as a plain dictionary, plus the handle of the entry used as the default.
void arm_dictionary_with_default(ObjectArm& a) {
  o::DwgDictionaryWithDefaultData in = o::read_dictionary_with_default(a.r);
  DictionaryWithDefault out;
  take_dictionary(out, in, a);
  out.default_entry = in.default_entry;
  a.emit(std::move(out));
}

void arm_dictionary_variable(ObjectArm& a) {
  o::DwgDictionaryVariableData in = o::read_dictionary_variable(a.r);
  // The name is the key a dictionary lists the variable under; the record does not hold it.
  DictionaryVariable out = DictionaryVariable::create("", in.value);
  a.set_common(out);
  // The schema number is kept as read, next to the value.
  out.schema = in.schema_number;
  a.emit(std::move(out));
}

// The group's member handles are moved as read. Any nonzero `unnamed` value counts as true.
void arm_group(ObjectArm& a) {
  o::DwgGroupData in = o::read_group(a.r);
  Group out;
  out.description = std::move(in.description);
  out.entities = std::move(in.entities);
  out.unnamed = in.unnamed != 0;
  out.selectable = in.selectable;
  a.set_common(out);
  a.emit(std::move(out));
}

// Keeps the parsed items and also a copy of the whole merged record with its version, so the raw
// bytes stay available next to the decoded entries.
void arm_xrecord(ObjectArm& a) {
  o::DwgXRecordData in = o::read_xrecord(a.r);
  XRecord out;
  a.set_linked(out);
  out.data = std::move(in.data);
  out.entries = std::move(in.items);
  out.references.reserve(in.references.size());
  // Each stored reference becomes a Handle paired with its kind, in the order read.
  for (const auto& [h, kind] : in.references) out.references.push_back({Handle(h), kind});
  out.codes_known = in.complete;
  // The cloning flag is passed through clamp_cloning_flag and not stored as read.
  out.cloning_flag = XRecord::clamp_cloning_flag(in.cloning_flag);
  out.from_dwg = true;
  out.type_code = kTypeXrecord;
  // The bit size is computed from raw.size() before the buffer is moved into raw_data. Reversing
  // these two lines would measure an emptied vector.
  std::vector<std::uint8_t> raw = a.r.raw_merged_data();
  out.raw_handle_stream_bits = raw_record_size(a.context, a.r, raw.size());
  out.raw_data = std::move(raw);
  // Records the version of the document the chunk came from, so the raw bytes can be read with the
  // right layout later.
  out.raw_version = a.chunk.document_version.byte();
  a.emit(std::move(out));
}

// settle_annotation_scale later divides paper_units by drawing_units of the scale named by
// CANNOSCALE. For example, 1 and 50 give 0.02; a scale with zero drawing units is skipped.
void arm_scale(ObjectArm& a) {
  o::DwgScaleData in = o::read_scale(a.r);
  Scale out = Scale::create(in.name, in.paper_units, in.drawing_units);
  a.set_common(out);
  out.is_unit_scale = in.unit_scale;  // the record's flag wins over the computed one
  a.emit(std::move(out));
}

// Entries are added one by one through add_entry in file order, pairing each entity with its sort
// handle.
void arm_sort_entities(ObjectArm& a) {
  o::DwgSortEntitiesTableData in = o::read_sort_entities_table(a.r);
  SortEntitiesTable out = SortEntitiesTable::create();
  a.set_common(out);
  out.block = in.block;
  for (const auto& entry : in.entries) out.add_entry(entry.entity, entry.sort_handle);
  a.emit(std::move(out));
}

// ---- Styles

void arm_mline_style(ObjectArm& a) {
  // The release, not the family, is passed on, because element line types are read differently
  // from AC1032 on (see mline_style_elements_from_data).
  o::DwgMLineStyleData in = o::read_mlinestyle(a.r, a.release());
  MLineStyle out = MLineStyle::create(in.name);
  a.set_common(out);
  out.description = std::move(in.description);
  out.fill_color = in.fill_color;
  out.start_angle = in.start_angle;
  out.end_angle = in.end_angle;
  out.flags = MLineStyle::flags_from_word(in.flags);
  out.elements = mline_style_elements_from_data(in.elements, *a.context.names, a.release());
  a.emit(std::move(out));
}

// Codes 0 to 10 are kept and any larger code becomes 1. For example, 7 stays 7 and 12 becomes 1.
std::int16_t attachment_from(std::uint16_t code) {
  return code <= 10 ? static_cast<std::int16_t>(code) : std::int16_t{1};
}

void arm_mleader_style(ObjectArm& a) {
  o::DwgMultiLeaderStyleData in = o::read_multileader_style(a.r, a.family(), a.release());
  MultiLeaderStyle out;
  // The name stays empty because the record gives none.
  out.name.clear();
  out.description = std::move(in.description);
  out.default_text = std::move(in.default_text);
  a.set_common(out);
  // Each of these handles may be absent; null ones become empty optionals through present.
  out.leader_line_type_handle = present(in.leader_line_type_handle);
  out.arrowhead_handle = present(in.arrowhead);
  out.text_style_handle = present(in.text_style);
  out.block_content_handle = present(in.block_content);
  out.leader_line_weight = object_reader::entities::line_weight_from_long(in.leader_line_weight);
  out.content_type = kept_or(in.content_type, {0, 1, 2, 3}, 2);
  out.text_left_attachment = attachment_from(in.text_left_attachment);
  out.text_right_attachment = attachment_from(in.text_right_attachment);
  out.text_bottom_attachment = attachment_from(in.bottom_text_attachment);
  out.text_top_attachment = attachment_from(in.top_text_attachment);
  out.leader_line_type = kept_or(in.leader_line_type, {0, 2}, 1);
  out.text_angle_type = kept_or(in.text_angle_type, {0, 2}, 1);
  out.text_alignment = kept_or(in.text_alignment_type, {1, 2}, 0);
  // Only a code of exactly 1 gives 1; 0, 2 or any other value gives 0.
  const auto is_one = [](std::uint16_t c) -> std::int16_t { return c == 1 ? 1 : 0; };
  out.draw_multileader_order = is_one(in.multileader_draw_order);
  out.draw_leader_order = is_one(in.leader_draw_order);
  out.block_content_connection = is_one(in.block_connection_type);
  out.text_attachment_direction = is_one(in.text_attachment_direction);
  out.max_leader_points = in.max_leader_points;
  out.first_segment_angle = in.first_segment_angle;
  out.second_segment_angle = in.second_segment_angle;
  out.leader_line_color = in.leader_line_color;
  out.text_color = in.text_color;
  out.block_content_color = in.block_content_color;
  out.landing_gap = in.landing_gap;
  out.dogleg_length = in.dogleg_length;
  out.arrowhead_size = in.arrowhead_size;
  out.text_height = in.text_height;
  out.align_space = in.align_space;
  out.block_content_scale = in.block_content_scale;
  out.block_content_rotation = in.block_content_rotation;
  out.scale = in.scale;
  out.break_gap = in.break_gap;
  out.enable_landing = in.landing_enabled;
  out.enable_dogleg = in.dogleg_enabled;
  out.enable_frame_text = in.text_frame_enabled;
  out.text_always_left = in.text_always_left;
  out.enable_block_scale = in.block_scale_enabled;
  out.enable_block_rotation = in.block_rotation_enabled;
  out.property_changed = in.property_changed;
  out.annotative = in.annotative;
  out.extra_bit = in.extra_bit;
  a.emit(Box<MultiLeaderStyle>(std::move(out)));
}

// The reader builds the whole style; this arm only adds handle, owner, extension dictionary and
// reactors.
void arm_visual_style(ObjectArm& a) {
  VisualStyle out = o::read_visual_style(a.r, a.family(), a.release());
  a.set_linked(out);
  a.emit(std::move(out));
}

// The same for materials, which are emitted boxed.
void arm_material(ObjectArm& a) {
  Material out = o::read_material(a.r, a.family());
  a.set_linked(out);
  a.emit(Box<Material>(std::move(out)));
}

// Table styles get only handle and owner, not the record's links.
void arm_table_style(ObjectArm& a) {
  TableStyle out = o::read_table_style(a.r, a.family());
  a.set_common(out);
  a.emit(Box<TableStyle>(std::move(out)));
}

void arm_table_content(ObjectArm& a) {
  object_reader::entities::DwgTableContentData in =
      object_reader::entities::read_table_content(a.r, a.family());
  // The Table is built with an empty position and zero sizes; take_table_content then fills its
  // name, columns, rows and style.
  TableContent out{Table(Vector3{}, 0, 0)};
  Table& table = out.table;
  table.common.handle = a.handle();
  table.common.owner_handle = a.data.owner;
  // The extras are touched only when there is an extension dictionary or a reactor to store, so a
  // record without links leaves them as they were.
  if (a.data.xdictionary) table.common.extras_mut().xdictionary_handle = a.data.xdictionary;
  if (!a.data.reactors.empty()) table.common.extras_mut().reactors = a.data.reactors;
  take_table_content(std::move(in), table);
  // Merged ranges are normalized after all content, including the merged ranges, has been moved
  // in.
  table.normalize_merged_ranges();
  a.emit(Box<TableContent>(std::move(out)));
}

// ---- Definitions, variables, colours, geography

std::uint32_t pixels_from(double size) {
  if (!(size > 0.0)) return 0;  // negative and NaN
  // Sizes of 2^32 and above are capped at the largest uint32. Smaller sizes are truncated, so
  // 5000.7 gives 5000.
  if (size >= 4294967296.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(size);
}

void arm_image_definition(ObjectArm& a) {
  o::DwgImageDefinitionData in = o::read_image_definition(a.r);
  ImageDefinition out;
  out.file_path = std::move(in.file_path);
  // The pixel size is stored as read, while the image size is turned into whole pixel counts
  // through pixels_from.
  out.pixel_width = in.pixel_size.x;
  out.pixel_height = in.pixel_size.y;
  out.class_version = in.class_version;
  out.is_loaded = in.is_loaded;
  out.width_pixels = pixels_from(in.image_size.x);
  out.height_pixels = pixels_from(in.image_size.y);
  out.resolution_units = ImageDefinition::resolution_units_from(in.resolution_units);
  a.set_common(out);
  a.emit(std::move(out));
}

void arm_image_definition_reactor(ObjectArm& a) {
  a.r.read_bit_long();  // the class version, not kept
  ImageDefinitionReactor out;
  a.set_common(out);
  a.emit(std::move(out));
}

void arm_raster_variables(ObjectArm& a) {
  o::DwgRasterVariablesData in = o::read_raster_variables(a.r);
  RasterVariables out;
  a.set_common(out);
  out.class_version = in.class_version;
  out.display_frame = static_cast<std::int16_t>(in.display_frame);
  out.display_quality = static_cast<std::int16_t>(in.display_quality);
  out.units = static_cast<std::int16_t>(in.units);
  a.emit(std::move(out));
}

void arm_wipeout_variables(ObjectArm& a) {
  WipeoutVariables out;
  // The display-frame short is the only field read; nothing else in the body is consumed.
  out.display_frame = a.r.read_bit_short();
  a.set_common(out);
  a.emit(std::move(out));
}

void arm_book_color(ObjectArm& a) {
  o::DwgBookColorData in = o::read_book_color(a.r);
  BookColor out;
  out.color_name = std::move(in.color_name);
  out.book_name = std::move(in.book_name);
  out.color = in.color;
  // The stored value is reinterpreted as a signed 32-bit number.
  out.color_value = static_cast<std::int32_t>(in.value);
  a.set_common(out);
  a.emit(std::move(out));
}

// The dispatcher supplies the underlay kind; the record itself only carries the file and sheet
// names.
void arm_underlay_definition(ObjectArm& a, std::uint8_t kind) {
  o::DwgUnderlayDefinitionData in = o::read_underlay_definition(a.r);
  UnderlayDefinition out;
  out.file_name = std::move(in.file_name);
  out.sheet_name = std::move(in.sheet_name);
  out.kind = kind;
  a.set_common(out);
  a.emit(std::move(out));
}

// Geodata gets handle, owner and the record's links on top of what the reader built.
void arm_geodata(ObjectArm& a) {
  GeoData out = o::read_geodata(a.r);
  a.set_linked(out);
  a.emit(Box<GeoData>(std::move(out)));
}

void arm_spatial_filter(ObjectArm& a) {
  SpatialFilter out = o::read_spatial_filter(a.r);
  a.set_common(out);
  a.emit(Box<SpatialFilter>(std::move(out)));
}

// ---- Dynamic blocks and fields, with their side records

void arm_visibility_parameter(ObjectArm& a) {
  BlockVisibilityParameter out = o::read_block_visibility_parameter(a.r);
  a.set_common(out);
  // A copy goes to the chunk's side list first, while `out` is still whole, and only then is `out`
  // moved into emit. Swapping the two lines would store a moved-from parameter.
  a.chunk.block_visibility_parameters.emplace_back(a.handle().value, out);
  a.emit(Box<BlockVisibilityParameter>(std::move(out)));
}

void arm_block_representation(ObjectArm& a) {
  DynamicBlockData::RepresentationData representation;
  representation.version = a.r.read_bit_short();
  representation.block_handle = a.r.read_handle();
  // Records the link from this record to its block handle in the chunk's side list, next to the
  // emitted object.
  a.chunk.block_representation_links.emplace_back(a.handle().value,
                                                  representation.block_handle.value);
  DynamicBlockObject out;
  out.data.value = representation;
  // The DXF and class names are fixed here, since the record body holds only the version and the
  // block handle.
  out.dxf_name = "ACDB_BLOCKREPRESENTATION_DATA";
  out.class_name = "AcDbBlockRepresentationData";
  a.set_linked(out);
  a.emit(Box<DynamicBlockObject>(std::move(out)));
}

void arm_field(ObjectArm& a) {
  Field out = o::read_field_object(a.r, a.family());
  a.set_common(out);
  // The field definition copies from `out` before `out` is moved into emit, and uses the handle
  // and owner that set_common has just written.
  FieldDef definition;
  definition.evaluator_id = out.evaluator_id;
  definition.field_code = out.field_code;
  definition.objects = out.objects;
  definition.handle = out.handle;
  definition.owner = out.owner;
  a.chunk.field_definitions.emplace_back(a.handle().value, std::move(definition));
  a.emit(Box<Field>(std::move(out)));
}

void arm_field_list(ObjectArm& a) {
  FieldList out = o::read_field_list(a.r);
  a.set_common(out);
  a.emit(std::move(out));
}

// ---- Objects without a body of their own

void arm_data_object(ObjectArm& a, DataObjectKind::Value kind) {
  // These records have no body to read; the arm only records which kind of data object it is and
  // its links.
  DataObject out;
  out.kind.value = std::move(kind);
  a.set_linked(out);
  a.emit(std::move(out));
}

void arm_placeholder(ObjectArm& a) {
  Placeholder out;
  a.set_common(out);
  a.emit(out);
}

void arm_vba_project(ObjectArm& a) {
  // The whole record is handed to the class-object reader as VBA_PROJECT. If that yields nothing,
  // the arm emits nothing, yet decode_object_arm still returns true.
  auto payload = o::read_whole_record(a.r, [&](DwgMergedReader& body) {
    return o::read_class_object_data(body, "VBA_PROJECT", a.family(), a.release());
  });
  if (!payload) return;
  ClassObject out;
  out.data = std::move(*payload);
  a.set_linked(out);
  a.emit(Box<ClassObject>(std::move(out)));
}

void arm_proxy_object(ObjectArm& a) {
  ProxyObject proxy;
  // The header layout depends on the release. Before AC1018 there is one format word. From AC1018
  // a class name comes first, then either one word, or from AC1032 two separate longs.
  proxy.application_class_id = a.r.read_bit_long();
  // Splits a format word: the low 16 bits are the version and the high 16 bits the maintenance
  // version. For example, 0x0003001A gives version 26 and maintenance version 3.
  const auto split_format = [&proxy](std::int32_t word) {
    proxy.drawing_format = word;
    proxy.version = static_cast<std::int32_t>(static_cast<std::uint32_t>(word) & 0xFFFFu);
    proxy.maintenance_version = static_cast<std::int16_t>(static_cast<std::uint32_t>(word) >> 16);
  };
  if (a.release() < DxfVersion::AC1018) {
    split_format(a.r.read_bit_long());
  } else {
    proxy.class_name = a.r.read_text();
    if (a.release() >= DxfVersion::AC1032) {
      proxy.version = a.r.read_bit_long();
      proxy.maintenance_version = a.r.read_bit_long();
      // From AC1032 the combined word is rebuilt from the two longs with the same packing that
      // split_format takes apart.
      proxy.drawing_format = static_cast<std::int32_t>(
          (static_cast<std::uint32_t>(proxy.version) & 0xFFFFu) |
          (static_cast<std::uint32_t>(proxy.maintenance_version) << 16));
    } else {
      split_format(a.r.read_bit_long());
    }
  }
  if (a.family() >= DwgVersion::AC15) proxy.r13_data_format = a.r.read_bit();
  // Every bit left in the main stream is the proxy's data, packed into bytes.
  const std::int64_t data_bits = a.r.main_remaining_bits();
  const std::vector<std::uint8_t> data =
      object_reader::entities::read_packed_bits(a.r.main(), data_bits);
  std::vector<std::uint8_t> text;
  std::int64_t text_bits = 0;
  // The object-id text is read only when a string stream exists, has no error and has a position.
  // Its length is clamped to what the stream still holds: an end of 200 at position 120 with 50
  // bits remaining gives 50.
  if (DwgBitReader* strings = a.r.text();
      strings != nullptr && !strings->has_error() && strings->string_stream_position() >= 0) {
    text_bits = std::clamp<std::int64_t>(strings->string_stream_end() - strings->position_in_bits(),
                                         0, strings->remaining_bits());
    text = object_reader::entities::read_packed_bits(*strings, text_bits);
  }
  // References are read while at least 8 handle bits remain and the reader has no error. A short
  // tail is therefore left unread instead of failing.
  while (!a.r.has_error() && o::handle_bits_left(a.r) >= 8) {
    const HandleReference ref = a.r.read_handle_reference(a.handle());
    proxy.references.push_back({ref.handle, ProxyObjectReference::kind_from_dwg_code(ref.code)});
  }
  proxy.data =
      ProxyPayload::from_bytes(data, object_reader::entities::saturated_bit_count(data_bits), true);
  a.set_linked(proxy);
  // When the data decodes as a registered class, a stub of that class is emitted instead, and the
  // object-id text is never attached.
  if (auto decoded = decode_registered_class_payload(proxy.data)) {
    a.emit(stub_from_registered_class(std::move(*decoded), proxy));
    return;
  }
  proxy.object_ids =
      ProxyPayload::from_bytes(text, object_reader::entities::saturated_bit_count(text_bits), true);
  a.emit(std::move(proxy));
}

}  // namespace
}  // namespace object_arms

// All content fields are moved into the table, so `content` is emptied. A null table-style handle
// becomes an empty optional.
void take_table_content(object_reader::entities::DwgTableContentData&& content, Table& table) {
  table.name = std::move(content.name);
  table.description = std::move(content.description);
  table.columns = std::move(content.columns);
  table.rows = std::move(content.rows);
  table.cell_style = std::move(content.table_cell_style);
  table.reference_handles = std::move(content.field_references);
  table.merged_ranges = std::move(content.merged_ranges);
  table.table_style_handle = object_arms::present(content.table_style_handle);
}

// From AC1032 each element names its line type by handle, looked up in linetype_names. Older
// releases give an index into linetype_name_list. An unknown handle or an out-of-range index gives
// "BYLAYER".
std::vector<MLineStyleElement> mline_style_elements_from_data(
    const std::vector<o::MLineStyleElementData>& elements, const NameLookups& names,
    DxfVersion version) {
  std::vector<MLineStyleElement> out;
  out.reserve(elements.size());
  for (const auto& e : elements) {
    MLineStyleElement element;
    element.offset = e.offset;
    element.color = e.color;
    if (version >= DxfVersion::AC1032) {
      const auto it = names.linetype_names.find(e.line_type);
      element.linetype = it != names.linetype_names.end() ? it->second : "BYLAYER";
    } else {
      // The index is a sign-extended 16-bit value; only 0 <= i < length indexes the list.
      const auto i = static_cast<std::int64_t>(e.line_type);
      // The code maps this index to "ByLayer", spelled in a different case from the "BYLAYER" used
      // for a miss.
      if (i == 0x7FFF) {
        element.linetype = "ByLayer";
      } else if (i >= 0 && static_cast<std::uint64_t>(i) < names.linetype_name_list.size()) {
        element.linetype = names.linetype_name_list[static_cast<std::size_t>(i)];
      } else {
        element.linetype = "BYLAYER";
      }
    }
    out.push_back(std::move(element));
  }
  return out;
}

// Returns false, without reading from the reader or touching the chunk, for any type code not
// listed, so the caller can handle other classes. Every listed code returns true, even when its
// arm emits nothing.
bool decode_object_arm(const DecodeContext& context, std::uint16_t type, DwgMergedReader& reader,
                       DwgCommonNonEntityData& data, DecodedChunk& chunk) {
  using namespace object_arms;  // NOLINT
  // Built on the stack from the caller's references; each arm gets it by reference and cannot keep
  // it beyond this call.
  ObjectArm a{context, reader, data, chunk};
  switch (type) {
    case kTypeDictionary: arm_dictionary(a); break;
    case kTypeGroup: arm_group(a); break;
    case kTypeMlinestyle: arm_mline_style(a); break;
    case kTypeDummy: arm_data_object(a, DataObjectKind::Dummy{}); break;
    case kTypeLongTransaction: arm_data_object(a, DataObjectKind::LongTransaction{}); break;
    case kTypeXrecord: arm_xrecord(a); break;
    case kTypeAcdbPlaceholder: arm_placeholder(a); break;
    case kTypeVbaProject: arm_vba_project(a); break;
    case kTypeLayout: arm_layout(a); break;
    case kTypeTableContent: arm_table_content(a); break;
    case kTypeTableStyle: arm_table_style(a); break;
    case kTypeAcdbDictionaryWdflt: arm_dictionary_with_default(a); break;
    case kTypeDictionaryVar: arm_dictionary_variable(a); break;
    case kTypePlotSettings: arm_plot_settings(a); break;
    case kTypeMleaderStyle: arm_mleader_style(a); break;
    case kTypeImageDef: arm_image_definition(a); break;
    case kTypeImageDefReactor: arm_image_definition_reactor(a); break;
    case kTypeScale: arm_scale(a); break;
    case kTypeSortEntsTable: arm_sort_entities(a); break;
    case kTypeRasterVariables: arm_raster_variables(a); break;
    case kTypeDbColor: arm_book_color(a); break;
    case kTypeWipeoutVariables: arm_wipeout_variables(a); break;
    case kTypeGeoData: arm_geodata(a); break;
    case kTypeBlockVisibilityParameter: arm_visibility_parameter(a); break;
    case kTypeBlockRepresentation: arm_block_representation(a); break;
    case kTypeSpatialFilter: arm_spatial_filter(a); break;
    case kTypePdfDefinition: arm_underlay_definition(a, UnderlayDefinition::kPdf); break;
    case kTypeDwfDefinition: arm_underlay_definition(a, UnderlayDefinition::kDwf); break;
    case kTypeDgnDefinition: arm_underlay_definition(a, UnderlayDefinition::kDgn); break;
    case kTypeField: arm_field(a); break;
    case kTypeFieldList: arm_field_list(a); break;
    case kTypeVisualStyle: arm_visual_style(a); break;
    case kTypeMaterial: arm_material(a); break;
    case kTypeObjectPtr: arm_data_object(a, DataObjectKind::ObjectPtr{}); break;
    case kTypeAcadProxyObject: arm_proxy_object(a); break;
    default: return false;
  }
  return true;
}

}  // namespace draftkit::dwg
