// The JSON report of a drawing's model space: the converter state shared by every conversion,
// the common entity keys, the layer list and the top-level object.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "draftkit/entities/entity_type.h"
#include "draftkit/io/read/read_diagnostic.h"
#include "draftkit/tables/block_record.h"
#include "draftkit/tables/layer.h"
#include "draftkit/tables/symbol_table.h"
#include "draftkit/version.h"
#include "tarvik-drawscan/affine.h"
#include "tarvik-drawscan/json_writer.h"
#include "tarvik-drawscan/report_object.h"

namespace drawscan {

inline constexpr std::string_view kReaderName =
    "tarvik-drawscan 0.1.0 (draftkit " DRAFTKIT_VERSION_STRING ")";
inline constexpr int kReportVersion = 3;

// What the converter reads of the drawing: block records by name (case folded by the lookup)
// and entities by handle. Unresolved names and handles give null.
struct DrawingLookup {
  std::function<const draftkit::BlockRecord*(std::string_view name)> block;
  std::function<const draftkit::EntityType*(draftkit::Handle handle)> entity;
};

// A shared block definition: {"entities":[…],"origin":…} with the entities held as the
// comma-separated text of their objects.
struct SharedBlock {
  std::string entities;
  Point origin;
};

struct ReportContext {
  explicit ReportContext(DrawingLookup drawing) : lookup(std::move(drawing)) {}

  DrawingLookup lookup;
  std::set<std::string> used_layers;            // byte-wise, case-sensitive
  std::string_view last_used_layer;             // the one named last, held by used_layers
  // The shared block definitions by name.
  std::map<std::string, SharedBlock> shared_blocks;
  // Emptied text buffers of block expansions, to be filled again.
  std::vector<std::string> spare_texts;
  std::map<std::string, std::uint64_t> skipped;
  std::uint64_t id_counter = 0;
  std::set<std::string> names_under_expansion;
  // Objects written inside inline block expansions, which nesting could otherwise multiply
  // without bound; past the cap further expansions count as missing blocks.
  unsigned inline_depth = 0;
  std::uint64_t inline_objects = 0;
  std::uint64_t max_inline_objects = 4'000'000;
  // The object being written; objects are written one after another, never nested (a block's
  // entities are written before the block's own object).
  ReportObject object;
};

// Begins the context's object with the keys every entity object has; the caller adds its own
// and finishes it.
ReportObject& common_properties(ReportContext& context, const draftkit::EntityCommon& common,
                                std::string_view type_name);

void count_skipped(ReportContext& context, std::string_view kind);

nlohmann::json layer_entries(const draftkit::SymbolTable<draftkit::Layer>& layers,
                             const std::set<std::string>& used_layers);

// At most this many read diagnostics are listed in the report; "diagnosticsTotal" counts them all
// when there were more.
inline constexpr std::size_t kMaxReportedDiagnostics = 20;

// The top-level object but for "entities" and "sharedBlocks", which are written as text
// (write_shared_blocks). When the read left diagnostics (a DWG read that lost
// something), "report" lists them as {"code", "message"} in the reader's order; a read without
// any writes exactly the keys it always did.
nlohmann::json assemble_report(ReportContext& context, nlohmann::json layers, double linetype_scale,
                               std::int16_t insunits,
                               const draftkit::ReadDiagnostics& diagnostics = {});

// The "sharedBlocks" object: the definitions by name.
void write_shared_blocks(const ReportContext& context, JsonWriter& out);

}  // namespace drawscan
