// The in-memory drawing: header, symbol tables, classes, entity store, object map and the side
// maps the readers fill, with the passes that finish a document after a read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include "draftkit/classes/dxf_class.h"
#include "draftkit/document/drawing_properties.h"
#include "draftkit/document/header_variables.h"
#include "draftkit/entities/embedded_entity.h"
#include "draftkit/entities/entity_type.h"
#include "draftkit/error/dxf_error.h"
#include "draftkit/notification/notification.h"
#include "draftkit/objects/dgn_linestyle.h"
#include "draftkit/objects/field.h"
#include "draftkit/objects/object_type.h"
#include "draftkit/tables/table_records.h"
#include "draftkit/types/dxf_version.h"
#include "draftkit/types/handle.h"
#include "draftkit/xdata/extended_data.h"

namespace draftkit {

// Maps that passes walk keep their insertion order, so a result never depends on hashing.
template <class V>
using HandleMap = tsl::ordered_map<Handle, V>;

// Settings one object kind of the DXF object reader carries and the DWG builder reads.
struct ObjectSettings {
  std::array<double, 6> reals{};
  std::array<std::uint64_t, 2> values{};
  std::array<std::int32_t, 2> integers{};
  std::array<bool, 3> flags{};
  bool values_zero = true;  // both 64-bit values are 0
};

// A DWG record kept undecoded: its type code and bytes.
struct KeptRawRecord {
  std::uint32_t type_code = 0;
  SharedRawRecord record;
};

// Extended data of one application kept as undecoded bytes: (application handle, bytes).
using RawExtendedDataList = std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>>;

// One modeler entity's binary solid data as the data-store pass leaves it: the entity's handle,
// the length of its SAB bytes and their SipHash-1-3 fingerprint.
struct AcisFingerprint {
  std::uint64_t handle = 0;
  std::uint64_t length = 0;
  std::uint64_t fingerprint = 0;

  friend bool operator==(const AcisFingerprint&, const AcisFingerprint&) = default;
};

// A text or a list of texts, filed per handle by the DWG builder; a view representation's
// record leaves a list of handles instead.
using HandleText = std::variant<std::string, std::vector<std::string>, std::vector<Handle>>;

class CadDocument;

// Iteration over the entities of "*Model_Space" in the order its block record lists them.
class ModelSpaceEntities {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = EntityType;
    using difference_type = std::ptrdiff_t;
    using pointer = const EntityType*;
    using reference = const EntityType&;

    iterator() = default;
    reference operator*() const { return *current_; }
    pointer operator->() const { return current_; }
    iterator& operator++() {
      ++position_;
      settle();
      return *this;
    }
    iterator operator++(int) {
      iterator copy = *this;
      ++*this;
      return copy;
    }
    friend bool operator==(const iterator& a, const iterator& b) noexcept {
      return a.position_ == b.position_;
    }

   private:
    friend class ModelSpaceEntities;
    iterator(const CadDocument* document, const std::vector<Handle>* handles, std::size_t position)
        : document_(document), handles_(handles), position_(position) {
      settle();
    }
    void settle();

    const CadDocument* document_ = nullptr;
    const std::vector<Handle>* handles_ = nullptr;
    std::size_t position_ = 0;
    const EntityType* current_ = nullptr;
  };

  ModelSpaceEntities(const CadDocument* document, const std::vector<Handle>* handles)
      : document_(document), handles_(handles) {}

  iterator begin() const { return {document_, handles_, 0}; }
  iterator end() const { return {document_, handles_, handles_ ? handles_->size() : 0}; }

 private:
  const CadDocument* document_;
  const std::vector<Handle>* handles_;  // null when the drawing has no "*Model_Space"
};

// Decodes an entity stored as DWG bits (type code, bit count, bytes holding the bits, first bit
// the most significant of the first byte) in the layout of the drawing's release (the unknown
// release reads as the AC1024 family). The DWG area supplies it; this area never depends on the
// DWG code.
using EmbeddedEntityDecoder = std::function<std::optional<EmbeddedEntity>(
    std::uint32_t type_code, std::uint64_t bit_count, std::span<const std::uint8_t> bytes,
    DxfVersion release)>;

class CadDocument {
 public:
  // A new drawing holding the default content with its fixed handles (layer "0" at 0x10 ...).
  static CadDocument create();

  CadDocument(CadDocument&&) noexcept;
  CadDocument& operator=(CadDocument&&) noexcept;
  CadDocument& operator=(const CadDocument&) = delete;
  ~CadDocument();

  HeaderVariables header;

  SymbolTable<Layer> layers;
  SymbolTable<LineType> line_types;
  SymbolTable<TextStyle> text_styles;
  SymbolTable<BlockRecord> block_records;
  SymbolTable<DimStyle> dim_styles;
  SymbolTable<AppId> app_ids;
  SymbolTable<View> views;
  SymbolTable<VPort> vports;
  SymbolTable<Ucs> ucss;
  SymbolTable<VxTableRecord> vx_table;

  std::vector<Handle> vx_control_handles;
  DxfClassCollection classes;
  NotificationCollection notifications;

  // The entity store: shared values in the order added, and the handle index (a later entity
  // with the same handle takes the handle's slot). Fill it through add_entity / insert_entity.
  std::vector<SharedEntity> entities;
  absl::flat_hash_map<Handle, std::size_t> entity_index;

  // The object map, keyed by handle, in insertion order.
  HandleMap<ObjectType> objects;

  HandleMap<BlockVisibilityParameter> block_visibility_parameters;
  HandleMap<Handle> handle_links_a;
  HandleMap<Handle> handle_links_b;
  HandleMap<FieldDef> field_defs;
  DwgSummaryInfo summary_info;
  std::optional<std::string> reader_text;
  HandleMap<DgnLsDefinition> dgn_ls_definitions;
  HandleMap<DgnLsComponent> dgn_ls_components;
  HandleMap<RawExtendedDataList> raw_extended_data;
  HandleMap<ExtendedData> record_extended_data;
  HandleMap<Handle> extension_dictionaries;
  HandleMap<std::vector<Handle>> reactor_lists;
  HandleMap<std::vector<Handle>> block_entity_lists;
  std::optional<DwgPreviewImage> preview;
  std::vector<Handle> acis_order;
  std::shared_ptr<const std::vector<std::uint8_t>> shared_bytes;
  HandleMap<KeptRawRecord> raw_records;
  // Vertex, SEQEND and ATTRIB handle -> the POLYLINE or INSERT it belongs to; the DWG builder
  // fills it only while it keeps every record raw, as those records' bytes do not say it.
  HandleMap<Handle> raw_owner_links;
  HandleMap<ObjectType> raw_record_objects;
  HandleMap<double> handle_reals;
  // The fingerprints of the modeler entities' SAB data, sorted by handle (DWG data store).
  std::vector<AcisFingerprint> stored_list_a;
  tsl::ordered_set<Handle> handle_set;
  HandleMap<HandleText> handle_texts;
  std::vector<std::uint64_t> stored_list_b;

  std::uint64_t next_handle = 16;
  DxfVersion version = DxfVersion::AC1032;
  // The release the drawing was read from (DxfVersion::byte()); 255 when not read from DWG.
  std::uint8_t source_version = 255;
  // The file's maintenance release within its release (byte 11 of a DWG file); 0 otherwise.
  std::uint8_t maintenance_version = 0;
  bool read_flag = false;
  std::optional<ObjectSettings> object_settings;

  // ---- Handles (entity_store.cpp).

  // A new handle: the larger of next_handle and HANDSEED; both counters move past it. Never 0
  // and never a handle the document already uses, even when a file pushed the counters to the
  // top of the 64-bit range.
  Handle allocate_handle();
  // A new handle from next_handle alone; HANDSEED is left as it is (reference resolution).
  Handle allocate_counted_handle();
  // A handle a reader gives explicitly: at or past next_handle it moves next_handle past it and
  // raises HANDSEED to match; a smaller handle changes neither counter.
  void note_explicit_handle(Handle handle);

  // ---- Entity store (entity_store.cpp).

  // DXF path: handle rule, owner default, block membership; returns the entity's handle.
  Result<Handle> add_entity(EntityType entity);
  // The same for an entity already in its shared slot (a reader builds it there once, so the
  // value is not moved again); an empty slot is refused.
  Result<Handle> add_entity(SharedEntity entity);
  // DWG builder's commit: handle rule only; owner, raw record and block records are left alone.
  void insert_entity(EntityType entity);
  // Write access to the entity with this handle (copied first when shared); null when unknown.
  EntityType* get_entity_mut(Handle handle);
  // The entity with this handle, or null.
  const EntityType* entity(Handle handle) const;
  // The shared slots in list order, for change (make a slot unique before writing it).
  std::vector<SharedEntity>& entities_mut();
  // The entities of "*Model_Space" in its list order; unknown handles are skipped.
  ModelSpaceEntities model_space_entities() const;
  // Raises next_handle past every handle the document holds, then HANDSEED to match. A reader
  // names in `inner_handles` the records it keeps inside their parents (vertices, attributes,
  // sequence ends), which hold handles of the file too.
  void recompute_next_handle(std::span<const Handle> inner_handles = {});

  // ---- Look-ups (cad_document.cpp).

  // The extension dictionary of the record with this handle.
  std::optional<Handle> extension_dictionary_handle(Handle handle) const;
  // The xrecord filed under `name` (ASCII case-insensitive) in the owner's extension dictionary.
  const XRecord* xrecord(Handle owner, std::string_view name) const;

  // ---- Post-read passes (post_read_repairs.cpp, reference_resolution.cpp).

  void ensure_model_layout();
  void resolve_book_colors();
  void resolve_xrecord_names();
  void resolve_xrecord_backed_properties();
  // `inner_handles` as for recompute_next_handle: they count as entity handles.
  void resolve_references(std::span<const Handle> inner_handles = {});

 private:
  CadDocument() = default;
  // Only `create` copies a document: every read starts from a copy of one default document,
  // which costs a fraction of making the default content again.
  CadDocument(const CadDocument&);
  void add_default_content();

  Handle take_handle(bool seeded);
  Handle fallback_handle();
  bool handle_in_use(Handle handle) const;
  // The block record whose handle is `owner` (first in table order), or null.
  BlockRecord* block_record_by_handle(Handle owner);

  // Used only once the counters reached the top of the handle range.
  struct HandleFallback;
  struct FallbackSlot {
    std::unique_ptr<HandleFallback> source;

    FallbackSlot() = default;
    FallbackSlot(const FallbackSlot& other);  // a copy of the source, if any
    FallbackSlot(FallbackSlot&&) noexcept = default;
    FallbackSlot& operator=(FallbackSlot&&) noexcept = default;
    ~FallbackSlot();
  };
  FallbackSlot fallback_;
  // Block-record handle to table key, rebuilt when the table's size changes; every hit is
  // checked against the record before use.
  absl::flat_hash_map<Handle, std::string> block_key_cache_;
  std::size_t block_key_cache_size_ = static_cast<std::size_t>(-1);
};

}  // namespace draftkit
