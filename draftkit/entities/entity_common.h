// The data every entity record starts with, and the raw DWG bytes an entity may keep.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draftkit/entities/out_of_line.h"
#include "draftkit/types/color.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/line_weight.h"
#include "draftkit/types/transparency.h"
#include "draftkit/xdata/extended_data.h"

namespace draftkit {

inline constexpr double kHalfPi = 1.5707963267948966;
inline constexpr double kTwoPi = 6.283185307179586;

// The undecoded bytes of the DWG record an entity came from. Immutable once made and shared
// between every copy of the entity.
struct RawRecord {
  std::vector<std::uint8_t> bytes;  // the whole record buffer
  std::uint64_t size = 0;           // the size value the DWG decoder records with the bytes
  std::uint8_t version = 0;         // the drawing's release, as the DxfVersion byte
};

using SharedRawRecord = std::shared_ptr<const RawRecord>;

// Values of `EntityCommon::space`.
inline constexpr std::uint8_t kSpaceOwnedByObject = 0;
inline constexpr std::uint8_t kSpacePaper = 1;
inline constexpr std::uint8_t kSpaceModel = 2;

// The common data few entities carry: kept out of line so that an entity without any of it
// (nearly all of a large drawing) pays one pointer instead of some 300 bytes.
struct EntityCommonExtras {
  // Book colour: the book name and the colour name joined by '$'.
  std::optional<std::string> color_name;
  std::optional<Handle> color_book_handle;
  ExtendedData xdata;
  std::vector<Handle> reactors;
  std::optional<Handle> xdictionary_handle;
  std::optional<Handle> line_type_handle;
  std::optional<Handle> full_visual_style_handle;
  std::optional<Handle> face_visual_style_handle;
  std::optional<Handle> edge_visual_style_handle;
  std::optional<Handle> material_handle;
  std::optional<Handle> plot_style_handle;
  // The entity's stored graphics bytes (DWG graphics, DXF proxy graphics).
  std::optional<std::vector<std::uint8_t>> graphics_data;

  // True when every field holds its default.
  bool empty() const noexcept;
};

struct EntityCommon {
  DRAFTKIT_OUT_OF_LINE_MEMBERS(EntityCommon);

  // Set by no reader of this package (the DWG decoder may record its layer reference here).
  std::optional<Handle> layer_handle;
  Handle handle;        // 0 until the document assigns one
  Handle owner_handle;  // owning block record or object; 0 = not yet set
  std::string layer = "0";
  // Empty means by layer; the DWG decoder stores "ByBlock", "Continuous" or a line type's name.
  std::string line_type;
  double line_type_scale = 1.0;
  Color color;  // by layer
  LineWeight line_weight;     // by layer
  Transparency transparency;  // by layer
  bool invisible = false;
  // 0 owned by another object (drawn in no space), 1 paper space, 2 model space; none = not stated.
  std::optional<std::uint8_t> space;
  std::uint8_t material_flags = 0;
  std::uint8_t shadow_flags = 0;
  std::uint8_t plot_style_flags = 0;
  std::uint8_t ds_data_flag = 0;
  SharedRawRecord raw_record;

  // The rarely set fields: read through `extras()`, which never allocates (an entity without
  // them reads the defaults), and written through `extras_mut()`.
  const EntityCommonExtras& extras() const noexcept;
  EntityCommonExtras& extras_mut();
  bool has_extras() const noexcept { return extras_ != nullptr; }
  // Drops the out-of-line block when it holds only defaults.
  void compact_extras() noexcept;

 private:
  std::unique_ptr<EntityCommonExtras> extras_;
};

}  // namespace draftkit
