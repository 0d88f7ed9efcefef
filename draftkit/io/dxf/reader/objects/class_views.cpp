// The class-kept objects of model-documentation views: the view representation with its
// sketches, object paths and block path, its small companions, and the detail and section view
// styles.
#include <array>
#include <utility>

#include "draftkit/io/dxf/reader/objects/class_objects.h"

namespace draftkit::dxf {
namespace {

constexpr std::string_view kViewRepClass = "AcDbViewRep";
// Caps the declared handle count of one object path. With the `+ 1` applied below, a path asks for
// at most 10,001 handles before the padding compares that with what is actually present.
constexpr std::size_t kObjectPathHandleCap = 10'000;

// Bytes joined lowest first, as the record's stamp keeps them.
template <std::size_t N>
std::uint64_t join_view_bytes(const std::array<std::uint8_t, N>& bytes) noexcept {
  std::uint64_t value = 0;
  // Only the first eight bytes are used, so the shift never exceeds 56 bits even when N is larger.
  // Example: bytes {0x01, 0x02, 0, 0, 0, 0, 0, 0} give 0x0201.
  for (std::size_t i = 0; i < N && i < 8; ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
  return value;
}

// The list length is whatever class_list_entries settles from the padding, the declared count and
// the code-40 values still in the bag under the view-rep subclass. Each entry then takes the next
// code-40 real, so this call consumes reals from the shared bag in order.
std::vector<double> take_view_reals(ClassKindInput& in, std::int32_t declared) {
  const std::size_t n = class_list_entries(in.padding, declared, in.bag.count(kViewRepClass, 40));
  std::vector<double> values;
  values.reserve(n);
  for (std::size_t i = 0; i < n; ++i) values.push_back(in.bag.take_f64(kViewRepClass, 40));
  return values;
}

// Reads three blocks in fixed order: knots, weights and points. Each block is a code-90 count, two
// further code-90 ints, then its list. The stored count_N is the declared value as read. The list
// length is settled separately, so the two can differ.
ViewRepSketchGeometry::Spline read_sketch_spline(ClassKindInput& in) {
  constexpr std::string_view s = kViewRepClass;
  SubclassValueBag& bag = in.bag;
  ViewRepSketchGeometry::Spline spline;
  spline.flag_1 = bag.take_flag(s, 70);
  spline.flag_2 = bag.take_flag(s, 70);
  // Only the low 16 bits of the code-90 integer are kept.
  spline.short_value = static_cast<std::uint16_t>(bag.take_i32(s, 90));  // degree
  spline.real_value = bag.take_f64(s, 40);
  const std::int32_t knots = bag.take_i32(s, 90);
  spline.count_1 = static_cast<std::uint32_t>(knots);
  spline.int_1 = take_u32(bag, s, 90);
  spline.int_2 = take_u32(bag, s, 90);
  // real_value was already taken from code 40 above, so the knot list starts at the next code-40
  // value. Swapping these steps would shift every real by one.
  spline.values_1 = take_view_reals(in, knots);
  const std::int32_t weights = bag.take_i32(s, 90);
  spline.count_2 = static_cast<std::uint32_t>(weights);
  spline.int_3 = take_u32(bag, s, 90);
  spline.int_4 = take_u32(bag, s, 90);
  spline.values_2 = take_view_reals(in, weights);
  const std::int32_t points = bag.take_i32(s, 90);
  spline.count_3 = static_cast<std::uint32_t>(points);
  spline.int_5 = take_u32(bag, s, 90);
  spline.int_6 = take_u32(bag, s, 90);
  // Points are bounded by the code-10 values still present. No earlier step in the spline takes
  // code 10.
  const std::size_t n = class_list_entries(in.padding, points, bag.count(s, 10));
  spline.points.reserve(n);
  for (std::size_t i = 0; i < n; ++i) spline.points.push_back(bag.take_point3(s, 10));
  return spline;
}

// Reads one sketch: two ints, a list of handle-and-flag references, an int and a flag, a geometry
// chosen by kind, and a closing flag. Unknown kinds read nothing in the geometry step, so flag_2
// takes the next code-290 flag directly.
ViewRepSketch read_sketch(ClassKindInput& in) {
  constexpr std::string_view s = kViewRepClass;
  SubclassValueBag& bag = in.bag;
  ViewRepSketch sketch;
  sketch.int_1 = take_u32(bag, s, 90);
  sketch.int_2 = take_u32(bag, s, 90);
  // The declared code-90 count is taken first. The list is then bounded by the code-330 handles
  // still in the bag.
  const std::size_t refs = class_list_entries(in.padding, bag.take_i32(s, 90), bag.count(s, 330));
  sketch.references.reserve(refs);
  for (std::size_t i = 0; i < refs; ++i) {
    // Each reference takes one code-330 handle, then one code-290 flag, alternating in that order.
    ViewRepSketchReference& ref = sketch.references.emplace_back();
    ref.handle = bag.take_handle(s, 330);
    ref.flag = bag.take_flag(s, 290);
  }
  sketch.int_3 = take_u32(bag, s, 90);
  sketch.flag_1 = bag.take_flag(s, 290);
  // Selects the geometry that is read: 11 reads an arc, 19 or 23 read a line, and 42 reads a
  // spline.
  const std::int32_t geometry_kind = bag.take_i32(s, 90);
  switch (geometry_kind) {
    case 11: {
      ViewRepSketchGeometry::Arc arc;
      // Fills every element of the arc's fixed point and real arrays in order, from codes 10 and
      // 40.
      for (Vector3& point : arc.points) point = bag.take_point3(s, 10);
      for (double& value : arc.reals) value = bag.take_f64(s, 40);
      sketch.geometry.value = arc;
      break;
    }
    case 19:
    case 23: {
      ViewRepSketchGeometry::Line line;
      // Kinds 19 and 23 share the line layout, so the kind is stored to tell them apart.
      line.kind = geometry_kind;
      line.point_1 = bag.take_point3(s, 10);
      line.point_2 = bag.take_point3(s, 10);
      sketch.geometry.value = line;
      break;
    }
    case 42:
      sketch.geometry.value = read_sketch_spline(in);
      break;
    // Any other kind takes no geometry values, and the sketch keeps its default-built geometry.
    default:
      break;
  }
  sketch.flag_2 = bag.take_flag(s, 290);
  return sketch;
}

// Reads the whole view representation in one strict order from the view-rep subclass. Which
// occurrence of a repeated code lands in a field depends entirely on the step at which it is
// taken.
ClassObjectData::ViewRep read_view_rep(ClassKindInput& in) {
  constexpr std::string_view s = kViewRepClass;
  SubclassValueBag& bag = in.bag;
  ClassObjectData::ViewRep rep;
  for (std::uint32_t& value : rep.ints_1) value = take_u32(bag, s, 90);
  rep.name = bag.take_text(s, 1);
  rep.int_6 = take_u32(bag, s, 90);
  rep.int_7 = take_u32(bag, s, 90);
  rep.text_2 = bag.take_text(s, 1);
  // The code-160 integer is reinterpreted as unsigned, and its bits are kept.
  rep.long_1 = static_cast<std::uint64_t>(bag.take_i64(s, 160));
  rep.flag_1 = bag.take_flag(s, 290);
  rep.int_8 = take_u32(bag, s, 90);
  rep.long_2 = static_cast<std::uint64_t>(bag.take_i64(s, 160));
  // The stamp is a code-90 int, two code-70 shorts, then eight code-280 bytes joined into
  // raw_value.
  rep.stamp.int_value = take_u32(bag, s, 90);
  rep.stamp.short_1 = take_u16(bag, s, 70);
  rep.stamp.short_2 = take_u16(bag, s, 70);
  std::array<std::uint8_t, 8> stamp_bytes{};
  // Each byte is narrowed from a code-280 integer by take_byte_of_i32.
  for (std::uint8_t& b : stamp_bytes) b = take_byte_of_i32(bag, s, 280);
  rep.stamp.raw_value = join_view_bytes(stamp_bytes);
  rep.byte_1 = take_byte_of_i32(bag, s, 280);
  for (double& value : rep.reals) value = bag.take_f64(s, 40);
  rep.int_9 = take_u32(bag, s, 90);
  rep.long_3 = static_cast<std::uint64_t>(bag.take_i64(s, 160));
  rep.int_10 = take_u32(bag, s, 90);
  rep.int_11 = take_u32(bag, s, 90);
  // Every sketch takes at least two code-290 flags of its own (flag_1 and flag_2). Half the
  // remaining code-290 values therefore bounds how many sketches can be present. Example: 7
  // remaining flags allow at most 3 sketches.
  const std::size_t sketches =
      class_list_entries(in.padding, bag.take_i32(s, 90), bag.count(s, 290) / 2);
  rep.sketches.reserve(sketches);
  for (std::size_t i = 0; i < sketches; ++i) rep.sketches.push_back(read_sketch(in));

  // The tail: references, links and owned objects, then the object paths and the block path.
  rep.handles_1[0] = bag.take_handle(s, 330);
  // The slot order follows the code order 330, 330, 340, 360, 360, 330, 330. Among equal codes,
  // position alone decides which handle fills which slot.
  rep.handles_1[1] = bag.take_handle(s, 330);
  rep.handles_1[2] = bag.take_handle(s, 340);
  rep.handles_1[3] = bag.take_handle(s, 360);
  rep.handles_1[4] = bag.take_handle(s, 360);
  rep.handles_1[5] = bag.take_handle(s, 330);
  rep.handles_1[6] = bag.take_handle(s, 330);
  // The x and y of a single 2D point are kept as two raw reals.
  const Vector2 point = bag.take_point2(s, 10);
  rep.raw_1 = point.x;
  rep.raw_2 = point.y;
  rep.real_17 = bag.take_f64(s, 40);
  rep.handle_8 = bag.take_handle(s, 340);
  rep.flag_2 = bag.take_flag(s, 290);
  rep.short_1 = take_u16(bag, s, 70);
  rep.handle_9 = bag.take_handle(s, 330);
  rep.handle_10 = bag.take_handle(s, 330);
  // Every path begins with one code-1 name, so the remaining code-1 texts bound how many paths can
  // be read.
  const std::size_t paths = class_list_entries(in.padding, bag.take_i32(s, 90), bag.count(s, 1));
  rep.object_paths.reserve(paths);
  for (std::size_t i = 0; i < paths; ++i) {
    ViewRepObjectPath& path = rep.object_paths.emplace_back();
    path.name = bag.take_text(s, 1);
    const std::int16_t declared = bag.take_i16(s, 70);
    // The declared count is clamped to 0 through the cap, then one is added. Example: declared 3
    // gives 4 handles, and declared -1 gives 1. The padding then bounds this by the code-330
    // handles left.
    const std::size_t n =
        (declared < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(declared),
                                                  kObjectPathHandleCap)) + 1;
    const std::size_t handles = in.padding.entries(n, bag.count(s, 330));
    path.handles.reserve(handles);
    for (std::size_t h = 0; h < handles; ++h) path.handles.push_back(bag.take_handle(s, 330));
  }
  rep.int_12 = take_u32(bag, s, 90);
  // The code-360 handle is taken only when int_12 is nonzero. Otherwise it stays in the bag.
  if (rep.int_12 != 0) rep.optional_handle = bag.take_handle(s, 360);
  rep.flag_3 = bag.take_flag(s, 290);
  rep.handle_11 = bag.take_handle(s, 330);
  rep.int_13 = take_u32(bag, s, 90);
  rep.int_14 = take_u32(bag, s, 90);
  rep.long_4 = static_cast<std::uint64_t>(bag.take_i64(s, 160));
  rep.int_15 = take_u32(bag, s, 90);
  rep.int_16 = take_u32(bag, s, 90);
  rep.long_5 = static_cast<std::uint64_t>(bag.take_i64(s, 160));
  // The code-290 flag is consumed whether or not it is set. The block path is read only when the
  // flag is true.
  if (bag.take_flag(s, 290)) {
    ViewRepBlockPath& block = rep.block_path.emplace();
    block.name = bag.take_text(s, 1);
    block.value = take_u32(bag, s, 90);
    // The count is declared with code 91 and bounded by the code-332 handles left. Each entry
    // takes a code-281 byte, a code-280 byte and a code-332 handle.
    const std::size_t n = class_list_entries(in.padding, bag.take_i32(s, 91), bag.count(s, 332));
    block.entries.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      ViewRepBlockPathEntry& entry = block.entries.emplace_back();
      entry.byte_1 = take_byte_of_i32(bag, s, 281);
      entry.byte_2 = take_byte_of_i32(bag, s, 280);
      entry.handle = bag.take_handle(s, 332);
    }
  }
  // Taken last, so it receives whichever code-340 handle remains after handles_1[2] and handle_8.
  rep.handle_12 = bag.take_handle(s, 340);
  return rep;
}

// Reads under its own subclass name. The main handle comes from code 5, and the stamp follows the
// same int, two shorts and eight bytes layout as the view representation.
ClassObjectData::ViewRepModelSpaceSource read_model_space_source(SubclassValueBag& bag) {
  constexpr std::string_view s = "AcDbViewRepModelSpaceSource";
  ClassObjectData::ViewRepModelSpaceSource source;
  source.flag = bag.take_flag(s, 290);
  for (std::uint32_t& value : source.ints) value = take_u32(bag, s, 90);
  for (double& value : source.reals) value = bag.take_f64(s, 40);
  source.int_7 = take_u32(bag, s, 90);
  source.int_8 = take_u32(bag, s, 90);
  source.main_handle = bag.take_handle(s, 5);
  source.stamp.int_value = take_u32(bag, s, 90);
  source.stamp.short_1 = take_u16(bag, s, 70);
  source.stamp.short_2 = take_u16(bag, s, 70);
  std::array<std::uint8_t, 8> stamp_bytes{};
  for (std::uint8_t& b : stamp_bytes) b = take_byte_of_i32(bag, s, 280);
  source.stamp.raw_value = join_view_bytes(stamp_bytes);
  source.handle_1 = bag.take_handle(s, 330);
  source.handle_2 = bag.take_handle(s, 330);
  source.int_9 = take_u32(bag, s, 90);
  source.int_10 = take_u32(bag, s, 90);
  source.handle_3 = bag.take_handle(s, 350);
  return source;
}

// Reads the common model-documentation style values. Both styles take these first, through
// read_view_style_head.
ViewStyleBase read_view_style_base(SubclassValueBag& bag) {
  constexpr std::string_view s = "AcDbModelDocViewStyle";
  ViewStyleBase base;
  base.class_version = take_u16(bag, s, 70);
  base.description = bag.take_text(s, 3);
  base.flag = bag.take_flag(s, 290);
  base.display_name = bag.take_text(s, 300);
  base.style_flags = take_u32(bag, s, 90);
  return base;
}

// The part both styles start with: the common values, the style's flags between two dropped
// 71s, and the identifier.
template <class Style>
void read_view_style_head(SubclassValueBag& bag, std::string_view s, Style& style) {
  style.base = read_view_style_base(bag);
  // The code-71 value is taken and discarded; nothing keeps it.
  bag.take_i16(s, 71);
  style.flags = take_u32(bag, s, 90);
  bag.take_i16(s, 71);
  style.identifier_style_handle = bag.take_handle(s, 340);
  // Reads the identifier's style handle, color and height, which both styles share right after
  // their flags.
  style.identifier_color = take_class_color(bag, s, 62);
  style.identifier_height = bag.take_f64(s, 40);
}

template <class Style>
void read_view_label(SubclassValueBag& bag, std::string_view s, Style& style) {
  style.view_label_text_style_handle = bag.take_handle(s, 340);
  style.view_label_text_color = take_class_color(bag, s, 62);
  style.view_label_text_height = bag.take_f64(s, 40);
  style.view_label_attachment = take_u32(bag, s, 90);
  style.view_label_offset = bag.take_f64(s, 40);
  style.view_label_alignment = take_u32(bag, s, 90);
  style.view_label_pattern = bag.take_text(s, 300);
}

// Reads the head, then the arrow, identifier and boundary values, the label, then the connection
// and border lines and the model-edge byte. Code-71 values between groups are discarded in order.
ClassObjectData::DetailViewStyle read_detail_view_style(SubclassValueBag& bag) {
  constexpr std::string_view s = "AcDbDetailViewStyle";
  ClassObjectData::DetailViewStyle style;
  read_view_style_head(bag, s, style);
  style.arrow_symbol_handle = bag.take_handle(s, 340);
  style.arrow_symbol_color = take_class_color(bag, s, 62);
  style.arrow_symbol_size = bag.take_f64(s, 40);
  style.identifier_exclude_characters = bag.take_text(s, 300);
  style.identifier_offset = bag.take_f64(s, 40);
  // The placement is the low byte of a code-280 short.
  style.identifier_placement = take_byte_of_i16(bag, s, 280);
  bag.take_i16(s, 71);
  style.boundary_line_type_handle = bag.take_handle(s, 340);
  style.boundary_line_weight = take_u32(bag, s, 90);
  style.boundary_line_color = take_class_color(bag, s, 62);
  bag.take_i16(s, 71);
  read_view_label(bag, s, style);
  bag.take_i16(s, 71);
  // The display flags are kept as the raw code-70 short.
  style.display_flags = bag.take_i16(s, 70);
  style.connection_line_type_handle = bag.take_handle(s, 340);
  style.connection_line_weight = take_u32(bag, s, 90);
  style.connection_line_color = take_class_color(bag, s, 62);
  style.border_line_type_handle = bag.take_handle(s, 340);
  style.border_line_weight = take_u32(bag, s, 90);
  style.border_line_color = take_class_color(bag, s, 62);
  style.model_edge = take_byte_of_i16(bag, s, 280);
  return style;
}

// Takes the whole ClassKindInput rather than only the bag, because its angle list needs the
// padding to settle its length.
ClassObjectData::SectionViewStyle read_section_view_style(ClassKindInput& in) {
  constexpr std::string_view s = "AcDbSectionViewStyle";
  SubclassValueBag& bag = in.bag;
  ClassObjectData::SectionViewStyle style;
  read_view_style_head(bag, s, style);
  style.arrow_start_symbol_handle = bag.take_handle(s, 340);
  style.arrow_end_symbol_handle = bag.take_handle(s, 340);
  style.arrow_symbol_color = take_class_color(bag, s, 62);
  style.arrow_symbol_size = bag.take_f64(s, 40);
  style.identifier_exclude_characters = bag.take_text(s, 300);
  style.arrow_symbol_extension_length = bag.take_f64(s, 40);
  style.int_1 = take_u32(bag, s, 90);   // identifier position
  style.real_1 = bag.take_f64(s, 40);   // identifier offset
  style.int_2 = take_u32(bag, s, 90);   // arrow position
  bag.take_i16(s, 71);
  style.plane_line_type_handle = bag.take_handle(s, 340);
  style.plane_line_weight = take_u32(bag, s, 90);
  style.plane_line_color = take_class_color(bag, s, 62);
  style.bend_line_type_handle = bag.take_handle(s, 340);
  style.bend_line_weight = take_u32(bag, s, 90);
  style.bend_line_color = take_class_color(bag, s, 62);
  style.bend_line_length = bag.take_f64(s, 40);
  style.end_line_overshoot = bag.take_f64(s, 40);
  style.real_2 = bag.take_f64(s, 40);   // end-line length
  bag.take_i16(s, 71);
  read_view_label(bag, s, style);
  bag.take_i16(s, 71);
  style.hatch_color = take_class_color(bag, s, 62);
  style.hatch_background_color = take_class_color(bag, s, 62);
  style.hatch_pattern = bag.take_text(s, 300);
  style.hatch_scale = bag.take_f64(s, 40);
  style.hatch_transparency = take_u32(bag, s, 90);
  // All other code-40 reals of the style are taken before this step, so the remaining code-40
  // values are the angle list. It is bounded by the declared code-90 count.
  const std::size_t angles = class_list_entries(in.padding, bag.take_i32(s, 90), bag.count(s, 40));
  style.angles.reserve(angles);
  for (std::size_t i = 0; i < angles; ++i) style.angles.push_back(bag.take_f64(s, 40));
  style.display_flags = bag.take_i16(s, 70);
  style.flag_1 = bag.take_flag(s, 290);
  style.flag_2 = bag.take_flag(s, 290);
  return style;
}

}  // namespace

// Dispatches on the class kind and fills data with the matching value. It returns false, leaving
// data unchanged, for any kind this function does not handle.
bool read_view_class_kind(ClassObjectKind kind, ClassKindInput in, ClassObjectData::Value& data) {
  SubclassValueBag& bag = in.bag;
  switch (kind) {
    case ClassObjectKind::ViewRep:
      data = read_view_rep(in);
      return true;
    case ClassObjectKind::ViewRepModelSpaceSource:
      data = read_model_space_source(bag);
      return true;
    case ClassObjectKind::DetailViewStyle:
      data = read_detail_view_style(bag);
      return true;
    case ClassObjectKind::SectionViewStyle:
      data = read_section_view_style(in);
      return true;
    case ClassObjectKind::ViewRepSourceManager: {
      constexpr std::string_view s = "AcDbViewRepSourceMgr";
      ClassObjectData::ViewRepSourceManager manager;
      manager.flag = bag.take_flag(s, 290);
      manager.handle = bag.take_handle(s, 350);
      manager.int_1 = take_u32(bag, s, 90);
      data = manager;
      return true;
    }
    case ClassObjectKind::ViewRepStandard: {
      ClassObjectData::ViewRepStandard standard;
      // Each element of the fixed int array takes the next code-90 value.
      for (std::uint32_t& value : standard.ints) value = take_u32(bag, "AcDbViewRepStandard", 90);
      data = standard;
      return true;
    }
    case ClassObjectKind::ViewRepOrientationDef:
      // This kind takes no values; a default-built value is stored.
      data = ClassObjectData::ViewRepOrientationDef{};
      return true;
    case ClassObjectKind::ViewRepOrientation: {
      constexpr std::string_view s = "AcDbViewRepOrientation";
      ClassObjectData::ViewRepOrientation orientation;
      orientation.vector_1 = bag.take_point3(s, 10);
      orientation.vector_2 = bag.take_point3(s, 10);
      // The third vector comes from code 210, unlike the first two, which both come from code 10.
      orientation.vector_3 = bag.take_point3(s, 210);
      data = orientation;
      return true;
    }
    case ClassObjectKind::ViewRepSectionDefinition: {
      constexpr std::string_view s = "AcDbViewRepSectionDefinition";
      ClassObjectData::ViewRepSectionDefinition definition;
      definition.int_1 = take_u32(bag, s, 90);
      definition.real_1 = bag.take_f64(s, 40);
      definition.int_2 = take_u32(bag, s, 90);
      definition.int_3 = take_u32(bag, s, 90);
      data = definition;
      return true;
    }
    case ClassObjectKind::ModelSpaceViewSelectionSet: {
      constexpr std::string_view s = "AcDbViewRepModelSpaceViewSelSet";
      ClassObjectData::ModelSpaceViewSelectionSet set;
      set.class_version = take_u32(bag, s, 90);
      // The declared code-90 count comes after the class version, which is also code 90, so the
      // order of these two takes matters. The list is bounded by the code-330 handles present.
      const std::size_t n = class_list_entries(in.padding, bag.take_i32(s, 90), bag.count(s, 330));
      set.handles.reserve(n);
      for (std::size_t i = 0; i < n; ++i) set.handles.push_back(bag.take_handle(s, 330));
      data = std::move(set);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace draftkit::dxf
