// The type catalogue: every handle's record offset and type, and the class look-ups.
#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <type_traits>
#include <variant>

#include "draftkit/io/dwg/builder/builder.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/common.h"
#include "draftkit/io/dwg/thread_pool.h"

namespace draftkit::dwg {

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
  if (static_cast<std::int16_t>(*type) >= DxfClass::FIRST_CLASS_NUMBER) {
    if (auto found = classes.type_codes.find(*type); found != classes.type_codes.end()) {
      resolved = found->second;
    }
  }
  return CatalogEntry{handle, static_cast<std::uint64_t>(offset), *type, resolved};
}

}  // namespace

Catalogue build_catalogue(const DwgObjectReader& reader, const ClassLookups& classes,
                          const std::vector<std::uint64_t>& sorted_handles) {
  constexpr std::size_t kHandlesPerTask = 4096;
  const std::size_t count = sorted_handles.size();
  const std::size_t tasks = (count + kHandlesPerTask - 1) / kHandlesPerTask;
  // Each task types its own slice into its own lists (nothing shared is written), and the
  // slices are joined in order: the same lists as one walk over the handles.
  std::vector<Catalogue> parts(tasks);
  auto type_slice = [&](std::size_t task) {
    const std::size_t begin = task * kHandlesPerTask;
    const std::size_t end = std::min(count, begin + kHandlesPerTask);
    Catalogue& part = parts[task];
    part.entries.clear();
    part.failures.clear();
    part.entries.reserve(end - begin);
    // Handles in order are scattered over the offset map: ask for its slots a few ahead.
    constexpr std::size_t kAhead = 8;
    const auto& map = reader.object_map();
    for (std::size_t i = begin; i < end; ++i) {
      if (i + kAhead < end) map.prefetch(sorted_handles[i + kAhead]);
      std::visit(
          [&part](auto&& result) {
            if constexpr (std::is_same_v<std::decay_t<decltype(result)>, CatalogEntry>) {
              part.entries.push_back(result);
            } else {
              part.failures.push_back(std::move(result));
            }
          },
          catalogue_one(reader, classes, sorted_handles[i]));
    }
  };
  Catalogue out;
  if (parallel_for_index(tasks, type_slice)) {
    std::size_t entries = 0;
    std::size_t failures = 0;
    for (const Catalogue& part : parts) {
      entries += part.entries.size();
      failures += part.failures.size();
    }
    out.entries.reserve(entries);
    out.failures.reserve(failures);
    for (Catalogue& part : parts) {
      out.entries.insert(out.entries.end(), part.entries.begin(), part.entries.end());
      std::move(part.failures.begin(), part.failures.end(), std::back_inserter(out.failures));
      part = Catalogue{};
    }
    return out;
  }
  // A task faulted: type every handle again on this thread, where a fault of one handle costs
  // only that handle.
  parts = {};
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

std::string lookup_or(const absl::flat_hash_map<std::uint64_t, std::string>& map,
                      std::uint64_t handle, std::string_view fallback) {
  if (auto it = map.find(handle); it != map.end()) return it->second;
  return std::string(fallback);
}

}  // namespace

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
