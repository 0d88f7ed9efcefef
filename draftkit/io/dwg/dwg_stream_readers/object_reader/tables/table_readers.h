// Body readers of the symbol-table records and of the two control objects whose body the builder
// needs (BLOCK_CONTROL and VX_CONTROL).
//
// Each reader takes the record's merged reader standing just after the common non-entity data,
// reads the record's own fields in file order and returns a plain record. None fails and none
// touches the document: short data reads as zeros and the first problem of each stream stays
// latched in the merged reader, which the caller inspects afterwards. Fields a release does not
// store keep the defaults written beside them here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/tables/view_lighting.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/types/color.h"
#include "draftkit/types/dxf_version.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"

namespace draftkit::dwg::object_reader::tables {

// The three flags that follow a table record's name.
struct DwgTableEntryFlags {
  bool flag64 = false;
  bool xref_index_is_256 = false;
  bool xref_dependent = false;
  friend bool operator==(const DwgTableEntryFlags&, const DwgTableEntryFlags&) = default;
};

// LAYER (51)
struct DwgLayerData {
  std::string name;
  bool xref_dependent = false;
  bool frozen = false;
  bool off = false;
  bool frozen_in_new_viewports = false;
  bool locked = false;
  bool plotting = true;          // always true before AC1015
  std::int16_t line_weight = 0;  // hundredths of a mm; -1 by layer, -2 by block, -3 default
  NamedColor color;
  Handle xref_block;
  std::optional<Handle> plot_style;  // AC1015 and later
  std::optional<Handle> material;    // AC1021 and later
  Handle linetype;
  std::optional<Handle> trailing;  // AC1027 and later
  friend bool operator==(const DwgLayerData&, const DwgLayerData&) = default;
};

// STYLE (53)
struct DwgTextStyleData {
  std::string name;
  bool xref_dependent = false;
  bool vertical = false;
  bool shape_file = false;
  double fixed_height = 0.0;
  double width_factor = 0.0;
  double oblique_angle = 0.0;         // radians
  std::uint8_t generation_flags = 0;  // 2 backwards, 4 upside down
  double last_height = 0.0;
  std::string font_file;
  std::string big_font_file;
  Handle xref_block;
  friend bool operator==(const DwgTextStyleData&, const DwgTextStyleData&) = default;
};

// UCS (63)
struct DwgUcsData {
  std::string name;
  DwgTableEntryFlags flags;
  Vector3 origin;
  Vector3 x_direction;
  Vector3 y_direction;
  std::optional<double> elevation;               // AC1015 and later
  std::optional<std::uint16_t> ortho_view_type;  // AC1015 and later
  std::optional<std::uint16_t> ortho_type;       // AC1015 and later
  Handle xref_block;
  Handle base_ucs;   // 0 before AC1015
  Handle named_ucs;  // 0 before AC1015
  friend bool operator==(const DwgUcsData&, const DwgUcsData&) = default;
};

// VX_TABLE_RECORD (71)
struct DwgVxTableRecordData {
  std::string name;
  DwgTableEntryFlags flags;  // always in the pre-AC1021 layout
  bool on = false;
  Handle xref_block;
  Handle viewport_entity;
  Handle previous_vx;
  friend bool operator==(const DwgVxTableRecordData&, const DwgVxTableRecordData&) = default;
};

// BLOCK_CONTROL (48)
struct DwgBlockControlData {
  std::vector<Handle> entries;  // the BLOCK_HEADER records, in file order
  Handle model_space;
  Handle paper_space;
  std::int32_t entry_count = 0;  // as the count guard accepted it
  friend bool operator==(const DwgBlockControlData&, const DwgBlockControlData&) = default;
};

// VX_CONTROL (70)
struct DwgVxControlData {
  std::vector<Handle> entries;
  std::int16_t entry_count = 0;  // as read; a negative count reads as 0
  friend bool operator==(const DwgVxControlData&, const DwgVxControlData&) = default;
};

// APPID (67): name, entry flags, one byte and the xref block handle.
struct DwgAppIdData {
  std::string name;
  DwgTableEntryFlags flags;
  std::uint8_t unknown_byte = 0;
  Handle xref_block;
  friend bool operator==(const DwgAppIdData&, const DwgAppIdData&) = default;
};

// One element of a line type's pattern.
struct LinetypeSegment {
  std::string text;  // empty unless the shape flags have bit value 2
  double dash_length = 0.0;
  double x_offset = 0.0;
  double y_offset = 0.0;
  double scale = 0.0;
  double rotation = 0.0;           // radians
  std::uint16_t shape_number = 0;  // for a text dash: the text's byte offset in the strings area
  std::uint16_t shape_flags = 0;   // 2 text, 4 shape
  friend bool operator==(const LinetypeSegment&, const LinetypeSegment&) = default;
};

// LTYPE (57)
struct DwgLinetypeData {
  std::string name;
  bool xref_dependent = false;
  std::string description;
  double pattern_length = 0.0;
  std::uint8_t alignment = 0;
  std::vector<LinetypeSegment> dashes;  // at most 255
  Handle xref_block;
  std::vector<Handle> shape_files;  // one per dash
  friend bool operator==(const DwgLinetypeData&, const DwgLinetypeData&) = default;
};

// BLOCK_HEADER (49)
struct DwgBlockHeaderData {
  std::string name;
  bool anonymous = false;
  bool has_attribute_definitions = false;
  bool is_xref = false;
  bool xref_overlaid = false;
  std::optional<bool> loaded;               // AC1015 and later
  std::optional<std::int32_t> owned_count;  // AC1018 and later, blocks that are not xrefs
  Vector3 base_point;
  std::string xref_path;
  std::vector<std::uint8_t> insert_count_bytes;  // AC1015 and later
  std::optional<std::string> description;        // AC1015 and later
  std::optional<std::int32_t> preview_size;      // AC1015 and later
  std::vector<std::uint8_t> preview;             // AC1015 and later
  std::optional<std::uint16_t> insert_units;     // AC1021 and later
  std::optional<bool> explodable;                // AC1021 and later
  std::optional<std::uint8_t> block_scaling;     // AC1021 and later
  Handle xref_block;
  Handle block_entity;
  std::optional<Handle> first_entity;  // AC1012 to AC1015, blocks that are not xrefs
  std::optional<Handle> last_entity;
  std::vector<Handle> owned_entities;  // AC1018 and later
  Handle end_block_entity;
  std::vector<Handle> inserts;   // AC1015 and later
  std::optional<Handle> layout;  // AC1015 and later
  friend bool operator==(const DwgBlockHeaderData&, const DwgBlockHeaderData&) = default;
};

// The view geometry and render settings that VIEW and VPORT share.
struct DwgViewGeometry {
  double view_height = 0.0;
  double view_width = 0.0;
  Vector2 view_center;
  Vector3 target;
  Vector3 direction;
  double twist_angle = 0.0;
  double lens_length = 0.0;
  double front_clip = 0.0;
  double back_clip = 0.0;
  bool perspective = false;                 // view mode 1
  bool front_clipping = false;              // view mode 2
  bool back_clipping = false;               // view mode 4
  bool front_clip_not_at_eye = false;       // view mode 16
  std::optional<std::uint8_t> render_mode;  // AC1015 and later
  DwgDefaultLighting lighting;              // AC1021 and later
  friend bool operator==(const DwgViewGeometry&, const DwgViewGeometry&) = default;
};

// VIEW (61)
struct DwgViewData {
  std::string name;
  DwgTableEntryFlags flags;
  DwgViewGeometry view;
  bool paper_space = false;
  bool associated_ucs = false;  // AC1015 and later
  Vector3 ucs_origin;
  Vector3 ucs_x_axis = Vector3::unit_x();
  Vector3 ucs_y_axis = Vector3::unit_y();
  double ucs_elevation = 0.0;
  std::uint16_t ucs_ortho_view_type = 0;
  bool camera_plottable = false;  // AC1021 and later
  Handle xref_block;
  Handle background;
  Handle visual_style;
  Handle sun;
  Handle base_ucs;
  Handle named_ucs;
  Handle live_section;
  friend bool operator==(const DwgViewData&, const DwgViewData&) = default;
};

// VPORT (65)
struct DwgVPortData {
  std::string name;
  DwgTableEntryFlags flags;
  DwgViewGeometry view;  // view width is the aspect ratio times the view height
  Vector2 lower_left;
  Vector2 upper_right;
  bool ucs_follow = false;
  std::int16_t circle_zoom = 0;
  bool fast_zoom = false;
  bool ucs_icon_on = false;
  bool ucs_icon_at_origin = false;
  bool grid_on = false;
  Vector2 grid_spacing;
  bool snap_on = false;
  bool snap_style = false;
  std::int16_t snap_isopair = 0;
  double snap_rotation = 0.0;
  Vector2 snap_base;
  Vector2 snap_spacing;
  bool extra_bit = false;        // AC1015 and later
  bool ucs_per_viewport = true;  // AC1015 and later
  Vector3 ucs_origin;
  Vector3 ucs_x_axis = Vector3::unit_x();
  Vector3 ucs_y_axis = Vector3::unit_y();
  double ucs_elevation = 0.0;
  std::int16_t ucs_ortho_type = 0;
  std::int16_t grid_flags = 2;  // AC1021 and later
  std::int16_t grid_major = 5;  // AC1021 and later
  Handle xref_block;
  Handle background;
  Handle visual_style;
  Handle sun;
  Handle named_ucs;
  Handle base_ucs;
  friend bool operator==(const DwgVPortData&, const DwgVPortData&) = default;
};

// DIMSTYLE (69): the dimension variables by their header-variable names, each with the value it
// keeps when the release does not store it.
struct DwgDimStyleData {
  std::string name;
  DwgTableEntryFlags flags;

  std::string dimpost;
  std::string dimapost;
  std::string dimblk_name;   // AC1012/AC1014 only
  std::string dimblk1_name;  // AC1012/AC1014 only
  std::string dimblk2_name;  // AC1012/AC1014 only
  std::string dimaltmzs;     // AC1024 and later
  std::string dimmzs;        // AC1024 and later

  double dimscale = 1.0;
  double dimasz = 0.18;
  double dimexo = 0.0625;
  double dimdli = 0.38;
  double dimexe = 0.18;
  double dimrnd = 0.0;
  double dimdle = 0.0;
  double dimtp = 0.0;
  double dimtm = 0.0;
  double dimtxt = 0.18;
  double dimcen = 0.09;
  double dimtsz = 0.0;
  double dimaltf = 25.4;
  double dimlfac = 1.0;
  double dimtvp = 0.0;
  double dimtfac = 1.0;
  double dimgap = 0.09;
  double dimaltrnd = 0.0;
  double dimfxl = 0.0;
  double dimjogang = 0.0;
  double dimaltmzf = 0.0;
  double dimmzf = 0.0;

  bool dimtol = false;
  bool dimlim = false;
  bool dimtih = true;
  bool dimtoh = true;
  bool dimse1 = false;
  bool dimse2 = false;
  bool dimalt = false;
  bool dimtofl = false;
  bool dimsah = false;
  bool dimtix = false;
  bool dimsoxd = false;
  bool dimsd1 = false;
  bool dimsd2 = false;
  bool dimupt = false;
  bool dimfxlon = false;
  bool dimtxtdirection = false;

  std::int16_t dimtad = 0;
  std::int16_t dimzin = 0;
  std::int16_t dimazin = 0;
  std::int16_t dimaltd = 2;
  std::int16_t dimadec = 0;
  std::int16_t dimdec = 4;
  std::int16_t dimtdec = 4;
  std::int16_t dimaltu = 2;
  std::int16_t dimalttd = 2;
  std::int16_t dimaunit = 0;
  std::int16_t dimfrac = 0;
  std::int16_t dimlunit = 2;
  std::int16_t dimdsep = 46;  // '.'
  std::int16_t dimtmove = 0;
  std::int16_t dimjust = 0;
  std::int16_t dimtolj = 1;
  std::int16_t dimtzin = 0;
  std::int16_t dimaltz = 0;
  std::int16_t dimalttz = 0;
  std::int16_t dimfit = 0;
  std::int16_t dimatfit = 3;
  std::int16_t dimunit = 2;
  std::int16_t dimlwd = 0;
  std::int16_t dimlwe = 0;
  std::int16_t dimtfill = 0;
  std::int16_t dimarcsym = 0;

  Color dimclrd = Color::by_block();
  Color dimclre = Color::by_block();
  Color dimclrt = Color::by_block();
  Color dimtfillclr = Color::by_block();

  Handle xref_block;
  Handle dimtxsty;
  std::optional<Handle> dimldrblk;  // AC1015 and later
  std::optional<Handle> dimblk;     // AC1015 and later
  std::optional<Handle> dimblk1;    // AC1015 and later
  std::optional<Handle> dimblk2;    // AC1015 and later
  Handle dimltype;                  // AC1021 and later
  Handle dimltex1;                  // AC1021 and later
  Handle dimltex2;                  // AC1021 and later
  friend bool operator==(const DwgDimStyleData&, const DwgDimStyleData&) = default;
};

DwgTableEntryFlags read_table_entry_flags(DwgMergedReader& r, DwgVersion family);
DwgLayerData read_layer(DwgMergedReader& r, DwgVersion family, DxfVersion release);
DwgTextStyleData read_text_style(DwgMergedReader& r, DwgVersion family);
DwgUcsData read_ucs(DwgMergedReader& r, DwgVersion family);
DwgVxTableRecordData read_vx_table_record(DwgMergedReader& r);
DwgBlockControlData read_block_control(DwgMergedReader& r);
DwgVxControlData read_vx_control(DwgMergedReader& r);
DwgAppIdData read_appid(DwgMergedReader& r, DwgVersion family);
DwgLinetypeData read_linetype(DwgMergedReader& r, DwgVersion family);
DwgBlockHeaderData read_block_header(DwgMergedReader& r, DwgVersion family);
DwgViewData read_view(DwgMergedReader& r, DwgVersion family);
DwgVPortData read_vport(DwgMergedReader& r, DwgVersion family);
DwgDimStyleData read_dimstyle(DwgMergedReader& r, DwgVersion family);

}  // namespace draftkit::dwg::object_reader::tables
