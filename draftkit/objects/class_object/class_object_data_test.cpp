/*
 * Tests DataTable::validate and the ClassObjectData types. The validation cases run through one
 * table that pins the exact message of the first failure, then the error kinds are checked. For
 * the visitor, all_populated builds one object of each kind by variant index, and fill_kind gives
 * each handle a distinct number from a Filler counting up from 1, keeping the count handed out.
 * visit_references must then reach exactly those numbers, once each. Further tests remap a handle
 * in a copy, change nested parts of copies, and check default values.
 */
#include <gtest/gtest.h>

#include <set>
#include <type_traits>
#include <utility>

#include "draftkit/objects/class_object/class_object_data.h"

namespace draftkit {
namespace {

using C = ClassObjectData;

// ---------------------------------------------------------------------------------------------
// DataTable::validate

DataTableColumn column(std::string name, std::int32_t type, std::size_t rows) {
  // Builds a column with rows default-constructed cells; the braces follow the field order name,
  // values, cell type.
  return DataTableColumn{std::move(name), std::vector<DataTableValue>(rows), type};
}

TEST(DataTable, ValidateGivesTheFirstFailureWithItsExactText) {
  struct Case {
    const char* label;
    DataTable table;
    std::optional<std::string> message;
  };
  // Each case gives the message of the first failure, or nullopt for success. "bad type before a
  // short column" reports type 6 even though b is short, because columns are checked in order and
  // a's type fails first. "short column before a bad type" reports a's row count for the same
  // reason.
  const Case cases[] = {
      {"negative rows", {"T", {column("a", 1, 0)}, -1, 0},
       "Invalid file format: negative DATATABLE row count"},
      {"bad type before a short column", {"T", {column("a", 6, 2), column("b", 3, 1)}, 2, 0},
       "Not implemented: DATATABLE cell type 6"},
      {"type 0", {"T", {column("a", 0, 2)}, 2, 0}, "Not implemented: DATATABLE cell type 0"},
      {"negative type", {"T", {column("a", -3, 2)}, 2, 0},
       "Not implemented: DATATABLE cell type -3"},
      {"too many values", {"T", {column("Name", 3, 3)}, 2, 0},
       "Invalid file format: DATATABLE column \"Name\" has 3 rows, expected 2"},
      {"short column after a good one", {"T", {column("a", 1, 2), column("b", 5, 0)}, 2, 0},
       "Invalid file format: DATATABLE column \"b\" has 0 rows, expected 2"},
      {"short column before a bad type", {"T", {column("a", 2, 1), column("b", 9, 2)}, 2, 0},
       "Invalid file format: DATATABLE column \"a\" has 1 rows, expected 2"},
      {"name escaped", {"T", {column("say \"hi\"\\\n\t\x01", 4, 0)}, 1, 0},
       "Invalid file format: DATATABLE column \"say \\\"hi\\\"\\\\\\n\\t\\u{1}\" has 0 rows, "
       "expected 1"},
      {"no columns", {"T", {}, 0, 0}, std::nullopt},
      {"no columns, rows", {"T", {}, 5, 0}, std::nullopt},
      {"all five types", {"T", {column("a", 1, 2), column("b", 2, 2), column("c", 3, 2),
                                column("d", 4, 2), column("e", 5, 2)}, 2, 0},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Result<void> result = DataTable::validate(c.table);
    // ASSERT stops the case when result and expectation disagree, so error() and *c.message are
    // read only when both say failure.
    ASSERT_EQ(result.has_value(), !c.message.has_value());
    if (!result) {
      EXPECT_EQ(result.error().message(), *c.message);
    }
  }
  // Type 6 gives NotImplemented, while a negative row count gives InvalidFormat.
  EXPECT_EQ(DataTable::validate({"T", {column("a", 6, 2)}, 2, 0}).error().kind(),
            DxfErrorKind::NotImplemented);
  EXPECT_EQ(DataTable::validate({"T", {}, -1, 0}).error().kind(), DxfErrorKind::InvalidFormat);
}

// ---------------------------------------------------------------------------------------------
// Every handle of every kind.

struct Filler {
  // Starts at 1 and counts up, so after filling, next - 1 is the number of handles given out, and
  // they are exactly 1 to next - 1.
  std::uint64_t next = 1;
  Handle take() { return Handle{next++}; }
};

template <class T>
void fill_kind(T& v, Filler& f) {
  if constexpr (std::is_same_v<T, C::SpatialIndex>) {
    v.entries = {f.take(), f.take()};
  } else if constexpr (std::is_same_v<T, C::PartialViewingIndex>) {
    // Each entry is braced as two corners and a handle, so two entries give two handles.
    v.entries = {{{}, {}, f.take()}, {{}, {}, f.take()}};
  } else if constexpr (std::is_same_v<T, C::VbaProject>) {
    v.bytes = {0xD0, 0xCF};
    // This kind has no handles; the payload is built from bytes the same way the deep-copy test
    // builds it.
    v.payload.leading = BinaryRecord::split(v.bytes, kBinaryRecordSize);
  } else if constexpr (std::is_same_v<T, C::SectionManager>) {
    v.section_handles = {f.take()};
  } else if constexpr (std::is_same_v<T, C::SectionSettings>) {
    SectionTypeSettings s;
    s.source_handles = {f.take(), f.take()};
    s.destination_block_handle = f.take();
    s.geometry_settings = {SectionGeometrySettings{}};
    // The second settings entry is default except for its destination handle, so empty source and
    // geometry lists are walked too.
    v.type_settings = {s, SectionTypeSettings{}};
    v.type_settings[1].destination_block_handle = f.take();
  } else if constexpr (std::is_same_v<T, C::LightList>) {
    v.lights = {{f.take(), "Light1"}};
  } else if constexpr (std::is_same_v<T, C::IblBackground>) {
    v.secondary_background_handle = f.take();
  } else if constexpr (std::is_same_v<T, C::SkylightBackground>) {
    v.sun_handle = f.take();
  } else if constexpr (std::is_same_v<T, C::MotionPath>) {
    v.handle_1 = f.take();
    v.handle_2 = f.take();
    v.handle_3 = f.take();
  } else if constexpr (std::is_same_v<T, C::CurvePath>) {
    v.curve_handle = f.take();
  } else if constexpr (std::is_same_v<T, C::ContextDataManager>) {
    v.handle = f.take();
    // Two sub-managers, the second with no entries: five handles in all.
    v.sub_managers = {{f.take(), {{f.take(), "1:1"}, {f.take(), "1:2"}}}, {f.take(), {}}};
  } else if constexpr (std::is_same_v<T, C::SunStudy>) {
    v.page_setup_handle = f.take();
    v.view_handle = f.take();
    v.visual_style_handle = f.take();
    v.text_style_handle = f.take();
    // dates and hours hold no handles. They are filled so the visitor has to walk past non-empty
    // lists that must add nothing.
    v.dates = {{1, 2}};
    v.hours = {true, false};
  } else if constexpr (std::is_same_v<T, DataTable>) {
    // The type-5 column carries handles in handle_value; the type-3 column has default cells.
    // Because the expected set is only {1, 2}, the visitor must not hand over the handle_value of
    // the type-3 cells. The text column is listed first.
    DataTableColumn handles{"h", {DataTableValue{}, DataTableValue{}}, 5};
    handles.values[0].handle_value = f.take();
    handles.values[1].handle_value = f.take();
    DataTableColumn texts{"t", {DataTableValue{}, DataTableValue{}}, 3};
    v.columns = {texts, handles};
    v.row_count = 2;
  } else if constexpr (std::is_same_v<T, C::DataLink>) {
    v.custom_data = {{f.take(), "a"}};
    v.handle = f.take();
  } else if constexpr (std::is_same_v<T, C::DetailViewStyle>) {
    v.identifier_style_handle = f.take();
    v.arrow_symbol_handle = f.take();
    v.boundary_line_type_handle = f.take();
    v.view_label_text_style_handle = f.take();
    v.connection_line_type_handle = f.take();
    v.border_line_type_handle = f.take();
  } else if constexpr (std::is_same_v<T, C::SectionViewStyle>) {
    v.identifier_style_handle = f.take();
    v.arrow_start_symbol_handle = f.take();
    v.arrow_end_symbol_handle = f.take();
    v.plane_line_type_handle = f.take();
    v.bend_line_type_handle = f.take();
    v.view_label_text_style_handle = f.take();
    v.angles = {1.0, 2.0};
  } else if constexpr (std::is_same_v<T, C::ViewRepSourceManager>) {
    v.handle = f.take();
  } else if constexpr (std::is_same_v<T, C::ModelSpaceViewSelectionSet>) {
    v.handles = {f.take(), f.take(), f.take()};
  } else if constexpr (std::is_same_v<T, C::ViewRep>) {
    ViewRepSketch sketch;
    sketch.references = {{f.take(), true}, {f.take(), false}};
    // A Spline holds no handle; setting it checks that the geometry adds nothing.
    sketch.geometry.value = ViewRepSketchGeometry::Spline{};
    v.sketches = {sketch};
    for (Handle& h : v.handles_1) h = f.take();
    v.handle_8 = f.take();
    v.handle_9 = f.take();
    v.handle_10 = f.take();
    v.object_paths = {{"path", {f.take(), f.take()}}};
    // int_12 is set non-zero along with optional_handle, matching the rule that the handle is
    // present only then.
    v.int_12 = 1;
    v.optional_handle = f.take();
    v.handle_11 = f.take();
    // ViewRep takes 18 handles in all: two references, seven in handles_1, handles 8 to 10, two
    // path handles, the optional one, handle_11, the block-path entry and handle_12.
    v.block_path = ViewRepBlockPath{"block", 1, {{1, 2, f.take()}}};
    v.handle_12 = f.take();
  } else if constexpr (std::is_same_v<T, C::ViewRepModelSpaceSource>) {
    v.main_handle = f.take();
    v.handle_1 = f.take();
    v.handle_2 = f.take();
    v.handle_3 = f.take();
  }
}

template <std::size_t... I>
std::vector<std::pair<C, std::uint64_t>> all_populated(std::index_sequence<I...>) {
  std::vector<std::pair<C, std::uint64_t>> out;
  (
      [&] {
        Filler f;
        C c{C::Value{std::in_place_index<I>}};
        fill_kind(std::get<I>(c.value), f);
        out.emplace_back(std::move(c), f.next - 1);
      }(),
      ...);
  return out;
}

// A multiset, so a handle reached twice appears twice and fails the equality check.
std::multiset<std::uint64_t> reached(C& c) {
  std::multiset<std::uint64_t> seen;
  visit_references(c, [&](Handle& h) { seen.insert(h.value); });
  return seen;
}

TEST(ClassObjectData, VisitorReachesEveryHandleOfEveryKind) {
  auto cases = all_populated(std::make_index_sequence<kClassObjectKindCount>{});
  ASSERT_EQ(cases.size(), kClassObjectKindCount);
  for (auto& [data, count] : cases) {
    SCOPED_TRACE(static_cast<int>(data.kind()));
    std::multiset<std::uint64_t> expected;
    // expected is {1, ..., count}. For a kind with count 0 it is empty, so the visitor must reach
    // nothing there.
    for (std::uint64_t v = 1; v <= count; ++v) expected.insert(v);
    EXPECT_EQ(reached(data), expected);
  }
}

TEST(ClassObjectData, RemappingOneHandleInACopyLeavesTheOriginal) {
  auto cases = all_populated(std::make_index_sequence<kClassObjectKindCount>{});
  for (auto& [data, count] : cases) {
    // Kinds without handles have nothing to remap.
    if (count == 0) continue;
    SCOPED_TRACE(static_cast<int>(data.kind()));
    C copy = data;
    visit_references(copy, [&](Handle& h) {
      // count is the last number handed out, so exactly one handle matches. For
      // SkylightBackground, count is 1 and sun_handle becomes 0xABC in the copy only.
      if (h.value == count) h = Handle{0xABC};
    });
    const auto after = reached(copy);
    EXPECT_EQ(after.count(count), 0U);
    EXPECT_EQ(after.count(0xABC), 1U);
    // The original still holds the old number once, showing the copy owns its own handles and the
    // visitor writes through the reference it passes.
    EXPECT_EQ(reached(data).count(count), 1U);
  }
}

TEST(ClassObjectData, CopiesNestedRecordsDeeply) {
  C::VbaProject vba;
  vba.bytes = {1, 2, 3};
  vba.payload.leading = BinaryRecord::split(vba.bytes, kBinaryRecordSize);
  C::ViewRep rep;
  rep.sketches.resize(1);
  rep.sketches[0].geometry.value = ViewRepSketchGeometry::Spline{};
  std::get<ViewRepSketchGeometry::Spline>(rep.sketches[0].geometry.value).points = {{1, 2, 3}};
  C::ContextDataManager manager;
  manager.sub_managers = {{Handle{1}, {{Handle{2}, "1:1"}}}};

  // One kind with a byte buffer and records, one with a variant nested in a vector, and one with
  // vectors nested in vectors.
  const C originals[] = {C{vba}, C{rep}, C{manager}};
  for (const C& original : originals) {
    C copy = original;
    // Each copy is changed in its deepest part; the checks below then show the originals kept
    // their values.
    std::visit(
        [](auto& v) {
          using T = std::remove_cvref_t<decltype(v)>;
          if constexpr (std::is_same_v<T, C::VbaProject>) {
            v.bytes[0] = 9;
            v.payload.leading[0].bytes[0] = 9;
          } else if constexpr (std::is_same_v<T, C::ViewRep>) {
            std::get<ViewRepSketchGeometry::Spline>(v.sketches[0].geometry.value).points.clear();
          } else if constexpr (std::is_same_v<T, C::ContextDataManager>) {
            v.sub_managers[0].entries[0].name = "changed";
          }
        },
        copy.value);
  }
  const auto& kept_vba = std::get<C::VbaProject>(originals[0].value);
  EXPECT_EQ(kept_vba.bytes, (std::vector<std::uint8_t>{1, 2, 3}));
  // The original's payload still joins back to its bytes after the copy's first record was
  // changed.
  EXPECT_EQ(BinaryRecord::join(kept_vba.payload.leading), kept_vba.bytes);
  EXPECT_EQ(std::get<ViewRepSketchGeometry::Spline>(
                std::get<C::ViewRep>(originals[1].value).sketches[0].geometry.value)
                .points.size(),
            1U);
  EXPECT_EQ(std::get<C::ContextDataManager>(originals[2].value).sub_managers[0].entries[0].name,
            "1:1");
}

TEST(ClassObjectData, Defaults) {
  const C data;
  EXPECT_EQ(data.kind(), ClassObjectKind::Empty);
  const C::DocumentOptions options;
  EXPECT_FALSE(options.class_version.has_value());
  EXPECT_FALSE(options.raw_record.has_value());
  EXPECT_FALSE(options.handle_stream_bits.has_value());
  EXPECT_FALSE(options.dxf_version.has_value());
  EXPECT_TRUE(std::is_empty_v<C::ViewRepOrientationDef>);
  const C::ViewRep rep;
  EXPECT_FALSE(rep.optional_handle.has_value());
  EXPECT_FALSE(rep.block_path.has_value());
  // DataTableValue has a field for each cell kind, and all start at zero or empty.
  const DataTableValue cell;
  EXPECT_EQ(cell.int_value, 0);
  EXPECT_EQ(cell.real_value, 0.0);
  EXPECT_TRUE(cell.text_value.empty());
  EXPECT_EQ(cell.point_value, (Vector3{0, 0, 0}));
  EXPECT_EQ(cell.handle_value, Handle{});
}

}  // namespace
}  // namespace draftkit
