// Pass 2's unit of work: one chunk of records decoded into its own output, each record behind a
// fault barrier so that a failed record leaves nothing but its failure.
#include <fmt/format.h>

#include <algorithm>

#include "draftkit/io/dwg/builder/builder.h"

namespace draftkit::dwg {

// Every PendingVertex alternative has a handle field, which the generic lambda reads.
std::uint64_t pending_vertex_handle(const PendingVertex& vertex) noexcept {
  return std::visit([](const auto& v) { return v.handle; }, vertex);
}

// Groups vertices by owner in first-seen order: vertex_owner_slots maps an owner to its index in
// pending_vertices, so a new owner appends an empty group once and later vertices join it.
// Example: owners 7, 9, 7 give two groups, with two vertices under 7.
void DecodedChunk::add_pending_vertex(std::uint64_t owner, PendingVertex vertex) {
  auto [it, added] = vertex_owner_slots.try_emplace(owner, pending_vertices.size());
  if (added) pending_vertices.emplace_back(owner, std::vector<PendingVertex>{});
  pending_vertices[it->second].second.push_back(std::move(vertex));
}

// The same grouping as add_pending_vertex, applied to attributes.
void DecodedChunk::add_pending_attribute(std::uint64_t owner, AttributeEntity attribute) {
  auto [it, added] = attribute_owner_slots.try_emplace(owner, pending_attributes.size());
  if (added) pending_attributes.emplace_back(owner, std::vector<AttributeEntity>{});
  pending_attributes[it->second].second.push_back(std::move(attribute));
}

namespace {

// With raw_all every record is copied; otherwise only records whose class DXF name is DIMASSOC or
// ACSH_EXTRUSION_CLASS, and a type missing from the class map is never copied.
bool keeps_raw_copy(const DecodeContext& context, std::uint16_t raw_type) {
  if (context.raw_all) return true;
  const auto it = context.classes->dxf_names.find(raw_type);
  if (it == context.classes->dxf_names.end()) return false;
  return it->second == "DIMASSOC" || it->second == "ACSH_EXTRUSION_CLASS";
}

// The handle stream's size in bits for layouts that state it (from AC1024), else 0.
std::uint64_t handle_stream_bits(const DwgObjectReader& reader, const DwgMergedReader& record,
                                 std::size_t byte_count) {
  if (reader.family() < DwgVersion::AC24) return 0;
  // The byte count is capped at INT64_MAX/8 before multiplying by 8, so the bit total cannot
  // overflow. E.g. 100 bytes (800 bits) with the handle stream at bit 640 give 160; a start
  // outside 0..total gives 0.
  const std::int64_t total = static_cast<std::int64_t>(std::min<std::size_t>(
                                 byte_count, static_cast<std::size_t>(INT64_MAX / 8))) *
                             8;
  const std::int64_t start = record.handle_stream_start();
  return start >= 0 && start <= total ? static_cast<std::uint64_t>(total - start) : 0;
}

// The lengths of every list a record may append to, taken before it is decoded.
struct ChunkMark {
  // roll_back cuts each list back to the length stored here; section_view_style is saved as a
  // whole value and restored as one.
  std::size_t entities, next_links, objects, extended, xdict, reactors, ds, polylines, seqends,
      raw, visibility, representations, fields, extra_links, handle_lists, dgn_definitions,
      dgn_components, section_definitions;
  std::optional<ObjectSettings> section_view_style;
};

ChunkMark mark(const DecodedChunk& c) {
  return {c.entities.size(),          c.next_entity_links.size(), c.objects.size(),
          c.extended_data.size(),     c.xdictionary_links.size(), c.reactor_links.size(),
          c.ds_flagged.size(),        c.pending_polylines.size(), c.pending_seqends.size(),
          c.raw_records.size(),       c.block_visibility_parameters.size(),
          c.block_representation_links.size(), c.field_definitions.size(),
          c.extra_handle_links.size(),        c.handle_lists.size(),
          c.dgn_linestyle_definitions.size(), c.dgn_linestyle_components.size(),
          c.section_definition_handles.size(), c.section_view_style};
}

template <class List>
void cut(List& list, std::size_t length) {
  // A list no longer than length is left as is.
  if (list.size() > length) list.erase(list.begin() + static_cast<std::ptrdiff_t>(length), list.end());
}

// Takes everything record `h` added back out of the chunk.
void roll_back(DecodedChunk& c, const ChunkMark& m, std::uint64_t h) {
  cut(c.entities, m.entities);
  // next_entity_links is keyed by handle, so the record's entry is erased by key, not cut.
  c.next_entity_links.erase(h);
  cut(c.objects, m.objects);
  cut(c.extended_data, m.extended);
  cut(c.xdictionary_links, m.xdict);
  cut(c.reactor_links, m.reactors);
  cut(c.ds_flagged, m.ds);
  cut(c.pending_polylines, m.polylines);
  // Vertex and attribute groups are keyed by owner and can hold items of earlier records, so only
  // this record's items are removed, by handle; the groups themselves stay, possibly empty.
  for (auto& [owner, list] : c.pending_vertices) {
    std::erase_if(list, [h](const PendingVertex& v) { return pending_vertex_handle(v) == h; });
  }
  cut(c.pending_seqends, m.seqends);
  for (auto& [owner, list] : c.pending_attributes) {
    std::erase_if(list, [h](const AttributeEntity& a) { return a.common.handle.value == h; });
  }
  // Removed by handle, which also drops the raw copy taken before decoding.
  std::erase_if(c.raw_records, [h](const RawRecordCopy& r) { return r.handle == h; });
  cut(c.block_visibility_parameters, m.visibility);
  cut(c.block_representation_links, m.representations);
  cut(c.field_definitions, m.fields);
  cut(c.extra_handle_links, m.extra_links);
  cut(c.handle_lists, m.handle_lists);
  cut(c.dgn_linestyle_definitions, m.dgn_definitions);
  cut(c.dgn_linestyle_components, m.dgn_components);
  cut(c.section_definition_handles, m.section_definitions);
  c.section_view_style = m.section_view_style;
}

}  // namespace

DecodedChunk decode_chunk(std::span<const CatalogEntry> entries, const DecodeContext& context) {
  DecodedChunk chunk;
  chunk.entities.reserve(entries.size());
  chunk.objects.reserve(entries.size() / 8);
  chunk.model_space_block_handle = context.model_space_block_handle;
  chunk.paper_space_block_handle = context.paper_space_block_handle;
  chunk.document_version = context.document_version;
  chunk.slabs = context.slabs != nullptr ? &context.slabs->local() : nullptr;
  // A decoder set in the context replaces decode_record for every record of the chunk.
  const RecordDecoder decoder = context.decoder ? context.decoder : &decode_record;
  const DwgObjectReader& reader = *context.reader;

  for (const CatalogEntry& entry : entries) {
    const auto signed_type = static_cast<std::int16_t>(entry.type);
    // Catalogue offsets are non-negative signed values, so the conversion back is exact.
    auto framed = reader.read_record_view_at(static_cast<std::int64_t>(entry.offset));
    // A record that cannot be framed is logged as a read failure and skipped; nothing was added
    // for it.
    if (!framed) {
      chunk.failures.push_back(
          {fmt::format("Could not read record at handle 0x{:X}, type_code={}: {}", entry.handle,
                       signed_type, framed.error().message()),
           std::string(kRecordReadFailedCode), entry.handle, entry.offset, entry.type});
      continue;
    }
    DwgMergedReader& record = framed->reader;
    // The copy is taken before decoding; if decoding then fails, roll_back removes it again by
    // handle.
    if (keeps_raw_copy(context, entry.raw_type)) {
      auto bytes = record.raw_merged_data();
      const std::uint64_t bits = handle_stream_bits(reader, record, bytes.size());
      chunk.raw_records.push_back({std::move(bytes), entry.handle, entry.raw_type, bits});
    }
    // List lengths before this record, for roll_back.
    const ChunkMark before = mark(chunk);
    bool faulted = false;
    try {
      decoder(context, entry.handle, entry.raw_type, entry.type, record, chunk);
    } catch (...) {
      // Whatever the fault carried is dropped; the record fails below.
      faulted = true;
    }
    std::string failure;
    // A reader error gives the message even when a fault was also thrown; a record with neither is
    // kept as decoded.
    if (auto status = record.check_error(); !status) {
      failure = status.error().message();
    } else if (faulted) {
      failure = "Record decoder panicked";
    } else {
      continue;
    }
    // Everything the record added is taken out, so a failed record leaves only its failure entry.
    roll_back(chunk, before, entry.handle);
    chunk.failures.push_back({fmt::format("Invalid record at handle 0x{:X}, type_code={}: {}",
                                          entry.handle, signed_type, failure),
                              std::string(kRecordDecodeFailedCode), entry.handle, entry.offset,
                              entry.type});
  }
  // Handles of the kept entities, in chunk order.
  chunk.entity_handles.reserve(chunk.entities.size());
  for (const SharedEntity& entity : chunk.entities) {
    chunk.entity_handles.push_back(entity->common().handle.value);
  }
  return chunk;
}

}  // namespace draftkit::dwg
