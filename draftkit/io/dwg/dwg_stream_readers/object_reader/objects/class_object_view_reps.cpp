// View representations: the view representation with its sketches and paths, its model-space
// source, its standard, orientation and section definitions, the source manager and the
// model-space selection set.
#include <utility>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/class_object_parts.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"

namespace draftkit::dwg::object_reader::objects::class_object_parts {

namespace {

using entities::detail::kMinHandleBits;
using entities::detail::kMinPointBits;
using entities::detail::more_items;
using entities::detail::read_bs;
using entities::detail::reserve_items;

using ViewRepObj = ClassObjectData;

// Sketch geometry kind codes; any other kind, such as 7 in the test, leaves the geometry at its
// default None.
constexpr std::int32_t kSketchArc = 11;
constexpr std::int32_t kSketchLine = 19;
constexpr std::int32_t kSketchOtherLine = 23;
constexpr std::int32_t kSketchSpline = 42;

// A BL and two shorts, then eight single bytes combined lowest first into raw_value; bytes 01 to
// 08 give 0x0807060504030201.
ViewRepStamp read_view_rep_stamp(DwgMergedReader& r) {
  ViewRepStamp out;
  out.int_value = read_bl(r);
  out.short_1 = read_bs(r);
  out.short_2 = read_bs(r);
  for (int k = 0; k < 8; ++k) out.raw_value |= static_cast<std::uint64_t>(r.read_byte()) << (8 * k);
  return out;
}

// Long longs are read straight from the main bit stream.
std::uint64_t read_view_rep_bll(DwgMergedReader& r) { return r.main().read_bit_long_long(); }

// Callers pass counts that have already been through check_array_count.
std::vector<double> read_view_rep_reals(DwgMergedReader& r, std::int64_t n) {
  std::vector<double> out;
  reserve_items(out, n, 2, r);
  for (std::int64_t k = 0; more_items(r, k, n); ++k) out.push_back(r.read_bit_double());
  return out;
}

// Two flags, a short and a real come first, then three groups. Each group is a count and two ints
// followed by its items: reals for the first two groups and 3D points for the last. The counts are
// stored as read, while the loops use the checked counts.
ViewRepSketchGeometry::Spline read_view_rep_spline(DwgMergedReader& r) {
  ViewRepSketchGeometry::Spline out;
  out.flag_1 = r.read_bit();
  out.flag_2 = r.read_bit();
  out.short_value = read_bs(r);
  out.real_value = r.read_bit_double();
  out.count_1 = read_bl(r);
  out.int_1 = read_bl(r);
  out.int_2 = read_bl(r);
  out.values_1 = read_view_rep_reals(r, r.check_array_count(static_cast<std::int32_t>(out.count_1)));
  out.count_2 = read_bl(r);
  out.int_3 = read_bl(r);
  out.int_4 = read_bl(r);
  out.values_2 = read_view_rep_reals(r, r.check_array_count(static_cast<std::int32_t>(out.count_2)));
  out.count_3 = read_bl(r);
  out.int_5 = read_bl(r);
  out.int_6 = read_bl(r);
  const std::int64_t n = r.check_array_count(static_cast<std::int32_t>(out.count_3));
  reserve_items(out.points, n, kMinPointBits, r);
  for (std::int64_t k = 0; more_items(r, k, n); ++k) out.points.push_back(r.read_3bit_double());
  return out;
}

// Two ints, a counted list of handle-and-flag references, an int and a flag, then a kind code that
// picks the geometry; flag_2 is read after the geometry whatever the kind.
ViewRepSketch read_view_rep_sketch(DwgMergedReader& r) {
  ViewRepSketch out;
  out.int_1 = read_bl(r);
  out.int_2 = read_bl(r);
  const std::int64_t n = guarded_count(r);
  reserve_items(out.references, n, 1, r);
  for (std::int64_t k = 0; more_items(r, k, n); ++k) {
    ViewRepSketchReference ref;
    ref.handle = r.read_handle();
    ref.flag = r.read_bit();
    out.references.push_back(ref);
  }
  out.int_3 = read_bl(r);
  out.flag_1 = r.read_bit();
  const std::int32_t kind = r.read_bit_long();
  if (kind == kSketchArc) {
    ViewRepSketchGeometry::Arc arc;
    // An arc reads all its points before any of its reals.
    for (Vector3& point : arc.points) point = r.read_3bit_double();
    for (double& value : arc.reals) value = r.read_bit_double();
    out.geometry.value = arc;
  } else if (kind == kSketchLine || kind == kSketchOtherLine) {
    ViewRepSketchGeometry::Line line;
    // Kinds 19 and 23 share one layout, so the kind is kept to tell them apart.
    line.kind = kind;
    line.point_1 = r.read_3bit_double();
    line.point_2 = r.read_3bit_double();
    out.geometry.value = line;
  } else if (kind == kSketchSpline) {
    out.geometry.value = read_view_rep_spline(r);
  }
  out.flag_2 = r.read_bit();
  return out;
}

ViewRepObjectPath read_view_rep_object_path(DwgMergedReader& r) {
  ViewRepObjectPath out;
  out.name = r.read_text();
  // The stored count is one less than the handles that follow: there is always one.
  const std::int64_t n = r.check_array_count(r.read_bit_short()) + 1;
  reserve_items(out.handles, n, kMinHandleBits, r);
  // This loop does not use more_items. The first handle is read even when the reader already has
  // an error, and later handles stop at the first error.
  for (std::int64_t k = 0; k < n; ++k) {
    if (k > 0 && r.has_error()) break;
    out.handles.push_back(r.read_handle());
  }
  return out;
}

// The order is a fixed head, a counted sketch list, the fixed handles_1 array and more scalars, a
// counted list of object paths, and then two optional parts. optional_handle is read only when
// int_12 is nonzero, and block_path only when its leading bit is set; handle_12 is read in both
// cases.
ViewRepObj::ViewRep read_view_rep(DwgMergedReader& r) {
  ViewRepObj::ViewRep out;
  for (std::uint32_t& value : out.ints_1) value = read_bl(r);
  out.name = r.read_text();
  out.int_6 = read_bl(r);
  out.int_7 = read_bl(r);
  out.text_2 = r.read_text();
  out.long_1 = read_view_rep_bll(r);
  out.flag_1 = r.read_bit();
  out.int_8 = read_bl(r);
  out.long_2 = read_view_rep_bll(r);
  out.stamp = read_view_rep_stamp(r);
  out.byte_1 = r.read_byte();
  for (double& value : out.reals) value = r.read_bit_double();
  out.int_9 = read_bl(r);
  out.long_3 = read_view_rep_bll(r);
  out.int_10 = read_bl(r);
  out.int_11 = read_bl(r);
  const std::int64_t sketches = guarded_count(r);
  reserve_items(out.sketches, sketches, 8, r);
  for (std::int64_t k = 0; more_items(r, k, sketches); ++k) {
    out.sketches.push_back(read_view_rep_sketch(r));
  }
  for (Handle& handle : out.handles_1) handle = r.read_handle();
  // Both raw doubles come from the main stream, unlike the bit doubles around them.
  out.raw_1 = r.main().read_raw_double();
  out.raw_2 = r.main().read_raw_double();
  out.real_17 = r.read_bit_double();
  out.handle_8 = r.read_handle();
  out.flag_2 = r.read_bit();
  out.short_1 = read_bs(r);
  out.handle_9 = r.read_handle();
  out.handle_10 = r.read_handle();
  const std::int64_t paths = guarded_count(r);
  reserve_items(out.object_paths, paths, 3, r);
  for (std::int64_t k = 0; more_items(r, k, paths); ++k) {
    out.object_paths.push_back(read_view_rep_object_path(r));
  }
  out.int_12 = read_bl(r);
  if (out.int_12 != 0) out.optional_handle = r.read_handle();
  out.flag_3 = r.read_bit();
  out.handle_11 = r.read_handle();
  out.int_13 = read_bl(r);
  out.int_14 = read_bl(r);
  out.long_4 = read_view_rep_bll(r);
  out.int_15 = read_bl(r);
  out.int_16 = read_bl(r);
  out.long_5 = read_view_rep_bll(r);
  // This bit alone decides whether a block path is present; when it is clear the next read is
  // handle_12.
  if (r.read_bit()) {
    ViewRepBlockPath path;
    path.name = r.read_text();
    path.value = read_bl(r);
    const std::int64_t n = guarded_count(r);
    // Each entry is two bytes followed by a handle.
    reserve_items(path.entries, n, 16, r);
    for (std::int64_t k = 0; more_items(r, k, n); ++k) {
      ViewRepBlockPathEntry entry;
      entry.byte_1 = r.read_byte();
      entry.byte_2 = r.read_byte();
      entry.handle = r.read_handle();
      path.entries.push_back(entry);
    }
    out.block_path = std::move(path);
  }
  out.handle_12 = r.read_handle();
  return out;
}

// A flag, fixed int and real arrays and two ints, then a handle read with read_main_handle, a
// stamp in the shared stamp layout, and three ordinary handles with two ints between the second
// and third.
ViewRepObj::ViewRepModelSpaceSource read_view_rep_model_space_source(DwgMergedReader& r) {
  ViewRepObj::ViewRepModelSpaceSource out;
  out.flag = r.read_bit();
  for (std::uint32_t& value : out.ints) value = read_bl(r);
  for (double& value : out.reals) value = r.read_bit_double();
  out.int_7 = read_bl(r);
  out.int_8 = read_bl(r);
  out.main_handle = r.read_main_handle();
  out.stamp = read_view_rep_stamp(r);
  out.handle_1 = r.read_handle();
  out.handle_2 = r.read_handle();
  out.int_9 = read_bl(r);
  out.int_10 = read_bl(r);
  out.handle_3 = r.read_handle();
  return out;
}

std::optional<ClassObjectData> wrap_view_rep(ViewRepObj::Value value) {
  return ClassObjectData{std::move(value)};
}

}  // namespace

// Dispatches on kind. The larger records have their own readers, while the small fixed ones are
// read inline here; a kind outside this group gives an empty result.
std::optional<ClassObjectData> read_view_rep_family(DwgMergedReader& r, ClassObjectKind kind) {
  switch (kind) {
    case ClassObjectKind::ViewRep: return wrap_view_rep(read_view_rep(r));
    case ClassObjectKind::ViewRepModelSpaceSource:
      return wrap_view_rep(read_view_rep_model_space_source(r));
    case ClassObjectKind::ViewRepStandard: {
      ViewRepObj::ViewRepStandard out;
      for (std::uint32_t& value : out.ints) value = read_bl(r);
      return wrap_view_rep(out);
    }
    case ClassObjectKind::ViewRepOrientation: {
      ViewRepObj::ViewRepOrientation out;
      out.vector_1 = r.read_3bit_double();
      out.vector_2 = r.read_3bit_double();
      out.vector_3 = r.read_3bit_double();
      return wrap_view_rep(out);
    }
    // Orientation definitions carry no data and read nothing from the stream.
    case ClassObjectKind::ViewRepOrientationDef: return wrap_view_rep(ViewRepObj::ViewRepOrientationDef{});
    case ClassObjectKind::ViewRepSectionDefinition: {
      ViewRepObj::ViewRepSectionDefinition out;
      out.int_1 = read_bl(r);
      out.real_1 = r.read_bit_double();
      out.int_2 = read_bl(r);
      out.int_3 = read_bl(r);
      return wrap_view_rep(out);
    }
    case ClassObjectKind::ViewRepSourceManager: {
      ViewRepObj::ViewRepSourceManager out;
      out.flag = r.read_bit();
      out.handle = r.read_handle();
      out.int_1 = read_bl(r);
      return wrap_view_rep(out);
    }
    case ClassObjectKind::ModelSpaceViewSelectionSet: {
      ViewRepObj::ModelSpaceViewSelectionSet out;
      out.class_version = read_bl(r);
      const std::int64_t n = guarded_count(r);
      // value keeps the guarded count, narrowed to 32 bits, apart from the handles that are
      // actually read.
      out.value = static_cast<std::uint32_t>(n);
      reserve_items(out.handles, n, kMinHandleBits, r);
      for (std::int64_t k = 0; more_items(r, k, n); ++k) out.handles.push_back(r.read_handle());
      return wrap_view_rep(out);
    }
    default: return std::nullopt;
  }
}

}  // namespace draftkit::dwg::object_reader::objects::class_object_parts
