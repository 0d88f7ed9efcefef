// The data-store step of the DWG read: SAB blobs out of "AcDb:AcDsPrototype_1b" and into the
// modeler entities that keep their solid data there.
#include "draftkit/io/dwg/driver/acds_data_store.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <string_view>

#include <fmt/format.h>

#include "draftkit/entities/acis/placement.h"
#include "draftkit/entities/solid3d.h"
#include "draftkit/entities/surface_entities.h"
#include "draftkit/io/dwg/driver/dwg_read_driver.h"

namespace draftkit::dwg {

namespace {

using AcdsPattern = std::basic_string_view<std::uint8_t>;

// Blob header patterns. The ASM form is tried first at each 'A'.
constexpr std::uint8_t kAcdsAcisHeader[] = {'A', 'C', 'I', 'S', ' ', 'B', 'i', 'n',
                                            'a', 'r', 'y', 'F', 'i', 'l', 'e'};
constexpr std::uint8_t kAcdsAsmHeader[] = {'A', 'S', 'M', ' ', 'B', 'i', 'n',
                                           'a', 'r', 'y', 'F', 'i', 'l', 'e'};
// The three end patterns that close a blob. A and C share their first bytes and diverge partway,
// so at most one matches at a position.
constexpr std::uint8_t kAcdsEndA[] = {0x0E, 0x03, 0x45, 0x6E, 0x64, 0x0E, 0x02, 0x6F, 0x66, 0x0E,
                                      0x03, 0x41, 0x53, 0x4D, 0x0D, 0x04, 0x64, 0x61, 0x74, 0x61};
constexpr std::uint8_t kAcdsEndB[] = {'E', 'n', 'd', '-', 'o', 'f', '-', 'A',
                                      'C', 'I', 'S', '-', 'd', 'a', 't', 'a'};
constexpr std::uint8_t kAcdsEndC[] = {0x0E, 0x03, 0x45, 0x6E, 0x64, 0x0E, 0x02,
                                      0x6F, 0x66, 0x0E, 0x04, 0x41, 0x43, 0x49,
                                      0x53, 0x0D, 0x04, 0x64, 0x61, 0x74, 0x61};
// Marker that starts a data record; its items begin kAcdsFirstItem bytes after it.
constexpr std::uint8_t kAcdsDataRecord[] = {0xAC, 0xD5, 0x5F, 0x64, 0x61, 0x74, 0x61, 0x5F};
// Marker of an 80-byte block that store_sab_blob removes from blobs.
constexpr std::uint8_t kAcdsPagingBlock[] = {0xAC, 0xD5, 0x62, 0x6C, 0x6F, 0x62, 0x30, 0x31};
constexpr std::size_t kAcdsPagingBlockSize = 80;
constexpr std::size_t kAcdsItemSize = 20;
constexpr std::size_t kAcdsFirstItem = 48;

template <std::size_t N>
constexpr AcdsPattern acds_pattern(const std::uint8_t (&bytes)[N]) {
  return AcdsPattern(bytes, N);
}

// Little-endian value of `count` bytes at `at`; the caller guarantees the range. For example, 14
// 00 00 00 gives 20.
std::uint64_t acds_le(std::span<const std::uint8_t> bytes, std::size_t at, int count) {
  std::uint64_t v = 0;
  for (int k = count - 1; k >= 0; --k) v = (v << 8) | bytes[at + static_cast<std::size_t>(k)];
  return v;
}

// Written so that `at + pattern.size()` cannot overflow; a pattern reaching past the end never
// matches.
bool acds_matches(std::span<const std::uint8_t> bytes, std::size_t at, AcdsPattern pattern) {
  return at <= bytes.size() && pattern.size() <= bytes.size() - at &&
         std::equal(pattern.begin(), pattern.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// Every position at which one of the patterns starts, ascending, with the length of the pattern
// found there. One pass over the bytes, so the searches below cost a binary search each instead
// of a scan of a range that the file's offsets choose.
struct AcdsMarks {
  std::vector<std::size_t> asm_headers;
  std::vector<std::size_t> acis_headers;
  std::vector<std::size_t> headers;  // both kinds
  std::vector<std::pair<std::size_t, std::size_t>> ends;

  // Positions only grow, so every list comes out sorted, which the lower_bound searches rely on.
  explicit AcdsMarks(std::span<const std::uint8_t> bytes) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      const std::uint8_t b = bytes[at];
      if (b == 'A') {
        if (acds_matches(bytes, at, acds_pattern(kAcdsAsmHeader))) {
          asm_headers.push_back(at);
          headers.push_back(at);
        } else if (acds_matches(bytes, at, acds_pattern(kAcdsAcisHeader))) {
          acis_headers.push_back(at);
          headers.push_back(at);
        }
      } else if (b == 0x0E) {
        if (acds_matches(bytes, at, acds_pattern(kAcdsEndA))) {
          ends.emplace_back(at, sizeof kAcdsEndA);
        } else if (acds_matches(bytes, at, acds_pattern(kAcdsEndC))) {
          ends.emplace_back(at, sizeof kAcdsEndC);
        }
      } else if (b == 'E' && acds_matches(bytes, at, acds_pattern(kAcdsEndB))) {
        ends.emplace_back(at, sizeof kAcdsEndB);
      }
    }
  }

  // The first header of `list` lying completely inside [from, to).
  static std::optional<std::size_t> first_in(const std::vector<std::size_t>& list,
                                             std::size_t from, std::size_t to, std::size_t length) {
    // Only the first header at or after `from` is checked: if it does not fit before `to`, any
    // later one has even less room.
    auto it = std::lower_bound(list.begin(), list.end(), from);
    if (it == list.end() || *it >= to || length > to - *it) return std::nullopt;
    return *it;
  }

  // The earliest end marker lying completely inside [from, limit): (position, length).
  std::optional<std::pair<std::size_t, std::size_t>> end_in(std::size_t from,
                                                            std::size_t limit) const {
    // Pairing with length 0 places the search before any marker starting exactly at `from`.
    auto it = std::lower_bound(ends.begin(), ends.end(), std::pair<std::size_t, std::size_t>{from, 0});
    // A marker that sticks out of the window can only be followed by fitting ones within the
    // longest marker's length, so this loop takes a few steps at most.
    for (; it != ends.end() && it->first < limit; ++it) {
      if (it->second <= limit - it->first) return *it;
    }
    return std::nullopt;
  }

  // The blobs of the whole bytes: each header's window reaches to the next header; a header
  // without an end inside its window ends the search.
  std::vector<std::pair<std::size_t, std::size_t>> blob_ranges(std::size_t size) const {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t from = 0;
    for (;;) {
      // The search resumes at the end of the previous blob, so headers inside a blob are skipped.
      auto it = std::lower_bound(headers.begin(), headers.end(), from);
      if (it == headers.end()) break;
      const std::size_t start = *it;
      // For example, with headers at 0 and 100 and a 16-byte end marker at 60, the range is [0,
      // 76) and the next search starts at 76.
      const std::size_t window = std::next(it) == headers.end() ? size : *std::next(it);
      const auto end = end_in(start, window);
      if (!end) break;
      ranges.emplace_back(start, end->first + end->second);
      from = end->first + end->second;
    }
    return ranges;
  }
};

// Needs from <= to <= bytes.size().
std::vector<std::uint8_t> acds_copy(std::span<const std::uint8_t> bytes, std::size_t from,
                                    std::size_t to) {
  return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

bool is_acds_modeler(const EntityType& entity) {
  return entity.get_if<Solid3D>() != nullptr || entity.get_if<Region>() != nullptr ||
         entity.get_if<Body>() != nullptr || entity.get_if<Surface>() != nullptr;
}

// Null for entities that are not one of the four modeler types.
const AcisData* acds_acis(const EntityType& entity) {
  if (const auto* solid = entity.get_if<Solid3D>()) return &solid->acis;
  if (const auto* region = entity.get_if<Region>()) return &region->acis;
  if (const auto* body = entity.get_if<Body>()) return &body->acis;
  if (const auto* surface = entity.get_if<Surface>()) return &surface->acis;
  return nullptr;
}

inline std::uint64_t sip_rotl(std::uint64_t x, int b) { return std::rotl(x, b); }

// One SipHash round on the four state words.
inline void sip_round(std::array<std::uint64_t, 4>& v) {
  v[0] += v[1];
  v[1] = sip_rotl(v[1], 13);
  v[1] ^= v[0];
  v[0] = sip_rotl(v[0], 32);
  v[2] += v[3];
  v[3] = sip_rotl(v[3], 16);
  v[3] ^= v[2];
  v[0] += v[3];
  v[3] = sip_rotl(v[3], 21);
  v[3] ^= v[0];
  v[2] += v[1];
  v[1] = sip_rotl(v[1], 17);
  v[1] ^= v[2];
  v[2] = sip_rotl(v[2], 32);
}

}  // namespace

// SipHash with one compression round per 8-byte word and three finalization rounds. The last word
// holds n mod 256 in its top byte above the leftover bytes. For example, n = 11 hashes one full
// word, then (11 << 56) with bytes 8-10 in the low positions.
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> bytes) {
  std::array<std::uint64_t, 4> v = {k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL,
                                    k0 ^ 0x6c7967656e657261ULL, k1 ^ 0x7465646279746573ULL};
  const std::size_t n = bytes.size();
  const std::size_t whole = n - n % 8;
  for (std::size_t at = 0; at < whole; at += 8) {
    const std::uint64_t m = acds_le(bytes, at, 8);
    v[3] ^= m;
    sip_round(v);
    v[0] ^= m;
  }
  std::uint64_t last = static_cast<std::uint64_t>(n & 0xFF) << 56;
  for (std::size_t k = 0; k < n % 8; ++k) last |= std::uint64_t{bytes[whole + k]} << (8 * k);
  v[3] ^= last;
  sip_round(v);
  v[0] ^= last;
  v[2] ^= 0xFF;
  for (int r = 0; r < 3; ++r) sip_round(v);
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

// Only modeler entities with a nonzero ds_data_flag are collected; other entities never take a
// loose blob.
absl::flat_hash_set<std::uint64_t> collect_acds_modeler_handles(
    const std::vector<SharedEntity>& entities) {
  absl::flat_hash_set<std::uint64_t> handles;
  for (const SharedEntity& slot : entities) {
    if (slot && is_acds_modeler(*slot) && slot->common().ds_data_flag != 0) {
      handles.insert(slot->common().handle.value);
    }
  }
  return handles;
}

std::vector<AcdsBlob> extract_acds_record_blobs(std::span<const std::uint8_t> bytes,
                                                const absl::flat_hash_set<std::uint64_t>& handles) {
  const std::size_t n = bytes.size();
  // Built once, so each item's header and end lookups are binary searches.
  const AcdsMarks marks(bytes);
  std::vector<AcdsBlob> pairs;
  // Flagged handles whose item range held no header, in the order met. They may later take loose
  // blobs.
  std::vector<std::uint64_t> pending;
  // Header positions already attached through an item, so the fallback does not hand them out
  // again.
  absl::flat_hash_set<std::size_t> used;
  // Records of a hostile file may overlap so that their items and blobs cover the same bytes
  // again and again; well-formed records never share bytes, so the items read and the bytes
  // copied stay within what the section could hold once.
  std::size_t item_budget = n / kAcdsItemSize;
  std::size_t copy_budget = n;
  const AcdsPattern record_pattern = acds_pattern(kAcdsDataRecord);
  auto found = std::search(bytes.begin(), bytes.end(), record_pattern.begin(), record_pattern.end());
  while (found != bytes.end()) {
    const std::size_t start = static_cast<std::size_t>(found - bytes.begin());
    struct AcdsItem {
      std::uint64_t handle;
      std::size_t offset;
    };
    std::vector<AcdsItem> items;
    // Items start kAcdsFirstItem bytes after the marker and are kAcdsItemSize bytes apart. The
    // list stops at the first item whose leading 4-byte field is not 20.
    for (std::size_t at = start + kAcdsFirstItem;
         item_budget > 0 && at <= n && kAcdsItemSize <= n - at && acds_le(bytes, at, 4) == 20;
         at += kAcdsItemSize) {
      // The handle is at item offset 8; the offset into the record's data area is at 16.
      items.push_back({acds_le(bytes, at + 8, 4), static_cast<std::size_t>(acds_le(bytes, at + 16, 4))});
      --item_budget;
    }
    // Records with fewer than two items are ignored.
    if (items.size() >= 2) {
      // Fields at 16 and 36 lie before the first item, which exists.
      const std::uint64_t size = acds_le(bytes, start + 16, 8);
      // A stated size reaching past the section is clamped to the section end.
      const std::size_t record_end =
          size > n - start ? n : start + static_cast<std::size_t>(size);
      const std::size_t items_end = start + kAcdsFirstItem + items.size() * kAcdsItemSize;
      // The field at 36 counts 16-byte units. For example, 5 puts the area at start + 80. It is
      // used only if it lies between the item table and record_end.
      const std::size_t stated = start + 16 * static_cast<std::size_t>(acds_le(bytes, start + 36, 4));
      const std::size_t area = stated >= items_end && stated < record_end ? stated : items_end;
      // Offsets saturate at the section end instead of overflowing.
      auto at_area = [&](std::size_t offset) { return std::min(n, area + offset); };
      for (std::size_t k = 0; k < items.size(); ++k) {
        const std::size_t from = at_area(items[k].offset);
        const bool last = k + 1 == items.size();
        // Each item's range runs to the next item's offset; the last one runs to the record end.
        const std::size_t to = last ? record_end : at_area(items[k + 1].offset);
        bool header_found = false;
        // At least 14 bytes are needed, the length of the shorter header.
        if (from < to && to - from > 13) {
          auto header = AcdsMarks::first_in(marks.asm_headers, from, to, sizeof kAcdsAsmHeader);
          if (!header) {
            header = AcdsMarks::first_in(marks.acis_headers, from, to, sizeof kAcdsAcisHeader);
          }
          if (header) {
            header_found = true;
            // An end marker may overrun the next item's start by up to 21 bytes, the length of
            // kAcdsEndC.
            const std::size_t limit = last ? record_end : std::min(record_end, to + 21);
            if (const auto end = marks.end_in(*header, limit)) {
              const std::size_t blob_end = end->first + end->second;
              // Exhausting the copy budget stops this record's remaining items; later records are
              // still searched.
              if (blob_end - *header > copy_budget) break;
              copy_budget -= blob_end - *header;
              pairs.emplace_back(items[k].handle, acds_copy(bytes, *header, blob_end));
              used.insert(*header);
            }
          }
        }
        // A found header whose end is missing does not make the handle pending.
        if (!header_found && handles.contains(items[k].handle)) pending.push_back(items[k].handle);
      }
    }
    // The search resumes just past this marker, so a record starting inside another is still
    // visited.
    found = std::search(found + static_cast<std::ptrdiff_t>(record_pattern.size()), bytes.end(),
                        record_pattern.begin(), record_pattern.end());
  }
  // Unused blobs are paired with pending handles by position, but only when the two counts are
  // equal; otherwise none are paired.
  if (!pending.empty()) {
    std::vector<std::pair<std::size_t, std::size_t>> loose;
    for (const auto& range : marks.blob_ranges(n)) {
      if (!used.contains(range.first)) loose.push_back(range);
    }
    if (loose.size() == pending.size()) {
      for (std::size_t k = 0; k < loose.size(); ++k) {
        pairs.emplace_back(pending[k], acds_copy(bytes, loose[k].first, loose[k].second));
      }
    }
  }
  return pairs;
}

// Fallback when no record item yields a blob: every blob of the section, in file order.
std::vector<std::vector<std::uint8_t>> extract_acds_sab_blobs(std::span<const std::uint8_t> bytes) {
  std::vector<std::vector<std::uint8_t>> blobs;
  for (const auto& [from, to] : AcdsMarks(bytes).blob_ranges(bytes.size())) {
    blobs.push_back(acds_copy(bytes, from, to));
  }
  return blobs;
}

// Removes each 80-byte paging block recognized by its marker and the fields at 12, 16 and 40; all
// other bytes are kept in order. The entity then holds binary data only.
void store_sab_blob(AcisData& acis, std::span<const std::uint8_t> blob) {
  std::vector<std::uint8_t> kept;
  kept.reserve(blob.size());
  const AcdsPattern paging = acds_pattern(kAcdsPagingBlock);
  std::size_t at = 0;
  while (at < blob.size()) {
    if (blob.size() - at >= kAcdsPagingBlockSize && acds_matches(blob, at, paging) &&
        acds_le(blob, at + 12, 4) == 1 && acds_le(blob, at + 16, 8) == 48 &&
        acds_le(blob, at + 40, 8) == 0x5555555555555555ULL) {
      at += kAcdsPagingBlockSize;
      continue;
    }
    kept.push_back(blob[at]);
    ++at;
  }
  acis.sab = std::move(kept);
  acis.sat.clear();
  acis.is_binary = true;
  acis.modeler_format = kModelerFormatBinary;
}

// Solid3D, Region and Body share the ModelerEntity path, which also fills a zero center from the
// geometry centre, else the placement origin. A Surface gets only the blob. Returns the count
// attached, 0 or 1.
std::size_t attach_sab_blob(EntityType& entity, std::span<const std::uint8_t> blob) {
  ModelerEntity* modeler = entity.get_if<Solid3D>();
  if (modeler == nullptr) modeler = entity.get_if<Region>();
  if (modeler == nullptr) modeler = entity.get_if<Body>();
  if (modeler != nullptr) {
    store_sab_blob(modeler->acis, blob);
    if (modeler->center == Vector3{0.0, 0.0, 0.0}) {
      auto point = acis::geometry_centre(modeler->acis);
      if (!point) point = acis::placement_origin(modeler->acis);
      if (point) modeler->center = *point;
    }
    return 1;
  }
  if (auto* surface = entity.get_if<Surface>()) {
    store_sab_blob(surface->acis, blob);
    return 1;
  }
  return 0;
}

// Handles with no entity are skipped. A handle listed twice ends with its later blob.
std::size_t attach_acds_record_blobs(CadDocument& document, std::vector<AcdsBlob> blobs) {
  std::size_t attached = 0;
  for (const auto& [handle, blob] : blobs) {
    if (EntityType* entity = document.get_entity_mut(Handle(handle))) {
      attached += attach_sab_blob(*entity, blob);
    }
  }
  return attached;
}

std::size_t attach_acds_sab_blobs(CadDocument& document,
                                  std::vector<std::vector<std::uint8_t>> blobs) {
  std::size_t attached = 0;
  // A recorded ACIS order takes precedence. It is consumed, leaving acis_order empty, and pairs
  // blobs by index up to the shorter list.
  if (!document.acis_order.empty()) {
    const std::vector<Handle> order = std::exchange(document.acis_order, {});
    const std::size_t count = std::min(order.size(), blobs.size());
    for (std::size_t k = 0; k < count; ++k) {
      if (EntityType* entity = document.get_entity_mut(order[k])) {
        attached += attach_sab_blob(*entity, blobs[k]);
      }
    }
    return attached;
  }
  // Otherwise blobs go to modeler entities in document order. Slots for which make_mut gives null
  // are skipped without consuming a blob.
  std::size_t next = 0;
  for (SharedEntity& slot : document.entities_mut()) {
    if (next == blobs.size()) break;
    if (!slot || !is_acds_modeler(*slot)) continue;
    EntityType* entity = make_mut(slot);
    if (entity == nullptr) continue;
    entity->common_mut().raw_record.reset();
    attached += attach_sab_blob(*entity, blobs[next++]);
  }
  return attached;
}

std::vector<AcisFingerprint> acis_fingerprints(const std::vector<SharedEntity>& entities) {
  std::vector<AcisFingerprint> prints;
  for (const SharedEntity& slot : entities) {
    if (!slot) continue;
    const AcisData* acis = acds_acis(*slot);
    if (acis == nullptr || acis->sab.empty()) continue;
    const std::uint64_t length = acis->sab.size();
    // The length goes first, as 8 little-endian bytes.
    std::vector<std::uint8_t> message(8 + acis->sab.size());
    for (int k = 0; k < 8; ++k) message[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(length >> (8 * k));
    std::copy(acis->sab.begin(), acis->sab.end(), message.begin() + 8);
    // Each fingerprint hashes the 8-byte length followed by the SAB bytes.
    prints.push_back({slot->common().handle.value, length, siphash13(0, 0, message)});
  }
  // A stable sort keeps document order among equal handles.
  std::stable_sort(prints.begin(), prints.end(),
                   [](const AcisFingerprint& a, const AcisFingerprint& b) { return a.handle < b.handle; });
  return prints;
}

void apply_data_store(CadDocument& document, std::vector<std::uint8_t> section) {
  // Only the items of data records ask for the flagged handles: without a record the walk over
  // every entity is spared.
  const AcdsPattern record_pattern = acds_pattern(kAcdsDataRecord);
  // Finding no record marker leaves the handle set empty, so no loose blob can be paired by
  // handle.
  const bool has_records = std::search(section.begin(), section.end(), record_pattern.begin(),
                                       record_pattern.end()) != section.end();
  const auto handles = has_records ? collect_acds_modeler_handles(document.entities)
                                   : absl::flat_hash_set<std::uint64_t>{};
  std::size_t attached = 0;
  // Record-matched blobs take precedence. The ordered fallback then runs only when no pair is
  // found, and acis_order is cleared so it does not linger.
  if (auto pairs = extract_acds_record_blobs(section, handles); !pairs.empty()) {
    document.acis_order.clear();
    attached = attach_acds_record_blobs(document, std::move(pairs));
  } else if (auto blobs = extract_acds_sab_blobs(section); !blobs.empty()) {
    attached = attach_acds_sab_blobs(document, std::move(blobs));
  }
  // Fingerprints cover every entity with SAB data, not only the ones attached here.
  document.stored_list_a = acis_fingerprints(document.entities);
  document.shared_bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(section));
  // The warning is issued only when at least one blob was attached.
  if (attached != 0) {
    document.notifications.notify(
        NotificationType::Warning,
        fmt::format("AcDs: attached {} SAB blob(s) to modeler entities", attached));
  }
}

}  // namespace draftkit::dwg
