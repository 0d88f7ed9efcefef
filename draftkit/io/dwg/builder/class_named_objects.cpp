/*
 * Decodes objects whose type is a drawing-defined class, choosing a reader by the class's
 * upper-cased DXF name. decode_class_named_object offers each record to try_readers, a fixed chain
 * of associative, data, dynamic block, solid history, line style, stub and generic class readers,
 * and the first to accept emits into the chunk. If none accepts, context-data classes get their
 * own decoder. Every other record, and any context record that decoder refuses, becomes an
 * UnknownObject that keeps its raw bytes, after special_class may add side records: view-rep
 * handle lists, section definition owners and a section view style summary. ClassRecord bundles
 * the context, the record's reader, its common data and the output chunk that every step shares.
 */
#include "draftkit/io/dwg/builder/class_named_objects.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "draftkit/io/dwg/builder/context_data_reader.h"
#include "draftkit/io/dwg/builder/opaque_payload.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/associative_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/class_chain_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/class_object_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/record_probe.h"
#include "draftkit/objects/associative/associative_names.h"
#include "draftkit/objects/class_object.h"
#include "draftkit/tables/unicode_case.h"

namespace draftkit::dwg {

namespace {

namespace chain = object_reader::objects;

// Names sent to the line-style reader, which stores its result both as a DgnLineStyle object and
// in the chunk's side lists.
constexpr std::array<std::string_view, 6> kDgnLineStyleNames = {
    "LSDEFINITION",        "LSPOINTCOMPONENT",    "LSSYMBOLCOMPONENT",
    "LSCOMPOUNDCOMPONENT", "LSINTERNALCOMPONENT", "LSSTROKEPATTERNCOMPONENT"};

// Names kept as StubObject with their raw bytes and an opaque payload, without decoding any
// fields.
constexpr std::array<std::string_view, 6> kStubNames = {
    "NPOCOLLECTION",       "MCDBCONTAINER2",           "XREFPANELOBJECT",
    "EXACXREFPANELOBJECT", "ACAD_PROXY_OBJECT_WRAPPER", "AEC_REFEDIT_STATUS_TRACKER"};

// A view representation lists this many handles, padded with zeros.
constexpr int kViewRepHandles = 20;

template <std::size_t N>
bool is_one_of(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Returns a pointer into the map, or null when the key is absent. The pointer is only good while
// the map is unchanged.
const std::string* find_in(const absl::flat_hash_map<std::uint16_t, std::string>& map,
                           std::uint16_t key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

// Holds references only, so it must not outlive the context, reader, common data or chunk it was
// built from. r is the live record reader, and any step that reads it without taking a copy first
// advances it for the steps that follow.
struct ClassRecord {
  const DecodeContext& context;
  DwgMergedReader& r;
  const DwgCommonNonEntityData& data;
  DecodedChunk& chunk;
  std::uint16_t type;

  // The record's handle, which keys every object and side record this file adds to the chunk.
  std::uint64_t h() const { return data.common.handle.value; }
  DxfVersion document_version() const { return context.document_version; }

  // Copies the four links every decoded object shares with the record's common data.
  template <class T>
  void set_linked(T& object) const {
    object.xdictionary = data.xdictionary;
    object.reactors = data.reactors;
    object.handle = data.common.handle;
    object.owner = data.owner;
  }
  // The whole record as read, with its handle-stream size and the drawing's version.
  template <class T>
  void keep_raw(T& object) const {
    object.raw_data = r.raw_merged_data();
    object.raw_handle_stream_bits = raw_record_size(context, r, object.raw_data->size());
    object.raw_version = document_version().byte();
    object.type_code = type;
  }
  // Appends rather than replaces, so one handle can appear more than once in chunk.objects.
  void emit(ObjectType object) const { chunk.objects.emplace_back(h(), std::move(object)); }
};

// The readers run in a fixed order and the first to accept wins, so the order decides which kind a
// name becomes. The data-object reader is offered every name. stored is the name as the class list
// spells it and is kept on associative objects, while name is the upper-cased form used for
// matching.
bool try_readers(const ClassRecord& rec, const std::string& stored, const std::string& name) {
  DwgMergedReader& r = rec.r;
  const ClassLookups& classes = *rec.context.classes;
  const std::string* class_name = find_in(classes.class_names, rec.type);
  const DwgVersion family = rec.context.reader->family();

  if (is_associative_object_name(name)) {
    // Read on a copy: a record whose layout does not fit goes on down the chain and stays an
    // unknown object with its bytes, rather than costing the drawing a failed record.
    if (auto payload = chain::read_whole_record(r, [&](DwgMergedReader& body) {
          return object_reader::associative::read_associative_data(body, name, family,
                                                                   rec.document_version());
        })) {
      AssociativeObject object;
      rec.set_linked(object);
      object.dxf_name = stored;
      // Takes the class list's name, then the associative table's name, and uses an empty text
      // when neither has one.
      object.class_name = class_cpp_name_or_associative(class_name, name).value_or("");
      object.data = std::move(*payload);
      object.version = rec.document_version().byte();
      rec.emit(Box<AssociativeObject>(std::move(object)));
      return true;
    }
  }
  if (auto payload = chain::read_whole_record(
          r, [&](DwgMergedReader& body) { return chain::read_data_object_data(body, name); })) {
    DataObject object;
    rec.set_linked(object);
    object.kind = std::move(*payload);
    rec.emit(std::move(object));
    return true;
  }
  // Solid-history payloads go through this same lambda, so they too are emitted as
  // DynamicBlockObject.
  const auto dynamic_block = [&](DynamicBlockData&& payload) {
    DynamicBlockObject object;
    rec.set_linked(object);
    object.data = std::move(payload);
    object.dxf_name = name;
    object.class_name = class_name != nullptr ? *class_name : std::string();
    rec.emit(Box<DynamicBlockObject>(std::move(object)));
  };
  if (auto payload = chain::read_dynamic_block_data(r, name)) {
    dynamic_block(std::move(*payload));
    return true;
  }
  // A drawing version without a family (none the reader opens) has no solid histories.
  if (const auto document_family = DwgVersion::from_dxf_version(rec.document_version())) {
    if (auto payload =
            chain::read_solid_history_data(r, name, *document_family, rec.document_version())) {
      dynamic_block(std::move(*payload));
      return true;
    }
  }
  if (is_one_of(name, kDgnLineStyleNames)) {
    // A line-style record the reader does not decode leaves nothing at all.
    if (auto payload = chain::read_whole_record(r, [&](DwgMergedReader& body) {
          return chain::read_dgn_line_style_data(body, name);
        })) {
      // Besides the object, the definition or component is copied to the chunk's side lists with
      // its handle set to the record's handle.
      if (auto* definition = std::get_if<DgnLsDefinition>(&*payload)) {
        DgnLsDefinition side = *definition;
        side.handle = Handle(rec.h());
        rec.chunk.dgn_linestyle_definitions.emplace_back(rec.h(), std::move(side));
      } else if (auto* component = std::get_if<DgnLsComponent>(&*payload)) {
        DgnLsComponent side = *component;
        side.handle = Handle(rec.h());
        rec.chunk.dgn_linestyle_components.emplace_back(rec.h(), std::move(side));
      }
      DgnLineStyle object;
      rec.set_linked(object);
      object.data = std::move(*payload);
      rec.emit(std::move(object));
    }
    // Returning true even when reading failed also keeps these records out of context decoding,
    // special_class and the unknown-object path.
    return true;
  }
  if (is_one_of(name, kStubNames)) {
    StubObject object;
    rec.set_linked(object);
    object.dxf_name = name;
    object.class_name = class_name != nullptr ? *class_name : std::string();
    rec.keep_raw(object);
    // Reads the rest of the record as an opaque payload, keeping the handle references it finds.
    OpaquePayload rest = read_opaque_payload(r, rec.data.common.handle);
    object.payload = std::move(rest.payload);
    object.references = std::move(rest.references);
    rec.emit(std::move(object));
    return true;
  }
  if (auto payload = chain::read_whole_record(r, [&](DwgMergedReader& body) {
        return chain::read_class_object_data(body, name, family, body.release());
      })) {
    // Overwrites any summary that an earlier record in the same chunk had set.
    if (const auto* style = std::get_if<ClassObjectData::SectionViewStyle>(&payload->value)) {
      rec.chunk.section_view_style = section_view_style_summary(*style);
    }
    ClassObject object;
    rec.set_linked(object);
    object.data = std::move(*payload);
    rec.emit(Box<ClassObject>(std::move(object)));
    return true;
  }
  return false;
}

// The view-rep handles and the section view style are read on a copy of the record's reader:
// they only add a side record, and a layout that does not fit a drawing must not cost the
// record its unknown object (real drawings of older releases store other layouts here).
void special_class(const ClassRecord& rec, std::string_view name) {
  // The twenty handles are added only when the copy read them without error. The real reader stays
  // where it was.
  if (name == "ACDBVIEWREP") {
    DwgMergedReader probe = rec.r;
    DecodedChunk side;
    record_view_rep_handles(probe, rec.h(), side);
    if (!probe.has_error()) {
      for (auto& entry : side.handle_lists) rec.chunk.handle_lists.push_back(std::move(entry));
    }
  } else if (name == "ACDBVIEWREPSECTIONDEFINITION") {
    record_section_definition_owner(rec.data.owner, rec.chunk);
  } else if (name == "ACDBSECTIONVIEWSTYLE" && !rec.chunk.section_view_style) {
    DwgMergedReader probe = rec.r;
    auto summary = read_section_view_style(probe, rec.r.release() == DxfVersion::AC1032);
    if (!probe.has_error()) rec.chunk.section_view_style = summary;
  }
}

// Keeps a non-finite value such as NaN or infinity out of the summary.
double finite_or_zero(double value) { return std::isfinite(value) ? value : 0.0; }

}  // namespace

// Uses the class's DXF name when it is present and not empty, and otherwise the raw code as a
// signed 16-bit number: 0xFFFF gives "DWG_OBJ_-1" and 500 gives "DWG_OBJ_500".
std::string unknown_object_name(const ClassLookups& classes, std::uint16_t raw_type) {
  if (const std::string* name = find_in(classes.dxf_names, raw_type);
      name != nullptr && !name->empty()) {
    return *name;
  }
  return fmt::format("DWG_OBJ_{}", static_cast<std::int16_t>(raw_type));
}

std::optional<std::string> class_cpp_name_or_associative(const std::string* stored,
                                                         std::string_view name) {
  // The class list stores an empty text for a class it names no class for.
  if (stored != nullptr && !stored->empty()) return *stored;
  if (const auto known = associative_cpp_class_name(name)) return std::string(*known);
  return std::nullopt;
}

// Packs six reals, both symbol handle values, two integers and flag bits 0x2, 0x8 and 0x20 in that
// order. Flags 0x0A give {true, true, false}. values_zero is set when both handle values are 0.
ObjectSettings section_view_style_summary(const ClassObjectData::SectionViewStyle& style) {
  ObjectSettings s;
  s.reals = {style.arrow_symbol_size, style.arrow_symbol_extension_length,
             style.identifier_height, style.real_1,
             style.end_line_overshoot, style.real_2};
  s.values = {style.arrow_start_symbol_handle.value, style.arrow_end_symbol_handle.value};
  s.integers = {static_cast<std::int32_t>(style.int_1), static_cast<std::int32_t>(style.int_2)};
  s.flags = {(style.flags & 0x2u) != 0, (style.flags & 0x8u) != 0, (style.flags & 0x20u) != 0};
  s.values_zero = s.values[0] == 0 && s.values[1] == 0;
  return s;
}

// Every field is read in stream order, even those it discards, because each read moves the streams
// on. It does not check the reader's error state, which is left to the caller's probe. A
// non-finite height, arrow size or extension gives nullopt, while the other three reals fall back
// to 0.
std::optional<ObjectSettings> read_section_view_style(DwgMergedReader& r, bool ac1032) {
  ClassObjectData::SectionViewStyle style;
  DwgBitReader& main = r.main();
  r.read_bit_short();
  r.read_text();
  r.read_bit();
  if (ac1032) {
    r.read_text();
    main.read_bit_long();
  }
  r.read_bit_short();
  style.flags = static_cast<std::uint32_t>(main.read_bit_long());
  main.read_cm_color();
  style.identifier_height = r.read_bit_double();
  r.read_handle();
  style.arrow_start_symbol_handle = r.read_handle();
  style.arrow_end_symbol_handle = r.read_handle();
  main.read_cm_color();
  style.arrow_symbol_size = r.read_bit_double();
  r.read_text();
  style.arrow_symbol_extension_length = r.read_bit_double();
  main.read_bit_long();
  main.read_cm_color();
  main.read_bit_long();
  main.read_cm_color();
  r.read_bit_double();
  style.end_line_overshoot = r.read_bit_double();
  main.read_cm_color();
  r.read_bit_double();
  main.read_bit_long();
  r.read_bit_double();
  main.read_bit_long();
  main.read_cm_color();
  main.read_cm_color();
  r.read_bit_double();
  main.read_bit_long();
  r.read_bit();
  r.read_bit();
  style.int_1 = static_cast<std::uint32_t>(main.read_bit_long());
  style.real_1 = r.read_bit_double();
  style.int_2 = static_cast<std::uint32_t>(main.read_bit_long());
  style.real_2 = r.read_bit_double();
  if (!std::isfinite(style.identifier_height) || !std::isfinite(style.arrow_symbol_size) ||
      !std::isfinite(style.arrow_symbol_extension_length)) {
    return std::nullopt;
  }
  style.real_1 = finite_or_zero(style.real_1);
  style.end_line_overshoot = finite_or_zero(style.end_line_overshoot);
  style.real_2 = finite_or_zero(style.real_2);
  return section_view_style_summary(style);
}

// Always reads exactly twenty handles, then trims only the trailing null ones, so nulls in the
// middle stay. Three handles followed by seventeen nulls give a list of three, and all nulls give
// an empty list that is still recorded.
void record_view_rep_handles(DwgMergedReader& r, std::uint64_t h, DecodedChunk& chunk) {
  std::vector<Handle> handles;
  handles.reserve(kViewRepHandles);
  for (int k = 0; k < kViewRepHandles; ++k) handles.push_back(r.read_handle());
  while (!handles.empty() && handles.back().is_null()) handles.pop_back();
  chunk.handle_lists.emplace_back(h, std::move(handles));
}

// Ignores a null owner and keeps each owner once, in the order first seen.
void record_section_definition_owner(Handle owner, DecodedChunk& chunk) {
  if (owner.is_null()) return;
  auto& list = chunk.section_definition_handles;
  if (std::find(list.begin(), list.end(), owner.value) == list.end()) list.push_back(owner.value);
}

// type keys the class look-ups, while raw_type only names an unknown object. A type with no stored
// DXF name goes straight to the unknown object.
void decode_class_named_object(const DecodeContext& context, std::uint16_t raw_type,
                               std::uint16_t type, DwgMergedReader& reader,
                               const DwgCommonNonEntityData& data, DecodedChunk& chunk) {
  const ClassRecord rec{context, reader, data, chunk, type};
  bool context_record = false;
  if (const std::string* stored = find_in(context.classes->dxf_names, type)) {
    const std::string name = unicode_upper(*stored);
    if (try_readers(rec, *stored, name)) return;
    if (is_object_context_data_name(name)) {
      // A context record the decoder refuses falls through to special_class and then becomes an
      // unknown object.
      if (decode_context_data(context, name, reader, data, chunk)) return;
      context_record = true;
    }
    special_class(rec, name);
  }
  if (context_record) {
    // An unknown context class still names its scale first.
    if (const Handle scale = reader.read_handle(); !scale.is_null()) {
      chunk.extra_handle_links.emplace_back(rec.h(), scale.value);
    }
  }
  // Only the handle and owner are set here, while keep_raw carries the record's bytes and type
  // code.
  UnknownObject object;
  object.name = unknown_object_name(*context.classes, raw_type);
  rec.keep_raw(object);
  object.handle = data.common.handle;
  object.owner = data.owner;
  rec.emit(ObjectType(std::move(object)));
}

}  // namespace draftkit::dwg
