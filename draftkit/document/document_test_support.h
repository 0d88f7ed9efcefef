// Test helpers shared by the document tests: small records and typed object lookups.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/document/object_access.h"

namespace draftkit::test {

// The object at `handle` as a `T`, or null when there is none or it is another kind.
template <class T>
T* object(CadDocument& doc, Handle handle) {
  auto it = doc.objects.find(handle);
  return it == doc.objects.end() ? nullptr : document_detail::record_of<T>(it.value());
}
template <class T>
T* object(CadDocument& doc, std::uint64_t handle) {
  return object<T>(doc, Handle{handle});
}

inline Dictionary dictionary(std::uint64_t handle, std::uint64_t owner,
                             std::vector<DictionaryEntry> entries = {}) {
  Dictionary d;
  d.handle = Handle{handle};
  d.owner = Handle{owner};
  d.entries = std::move(entries);
  return d;
}

inline Line line(std::uint64_t handle, std::uint64_t owner = 0, double x = 0.0) {
  Line l;
  l.common.handle = Handle{handle};
  l.common.owner_handle = Handle{owner};
  l.start = Vector3{x, 0.0, 0.0};
  return l;
}

inline XRecordEntry entry(std::int32_t code, XRecordValue value) {
  return XRecordEntry{std::move(value), code};
}

}  // namespace draftkit::test
