/*
 * Maps a context-data class name to a default-built alternative of ContextData, comparing names
 * exactly, so a name in another case or outside the list gives none. The six dimension class names
 * all yield DimensionContext and differ only in which DimensionContextKind alternative its shape
 * holds. No name yields OtherContext.
 */
#include "draftkit/objects/context_data.h"

#include <array>

namespace draftkit {

std::optional<ContextData> context_data_for_class(std::string_view class_name) {
  using Kind = DimensionContextKind;
  // Generic over the kind struct passed in: it stores that alternative in the shape variant,
  // leaves its points at their defaults and wraps the context. For example, Kind::Ordinate{} gives
  // a DimensionContext whose shape holds Ordinate.
  const auto dimension = [](auto shape) {
    DimensionContext context;
    context.shape.value = shape;
    return ContextData{std::move(context)};
  };
  if (class_name == "ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS") return AnnotScaleContext{};
  if (class_name == "ACDB_BLKREFOBJECTCONTEXTDATA_CLASS") return BlockReferenceContext{};
  if (class_name == "ACDB_TEXTOBJECTCONTEXTDATA_CLASS") return TextContext{};
  if (class_name == "ACDB_MTEXTOBJECTCONTEXTDATA_CLASS") return MTextContext{};
  if (class_name == "ACDB_ALDIMOBJECTCONTEXTDATA_CLASS") return dimension(Kind::Aligned{});
  if (class_name == "ACDB_ANGDIMOBJECTCONTEXTDATA_CLASS") return dimension(Kind::Angular{});
  if (class_name == "ACDB_DMDIMOBJECTCONTEXTDATA_CLASS") return dimension(Kind::Diametric{});
  if (class_name == "ACDB_RADIMOBJECTCONTEXTDATA_CLASS") return dimension(Kind::Radial{});
  if (class_name == "ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS") return dimension(Kind::RadialLarge{});
  if (class_name == "ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS") return dimension(Kind::Ordinate{});
  if (class_name == "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS") return MultiLeaderContext{};
  if (class_name == "ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS") return MTextAttributeContext{};
  if (class_name == "ACDB_LEADEROBJECTCONTEXTDATA_CLASS") return LeaderContext{};
  if (class_name == "ACDB_FCFOBJECTCONTEXTDATA_CLASS") return ToleranceContext{};
  if (class_name == "ACDB_HATCHSCALECONTEXTDATA_CLASS") return HatchScaleContext{};
  if (class_name == "ACDB_HATCHVIEWCONTEXTDATA_CLASS") return HatchViewContext{};
  return std::nullopt;
}

}  // namespace draftkit
