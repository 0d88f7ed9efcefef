// The DWG document builder: turns the records of the objects section into the document.
//
// The build catalogues every record's type, reads the table records in order, decodes all other
// records on the shared thread pool in chunks, commits the chunks in catalogue order and then
// completes what single records cannot: polylines with their vertices, inserts with their
// attributes and the entity lists of the block records. A record that cannot be read costs one
// error notification and one diagnostic; the build itself never fails.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <tsl/ordered_map.h>

#include "draftkit/document/cad_document.h"
#include "draftkit/document/read_outcome.h"
#include "draftkit/entities/entity_slabs.h"
#include "draftkit/entities/entity_type.h"
#include "draftkit/io/dwg/builder/builder_entry.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/basic.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "draftkit/io/dwg/dwg_type_codes.h"
#include "draftkit/io/read/read_diagnostic.h"
#include "draftkit/notification/notification.h"
#include "draftkit/types/numeric.h"

namespace draftkit::dwg {

// Diagnostic codes and the place every builder diagnostic names.
inline constexpr std::string_view kCatalogFailedCode = "record-catalog-failed";
inline constexpr std::string_view kRecordReadFailedCode = "record-read-failed";
inline constexpr std::string_view kRecordDecodeFailedCode = "record-decode-failed";
inline constexpr std::string_view kObjectsSection = "AcDb:AcDbObjects";

// Records per decoding task, and records per thread in one batch.
inline constexpr std::size_t kChunkRecords = 512;
// A decoding batch of fewer chunks than this is decoded on the calling thread.
inline constexpr std::size_t kMinSharedChunks = 4;
inline constexpr std::size_t kBatchRecordsPerThread = 2048;

// A stored code as it stands when the model knows it, else the model's usual choice.
inline std::uint16_t kept_or(std::uint16_t code, std::initializer_list<std::uint16_t> known,
                             std::uint16_t otherwise) noexcept {
  for (const std::uint16_t k : known) {
    if (code == k) return code;
  }
  return otherwise;
}

// ---- Catalogue ---------------------------------------------------------------------------------

struct CatalogEntry {
  std::uint64_t handle = 0;
  std::uint64_t offset = 0;
  std::uint16_t raw_type = 0;  // as stored; a class number for class-based records
  std::uint16_t type = 0;      // resolved through the class list
};

// The class list, keyed by class number.
struct ClassLookups {
  absl::flat_hash_map<std::uint16_t, std::uint16_t> type_codes;
  absl::flat_hash_set<std::uint16_t> entity_classes;
  absl::flat_hash_map<std::uint16_t, std::string> class_names;
  absl::flat_hash_map<std::uint16_t, std::string> dxf_names;
};

ClassLookups build_class_lookups(const DxfClassCollection& classes);

// One failed handle of the catalogue: its message and, when known, the record's offset.
struct CatalogFailure {
  std::uint64_t handle = 0;
  std::optional<std::uint64_t> offset;
  std::string message;
};

struct Catalogue {
  std::vector<CatalogEntry> entries;  // ascending handle order
  std::vector<CatalogFailure> failures;
};

// Types every handle of `sorted_handles` on the pool; results come back in list order.
Catalogue build_catalogue(const DwgObjectReader& reader, const ClassLookups& classes,
                          const std::vector<std::uint64_t>& sorted_handles);

// ---- Name look-ups filled by the table-record pass ---------------------------------------------

struct NameLookups {
  absl::flat_hash_map<std::uint64_t, std::string> layer_names;
  absl::flat_hash_map<std::uint64_t, std::string> block_names;
  absl::flat_hash_map<std::uint64_t, std::string> text_style_names;
  absl::flat_hash_map<std::uint64_t, std::string> linetype_names;
  absl::flat_hash_map<std::uint64_t, std::string> dimension_style_names;
  absl::flat_hash_map<std::uint64_t, std::string> view_names;
  std::vector<std::string> linetype_name_list;

  // "*U" and the handle in decimal when the block is unknown.
  std::string block_name_or_anonymous(std::uint64_t handle) const;
  std::string text_style_name_or_standard(std::uint64_t handle) const;
  std::string dimension_style_name_or_standard(std::uint64_t handle) const;
};

// The part before the last " @ " when that part is not empty and the rest is all digits.
std::optional<std::string> strip_at_counter_suffix(std::string_view name);

// ---- Decoded chunks ------------------------------------------------------------------------------

struct RecordFailure {
  std::string message;
  std::string code;
  std::uint64_t handle = 0;
  std::uint64_t offset = 0;
  std::uint16_t type_code = 0;
};

// A record waiting for its POLYLINE.
struct PendingVertex2D {
  std::uint64_t handle = 0;
  object_reader::entities::DwgVertex2dData data;
};
struct PendingVertexWithCommon {
  EntityCommon common;
  std::uint64_t handle = 0;
  Vector3 location;
  std::uint8_t flags = 0;
};
struct PendingFace {
  EntityCommon common;
  std::uint64_t handle = 0;
  std::array<std::int16_t, 4> indices{};
};
using PendingVertex = std::variant<PendingVertex2D, PendingVertexWithCommon, PendingFace>;
std::uint64_t pending_vertex_handle(const PendingVertex& vertex) noexcept;

struct RawRecordCopy {
  std::vector<std::uint8_t> bytes;
  std::uint64_t handle = 0;
  std::uint16_t raw_type = 0;
  std::uint64_t handle_stream_bits = 0;
};

// Everything one decoding task produces; committed into the document in chunk order.
struct DecodedChunk {
  std::vector<SharedEntity> entities;
  // The handle of each entity, taken by the decoding thread once the chunk is done, so that the
  // commit does not read every entity again from another thread's cache. Empty: not taken.
  std::vector<std::uint64_t> entity_handles;
  absl::flat_hash_map<std::uint64_t, std::uint64_t> next_entity_links;
  // Objects in record order (a later record under the same handle wins at commit).
  std::vector<std::pair<std::uint64_t, ObjectType>> objects;
  std::vector<std::pair<std::uint64_t, RawExtendedDataList>> extended_data;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> xdictionary_links;
  std::vector<std::pair<std::uint64_t, std::vector<Handle>>> reactor_links;
  std::vector<std::uint64_t> ds_flagged;
  std::uint64_t model_space_block_handle = 0;
  std::uint64_t paper_space_block_handle = 0;
  DxfVersion document_version;
  std::vector<std::pair<std::uint64_t, EntityType>> pending_polylines;
  // Owner handle to its records, owners in first-seen order.
  std::vector<std::pair<std::uint64_t, std::vector<PendingVertex>>> pending_vertices;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pending_seqends;
  std::vector<RecordFailure> failures;
  std::vector<RawRecordCopy> raw_records;
  std::vector<std::pair<std::uint64_t, std::vector<AttributeEntity>>> pending_attributes;
  // Side records of object arms, by object handle in record order.
  std::vector<std::pair<std::uint64_t, BlockVisibilityParameter>> block_visibility_parameters;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> block_representation_links;
  std::vector<std::pair<std::uint64_t, FieldDef>> field_definitions;
  // Side records of the class-named objects: a context's scale handle (or an unknown context's
  // first handle), the view-rep handle lists, the DGN line-style parts, the owners of view-rep
  // section definitions and the first section-view-style summary.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> extra_handle_links;
  std::vector<std::pair<std::uint64_t, std::vector<Handle>>> handle_lists;
  std::vector<std::pair<std::uint64_t, DgnLsDefinition>> dgn_linestyle_definitions;
  std::vector<std::pair<std::uint64_t, DgnLsComponent>> dgn_linestyle_components;
  std::vector<std::uint64_t> section_definition_handles;
  std::optional<ObjectSettings> section_view_style;
  // Owner handle to its slot in `pending_vertices` / `pending_attributes`.
  absl::flat_hash_map<std::uint64_t, std::size_t> vertex_owner_slots;
  absl::flat_hash_map<std::uint64_t, std::size_t> attribute_owner_slots;
  // Where the chunk's entities and raw records are placed; null: the heap.
  SlabCursor* slabs = nullptr;

  void add_pending_vertex(std::uint64_t owner, PendingVertex vertex);
  void add_pending_attribute(std::uint64_t owner, AttributeEntity attribute);
};

struct DecodeContext;
// The record decoder a chunk calls; tests put in their own to reach the fault barrier.
using RecordDecoder = void (*)(const DecodeContext& context, std::uint64_t expected_handle,
                               std::uint16_t raw_type, std::uint16_t type,
                               DwgMergedReader& reader, DecodedChunk& chunk);

// Whether "DRAFTKIT_RAW_ALL" is set now (any value): the build then keeps a raw copy of every
// record. The one place the variable is read; the table pass and pass 2 each ask at their start.
[[nodiscard]] bool raw_all_requested() noexcept;

// What every decoding task reads and nobody writes while pass 2 runs.
struct DecodeContext {
  const DwgObjectReader* reader = nullptr;
  const ClassLookups* classes = nullptr;
  const NameLookups* names = nullptr;
  bool lighting_units_two = false;
  bool raw_all = false;
  std::uint64_t model_space_block_handle = 0;
  std::uint64_t paper_space_block_handle = 0;
  DxfVersion document_version;
  RecordDecoder decoder = nullptr;  // null: `decode_record`
  EntitySlabs* slabs = nullptr;     // null: every value on the heap
  // Whether entities carry a copy of their record. The document drops it when it takes the
  // entity, so only an entity visitor ever sees it; a build without one skips the copy (one
  // allocation per entity, freed again at commit, often by another thread).
  bool entity_raw_records = true;
};

// The size the raw record of an entity notes with its `byte_count` bytes: the bits from the
// handle stream's start to the end for releases from 2010 on, else 0.
std::uint64_t raw_record_size(const DecodeContext& context, const DwgMergedReader& reader,
                              std::size_t byte_count);

// Sorts handles ascending, a byte at a time from the lowest (a few passes over the list instead
// of a comparison sort; most drawings' handles use three bytes or four).
void sort_handles(std::vector<std::uint64_t>& handles);

// Decodes the records of one chunk; a failed record leaves only its `RecordFailure`.
DecodedChunk decode_chunk(std::span<const CatalogEntry> entries, const DecodeContext& context);

// One record's entity or object into the chunk; errors stay in the record's streams.
void decode_record(const DecodeContext& context, std::uint64_t expected_handle,
                   std::uint16_t raw_type, std::uint16_t type, DwgMergedReader& reader,
                   DecodedChunk& chunk);

// Record decoding faults that no stream error explains surface as this exception inside the
// builder only; the chunk decoder catches it with every other fault.
struct RecordDecoderFault {};

// ---- Extended data -------------------------------------------------------------------------------

// Layer handle to layer name, in layer-table order.
using LayerNameTable = tsl::ordered_map<std::uint64_t, std::string>;

// The typed values of one raw extended-data block; none when the bytes are malformed. A layer
// item takes its name from `layers` by its handle (empty when absent or unknown).
std::optional<std::vector<XDataValue>> parse_xdata_values(std::span<const std::uint8_t> bytes,
                                                          bool unicode,
                                                          const LayerNameTable* layers = nullptr);
// A list that holds nothing but the text "noload" (ASCII letters in any case).
bool is_noload_marker(std::vector<XDataValue> values);

// The extended-data phase: decodes the undecoded blocks of entities (on the pool) and of table
// records and objects, and for AC1012/AC1014 drawings converts the viewports' "MVIEW" settings
// and numbers them from the VX table (extended_data_pass.cpp).
void run_extended_data_pass(CadDocument& document, DwgVersion family);

// ---- The builder ----------------------------------------------------------------------------------

using EntityVisitor = std::function<std::optional<EntityType>(const CadDocument&, EntityType)>;

struct DwgDocumentBuilder {
  DwgObjectReader reader;
  NotificationCollection notifications;
  std::shared_ptr<const std::function<void(std::uint16_t)>> progress_callback;
  bool failsafe = false;

  void set_progress_callback(std::shared_ptr<const std::function<void(std::uint16_t)>> callback) {
    progress_callback = std::move(callback);
  }

  // Runs every phase on `document`; the builder is spent afterwards.
  DwgBuildResult build_with_optional_visitor(CadDocument& document,
                                             const EntityVisitor* visitor);

  // Settles every entity's owning block record and rebuilds the block records' entity lists.
  // A block without a declared list orders its entities by their records' offsets in
  // `positions` (a catalogue in ascending handle order) when one is given.
  static void rebuild_block_membership(
      CadDocument& document, const absl::flat_hash_map<std::uint64_t, std::uint64_t>* owners,
      const std::vector<CatalogEntry>* positions);
};

}  // namespace draftkit::dwg
