// The context-data objects. Each is gathered whole into a value bag and taken kind by kind in a
// fixed order: the order decides which occurrence of a repeated code lands in which field.
#include "draftkit/io/dxf/reader/objects/context_data.h"

#include <algorithm>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <variant>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/entity_reading.h"
#include "draftkit/io/dxf/reader/multileader_context.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {
namespace {

constexpr std::string_view kObjectContext = "AcDbObjectContextData";
constexpr std::string_view kAnnotScaleContext = "AcDbAnnotScaleObjectContextData";
constexpr std::string_view kMTextContextClass = "AcDbMTextObjectContextData";
constexpr std::string_view kTextContextClass = "AcDbTextObjectContextData";
constexpr std::string_view kDimensionContextClass = "AcDbDimensionObjectContextData";
// The multileader class name; its nested context block is recognized by a code-300 text starting
// with kMLeaderContextMarker.
constexpr std::string_view kMLeaderContextName = "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS";
constexpr std::string_view kMLeaderContextMarker = "CONTEXT_DATA";

// Upper bound for any declared list length in context data.
constexpr std::size_t kContextListCap = 100'000;

// A declared count as a list length: below 1 none, else at most `cap`.
std::size_t context_count(std::int32_t declared, std::size_t cap) noexcept {
  // Example: -5 gives 0, 7 gives 7, and 200,000 gives 100,000 when the cap is 100,000.
  return declared < 1 ? 0 : std::min(static_cast<std::size_t>(declared), cap);
}

// The entries a list of points made of `codes` may have.
std::size_t point_entries(ObjectPadding& padding, const SubclassValueBag& bag, std::string_view subclass,
                          std::size_t declared, std::initializer_list<std::int32_t> codes) noexcept {
  std::size_t present = 0;
  // Uses the largest count among the codes. Example: codes 10, 20 and 30 with 3, 3 and 2 values
  // present give 3, which the padding then weighs against the declared count.
  for (const std::int32_t code : codes) present = std::max(present, bag.count(subclass, code));
  return padding.entries(declared, present);
}

// Steps shared by the MText context and the one an attribute embeds; `subclass` decides whether
// code 10 is the direction (the MText subclass) or the insertion point.
MTextContext read_mtext_context(SubclassValueBag& bag, std::string_view subclass, ObjectPadding& padding) {
  MTextContext mtext;
  mtext.attachment = bag.take_i32(subclass, 70);
  // The MText subclass keeps the direction at code 10 and the insertion point at 11. Any other
  // subclass has them the other way round.
  if (subclass == kMTextContextClass) {
    mtext.x_direction = bag.take_point3(subclass, 10);
    mtext.insertion_point = bag.take_point3(subclass, 11);
  } else {
    mtext.x_direction = bag.take_point3(subclass, 11);
    mtext.insertion_point = bag.take_point3(subclass, 10);
  }
  mtext.rect_width = bag.take_f64(subclass, 40);
  mtext.rect_height = bag.take_f64(subclass, 41);
  mtext.extents_width = bag.take_f64(subclass, 42);
  mtext.extents_height = bag.take_f64(subclass, 43);
  mtext.column_type = bag.take_i32(subclass, 71);
  // Column type 0 has no columns. Returning here leaves codes 72 through 74, 44 and 45 untaken.
  if (mtext.column_type == 0) return mtext;
  MTextColumns& columns = mtext.columns.emplace();
  columns.column_count = bag.take_i32(subclass, 72);
  columns.column_width = bag.take_f64(subclass, 44);
  columns.gutter = bag.take_f64(subclass, 45);
  columns.auto_height = bag.take_flag(subclass, 73);
  columns.flow_reversed = bag.take_flag(subclass, 74);
  // Heights are read only when there is at least one column, auto height is off and the column
  // type is 2.
  if (columns.column_count >= 1 && !columns.auto_height && mtext.column_type == 2) {
    const std::size_t n = padding.entries(context_count(columns.column_count, kContextListCap),
                                          bag.count(subclass, 46));
    columns.column_heights.reserve(n);
    for (std::size_t i = 0; i < n; ++i) columns.column_heights.push_back(bag.take_f64(subclass, 46));
  }
  return mtext;
}

void read_dimension_context(SubclassValueBag& bag, DimensionContext& dimension) {
  constexpr std::string_view s = kDimensionContextClass;
  // The block handle arrives as code-2 text and is parsed as hexadecimal.
  dimension.block_handle = Handle{parse_hex_handle(bag.take_text(s, 2))};
  dimension.flag_293 = bag.take_flag(s, 293);
  dimension.text_location = bag.take_point2(s, 10);
  dimension.flag_294 = bag.take_flag(s, 294);
  dimension.value_140 = bag.take_f64(s, 140);
  dimension.flag_298 = bag.take_flag(s, 298);
  dimension.flag_291 = bag.take_flag(s, 291);
  dimension.flag_70 = bag.take_flag(s, 70);
  dimension.flag_292 = bag.take_flag(s, 292);
  dimension.flag_71 = bag.take_flag(s, 71);
  // Only the low byte of the code-280 short is kept.
  dimension.byte_280 = static_cast<std::uint8_t>(bag.take_i16(s, 280) & 0xFF);
  dimension.flag_295 = bag.take_flag(s, 295);
  dimension.flag_296 = bag.take_flag(s, 296);
  dimension.flag_297 = bag.take_flag(s, 297);
  using Kind = DimensionContextKind;
  // Each dimension shape takes its points from its own subclass name. The final branch covers the
  // one remaining shape, which reads codes 11 and 12.
  std::visit(
      [&bag](auto& shape) {
        using Shape = std::decay_t<decltype(shape)>;
        if constexpr (std::is_same_v<Shape, Kind::Aligned>) {
          shape.point_11 = bag.take_point3("AcDbAlignedDimensionObjectContextData", 11);
        } else if constexpr (std::is_same_v<Shape, Kind::Angular>) {
          shape.point_11 = bag.take_point3("AcDbAngularDimensionObjectContextData", 11);
        } else if constexpr (std::is_same_v<Shape, Kind::Diametric>) {
          shape.point_11 = bag.take_point3("AcDbDiametricDimensionObjectContextData", 11);
          shape.point_12 = bag.take_point3("AcDbDiametricDimensionObjectContextData", 12);
        } else if constexpr (std::is_same_v<Shape, Kind::Radial>) {
          shape.point_11 = bag.take_point3("AcDbRadialDimensionObjectContextData", 11);
        } else if constexpr (std::is_same_v<Shape, Kind::RadialLarge>) {
          shape.point_12 = bag.take_point3("AcDbRadialDimensionLargeObjectContextData", 12);
          shape.point_13 = bag.take_point3("AcDbRadialDimensionLargeObjectContextData", 13);
        } else {
          shape.point_11 = bag.take_point3("AcDbOrdinateDimensionObjectContextData", 11);
          shape.point_12 = bag.take_point3("AcDbOrdinateDimensionObjectContextData", 12);
        }
      },
      dimension.shape.value);
}

void read_mtext_attribute_context(SubclassValueBag& bag, MTextAttributeContext& attribute,
                                  ObjectPadding& padding) {
  // Falls back to the annotation-scale subclass when the text subclass holds no code-70 value.
  const std::string_view t = bag.has_value(kTextContextClass, 70) ? kTextContextClass : kAnnotScaleContext;
  attribute.horizontal_mode = bag.take_i16(t, 70);
  // The stored angle is in degrees and is kept in radians.
  attribute.rotation = bag.take_f64(t, 50) * kDegreesToRadians;
  attribute.insertion_point = bag.take_point2(t, 10);
  attribute.alignment_point = bag.take_point2(t, 11);
  constexpr std::string_view kAttributeClass = "AcDbMTextAttributeObjectContextData";
  // The same fallback as above applies, using code 290 under the attribute subclass.
  const std::string_view a = bag.has_value(kAttributeClass, 290) ? kAttributeClass : kAnnotScaleContext;
  attribute.has_mtext = bag.take_flag(a, 290);
  // The embedded MText context is a second context section of its own.
  if (!attribute.has_mtext || !bag.has_value(kObjectContext, 70)) return;
  EmbeddedMTextContext& embedded = attribute.embedded.emplace();
  embedded.class_version = bag.take_i16(kObjectContext, 70);
  embedded.is_default = bag.take_flag(kObjectContext, 290);
  // The object's first scale handle went to object.scale_handle, so this takes the next code-340
  // value.
  embedded.scale_handle = bag.take_handle(kAnnotScaleContext, 340);
  // Passing the annotation-scale subclass selects the branch where code 10 is the insertion point.
  embedded.mtext = read_mtext_context(bag, kAnnotScaleContext, padding);
}

void read_leader_context(SubclassValueBag& bag, LeaderContext& leader, ObjectPadding& padding) {
  constexpr std::string_view kLeaderClass = "AcDbLeaderObjectContextData";
  const std::string_view l = bag.has_value(kLeaderClass, 70) ? kLeaderClass : kAnnotScaleContext;
  // The declared code-70 count is capped, then bounded by the most values present among codes 10,
  // 20 and 30.
  const std::size_t n = point_entries(padding, bag, l, context_count(bag.take_i32(l, 70), kContextListCap),
                                      {10, 20, 30});
  leader.points.reserve(n);
  for (std::size_t i = 0; i < n; ++i) leader.points.push_back(bag.take_point3(l, 10));
  leader.point_11 = bag.take_point3(l, 11);
  leader.flag_290 = bag.take_flag(l, 290);
  leader.point_12 = bag.take_point3(l, 12);
  leader.point_13 = bag.take_point3(l, 13);
}

// Takes the values of the kind `data` was made for.
void read_context_kind(SubclassValueBag& bag, ContextData& data, ObjectPadding& padding) {
  std::visit(
      [&](auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, BlockReferenceContext>) {
          constexpr std::string_view s = "AcDbBlkRefObjectContextData";
          // Rotation stays as read, in degrees; unlike the attribute and hatch-view angles, it is
          // not converted to radians.
          kind.rotation = bag.take_f64(s, 50);
          kind.insertion_point = bag.take_point3(s, 10);
          // A missing scale factor is 0, not 1.
          const double x = bag.take_f64(s, 41);
          const double y = bag.take_f64(s, 42);
          kind.scale = Vector3{x, y, bag.take_f64(s, 43)};
        } else if constexpr (std::is_same_v<Kind, TextContext>) {
          constexpr std::string_view s = kTextContextClass;
          kind.horizontal_mode = bag.take_i16(s, 70);
          kind.rotation = bag.take_f64(s, 50);
          kind.insertion_point = bag.take_point2(s, 10);
          kind.alignment_point = bag.take_point2(s, 11);
        } else if constexpr (std::is_same_v<Kind, MTextContext>) {
          const std::string_view s =
              bag.has_value(kMTextContextClass, 70) ? kMTextContextClass : kAnnotScaleContext;
          kind = read_mtext_context(bag, s, padding);
        } else if constexpr (std::is_same_v<Kind, DimensionContext>) {
          read_dimension_context(bag, kind);
        } else if constexpr (std::is_same_v<Kind, MTextAttributeContext>) {
          read_mtext_attribute_context(bag, kind, padding);
        } else if constexpr (std::is_same_v<Kind, LeaderContext>) {
          read_leader_context(bag, kind, padding);
        } else if constexpr (std::is_same_v<Kind, ToleranceContext>) {
          constexpr std::string_view s = "AcDbFcfObjectContextData";
          kind.insertion_point = bag.take_point3(s, 10);
          kind.x_direction = bag.take_point3(s, 11);
        } else if constexpr (std::is_same_v<Kind, HatchScaleContext>) {
          // Both hatch kinds read the same hatch block first. The view kind then takes its own
          // values afterwards.
          kind.hatch = read_hatch_context_data(bag, padding);
        } else if constexpr (std::is_same_v<Kind, HatchViewContext>) {
          kind.hatch = read_hatch_context_data(bag, padding);
          constexpr std::string_view s = "AcDbHatchViewContextData";
          // The object's first 330 outside a group was its owner; this one reached the bag.
          kind.view_handle = bag.take_handle(s, 330);
          kind.view_point = bag.take_point3(s, 10);
          // The view angle is converted from degrees to radians.
          kind.view_angle = bag.take_f64(s, 51) * kDegreesToRadians;
          kind.view_flag = bag.take_flag(s, 290);
        }
        // The scale-only kind has no values; the multileader kind was filled while gathering.
      },
      data);
}

}  // namespace

// Gathers the whole object into a bag, copies its identity and common context values, then reads
// the kind-specific values. The kind is chosen by the class name.
Result<ObjectContextDataObject> read_context_data_object(SectionReader& reader, CadDocument& document,
                                                         std::string_view name) {
  std::optional<ContextData> made = context_data_for_class(name);
  ObjectContextDataObject object;
  // A class without a layout of its own keeps the common part only.
  object.data = made ? std::move(*made) : ContextData{OtherContext{}};
  // Points into object.data, so the gather callback writes multileader values straight into the
  // object.
  MultiLeaderContext* mleader = std::get_if<MultiLeaderContext>(&object.data);

  // For the multileader class, a code-300 text starting with the marker hands the stream to
  // read_mleader_context_data. The callback returns true after that nested read and false for
  // every other pair. A failed read ends the gather with its error.
  Result<BaggedObject> gathered =
      name == kMLeaderContextName && mleader != nullptr
          ? SubclassValueBag::gather(reader.stream(),
                                     [&](const DxfCodePair& pair) -> Result<bool> {
                                       if (pair.raw_code() != 300 ||
                                           !pair.text().starts_with(kMLeaderContextMarker)) {
                                         return false;
                                       }
                                       auto read = read_mleader_context_data(reader, mleader->data);
                                       if (!read) return std::unexpected(std::move(read.error()));
                                       return true;
                                     })
          : SubclassValueBag::gather(reader.stream());
  if (!gathered) return std::unexpected(std::move(gathered.error()));
  SubclassValueBag& bag = gathered->values;

  object.handle = gathered->handle;
  object.owner = gathered->owner;
  object.reactors = std::move(gathered->reactors);
  object.xdictionary = gathered->xdictionary;
  // The object's own code-70, code-290 and code-340 values are taken before any kind reader runs.
  // Later takes under these subclasses therefore reach the embedded or kind values.
  object.class_version = bag.take_i16(kObjectContext, 70);
  object.default_flag = bag.take_flag(kObjectContext, 290);
  object.scale_handle = bag.take_handle(kAnnotScaleContext, 340);

  // Kind readers use this padding to bound every list by the values actually present.
  ObjectPadding padding(reader.read_padding());
  read_context_kind(bag, object.data, padding);

  // Records a link from this object's handle to its scale, replacing any earlier link for the same
  // handle. A zero scale handle is not recorded.
  if (object.scale_handle.value != 0) document.handle_links_a.insert_or_assign(object.handle, object.scale_handle);
  return object;
}

}  // namespace draftkit::dxf
