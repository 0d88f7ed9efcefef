// The build: phases in their fixed order with their timers and progress values, the pass-2
// batches and their ordered commit, the post pass and block membership.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

#include "draftkit/io/dwg/builder/build_state.h"
#include "draftkit/io/dwg/builder/finishing_passes.h"
#include "draftkit/io/dwg/perf_log.h"
#include "draftkit/io/dwg/thread_pool.h"

namespace draftkit::dwg {

// Sends the message as an error notification, then records it again as a Records-stage diagnostic.
// The diagnostic is located by handle and by byte offset in the objects section. notifications is
// dereferenced without a check, so it must be set before the first report.
void FailureReporter::report(std::string_view code, std::string message, std::uint64_t handle,
                             std::optional<std::uint64_t> offset,
                             std::optional<std::uint16_t> type_code) {
  notifications->notify(NotificationType::Error, message);
  ReadDiagnostic diagnostic(std::string(code), ReadStage::Records, std::move(message));
  diagnostic.section = std::string(kObjectsSection);
  diagnostic.location_kind = std::string(kLocationObjectSectionByte);
  diagnostic.handle = Handle(handle);
  diagnostic.byte_offset = offset;
  // The type code is printed as a signed 16-bit value, so 65535 appears as -1.
  if (type_code) diagnostic.record_type = fmt::format("{}", static_cast<std::int16_t>(*type_code));
  push_read_diagnostic(diagnostics, std::move(diagnostic));
}

// Only whether DRAFTKIT_RAW_ALL is set in the environment is checked, not its value.
bool raw_all_requested() noexcept { return std::getenv("DRAFTKIT_RAW_ALL") != nullptr; }

namespace {

using Clock = std::chrono::steady_clock;

// What pass 2 leaves for the post pass and the ownership phase.
struct PendingCollections {
  // Entity handle to the next entity's handle. run_ownership walks these links to build block
  // lists for files older than AC18.
  absl::flat_hash_map<std::uint64_t, std::uint64_t> next_entity_links;
  // Vertices gathered for each owning polyline handle. Lists from later chunks are appended in
  // commit order.
  absl::flat_hash_map<std::uint64_t, std::vector<PendingVertex>> pending_vertices;
  // Owner handle to SEQEND handle. A later chunk's entry for the same owner replaces an earlier
  // one.
  absl::flat_hash_map<std::uint64_t, std::uint64_t> pending_seqends;
  // Polylines held back, each with its header handle, until the post pass. They are inserted there
  // after every pass-2 entity, once all their vertices are known.
  std::vector<std::pair<std::uint64_t, EntityType>> pending_polylines;
  // Attributes gathered for each INSERT handle, appended across chunks.
  absl::flat_hash_map<std::uint64_t, std::vector<AttributeEntity>> pending_attributes;
};

// The table and record failure counts are 32-bit and stop at UINT32_MAX. The others saturate at 64
// bits.
struct Counters {
  std::uint64_t catalogue_failures = 0;
  std::uint32_t table_failures = 0;
  std::uint32_t record_failures = 0;
  std::uint64_t pass2_decoded = 0;
};

// Moves the bytes out of copy, which leaves the copy's byte buffer moved-from. size takes the
// handle-stream bit count and version takes the release byte.
SharedRawRecord shared_raw(RawRecordCopy& copy, DxfVersion release) {
  auto raw = std::make_shared<RawRecord>();
  raw->bytes = std::move(copy.bytes);
  raw->size = copy.handle_stream_bits;
  raw->version = release.byte();
  return raw;
}

// Moves one decoded chunk into the document and the pending collections. Chunks must commit in
// record order: insert_or_assign lets a later chunk's entry for a handle replace an earlier one,
// and only the first section-view summary is kept. The chunk is emptied at the end.
void commit_chunk(DecodedChunk& chunk, CadDocument& document, PendingCollections& pending,
                  Counters& counters, FailureReporter& reporter, const EntityVisitor* visitor,
                  DxfVersion release, bool raw_all) {
  // With every record kept raw, the records a POLYLINE or INSERT gathers keep their owner too:
  // their own raw bytes do not say which record they were gathered into.
  if (raw_all) {
    for (const auto& [owner, vertices] : chunk.pending_vertices) {
      for (const PendingVertex& vertex : vertices) {
        document.raw_owner_links.insert_or_assign(Handle(pending_vertex_handle(vertex)),
                                                  Handle(owner));
      }
    }
    for (const auto& [owner, seqend] : chunk.pending_seqends) {
      document.raw_owner_links.insert_or_assign(Handle(seqend), Handle(owner));
    }
    for (const auto& [owner, attributes] : chunk.pending_attributes) {
      for (const AttributeEntity& attribute : attributes) {
        document.raw_owner_links.insert_or_assign(attribute.common.handle, Handle(owner));
      }
    }
  }
  for (auto& copy : chunk.raw_records) {
    const std::uint16_t type = copy.raw_type;
    const Handle handle(copy.handle);
    document.raw_records.insert_or_assign(handle, KeptRawRecord{type, shared_raw(copy, release)});
  }
  // Counts the chunk's entities and objects. Held-back polylines are counted later, in the post
  // pass.
  counters.pass2_decoded = saturating_add(
      counters.pass2_decoded, saturating_add(chunk.entities.size(), chunk.objects.size()));
  for (auto& [h, list] : chunk.extended_data) {
    document.raw_extended_data.insert_or_assign(Handle(h), std::move(list));
  }
  for (auto& [h, dictionary] : chunk.xdictionary_links) {
    document.extension_dictionaries.insert_or_assign(Handle(h), Handle(dictionary));
  }
  for (auto& [h, reactors] : chunk.reactor_links) {
    document.reactor_lists.insert_or_assign(Handle(h), std::move(reactors));
  }
  for (std::uint64_t h : chunk.ds_flagged) document.handle_set.insert(Handle(h));
  for (const auto& [h, link] : chunk.extra_handle_links) {
    document.handle_links_a.insert_or_assign(Handle(h), Handle(link));
  }
  for (auto& [h, object] : chunk.objects) {
    document.objects.insert_or_assign(Handle(h), std::move(object));
  }
  for (auto& [h, parameter] : chunk.block_visibility_parameters) {
    document.block_visibility_parameters.insert_or_assign(Handle(h), std::move(parameter));
  }
  for (const auto& [h, block] : chunk.block_representation_links) {
    document.handle_links_b.insert_or_assign(Handle(h), Handle(block));
  }
  for (auto& [h, definition] : chunk.field_definitions) {
    document.field_defs.insert_or_assign(Handle(h), std::move(definition));
  }
  for (auto& [h, definition] : chunk.dgn_linestyle_definitions) {
    document.dgn_ls_definitions.insert_or_assign(Handle(h), std::move(definition));
  }
  for (auto& [h, component] : chunk.dgn_linestyle_components) {
    document.dgn_ls_components.insert_or_assign(Handle(h), std::move(component));
  }
  for (auto& [h, list] : chunk.handle_lists) {
    document.handle_texts.insert_or_assign(Handle(h), HandleText(std::move(list)));
  }
  // The linear search keeps stored_list_b free of duplicates and in first-seen order.
  for (const std::uint64_t h : chunk.section_definition_handles) {
    if (std::find(document.stored_list_b.begin(), document.stored_list_b.end(), h) ==
        document.stored_list_b.end()) {
      document.stored_list_b.push_back(h);
    }
  }
  // The first summary a chunk brings stays; chunks commit in record order.
  if (!document.object_settings) document.object_settings = std::move(chunk.section_view_style);
  for (const auto& [h, next] : chunk.next_entity_links) {
    pending.next_entity_links.insert_or_assign(h, next);
  }

  if (visitor) {
    for (SharedEntity& shared : chunk.entities) {
      // The entity is moved out when this chunk holds the only reference and copied otherwise, so
      // other holders of the shared entity see no change.
      EntityType entity = shared.use_count() == 1 ? std::move(*shared) : *shared;
      shared.reset();
      // The visitor may return nothing, which drops the entity, or an entity that is inserted in
      // its place.
      if (auto replacement = (*visitor)(document, std::move(entity))) {
        document.insert_entity(std::move(*replacement));
      }
    }
  } else {
    // One walk: a handle given here depends only on the entities before it. The index's slots
    // for the handles a few ahead are asked for early: each insert is otherwise a cache miss.
    std::uint64_t next = std::max(document.next_handle, document.header.HANDSEED.value);
    constexpr std::size_t kAhead = 8;
    const std::size_t count = chunk.entities.size();
    // When the chunk lists one handle per entity, handles are read from that list instead of from
    // each entity.
    const bool handles_taken = chunk.entity_handles.size() == count;
    auto handle_at = [&](std::size_t i) {
      return handles_taken ? Handle(chunk.entity_handles[i]) : chunk.entities[i]->common().handle;
    };
    for (std::size_t i = 0; i < count; ++i) {
      if (i + kAhead < count) {
        const Handle ahead = handle_at(i + kAhead);
        if (ahead.value != 0) document.entity_index.prefetch(ahead);
      }
      SharedEntity& shared = chunk.entities[i];
      Handle h = handle_at(i);
      if (h.value != 0) {
        next = std::max(next, saturating_add(h.value, 1));
      } else {
        h = Handle(next);
        make_mut(shared)->set_handle(h);
        next = saturating_add(next, 1);
      }
      // The index maps a handle to its position in entities. A handle met twice points at the
      // later entity.
      document.entity_index.insert_or_assign(h, document.entities.size());
      document.entities.push_back(std::move(shared));
    }
    document.next_handle = next;
    // HANDSEED only grows; next is never below it.
    document.header.HANDSEED = Handle(std::max(document.header.HANDSEED.value, next));
  }

  for (auto& [owner, list] : chunk.pending_vertices) {
    // operator[] creates an empty list for a new owner. The first list for an owner is moved in
    // whole, and later ones are appended.
    auto& target = pending.pending_vertices[owner];
    if (target.empty()) {
      target = std::move(list);
    } else {
      target.insert(target.end(), std::make_move_iterator(list.begin()),
                    std::make_move_iterator(list.end()));
    }
  }
  for (const auto& [owner, seqend] : chunk.pending_seqends) {
    pending.pending_seqends.insert_or_assign(owner, seqend);
  }
  for (auto& polyline : chunk.pending_polylines) {
    pending.pending_polylines.push_back(std::move(polyline));
  }
  for (auto& [owner, list] : chunk.pending_attributes) {
    auto& target = pending.pending_attributes[owner];
    target.insert(target.end(), std::make_move_iterator(list.begin()),
                  std::make_move_iterator(list.end()));
  }
  for (RecordFailure& failure : chunk.failures) {
    // The count stops at UINT32_MAX, but every failure is still reported.
    if (counters.record_failures < UINT32_MAX) ++counters.record_failures;
    reporter.report(failure.code, std::move(failure.message), failure.handle, failure.offset,
                    failure.type_code);
  }
  // The slot is left holding an empty chunk, so nothing committed stays in it.
  chunk = DecodedChunk{};
}

// ---- Post pass

void attach_vertices(EntityType& entity, std::vector<PendingVertex>& vertices,
                     const PendingCollections& pending, std::uint64_t header) {
  // Chooses by polyline kind and ignores pending vertices of any other kind. The 2D, 3D and
  // polygon-mesh lists are cleared and rebuilt; a polyface mesh's vertices and faces are appended
  // to what it already holds.
  if (auto* p = entity.get_if<Polyline2D>()) {
    p->vertices.clear();
    for (auto& v : vertices) {
      if (auto* plain = std::get_if<PendingVertex2D>(&v)) {
        const auto& d = plain->data;
        Vertex2D out;
        out.location = d.point;
        out.start_width = d.start_width;
        out.end_width = d.end_width;
        out.bulge = d.bulge;
        out.tangent_direction = d.tangent_direction;
        // The vertex id is narrowed to 32 bits.
        out.vertex_id = static_cast<std::uint32_t>(d.vertex_id);
        out.flags = d.flags;
        p->vertices.push_back(out);
      }
    }
  } else if (auto* p3 = entity.get_if<Polyline3D>()) {
    p3->vertices.clear();
    for (auto& v : vertices) {
      if (auto* with = std::get_if<PendingVertexWithCommon>(&v)) {
        p3->vertices.push_back({std::string(), Handle(with->handle), with->location,
                                static_cast<std::int32_t>(with->flags)});
      }
    }
  } else if (auto* face_mesh = entity.get_if<PolyfaceMesh>()) {
    for (auto& v : vertices) {
      if (auto* with = std::get_if<PendingVertexWithCommon>(&v)) {
        PolyfaceVertex out;
        out.common = std::move(with->common);
        out.location = with->location;
        // The bit of value 4 is cleared from each polyface vertex's flags.
        out.flags = static_cast<std::uint16_t>(with->flags & ~4u);
        face_mesh->vertices.push_back(std::move(out));
      } else if (auto* face = std::get_if<PendingFace>(&v)) {
        PolyfaceFace out;
        out.common = std::move(face->common);
        out.index1 = face->indices[0];
        out.index2 = face->indices[1];
        out.index3 = face->indices[2];
        out.index4 = face->indices[3];
        face_mesh->faces.push_back(std::move(out));
      }
    }
    // Only polyface meshes take their SEQEND handle here, looked up by the polyline's header
    // handle.
    if (auto it = pending.pending_seqends.find(header); it != pending.pending_seqends.end()) {
      face_mesh->seqend_handle = Handle(it->second);
    }
  } else if (auto* grid = entity.get_if<PolygonMesh>()) {
    grid->vertices.clear();
    for (auto& v : vertices) {
      if (auto* with = std::get_if<PendingVertexWithCommon>(&v)) {
        PolygonMeshVertex out;
        out.common.handle = Handle(with->handle);
        out.location = with->location;
        grid->vertices.push_back(std::move(out));
      }
    }
  }
}

// Runs once every pass-2 chunk is committed. Its steps fill references that need the whole
// drawing: vertices for polylines, attributes for inserts, and names looked up from objects and
// styles.
void run_post_pass(CadDocument& document, PendingCollections& pending, Counters& counters,
                   const EntityVisitor* visitor) {
  // 1. Polylines with their vertices, committed after every pass-2 entity.
  for (auto& [header, entity] : pending.pending_polylines) {
    // A polyline with no gathered vertices keeps what it was decoded with.
    if (auto it = pending.pending_vertices.find(header); it != pending.pending_vertices.end()) {
      std::vector<PendingVertex> vertices = std::move(it->second);
      pending.pending_vertices.erase(it);
      attach_vertices(entity, vertices, pending, header);
    }
    // Held-back polylines were not counted in commit_chunk, so each one is counted here.
    counters.pass2_decoded = saturating_add(counters.pass2_decoded, 1);
    if (visitor) {
      if (auto replacement = (*visitor)(document, std::move(entity))) {
        document.insert_entity(std::move(*replacement));
      }
    } else {
      document.insert_entity(std::move(entity));
    }
  }
  pending.pending_polylines.clear();

  // 2. Inserts take their attributes and SEQEND handles.
  if (!pending.pending_attributes.empty()) {
    // Each insert's attribute list is moved out and erased from the map, so a second insert with
    // the same handle gets none.
    for (SharedEntity& slot : document.entities_mut()) {
      EntityType* entity = make_mut(slot);
      if (!entity) continue;
      auto* insert = entity->get_if<Insert>();
      if (!insert) continue;
      const std::uint64_t h = insert->common.handle.value;
      if (auto it = pending.pending_attributes.find(h); it != pending.pending_attributes.end()) {
        insert->attributes = std::move(it->second);
        pending.pending_attributes.erase(it);
      }
      if (auto it = pending.pending_seqends.find(h); it != pending.pending_seqends.end()) {
        insert->seqend_handle = Handle(it->second);
      }
    }
  }

  // 3. Multilines name their style.
  absl::flat_hash_map<std::uint64_t, std::string> mline_style_names;
  // Maps each multiline style object's handle to its name, so every multiline needs one lookup.
  for (const auto& [handle, object] : document.objects) {
    if (const auto* style = object_as<MLineStyle>(object)) {
      mline_style_names.insert_or_assign(handle.value, style->name);
    }
  }
  if (!mline_style_names.empty()) {
    for (SharedEntity& slot : document.entities) {
      const auto* mline = slot ? slot->get_if<MLine>() : nullptr;
      if (!mline || !mline->style_handle) continue;
      auto it = mline_style_names.find(mline->style_handle->value);
      if (it == mline_style_names.end()) continue;
      // make_mut is reached only for multilines that actually get a name; other entities are not
      // touched.
      make_mut(slot)->get_if<MLine>()->style_name = it->second;
    }
  }

  // 4. Tolerances name their dimension style.
  absl::flat_hash_map<std::uint64_t, std::string> dim_style_names;
  for (const auto& [key, style] : document.dim_styles) {
    dim_style_names.insert_or_assign(style.handle.value, style.name);
  }
  if (!dim_style_names.empty()) {
    for (SharedEntity& slot : document.entities) {
      const auto* tolerance = slot ? slot->get_if<Tolerance>() : nullptr;
      if (!tolerance || !tolerance->dimension_style_handle) continue;
      auto it = dim_style_names.find(tolerance->dimension_style_handle->value);
      if (it == dim_style_names.end()) continue;
      make_mut(slot)->get_if<Tolerance>()->dimension_style = it->second;
    }
  }

  // 5. Groups take the name a dictionary lists them under (the entry met last wins).
  absl::flat_hash_map<std::uint64_t, std::string> group_names;
  for (const auto& [handle, object] : document.objects) {
    const auto* dictionary = object_as<Dictionary>(object);
    if (!dictionary) continue;
    for (const DictionaryEntry& entry : dictionary->entries) {
      // Dictionary entries that point at anything other than a group are ignored.
      auto it = document.objects.find(entry.handle);
      if (it != document.objects.end() && object_as<Group>(it->second)) {
        group_names.insert_or_assign(entry.handle.value, entry.key);
      }
    }
  }
  for (auto& [handle, name] : group_names) {
    auto it = document.objects.find(Handle(handle));
    if (it == document.objects.end()) continue;
    // Each name is moved into its group; group_names is not read after this loop.
    if (auto* group = object_as<Group>(it.value())) group->name = std::move(name);
  }

  // 6. Names and properties kept in extended records.
  document.resolve_xrecord_names();
  document.resolve_xrecord_backed_properties();

  // 7. Raster images without a path take their definition's.
  absl::flat_hash_map<std::uint64_t, std::string> image_paths;
  for (const auto& [handle, object] : document.objects) {
    const auto* definition = object_as<ImageDefinition>(object);
    // Definitions with an empty path are left out, so an image is never given an empty path from
    // them.
    if (definition && !definition->file_path.empty()) {
      image_paths.insert_or_assign(handle.value, definition->file_path);
    }
  }
  if (!image_paths.empty()) {
    for (SharedEntity& slot : document.entities) {
      const auto* image = slot ? slot->get_if<RasterImage>() : nullptr;
      // An image that already has a path, or has no definition handle, keeps what it has.
      if (!image || !image->file_path.empty() || !image->definition_handle) continue;
      auto it = image_paths.find(image->definition_handle->value);
      if (it == image_paths.end()) continue;
      make_mut(slot)->get_if<RasterImage>()->file_path = it->second;
    }
  }
}

// ---- Ownership

void run_ownership(CadDocument& document, const DwgObjectReader& reader,
                   const std::vector<CatalogEntry>& catalogue, TablePassOutput& tables,
                   const PendingCollections& pending) {
  // For files older than AC18, each block's list comes from walking next-entity links from the
  // block header's first entity to its last. The walked entities also override the declared owner
  // links.
  const bool old_file = reader.family() < DwgVersion::AC18;
  if (old_file) {
    for (const auto& chain : tables.block_chains) {
      std::vector<Handle> walk;
      absl::flat_hash_set<std::uint64_t> visited;
      if (chain.first != 0 && chain.last != 0) {
        std::uint64_t current = chain.first;
        // visited ends the walk on a cycle. The walk also stops at chain.last, at a zero link, or
        // at a handle with no recorded link; that last handle is left out. Example: first 10, last
        // 12, links 10→11, 11→12: the walk is 10, 11, 12.
        while (visited.insert(current).second) {
          auto link = pending.next_entity_links.find(current);
          if (link == pending.next_entity_links.end()) break;
          walk.push_back(Handle(current));
          if (current == chain.last || link->second == 0) break;
          current = link->second;
        }
      }
      for (Handle h : walk) tables.owner_links.insert_or_assign(h.value, chain.block);
      // A block listed twice ends up with the list from its later chain.
      document.block_entity_lists.insert_or_assign(Handle(chain.block), std::move(walk));
    }
  }
  // Catalogue positions are passed only for old files. They order the blocks that have no declared
  // list.
  DwgDocumentBuilder::rebuild_block_membership(document, &tables.owner_links,
                                               old_file ? &catalogue : nullptr);
}

// Stable order of `list` by each handle's key: every key looked up once, and no sort at all for
// a list already in order (the usual case).
template <class KeyOf>
void order_by_key(std::vector<Handle>& list, const KeyOf& key_of) {
  std::vector<std::pair<std::uint64_t, Handle>> keyed;
  keyed.reserve(list.size());
  for (Handle h : list) keyed.emplace_back(key_of(h), h);
  auto by_key = [](const auto& a, const auto& b) { return a.first < b.first; };
  // A list that is already in key order is left as it is.
  if (std::is_sorted(keyed.begin(), keyed.end(), by_key)) return;
  std::stable_sort(keyed.begin(), keyed.end(), by_key);
  for (std::size_t i = 0; i < list.size(); ++i) list[i] = keyed[i].second;
}

// The order in which a batch's chunks are handed to the threads: the most costly first, so that
// the last chunk a thread starts is a light one and no thread is left waiting on a heavy chunk at
// the end of the batch. A record's cost grows with its size, and records mostly lie in catalogue
// order, so the step to the next record's offset stands in for the size; a step backwards or a
// large one (a record elsewhere) counts as a small record. Only the order of work depends on it.
std::vector<std::size_t> heaviest_chunks_first(std::span<const CatalogEntry> batch,
                                               std::size_t chunk_count) {
  // A record's weight is 16 plus the step to the next record's offset. Example: offsets 100, 150,
  // 9000. The first record weighs 16 + 50 = 66. The second step is 8850, which is over 4096, so
  // that record weighs 16 + 16 = 32. The batch's last record has no next and adds nothing.
  constexpr std::uint64_t kPerRecord = 16;
  constexpr std::uint64_t kLargestStep = 4096;
  std::vector<std::uint64_t> weight(chunk_count, 0);
  for (std::size_t i = 0; i + 1 < batch.size(); ++i) {
    const std::uint64_t from = batch[i].offset;
    const std::uint64_t to = batch[i + 1].offset;
    const std::uint64_t step = to > from && to - from <= kLargestStep ? to - from : kPerRecord;
    weight[i / kChunkRecords] += kPerRecord + step;
  }
  std::vector<std::size_t> order(chunk_count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The stable sort keeps chunk index order among chunks of equal weight.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return weight[a] > weight[b]; });
  return order;
}

}  // namespace

// Settles every entity's owner block, then rebuilds each block record's entity list. A list
// follows the block's declared list when there is one, otherwise catalogue offsets when positions
// are given, otherwise the order of the document's entities.
void DwgDocumentBuilder::rebuild_block_membership(
    CadDocument& document, const absl::flat_hash_map<std::uint64_t, std::uint64_t>* owners,
    const std::vector<CatalogEntry>* positions) {
  absl::flat_hash_set<std::uint64_t> blocks;
  for (const auto& [key, record] : document.block_records) blocks.insert(record.handle.value);
  const std::uint64_t model = document.header.MODEL_SPACE_BLOCK_HANDLE.value;
  const std::uint64_t paper = document.header.PAPER_SPACE_BLOCK_HANDLE.value;
  // Whether the model- and paper-space block records exist decides the fallbacks in settle.
  const bool model_present = blocks.contains(model);
  const bool paper_present = blocks.contains(paper);

  std::vector<SharedEntity>& entities = document.entities_mut();
  constexpr std::uint64_t kNone = 0;
  // Per entity: the owning block record, or 0 when the entity belongs to no list.
  std::vector<std::uint64_t> owner_of(entities.size(), kNone);
  std::vector<Handle> handle_of(entities.size());
  // settle writes only owner_of[i], handle_of[i] and entity i, so tasks working over separate
  // index ranges never write the same slot.
  auto settle = [&](std::size_t i) {
    SharedEntity& slot = entities[i];
    if (!slot) return;
    const EntityKind kind = slot->kind();
    // Blocks, block ends and attributes keep their owner and are put in no list.
    if (kind == EntityKind::Block || kind == EntityKind::BlockEnd ||
        kind == EntityKind::AttributeEntity) {
      return;
    }
    const EntityCommon& common = slot->common();
    const Handle own = common.handle;
    std::uint64_t candidate = common.owner_handle.value;
    // An entry in the owner map takes precedence over the entity's own owner field.
    if (owners) {
      if (auto it = owners->find(common.handle.value); it != owners->end()) {
        candidate = it->second;
      }
    }
    // With no owner, an entity goes to paper space when its space is paper and that record exists,
    // and to model space otherwise.
    if (candidate == 0) {
      candidate = common.space == kSpacePaper && paper_present ? paper : model;
    }
    // An owner that is not a block record falls back to model space when it exists. Otherwise the
    // owner is kept, and the entity joins no list.
    if (!blocks.contains(candidate) && model_present) candidate = model;
    if (candidate != common.owner_handle.value) {
      make_mut(slot)->common_mut().owner_handle = Handle(candidate);
    }
    if (blocks.contains(candidate)) {
      owner_of[i] = candidate;
      handle_of[i] = own;
    }
  };
  constexpr std::size_t kPerTask = 4096;
  // Ceiling division: 10000 entities give 3 tasks of at most 4096.
  const std::size_t tasks = (entities.size() + kPerTask - 1) / kPerTask;
  const bool all_ran = parallel_for_index(tasks, [&](std::size_t task) {
    const std::size_t end = std::min(entities.size(), (task + 1) * kPerTask);
    // The owner map is looked up in no order of its own: its slots are asked for a few ahead.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = task * kPerTask; i < end; ++i) {
      if (owners != nullptr && i + kAhead < end && entities[i + kAhead]) {
        owners->prefetch(entities[i + kAhead]->common().handle.value);
      }
      settle(i);
    }
  });
  // If the pool did not run every task, every entity is settled again here on this thread.
  if (!all_ran) {
    for (std::size_t i = 0; i < entities.size(); ++i) settle(i);
  }

  absl::flat_hash_map<std::uint64_t, std::vector<Handle>> groups;
  // Every owner in owner_of is a block record, so reserving for all blocks means groups[] never
  // rehashes. That keeps the run_group pointer valid.
  groups.reserve(blocks.size());
  // Runs of entities share their owner: the group is looked up once per run.
  std::uint64_t run_owner = kNone;
  std::vector<Handle>* run_group = nullptr;
  // Each group lists its handles in the order of the document's entities.
  for (std::size_t i = 0; i < entities.size(); ++i) {
    if (owner_of[i] == kNone) continue;
    if (owner_of[i] != run_owner || run_group == nullptr) {
      run_owner = owner_of[i];
      run_group = &groups[run_owner];
    }
    run_group->push_back(handle_of[i]);
  }

  // Entities with no key sort after all keyed ones and keep their relative order, because
  // order_by_key sorts stably.
  constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();
  document.block_records.for_each_mut([&](BlockRecord& record) {
    std::vector<Handle> list;
    if (auto it = groups.find(record.handle.value); it != groups.end()) {
      list = std::move(it->second);
      groups.erase(it);
    }
    const auto declared = document.block_entity_lists.find(record.handle);
    if (declared != document.block_entity_lists.end() && !declared->second.empty()) {
      // The usual case: the entities are those declared, in their order, and the declared
      // handles ascend (so none is listed twice and each one's key is its place).
      if (list == declared->second &&
          std::adjacent_find(list.begin(), list.end(), [](Handle a, Handle b) {
            return a.value >= b.value;
          }) == list.end()) {
        record.entities = std::move(list);
        return;
      }
      absl::flat_hash_map<std::uint64_t, std::uint64_t> index;
      index.reserve(declared->second.size());
      for (std::size_t i = 0; i < declared->second.size(); ++i) {
        // Each handle's key is its place in the declared list; a handle declared twice takes its
        // later place.
        index.insert_or_assign(declared->second[i].value, i);
      }
      order_by_key(list, [&](Handle h) {
        auto it = index.find(h.value);
        return it == index.end() ? kLast : it->second;
      });
    } else if (positions) {
      // lower_bound needs positions ordered by handle. The key is the record's catalogue offset.
      order_by_key(list, [&](Handle h) {
        auto it = std::lower_bound(
            positions->begin(), positions->end(), h.value,
            [](const CatalogEntry& entry, std::uint64_t value) { return entry.handle < value; });
        return it == positions->end() || it->handle != h.value ? kLast : it->offset;
      });
    }
    record.entities = std::move(list);
  });
}

// Below 512 handles it uses std::sort. Above that it uses a least-significant-byte radix sort,
// which stops once the remaining high bytes are zero in every handle. Example: if every handle is
// below 65536, at most two passes run.
void sort_handles(std::vector<std::uint64_t>& handles) {
  if (handles.size() < 512) {
    std::sort(handles.begin(), handles.end());
    return;
  }
  std::uint64_t bits = 0;
  for (const std::uint64_t h : handles) bits |= h;
  std::vector<std::uint64_t> scratch(handles.size());
  for (unsigned shift = 0; shift < 64 && (bits >> shift) != 0; shift += 8) {
    std::array<std::size_t, 256> start{};
    for (const std::uint64_t h : handles) ++start[(h >> shift) & 0xFF];
    // If the front handle's bucket holds every handle, they all share this byte, and the pass
    // would not change the order.
    if (start[(handles.front() >> shift) & 0xFF] == handles.size()) continue;  // one digit for all
    std::size_t sum = 0;
    // An exclusive prefix sum turns each byte's count into its start position in scratch.
    for (std::size_t& slot : start) sum += std::exchange(slot, sum);
    // The scatter is stable, so the order set by lower bytes is kept among equal higher bytes.
    for (const std::uint64_t h : handles) scratch[start[(h >> shift) & 0xFF]++] = h;
    handles.swap(scratch);
  }
}

// Runs the phases in a fixed order and reports progress at each step. The values are 55, 75 and
// 110 before pass 2, 110 to 870 during it, then 875 and 925. Each phase reads what the phases
// before it left in the document, tables or pending collections.
DwgBuildResult DwgDocumentBuilder::build_with_optional_visitor(CadDocument& document,
                                                               const EntityVisitor* visitor) {
  const PerfLog perf;
  const Clock::time_point total_start = Clock::now();
  auto progress = [this](std::uint16_t value) {
    if (progress_callback && *progress_callback) (*progress_callback)(value);
  };
  FailureReporter reporter;
  reporter.notifications = &notifications;
  Counters counters;

  // 0. Start: the VX table is refilled by pass 1.
  document.vx_table.clear();
  document.vx_table.handle = document.header.VX_CONTROL_HANDLE;
  document.vx_control_handles.clear();
  std::vector<std::uint64_t> handles = reader.handles();
  // Sorting makes back() the largest handle, which the root-dictionary repair reads later.
  sort_handles(handles);
  const std::uint64_t total_handles = handles.size();
  const std::uint64_t largest_object_handle = handles.empty() ? 0 : handles.back();
  progress(55);

  // 1-2. Class look-ups and the catalogue.
  const ClassLookups classes = build_class_lookups(document.classes);
  Clock::time_point phase_start = Clock::now();
  Catalogue catalogue = build_catalogue(reader, classes, handles);
  // The handle list is not needed after the catalogue and is released.
  handles = {};
  for (CatalogFailure& failure : catalogue.failures) {
    counters.catalogue_failures = saturating_add(counters.catalogue_failures, 1);
    reporter.report(kCatalogFailedCode, std::move(failure.message), failure.handle,
                    failure.offset, std::nullopt);
  }
  catalogue.failures.clear();
  progress(75);
  perf.line("[perf] dwg-build catalog={:.1f}ms records={}", perf_millis(phase_start),
            catalogue.entries.size());
  progress(110);

  // 3. Pass 1.
  phase_start = Clock::now();
  TablePassOutput tables = run_table_pass(reader, catalogue.entries, document, reporter);
  counters.table_failures = tables.failures;
  // The owner links are made alongside pass 2, where nothing waits for them; only the timing
  // line, which counts them, needs them now.
  bool owners_linked = false;
  // The owner links are made here only when timing is on, so the timing line can count them.
  // Otherwise they are made as a side task during pass 2.
  if (perf.on()) {
    link_declared_owners(tables);
    owners_linked = true;
    perf.line("[perf] dwg-build pass1={:.1f}ms tables={} blocks={} owner-links={}",
              perf_millis(phase_start), tables.parsed_count, document.block_records.len(),
              tables.owner_links.size());
  }

  // 4. Dictionary pre-pass.
  std::vector<CatalogEntry> pass2_records;
  pass2_records.reserve(catalogue.entries.size());
  for (const CatalogEntry& entry : catalogue.entries) {
    // Table records were handled by pass 1, so pass 2 and the dictionary pre-pass see every other
    // record.
    if (!is_table_type_code(entry.type)) pass2_records.push_back(entry);
  }
  const bool lighting_units_two = read_lighting_units_two(reader, pass2_records);

  // 5. Pass 2 in batches of chunks. A batch is committed, in record order, while the next one is
  // decoded: decoding reads only the context, never the document the commit writes.
  const Clock::time_point pass2_start = Clock::now();
  const std::size_t n = pass2_records.size();
  document.entities.reserve(document.entities.size() + n);
  document.entity_index.reserve(document.entity_index.size() + n);
  DecodeContext context;
  context.reader = &reader;
  context.classes = &classes;
  context.names = &tables.names;
  context.lighting_units_two = lighting_units_two;
  context.raw_all = raw_all_requested();
  context.entity_raw_records = visitor != nullptr;
  context.model_space_block_handle = document.header.MODEL_SPACE_BLOCK_HANDLE.value;
  context.paper_space_block_handle = document.header.PAPER_SPACE_BLOCK_HANDLE.value;
  context.document_version = document.version;
  const std::size_t threads = std::max<std::size_t>(1, pool_thread_count());
  const std::size_t batch_size = threads * kBatchRecordsPerThread;
  // The total is at least 1, so an empty pass 2 cannot divide by zero in the progress formula.
  const std::uint64_t progress_total = std::max<std::uint64_t>(1, n);
  // Slabs pay off once every thread decodes chunks enough to fill most of one.
  std::optional<EntitySlabs> slabs;
  // Slabs are used only when at least one full batch of records exists.
  if (n >= batch_size) context.slabs = &slabs.emplace();
  PendingCollections pending;
  double decode_ms = 0.0;
  double commit_ms = 0.0;
  // The decoded batch waiting for its commit, and how many records the commits have taken.
  std::vector<DecodedChunk> decoded;
  std::size_t decoded_length = 0;
  std::uint64_t done = 0;
  auto commit_decoded = [&] {
    const Clock::time_point commit_start = Clock::now();
    for (DecodedChunk& chunk : decoded) {
      commit_chunk(chunk, document, pending, counters, reporter, visitor, reader.release(),
                   context.raw_all);
    }
    commit_ms += perf_millis(commit_start);
  };
  auto report_committed = [&] {
    decoded.clear();
    done = saturating_add(done, decoded_length);
    decoded_length = 0;
    // done is split into whole multiples and a remainder so that done * 760 is never formed.
    // Example: 500 of 1000 gives 110 + 0 + 380 = 490. The result is capped at 870.
    progress(static_cast<std::uint16_t>(std::min<std::uint64_t>(
        110 + done / progress_total * 760 + (done % progress_total) * 760 / progress_total,
        870)));
  };
  for (std::size_t start = 0; start < n; start += batch_size) {
    const std::size_t length = std::min(batch_size, n - start);
    const Clock::time_point decode_start = Clock::now();
    const std::size_t chunk_count = (length + kChunkRecords - 1) / kChunkRecords;
    std::vector<DecodedChunk> chunks(chunk_count);
    std::span<const CatalogEntry> batch(pass2_records.data() + start, length);
    auto decode_one = [&](std::size_t c) {
      const std::size_t begin = c * kChunkRecords;
      chunks[c] = decode_chunk(batch.subspan(begin, std::min(kChunkRecords, length - begin)),
                               context);
    };
    // Task 0 commits the batch before (when there is one) on whichever thread takes it first;
    // in the first batch, which has nothing to commit, it links the declared block members to
    // their blocks (only the ownership phase reads those links, and no decoding task reads
    // `tables` but its names). Every other task takes the next chunk of the order, whichever
    // task index the pool gives it: the pool runs every index once, so every chunk is decoded
    // once, into its own slot.
    const std::vector<std::size_t> order = heaviest_chunks_first(batch, chunk_count);
    // The atomic counter gives each decoding task a distinct position in the order, whichever task
    // index runs it.
    std::atomic<std::size_t> next_in_order{0};
    const bool committing = !decoded.empty();
    const bool linking = !owners_linked;
    const bool side_task = committing || linking;
    std::exception_ptr commit_fault;
    // With a side task, the pool runs chunk_count + 1 indexes. Index 0 does the commit or the
    // linking; every other index decodes one chunk.
    auto task = [&](std::size_t index) {
      if (side_task && index == 0) {
        try {
          if (committing) {
            commit_decoded();
          } else {
            link_declared_owners(tables);
          }
        } catch (...) {
          // The exception is caught on the pool thread and rethrown on this thread once the pool
          // returns.
          commit_fault = std::current_exception();
        }
        return;
      }
      decode_one(order[next_in_order.fetch_add(1, std::memory_order_relaxed)]);
    };
    // A batch of a few chunks gains less from the pool than waking it costs.
    std::optional<SerialScope> serial;
    if (chunk_count < kMinSharedChunks) serial.emplace();
    const bool all_ran = parallel_for_index(chunk_count + (side_task ? 1 : 0), task);
    serial.reset();
    if (commit_fault) std::rethrow_exception(commit_fault);
    // Linking ran only when there was nothing to commit, which is the first batch.
    if (linking && !committing) owners_linked = true;
    if (!all_ran) {
      // A chunk could not even be set up (its own guard catches every record's fault): decode
      // the batch again here, where the same faults become record failures.
      for (std::size_t c = 0; c < chunk_count; ++c) decode_one(c);
    }
    decode_ms += perf_millis(decode_start);
    // The previous batch is now committed, so its records count towards progress. Then this batch
    // takes its place as the one waiting.
    if (committing) report_committed();
    decoded = std::move(chunks);
    decoded_length = length;
  }
  // The last batch has no following batch to commit it, so it is committed here.
  if (!decoded.empty()) {
    commit_decoded();
    report_committed();
  }
  // With no pass-2 records the loop never ran, so the owner links are made here.
  if (!owners_linked) link_declared_owners(tables);
  perf.line("[perf] dwg-build pass2={:.1f}ms decode={:.1f}ms commit={:.1f}ms records={} threads={}",
            perf_millis(pass2_start), decode_ms, commit_ms, n, threads);

  // 6. Post pass.
  progress(875);
  phase_start = Clock::now();
  run_post_pass(document, pending, counters, visitor);
  perf.line("[perf] dwg-build post={:.1f}ms", perf_millis(phase_start));
  progress(925);

  // 7. Ownership.
  phase_start = Clock::now();
  run_ownership(document, reader, catalogue.entries, tables, pending);
  const Clock::time_point ownership_end = Clock::now();
  perf.line("[perf] dwg-build ownership={:.1f}ms entities={} blocks={}",
            perf_millis(phase_start, ownership_end), document.entities.size(),
            document.block_records.len());

  // 8. Root-dictionary repair, the build summary, then the extended-data markers.
  const bool unicode = reader.family() >= DwgVersion::AC21;
  // The repair is given the largest handle in the object map.
  repair_handles_and_root_dictionary(document, largest_object_handle);
  const std::uint64_t skipped = saturating_add(
      saturating_add(counters.catalogue_failures, counters.table_failures),
      counters.record_failures);
  // The summary is sent only when something was skipped. The processed count stops at 0 rather
  // than wrapping.
  if (skipped != 0) {
    notifications.notify(
        NotificationType::Warning,
        fmt::format("DWG build summary: {} of {} handles processed, {} records skipped ({} table, "
                    "{} entity/object)",
                    total_handles > skipped ? total_handles - skipped : 0, total_handles, skipped,
                    counters.table_failures, counters.record_failures));
  }
  clear_noload_markers(document, unicode);
  phase_start = Clock::now();
  apply_annotative_markers(document, unicode);
  apply_true_type_font_markers(document, unicode);
  perf.line("[perf] dwg-build annotative={:.1f}ms", perf_millis(phase_start));
  phase_start = Clock::now();
  run_extended_data_pass(document, reader.family());
  perf.line("[perf] dwg-build eed={:.1f}ms", perf_millis(phase_start));
  phase_start = Clock::now();
  record_acis_entity_order(document);
  perf.line("[perf] dwg-build acis-order={:.1f}ms", perf_millis(phase_start));
  phase_start = Clock::now();
  run_repair_phase(document, catalogue.entries, tables);
  perf.line("[perf] dwg-build repair={:.1f}ms", perf_millis(phase_start));
  const Clock::time_point end = Clock::now();
  perf.line("[perf] dwg-build tail={:.1f}ms total={:.1f}ms", perf_millis(ownership_end, end),
            perf_millis(total_start, end));

  DwgBuildResult result;
  result.notifications = std::move(notifications);
  result.diagnostics = std::move(reporter.diagnostics);
  // Table records plus pass-2 entities, objects and held-back polylines.
  result.decoded = saturating_add(tables.parsed_count, counters.pass2_decoded);
  result.skipped = skipped;
  // The callback is dropped, so it is not called again once the build has returned.
  progress_callback.reset();
  return result;
}

}  // namespace draftkit::dwg

namespace draftkit::dwg {

// Creates the object reader from the section and returns its error unchanged if that fails.
// Otherwise it runs a build with no visitor and no recorded-object list.
Result<DwgBuildResult> build_document_objects(CadDocument& document,
                                              std::vector<std::uint8_t> section, DxfVersion release,
                                              DwgObjectMap object_map,
                                              const dxf::LegacyEncoding& encoding, bool failsafe,
                                              const ProgressCallback& progress) {
  auto reader =
      DwgObjectReader::create(std::move(section), release, std::move(object_map), encoding);
  if (!reader) return std::unexpected(reader.error());
  DwgDocumentBuilder builder{std::move(*reader), NotificationCollection{}, nullptr, failsafe};
  if (progress) builder.set_progress_callback(progress);
  return builder.build_with_optional_visitor(document, nullptr);
}

}  // namespace draftkit::dwg
