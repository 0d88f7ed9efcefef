// The type catalogue: every handle's record offset and type, and the class look-ups.
#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <variant>

#include "draftkit/io/dwg/builder/builder.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/common.h"
#include "draftkit/io/dwg/thread_pool.h"

namespace draftkit::dwg {

// Builds four maps keyed by class number from one walk each over the class list. Type codes and
// entity flags are kept only for numbers at or above FIRST_CLASS_NUMBER, while both names are kept
// for every class. With a duplicate number the later class wins in the maps, and entity_classes
// keeps each number once. A class whose DXF name has no known type code gets no type_codes entry,
// so catalogue_one keeps its raw code.
ClassLookups build_class_lookups(const DxfClassCollection& classes) {
  ClassLookups out;
  for (const DxfClass& cls : classes) {
    if (cls.class_number < DxfClass::FIRST_CLASS_NUMBER) continue;
    const auto found = object_reader::dxf_name_to_type_code(cls.dxf_name);
    if (found.found) {
      out.type_codes.insert_or_assign(static_cast<std::uint16_t>(cls.class_number), found.code);
    }
  }
  for (const DxfClass& cls : classes) {
    if (cls.class_number >= DxfClass::FIRST_CLASS_NUMBER && cls.is_an_entity) {
      out.entity_classes.insert(static_cast<std::uint16_t>(cls.class_number));
    }
  }
  for (const DxfClass& cls : classes) {
    out.class_names.insert_or_assign(static_cast<std::uint16_t>(cls.class_number),
                                     cls.class_name);
  }
  for (const DxfClass& cls : classes) {
    out.dxf_names.insert_or_assign(static_cast<std::uint16_t>(cls.class_number), cls.dxf_name);
  }
  return out;
}

namespace {

using CatalogResult = std::variant<CatalogEntry, CatalogFailure>;

// Types one handle: its offset comes from the reader's object map, its raw code is read at that
// offset, and a class number is then resolved through the class look-ups. A failure carries the
// offset only once it is known to be non-negative.
CatalogResult catalogue_one(const DwgObjectReader& reader, const ClassLookups& classes,
                            std::uint64_t handle) {
  const auto& map = reader.object_map();
  const auto it = map.find(handle);
  if (it == map.end()) {
    return CatalogFailure{handle, std::nullopt,
                          fmt::format("No source offset for handle 0x{:X}", handle)};
  }
  const std::int64_t offset = it->second;
  if (offset < 0) {
    return CatalogFailure{
        handle, std::nullopt,
        fmt::format("Negative source offset {} for handle 0x{:X}", offset, handle)};
  }
  const auto type = reader.type_code_at(offset);
  if (!type) {
    return CatalogFailure{handle, static_cast<std::uint64_t>(offset),
                          fmt::format("Could not read record type at handle 0x{:X}", handle)};
  }
  std::uint16_t resolved = *type;
  // Codes with the high bit set turn negative in the cast and are never resolved. For example, raw
  // 500 with type_codes[500] present takes that code, and 0x8000 becomes -32768 and is kept raw. A
  // class number with no type_codes entry also keeps its raw code as the resolved type.
  if (static_cast<std::int16_t>(*type) >= DxfClass::FIRST_CLASS_NUMBER) {
    if (auto found = classes.type_codes.find(*type); found != classes.type_codes.end()) {
      resolved = found->second;
    }
  }
  return CatalogEntry{handle, static_cast<std::uint64_t>(offset), *type, resolved};
}

}  // namespace

// Returns the entries in the order of sorted_handles with failed handles left out, and the
// failures in handle order. With 10000 handles there are 3 tasks, over [0,4096), [4096,8192) and
// [8192,10000).
Catalogue build_catalogue(const DwgObjectReader& reader, const ClassLookups& classes,
                          const std::vector<std::uint64_t>& sorted_handles) {
  constexpr std::size_t kHandlesPerTask = 4096;
  const std::size_t count = sorted_handles.size();
  const std::size_t tasks = (count + kHandlesPerTask - 1) / kHandlesPerTask;
  // Each task types its own slice straight into its slots of the one list; the rare handles
  // that fail go to the task's own list with their slot, and their slots are dropped after: the
  // same lists as one walk over the handles, with no list made per task.
  Catalogue out;
  out.entries.resize(count);
  std::vector<std::vector<std::pair<std::size_t, CatalogFailure>>> failed(tasks);
  auto type_slice = [&](std::size_t task) {
    const std::size_t begin = task * kHandlesPerTask;
    const std::size_t end = std::min(count, begin + kHandlesPerTask);
    failed[task].clear();
    // Handles in order are scattered over the offset map: ask for its slots a few ahead.
    constexpr std::size_t kAhead = 8;
    const auto& map = reader.object_map();
    for (std::size_t i = begin; i < end; ++i) {
      if (i + kAhead < end) map.prefetch(sorted_handles[i + kAhead]);
      auto result = catalogue_one(reader, classes, sorted_handles[i]);
      if (auto* entry = std::get_if<CatalogEntry>(&result)) {
        out.entries[i] = *entry;
      } else {
        failed[task].emplace_back(i, std::move(std::get<CatalogFailure>(result)));
      }
    }
  };
  if (parallel_for_index(tasks, type_slice)) {
    // Failed slots reach this loop in ascending order, since the lists are kept in task order and
    // each is filled in slot order. kept counts the entries already in their final place, and from
    // is the first slot not yet moved.
    std::size_t kept = 0;
    std::size_t from = 0;
    for (auto& list : failed) {
      for (auto& [slot, failure] : list) {
        if (kept != from) {
          std::move(out.entries.begin() + static_cast<std::ptrdiff_t>(from),
                    out.entries.begin() + static_cast<std::ptrdiff_t>(slot),
                    out.entries.begin() + static_cast<std::ptrdiff_t>(kept));
        }
        // Example with count 5 and failures at slots 1 and 3. At slot 1 nothing moves and kept=1,
        // from=2. At slot 3, [2,3) moves to 1 and kept=2, from=4. After the loop, [4,5) moves to 2
        // and the list is resized to 3, holding 0, 2 and 4.
        kept += slot - from;
        from = slot + 1;
        out.failures.push_back(std::move(failure));
      }
    }
    // from stays 0 only when nothing failed, and then every entry is already in place.
    if (from != 0) {
      std::move(out.entries.begin() + static_cast<std::ptrdiff_t>(from), out.entries.end(),
                out.entries.begin() + static_cast<std::ptrdiff_t>(kept));
      out.entries.resize(kept + (count - from));
    }
    return out;
  }
  // A task faulted: type every handle again on this thread, where a fault of one handle costs
  // only that handle.
  failed = {};
  // Drops what the parallel pass wrote, so each handle lands in exactly one of the two lists.
  out = Catalogue{};
  out.entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    try {
      auto result = catalogue_one(reader, classes, sorted_handles[i]);
      if (auto* entry = std::get_if<CatalogEntry>(&result)) {
        out.entries.push_back(*entry);
      } else {
        out.failures.push_back(std::move(std::get<CatalogFailure>(result)));
      }
    } catch (...) {
      out.failures.push_back(CatalogFailure{
          sorted_handles[i], std::nullopt,
          fmt::format("Could not read record type at handle 0x{:X}", sorted_handles[i])});
    }
  }
  return out;
}

// ---- Name look-ups

namespace {

// Returns a copy of the mapped name, or the fallback when the handle is absent.
std::string lookup_or(const absl::flat_hash_map<std::uint64_t, std::string>& map,
                      std::uint64_t handle, std::string_view fallback) {
  if (auto it = map.find(handle); it != map.end()) return it->second;
  return std::string(fallback);
}

}  // namespace

// A missing block is named "*U" followed by the handle in decimal, so handle 42 gives "*U42".
std::string NameLookups::block_name_or_anonymous(std::uint64_t handle) const {
  if (auto it = block_names.find(handle); it != block_names.end()) return it->second;
  return fmt::format("*U{}", handle);
}

std::string NameLookups::text_style_name_or_standard(std::uint64_t handle) const {
  return lookup_or(text_style_names, handle, "Standard");
}

std::string NameLookups::dimension_style_name_or_standard(std::uint64_t handle) const {
  return lookup_or(dimension_style_names, handle, "Standard");
}

// Returns the text before the last " @ " when all that follows it is one or more ASCII digits.
// "Door @ 12" gives "Door", while "Door @ 1a", "Door @ " and " @ 3" give nullopt, the last because
// its base would be empty.
std::optional<std::string> strip_at_counter_suffix(std::string_view name) {
  const auto at = name.rfind(" @ ");
  if (at == std::string_view::npos || at == 0) return std::nullopt;
  const std::string_view digits = name.substr(at + 3);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::string(name.substr(0, at));
}

}  // namespace draftkit::dwg
