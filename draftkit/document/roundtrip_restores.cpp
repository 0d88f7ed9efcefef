/*
 * Restores data that round-trip storage keeps in extension dictionaries and xrecords back onto the
 * objects and entities it belongs to: table-style cell styles and row formats, loft surface
 * references and embedded curves, loft options, and surface solid-history links. Each pass first
 * scans the document read-only and collects what to write, then looks each target up again for
 * writing, so no container is changed while it is being iterated. The readers check the record
 * layout strictly and return nullopt on any mismatch, which leaves the target untouched. Most
 * passes act only on targets whose fields are still empty. Embedded curves are decoded by a
 * decoder the caller supplies.
 */
#include "draftkit/document/roundtrip_restores.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "draftkit/document/object_access.h"
#include "draftkit/objects/object_type.h"

namespace draftkit {

using document_detail::record_of;

namespace {

// Keys under which round-trip data is filed in an extension dictionary.
constexpr std::string_view kCellStyleMapKey = "ACAD_ROUNDTRIP_2008_TABLESTYLE_CELLSTYLEMAP";
constexpr std::string_view kRoundTripKey = "ACAD_XREC_ROUNDTRIP";
// This is not a dictionary key but a string entry inside the round-trip xrecord; the row-format
// triples start right after it.
constexpr std::string_view kPre2007Marker = "ACAD_ROUNDTRIP_PRE2007_TABLESTYLE";
constexpr std::string_view kLoftReferencesKey = "MORVELIX_LOFT_REFERENCES_V1";
constexpr std::string_view kLoftCurvesKey = "MORVELIX_LOFT_CURVES_V1";
constexpr std::string_view kSurfaceHistoryKey = "MORVELIX_SURFACE_HISTORY_V1";
constexpr std::string_view kLoftOptionsKey = "MORVELIX_LOFT_OPTIONS_V1";

// Upper bound on an embedded entity's bit count, so at most 67108864 / 8 = 8388608 bytes are
// collected.
constexpr std::int64_t kMaxEmbeddedBits = 67108864;
// Caps how many code-91 entries the loft options may hold.
constexpr std::size_t kMaxLoftOptionInts = 100000;

// ---- Reading typed xrecord entries.

// Byte (unsigned), 16-bit and 32-bit integers; nothing else counts as an integer.
std::optional<std::int64_t> as_integer(const XRecordValue& value) {
  if (const auto* v = std::get_if<std::uint8_t>(&value)) return *v;
  if (const auto* v = std::get_if<std::int16_t>(&value)) return *v;
  if (const auto* v = std::get_if<std::int32_t>(&value)) return *v;
  return std::nullopt;
}

// Accepts a real bool or an integer equal to 0 or 1; any other integer, such as 2, gives nullopt
// and fails the caller's field.
std::optional<bool> as_boolean(const XRecordValue& value) {
  if (const auto* v = std::get_if<bool>(&value)) return *v;
  const std::optional<std::int64_t> n = as_integer(value);
  if (n && *n == 0) return false;
  if (n && *n == 1) return true;
  return std::nullopt;
}

// Only a stored double counts, so an integer entry is not accepted as a real.
std::optional<double> as_real(const XRecordValue& value) {
  if (const auto* v = std::get_if<double>(&value)) return *v;
  return std::nullopt;
}

// Returns the first entry with this code; later entries with the same code are ignored by every
// reader that uses it.
const XRecordEntry* first_with_code(const XRecord& record, std::int32_t code) {
  for (const XRecordEntry& entry : record.entries) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

// Returns nullopt both when the code is absent and when its value is not an integer kind.
std::optional<std::int64_t> integer_at(const XRecord& record, std::int32_t code) {
  const XRecordEntry* entry = first_with_code(record, code);
  return entry ? as_integer(entry->value) : std::nullopt;
}

// Bytes that must add up to exactly (bits + 7) / 8; one entry too many fails the whole record.
class BitBytes {
 public:
  // Example: 9 bits needs (9 + 7) / 8 = 2 bytes. Callers check that bits are at least 1 before
  // constructing. append never lets bytes_ grow past wanted_, so the subtraction on the next line
  // cannot wrap, and a value that is not a byte vector also fails.
  explicit BitBytes(std::int64_t bits) : wanted_(static_cast<std::size_t>((bits + 7) / 8)) {}
  bool append(const XRecordValue& value) {
    const auto* chunk = std::get_if<std::vector<std::uint8_t>>(&value);
    if (!chunk || chunk->size() > wanted_ - bytes_.size()) return false;
    bytes_.insert(bytes_.end(), chunk->begin(), chunk->end());
    return true;
  }
  bool complete() const { return bytes_.size() == wanted_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::size_t wanted_;
  std::vector<std::uint8_t> bytes_;
};

std::optional<EmbeddedEntity> decode(const EmbeddedEntityDecoder& decoder, std::int64_t type_code,
                                     std::int64_t bits, const std::vector<std::uint8_t>& bytes) {
  // Rejects a missing decoder and type codes outside 1..INT32_MAX, so the cast below to uint32
  // keeps the value.
  if (!decoder || type_code <= 0 || type_code > INT32_MAX) return std::nullopt;
  // The private records are written in the layout of the newest release, whatever the drawing's.
  return decoder(static_cast<std::uint32_t>(type_code), static_cast<std::uint64_t>(bits), bytes,
                 DxfVersion::AC1032);
}

// Returns null when the handle is absent or names an object that is not a Dictionary.
const Dictionary* dictionary_at(const CadDocument& document, Handle handle) {
  auto it = document.objects.find(handle);
  return it == document.objects.end() ? nullptr : record_of<Dictionary>(it->second);
}

template <class T>
const T* object_at(const CadDocument& document, Handle handle) {
  auto it = document.objects.find(handle);
  return it == document.objects.end() ? nullptr : record_of<T>(it->second);
}

template <class T>
T* object_at_mut(CadDocument& document, Handle handle) {
  // it.value() is used because it gives mutable access to the stored value.
  auto it = document.objects.find(handle);
  return it == document.objects.end() ? nullptr : record_of<T>(it.value());
}

// The xrecord filed under `key` in the dictionary with handle `dictionary`.
const XRecord* xrecord_in(const CadDocument& document, Handle dictionary, std::string_view key) {
  // Returns null when the dictionary, the key, or an xrecord under that key is missing.
  const Dictionary* found = dictionary_at(document, dictionary);
  if (!found) return nullptr;
  const std::optional<Handle> entry = found->get(key);
  return entry ? object_at<XRecord>(document, *entry) : nullptr;
}

// ---- Table styles.

struct RowFormat {
  // a is written to the row's data_type, b to its unit_type and c to its format by
  // restore_table_style_roundtrip.
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::string c;
};

// Finds the marker string, then reads up to three consecutive triples after it. A code 102
// anywhere in a triple, or fewer than three entries left, ends reading. A triple whose first two
// values are not int32 leaves its slot empty but is still skipped, and a missing string gives an
// empty format. Example: with the marker at index 4, the triples are read from entries 5–7, 8–10
// and 11–13. With no marker, all three slots stay empty.
std::array<std::optional<RowFormat>, 3> read_row_formats(const XRecord& record) {
  std::array<std::optional<RowFormat>, 3> formats;
  const auto& entries = record.entries;
  std::size_t i = 0;
  while (i < entries.size()) {
    const auto* text = std::get_if<std::string>(&entries[i].value);
    if (text && *text == kPre2007Marker) break;  // byte for byte: letter case counts
    ++i;
  }
  if (i == entries.size()) return formats;
  ++i;
  for (std::size_t triple = 0; triple < 3; ++triple) {
    if (i + 3 > entries.size()) break;
    if (entries[i].code == 102 || entries[i + 1].code == 102 || entries[i + 2].code == 102) break;
    const auto* a = std::get_if<std::int32_t>(&entries[i].value);
    const auto* b = std::get_if<std::int32_t>(&entries[i + 1].value);
    if (a && b) {
      const auto* c = std::get_if<std::string>(&entries[i + 2].value);
      formats[triple] = RowFormat{*a, *b, c ? *c : std::string()};
    }
    i += 3;
  }
  return formats;
}

// ---- Loft references.

struct LoftReferences {
  std::vector<Handle> cross_sections;
  std::vector<Handle> guides;
  std::optional<Handle> path;
};

// Needs a version of 1 under code 90, non-negative counts under 91 (cross sections) and 92
// (guides), and a 0 or 1 under 93 for the path. The code-330 handles, in order, must match the
// total exactly. Example: 91 = 2, 92 = 1 and 93 = 1 need four handles: the first two are cross
// sections, the third a guide and the fourth the path.
std::optional<LoftReferences> read_loft_references(const XRecord& record) {
  const auto version = integer_at(record, 90);
  const auto c = integer_at(record, 91);
  const auto g = integer_at(record, 92);
  const auto p = integer_at(record, 93);
  if (!version || *version != 1 || !c || *c < 0 || !g || *g < 0 || !p || (*p != 0 && *p != 1)) {
    return std::nullopt;
  }
  std::vector<Handle> handles;
  for (const XRecordEntry& entry : record.entries) {
    if (entry.code != 330) continue;
    if (const auto* h = std::get_if<Handle>(&entry.value)) handles.push_back(*h);
  }
  // The sum is taken in unsigned 64-bit arithmetic after the sign checks above, then compared with
  // the number of collected handles.
  if (static_cast<std::uint64_t>(*c) + static_cast<std::uint64_t>(*g) +
          static_cast<std::uint64_t>(*p) !=
      handles.size()) {
    return std::nullopt;
  }
  LoftReferences refs;
  const auto cross_end = handles.begin() + *c;
  const auto guide_end = cross_end + *g;
  refs.cross_sections.assign(handles.begin(), cross_end);
  refs.guides.assign(cross_end, guide_end);
  // guide_end lies one before the end here because the count check above included the path.
  if (*p == 1) refs.path = *guide_end;
  return refs;
}

// ---- Loft curves.

struct LoftCurves {
  std::vector<EmbeddedEntity> cross_sections;
  std::vector<EmbeddedEntity> guides;
  std::optional<EmbeddedEntity> path;
};

// Layout: first a code-90 version of 1, then one or more groups, each made of a role under 70, a
// type code under 91 and a bit count under 92, followed by a run of 310 byte chunks. The chunks
// must total exactly (bits + 7) / 8 bytes, so 20 bits needs 3 bytes, for example as chunks of 2
// and 1. Role 0 appends a cross section, 1 appends a guide, and 2 sets the path, once at most. Any
// deviation rejects the whole record, and a record holding only the version yields empty curves.
std::optional<LoftCurves> read_loft_curves(const XRecord& record,
                                           const EmbeddedEntityDecoder& decoder) {
  const auto& entries = record.entries;
  if (entries.empty() || entries[0].code != 90) return std::nullopt;
  const auto version = as_integer(entries[0].value);
  if (!version || *version != 1) return std::nullopt;
  LoftCurves curves;
  std::size_t i = 1;
  while (i < entries.size()) {
    if (i + 3 > entries.size() || entries[i].code != 70 || entries[i + 1].code != 91 ||
        entries[i + 2].code != 92) {
      return std::nullopt;
    }
    const auto role = as_integer(entries[i].value);
    const auto type_code = as_integer(entries[i + 1].value);
    const auto bits = as_integer(entries[i + 2].value);
    if (!role || !type_code || !bits || *bits < 1 || *bits > kMaxEmbeddedBits) return std::nullopt;
    i += 3;
    BitBytes bytes(*bits);
    for (; i < entries.size() && entries[i].code == 310; ++i) {
      if (!bytes.append(entries[i].value)) return std::nullopt;
    }
    // A short run fails here, and a chunk that overflows fails inside append, so each group uses
    // exactly its own bytes.
    if (!bytes.complete()) return std::nullopt;
    std::optional<EmbeddedEntity> curve = decode(decoder, *type_code, *bits, bytes.bytes());
    if (!curve) return std::nullopt;
    switch (*role) {
      case 0:
        curves.cross_sections.push_back(std::move(*curve));
        break;
      case 1:
        curves.guides.push_back(std::move(*curve));
        break;
      case 2:
        if (curves.path) return std::nullopt;
        curves.path = std::move(*curve);
        break;
      default:
        return std::nullopt;
    }
  }
  return curves;
}

// ---- Loft options.

struct LoftOptionValues {
  // The initializers are the values kept when an optional entry is absent: 44 and 45 default to
  // 0.5, 71 and 72 to 1, and flag 293 to true.
  std::int64_t int_70 = 0;
  std::array<double, 6> reals{0.0, 0.0, 0.0, 0.0, 0.5, 0.5};  // 40 to 45
  std::int64_t int_71 = 1;
  std::int64_t int_72 = 1;
  std::array<bool, 4> flags{false, false, false, true};  // 290 to 293
  std::vector<std::int32_t> ints_91;
  std::optional<EmbeddedEntity> entity;
};

// One looked-up entry of a record: `ok` is false when a required entry is missing or a present
// entry has the wrong kind; an absent optional entry is ok without a value.
template <class T>
struct Field {
  bool ok = false;
  std::optional<T> value;
};

// The Field's value type is taken from the optional that `read` returns. An absent entry is ok
// only when it is not required; a present entry is ok only when `read` accepts its kind.
template <class Read>
auto field(const XRecord& record, std::int32_t code, bool required, Read read)
    -> Field<typename std::invoke_result_t<Read, const XRecordValue&>::value_type> {
  const XRecordEntry* entry = first_with_code(record, code);
  if (!entry) return {!required, std::nullopt};
  auto value = read(entry->value);
  return {value.has_value(), std::move(value)};
}

// Also rejects NaN and infinities.
std::optional<double> as_finite_real(const XRecordValue& value) {
  const std::optional<double> v = as_real(value);
  return v && std::isfinite(*v) ? v : std::nullopt;
}

// Required: 90 equal to 1, 70 within 0..6, finite reals 40 to 43, and booleans 290 to 292.
// Optional: 44, 45, 71, 72, 293 and 92. Reals from 42 on must be non-negative, 71 and 72 must be 0
// or 1, and each 91 must lie in 1..100000. When 92 is present, 93 is required, and every 310 entry
// in the record is joined as the embedded bytes.
std::optional<LoftOptionValues> read_loft_options(const XRecord& record,
                                                  const EmbeddedEntityDecoder& decoder) {
  LoftOptionValues values;
  const auto version = field(record, 90, true, as_integer);
  // Dereferencing is valid here because a required field that is ok always holds a value.
  if (!version.ok || *version.value != 1) return std::nullopt;
  const auto int_70 = field(record, 70, true, as_integer);
  if (!int_70.ok || *int_70.value < 0 || *int_70.value > 6) return std::nullopt;
  values.int_70 = *int_70.value;
  for (std::int32_t code = 40; code <= 45; ++code) {
    const auto v = field(record, code, code <= 43, as_finite_real);
    if (!v.ok) return std::nullopt;
    if (!v.value) continue;
    // Codes 42 to 45 must not be negative; 40 and 41 may be.
    if (code >= 42 && *v.value < 0.0) return std::nullopt;
    values.reals[static_cast<std::size_t>(code - 40)] = *v.value;
  }
  for (std::int32_t code : {71, 72}) {
    const auto v = field(record, code, false, as_integer);
    if (!v.ok) return std::nullopt;
    if (!v.value) continue;
    if (*v.value != 0 && *v.value != 1) return std::nullopt;
    (code == 71 ? values.int_71 : values.int_72) = *v.value;
  }
  for (std::int32_t code = 290; code <= 293; ++code) {
    const auto v = field(record, code, code != 293, as_boolean);
    if (!v.ok) return std::nullopt;
    if (v.value) values.flags[static_cast<std::size_t>(code - 290)] = *v.value;
  }
  for (const XRecordEntry& entry : record.entries) {
    if (entry.code != 91) continue;
    const auto v = as_integer(entry.value);
    // The size check rejects the record once it would go past kMaxLoftOptionInts entries.
    if (!v || *v < 1 || *v > 100000 || values.ints_91.size() >= kMaxLoftOptionInts) {
      return std::nullopt;
    }
    values.ints_91.push_back(static_cast<std::int32_t>(*v));
  }
  const auto type_code = field(record, 92, false, as_integer);
  if (!type_code.ok) return std::nullopt;
  if (type_code.value) {
    const auto bits = field(record, 93, true, as_integer);
    if (!bits.ok || *bits.value < 1 || *bits.value > kMaxEmbeddedBits) return std::nullopt;
    BitBytes bytes(*bits.value);
    // Unlike the loft curves, the 310 chunks are gathered from anywhere in the record, not from a
    // run after a header.
    for (const XRecordEntry& entry : record.entries) {
      if (entry.code == 310 && !bytes.append(entry.value)) return std::nullopt;
    }
    if (!bytes.complete()) return std::nullopt;
    values.entity = decode(decoder, *type_code.value, *bits.value, bytes.bytes());
    if (!values.entity) return std::nullopt;
  }
  return values;
}

// A payload that may sit behind a Box.
template <class T>
T& unboxed(T& value) {
  return value;
}
template <class T>
T& unboxed(Box<T>& value) {
  // For a Box argument these overloads are chosen over the plain ones by partial ordering, so
  // callers reach the payload without knowing whether it is boxed.
  return *value;
}
template <class T>
const T& unboxed(const T& value) {
  return value;
}
template <class T>
const T& unboxed(const Box<T>& value) {
  return *value;
}

// The solid-history passes reach the solid-history records through the dynamic-block payload
// of `Object`; until that payload carries them the passes find no candidates.
template <class Object>
void restore_surface_history_in(CadDocument& document) {
  // When Object has no data.value member, the whole body is discarded at compile time and the pass
  // does nothing.
  if constexpr (requires(Object& o) { o.data.value; }) {
    using Data = std::remove_cvref_t<decltype(std::declval<Object&>().data)>;
    using History = typename Data::SolidHistory;
    std::vector<std::pair<Handle, Handle>> found;
    for (const SharedEntity& slot : document.entities) {
      const Surface* surface = slot ? slot->get_if<Surface>() : nullptr;
      if (!surface) continue;
      // Surfaces that already carry a non-null history link are left alone.
      if (surface->solid_history_handle && !surface->solid_history_handle->is_null()) continue;
      const Handle handle = surface->common.handle;
      const XRecord* record = document.xrecord(handle, kSurfaceHistoryKey);
      if (!record) continue;
      const auto version = integer_at(*record, 90);
      const XRecordEntry* link = first_with_code(*record, 330);
      const Handle* history = link ? std::get_if<Handle>(&link->value) : nullptr;
      // The link is the first code-330 entry and must be a non-null Handle under a version of 1.
      if (!version || *version != 1 || !history || history->is_null()) continue;
      const Object* object = object_at<Object>(document, *history);
      // The history object must name this surface as its owner and hold a SolidHistory payload
      // before it is linked.
      if (!object || object->owner != handle) continue;
      if (!std::holds_alternative<History>(unboxed(object->data.value))) continue;
      found.emplace_back(handle, *history);
    }
    // The writes happen in a second loop so that the entity list is not changed while the scan
    // above walks it.
    for (const auto& [surface_handle, history] : found) {
      EntityType* entity = document.get_entity_mut(surface_handle);
      Surface* surface = entity ? entity->get_if<Surface>() : nullptr;
      if (surface) surface->solid_history_handle = history;
    }
  }
}

template <class Object>
void restore_loft_options_in(CadDocument& document, const EmbeddedEntityDecoder& decoder) {
  if constexpr (requires(Object& o) { o.data.value; }) {
    using Data = std::remove_cvref_t<decltype(std::declval<Object&>().data)>;
    using Node = typename Data::SolidHistoryNode;
    using Loft = typename Node::Loft;
    using Options = typename decltype(Loft::options)::value_type;
    // Returns null unless the payload is a SolidHistoryNode whose kind is a Loft.
    auto loft_of = [](Object& object) -> Loft* {
      auto* node = std::get_if<Node>(&unboxed(object.data.value));
      return node ? std::get_if<Loft>(&node->kind) : nullptr;
    };
    std::vector<std::pair<Handle, Options>> found;
    for (auto& [key, value] : document.objects) {
      const Object* object = record_of<Object>(value);
      // The const_cast here only serves the loft_of probe; the actual write happens after the
      // scan, through object_at_mut.
      if (!object || !loft_of(const_cast<Object&>(*object))) continue;
      // The options are read from the object's own extension dictionary, and an empty record is
      // skipped.
      if (!object->xdictionary || object->xdictionary->is_null()) continue;
      const XRecord* record = xrecord_in(document, *object->xdictionary, kLoftOptionsKey);
      if (!record || record->entries.empty()) continue;
      std::optional<LoftOptionValues> values = read_loft_options(*record, decoder);
      if (!values) continue;
      Options options;
      // Narrowing to int32 keeps the values, since int_70 was checked to lie in 0..6 and int_71
      // and int_72 in 0..1.
      options.int_70 = static_cast<std::int32_t>(values->int_70);
      options.real_40 = values->reals[0];
      options.real_41 = values->reals[1];
      options.real_42 = values->reals[2];
      options.real_43 = values->reals[3];
      options.real_44 = values->reals[4];
      options.real_45 = values->reals[5];
      options.int_71 = static_cast<std::int32_t>(values->int_71);
      options.int_72 = static_cast<std::int32_t>(values->int_72);
      for (std::size_t i = 0; i < 4; ++i) options.flags[i] = values->flags[i];
      options.ints_91 = std::move(values->ints_91);
      options.entity = std::move(values->entity);
      found.emplace_back(key, std::move(options));
    }
    // Each object is looked up again by handle for writing, after the scan over objects has
    // finished.
    for (auto& [handle, options] : found) {
      Object* object = object_at_mut<Object>(document, handle);
      Loft* loft = object ? loft_of(*object) : nullptr;
      if (loft) loft->options = std::move(options);
    }
  }
}

}  // namespace

// Only table styles with no cell styles are candidates. From each one's extension dictionary it
// takes the cell-style list in a CellStyleMap data object and the row formats in the round-trip
// xrecord, then writes both in a second loop. Either source may be missing on its own and the
// other is still applied.
void restore_table_style_roundtrip(CadDocument& document) {
  struct Found {
    Handle handle;
    std::optional<std::vector<NamedTableCellStyle>> cell_styles;
    std::array<std::optional<RowFormat>, 3> rows;
  };
  std::vector<Handle> candidates;
  for (const auto& [key, value] : document.objects) {
    const TableStyle* style = record_of<TableStyle>(value);
    if (style && style->cell_styles.empty()) candidates.push_back(key);
  }
  std::vector<Found> found;
  for (Handle handle : candidates) {
    const std::optional<Handle> xdictionary = document.extension_dictionary_handle(handle);
    if (!xdictionary) continue;
    const Dictionary* dictionary = dictionary_at(document, *xdictionary);
    if (!dictionary) continue;
    // A Found is recorded even when neither key is present; in that case its empty fields cause no
    // write below.
    Found result{handle, std::nullopt, {}};
    if (std::optional<Handle> map = dictionary->get(kCellStyleMapKey)) {
      const DataObject* data = object_at<DataObject>(document, *map);
      const auto* styles =
          data ? std::get_if<DataObjectKind::CellStyleMap>(&data->kind.value) : nullptr;
      if (styles) result.cell_styles = styles->styles;
    }
    if (std::optional<Handle> rows = dictionary->get(kRoundTripKey)) {
      if (const XRecord* record = object_at<XRecord>(document, *rows)) {
        result.rows = read_row_formats(*record);
      }
    }
    found.push_back(std::move(result));
  }
  for (Found& result : found) {
    TableStyle* style = object_at_mut<TableStyle>(document, result.handle);
    if (!style) continue;
    if (result.cell_styles) style->cell_styles = std::move(*result.cell_styles);
    // Slot k of the triples read goes to row_styles[k], and an empty slot leaves that row
    // unchanged.
    for (std::size_t k = 0; k < 3; ++k) {
      if (!result.rows[k]) continue;
      RowCellStyle& row = style->row_styles[k];
      row.data_type = result.rows[k]->a;
      row.unit_type = result.rows[k]->b;
      row.format = std::move(result.rows[k]->c);
    }
  }
}

// Fills a lofted surface's cross-section, guide and path handles from the record stored for the
// surface, but only when all three are still empty.
void restore_loft_references(CadDocument& document) {
  std::vector<std::pair<Handle, LoftReferences>> found;
  for (const SharedEntity& slot : document.entities) {
    const Surface* surface = slot ? slot->get_if<Surface>() : nullptr;
    const LoftedSurfaceParameters* loft = surface ? surface->lofted() : nullptr;
    if (!loft || !loft->cross_section_handles.empty() || !loft->guide_handles.empty() ||
        loft->path_handle) {
      continue;
    }
    // The record is located through document.xrecord by the surface's handle, not through the
    // entity's xdictionary_handle as the curve pass below does.
    const XRecord* record = document.xrecord(surface->common.handle, kLoftReferencesKey);
    if (!record) continue;
    if (auto refs = read_loft_references(*record)) {
      found.emplace_back(surface->common.handle, std::move(*refs));
    }
  }
  // Each surface is found again through get_entity_mut; a handle that no longer names a lofted
  // surface is skipped.
  for (auto& [handle, refs] : found) {
    EntityType* entity = document.get_entity_mut(handle);
    Surface* surface = entity ? entity->get_if<Surface>() : nullptr;
    LoftedSurfaceParameters* loft = surface ? surface->lofted() : nullptr;
    if (!loft) continue;
    loft->cross_section_handles = std::move(refs.cross_sections);
    loft->guide_handles = std::move(refs.guides);
    loft->path_handle = refs.path;
  }
}

// Fills a lofted surface's embedded cross-section, guide and path curves, decoded with `decoder`,
// only when all three are still empty.
void restore_loft_curves(CadDocument& document, const EmbeddedEntityDecoder& decoder) {
  std::vector<std::pair<Handle, LoftCurves>> found;
  for (const SharedEntity& slot : document.entities) {
    const Surface* surface = slot ? slot->get_if<Surface>() : nullptr;
    const LoftedSurfaceParameters* loft = surface ? surface->lofted() : nullptr;
    if (!loft || !loft->cross_section_curves.empty() || !loft->guide_curves.empty() ||
        loft->path_curve) {
      continue;
    }
    // The record must sit in the surface's own non-null extension dictionary under the loft-curves
    // key.
    const std::optional<Handle>& xdictionary = surface->common.extras().xdictionary_handle;
    if (!xdictionary || xdictionary->is_null()) continue;
    const XRecord* record = xrecord_in(document, *xdictionary, kLoftCurvesKey);
    if (!record) continue;
    if (auto curves = read_loft_curves(*record, decoder)) {
      found.emplace_back(surface->common.handle, std::move(*curves));
    }
  }
  for (auto& [handle, curves] : found) {
    EntityType* entity = document.get_entity_mut(handle);
    Surface* surface = entity ? entity->get_if<Surface>() : nullptr;
    LoftedSurfaceParameters* loft = surface ? surface->lofted() : nullptr;
    if (!loft) continue;
    loft->cross_section_curves = std::move(curves.cross_sections);
    loft->guide_curves = std::move(curves.guides);
    loft->path_curve = std::move(curves.path);
  }
}

// Runs the surface-history pass with DynamicBlockObject as the type that holds the history
// payload.
void restore_surface_history(CadDocument& document) {
  restore_surface_history_in<DynamicBlockObject>(document);
}

// Runs the loft-options pass with DynamicBlockObject as the type that holds the loft node.
void restore_loft_options(CadDocument& document, const EmbeddedEntityDecoder& decoder) {
  restore_loft_options_in<DynamicBlockObject>(document, decoder);
}

// The handles are copied first, and the callback gives restore_visual_style_roundtrip mutable
// access by handle, or null when the handle is gone. Visual styles are restored before table
// styles.
void restore_style_roundtrips(CadDocument& document) {
  std::vector<Handle> handles;
  handles.reserve(document.objects.size());
  for (const auto& entry : document.objects) handles.push_back(entry.first);
  restore_visual_style_roundtrip(handles, [&document](Handle handle) -> ObjectType* {
    auto it = document.objects.find(handle);
    return it == document.objects.end() ? nullptr : &it.value();
  });
  restore_table_style_roundtrip(document);
}

}  // namespace draftkit
