// The pieces of the build's extended-data phase (`run_extended_data_pass`, builder.h): the
// decoder of one block, the work on one entity slot and the R13/R14 viewport conversion.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dwg/builder/builder.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/xdata/extended_data.h"

namespace draftkit::dwg {

// What the phase reads while its tasks run; built at its start, dropped at its end.
struct ExtendedDataLookups {
  absl::flat_hash_map<std::uint64_t, std::string> app_names;
  LayerNameTable layer_names;
  // Viewport entity handle to (position in the VX control object's list, on flag).
  absl::flat_hash_map<std::uint64_t, std::pair<std::uint16_t, bool>> viewport_slots;
  DwgVersion family;
  bool unicode = false;  // strings are UTF-16 (AC1021 on)
};

ExtendedDataLookups build_extended_data_lookups(const CadDocument& document, DwgVersion family);

// One block to its record; none when its application is unknown, already has a record among
// `existing` (entities only) or the bytes are malformed.
std::optional<ExtendedDataRecord> decode_extended_data_block(
    std::uint64_t application, std::span<const std::uint8_t> bytes,
    const ExtendedDataLookups& lookups, const std::vector<ExtendedDataRecord>* existing);

// One entity slot: its blocks decoded and appended, and for R13/R14 viewports the conversion
// and numbering. The slot is copied before it is written when its value is shared.
void extended_data_pass(SharedEntity& slot, const ExtendedDataLookups& lookups);

// The handles of the layers the names up to the first "}" name (ASCII case ignored).
std::vector<Handle> frozen_layer_handles(std::span<const XDataValue> values,
                                         const LayerNameTable& layers);

namespace legacy_viewport {
// The index of the "MVIEW" string of the first well-formed group and one past its closing "}".
std::optional<std::pair<std::size_t, std::size_t>> find_mview_group(
    std::span<const XDataValue> values);
}  // namespace legacy_viewport

}  // namespace draftkit::dwg
