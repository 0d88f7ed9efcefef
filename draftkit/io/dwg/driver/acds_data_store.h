// The solid-model data store of AC1027 and later drawings ("AcDb:AcDsPrototype_1b"): finding the
// binary solid data (SAB) of the modeler entities in the section's bytes, giving it to them and
// fingerprinting what they hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "draftkit/document/cad_document.h"
#include "draftkit/entities/entity_type.h"

namespace draftkit::dwg {

// One blob of SAB data found for an entity handle.
using AcdsBlob = std::pair<std::uint64_t, std::vector<std::uint8_t>>;

// SipHash-1-3 with the given 128-bit key (two little-endian halves) over `bytes`.
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> bytes);

// The handles of the Solid3D, Region, Body and Surface entities whose DS-data flag is set.
absl::flat_hash_set<std::uint64_t> collect_acds_modeler_handles(
    const std::vector<SharedEntity>& entities);

// The blobs the section's data records give their item handles, then the loose blobs that pair
// one to one with the flagged handles whose items hold none.
std::vector<AcdsBlob> extract_acds_record_blobs(std::span<const std::uint8_t> bytes,
                                                const absl::flat_hash_set<std::uint64_t>& handles);
// Every blob of the bytes, in order.
std::vector<std::vector<std::uint8_t>> extract_acds_sab_blobs(std::span<const std::uint8_t> bytes);

// Gives each blob to the entity its handle names; returns how many a modeler entity took.
std::size_t attach_acds_record_blobs(CadDocument& document, std::vector<AcdsBlob> blobs);
// Gives the blobs in order to the document's DS-flagged solids (taking that list out of the
// document) or, without such a list, to the modeler entities in store order.
std::size_t attach_acds_sab_blobs(CadDocument& document,
                                  std::vector<std::vector<std::uint8_t>> blobs);
// 1 when the entity is a modeler entity and took the blob, else 0.
std::size_t attach_sab_blob(EntityType& entity, std::span<const std::uint8_t> blob);
// The blob without its 80-byte paging blocks becomes the data's SAB bytes.
void store_sab_blob(AcisData& acis, std::span<const std::uint8_t> blob);

// The fingerprints of every modeler entity holding SAB bytes, sorted by handle.
std::vector<AcisFingerprint> acis_fingerprints(const std::vector<SharedEntity>& entities);

}  // namespace draftkit::dwg
