// The context every DXF section, table, entity and object reader runs on: the borrowed code-pair
// stream and the count of records the section stored. The readers of one family live in their
// own source files (entities/section.cpp, entities/basic.cpp, ...); this header declares them all.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/entities/basic_entities.h"
#include "draftkit/entities/entity_common.h"
#include "draftkit/entities/entity_slabs.h"
#include "draftkit/entities/entity_type.h"
#include "draftkit/entities/extended_entity.h"
#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dxf/reader/padding_budget.h"
#include "draftkit/io/dxf/reader/xdata_reader.h"
#include "draftkit/io/dxf/reader/xdata_recorder.h"
#include "draftkit/types/dxf_version.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/numeric.h"

namespace draftkit {
class CadDocument;
}

namespace draftkit::dxf {

// The order of the record-name tables the entity and object dispatch search: by length first, so
// the search compares bytes only between names of the same length (every record goes through it).
constexpr bool shorter_or_before(std::string_view a, std::string_view b) noexcept {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// The empty table rows one section may add in all (a single record may take them all).
inline constexpr std::size_t kPaddedTableRowBudget = 65536;

// Where an entity record is read: some kinds are read in the ENTITIES section only.
enum class EntityScope : std::uint8_t { Entities, Block };

// What the dispatch made of one entity record.
struct DispatchedEntity {
  // The record name is one the dispatch table lists (and whose reader this build has).
  bool known = false;
  // The entity, or none when the reader consumed the record without making one. It is built in
  // its shared slot at once, so the document takes it without moving the value again.
  SharedEntity entity;
};

class SectionReader {
 public:
  // The stream is borrowed; it is always the recorder that wraps the text or binary stream, so
  // calls made here go straight to it.
  explicit SectionReader(XDataRecorder& stream) noexcept : stream_(&stream) {}

  XDataRecorder& stream() noexcept { return *stream_; }
  std::uint64_t record_count() const noexcept { return record_count_; }
  void add_records(std::uint64_t count) noexcept { record_count_ = saturating_add(record_count_, count); }
  // The drawing's release as far as the read knows it; the section readers take it from the
  // document. A few record layouts depend on it (spline edges of hatches).
  DxfVersion version() const noexcept { return version_; }
  void set_version(DxfVersion version) noexcept { version_ = version; }

  // The decoder of entities kept as DWG bits the read was given; an empty one when none was
  // shared. The decoder is borrowed.
  const EmbeddedEntityDecoder& embedded_decoder() const noexcept {
    static const EmbeddedEntityDecoder kNone;
    return embedded_decoder_ != nullptr ? *embedded_decoder_ : kNone;
  }
  void share_embedded_decoder(const EmbeddedEntityDecoder& decoder) noexcept { embedded_decoder_ = &decoder; }

  // Empty table rows a table record may still add beyond what its file data fills: every record
  // may pad its rows up to a declared count, and without a budget a few bytes per record would add
  // up to gigabytes. Returns how many of `wanted` rows the section grants.
  std::size_t take_padded_rows(std::size_t wanted) noexcept {
    const std::size_t granted = wanted < padded_rows_left_ ? wanted : padded_rows_left_;
    padded_rows_left_ -= granted;
    return granted;
  }

  // The default-filled list entries the whole read may still create; a reader that was not given
  // the read's budget keeps its own.
  ReadPadding& read_padding() noexcept { return shared_padding_ != nullptr ? *shared_padding_ : own_padding_; }
  void share_read_padding(ReadPadding& padding) noexcept { shared_padding_ = &padding; }

  // Where the entities of this section are made: the slabs of the read, or (none) the general
  // heap one by one. The cursor may go before the entities made through it.
  void set_entity_slabs(SlabCursor* slabs) noexcept { slabs_ = slabs; }
  // A shared entity slot holding `value`, made where the section makes its entities.
  template <class Value>
  SharedEntity make_entity(Value&& value) {
    return make_shared_in<EntityType>(slabs_, std::forward<Value>(value));
  }

  // ---- Records kept inside their parents (vertices, attributes, sequence ends).

  // They are no entities of the document, yet the file gave them their handles: the handles are
  // noted in `handles` so that the finishing steps give none of them to another record. A reader
  // that was not given a list notes nothing.
  void share_inner_handles(std::vector<Handle>& handles) noexcept { inner_handles_ = &handles; }
  void note_inner_handle(Handle handle) {
    if (inner_handles_ != nullptr && !handle.is_null()) inner_handles_->push_back(handle);
  }
  // Reads a SEQEND record after its name, up to the next code-0 pair (given back), noting its
  // handle.
  Result<void> read_sequence_end();

  // ---- Common entity group codes.

  // Applies one pair to the common data. True when the code is a common code (also when its value
  // was unusable and nothing changed); false leaves `common` untouched. Errors come only from the
  // stream, inside a 102 group or the extended data.
  Result<bool> read_common_entity_code(const DxfCodePair& pair, EntityCommon& common);
  // Called after (102, "{ACAD_REACTORS"): the usable 330 handles up to any 102 pair.
  Result<std::vector<Handle>> read_reactors();
  // Called after (102, "{ACAD_XDICTIONARY"): the last usable 360 handle up to any 102 pair.
  Result<std::optional<Handle>> read_xdictionary();
  // Extended data starting at the next pair (normally its 1001, given back by the caller).
  Result<XDataReadResult> read_xdata() { return dxf::read_xdata(*stream_); }

  // ---- ENTITIES section and dispatch.

  // Reads entity records up to and including (0, ENDSEC) into the document, adding the growth of
  // its entity count to the record count. The end of the input ends the section without error.
  Result<void> read_entities_section(CadDocument& document);
  // Picks the reader by the exact record name (entered after the record's (0, name) pair). A name
  // the table does not list comes back not known, with the record still unread.
  Result<DispatchedEntity> dispatch_entity(std::string_view name, EntityScope scope);
  // A record no reader understands: common data and every other pair kept raw.
  Result<UnknownEntity> read_unknown_entity(std::string name);
  // One of the custom class names kept as an extended entity with typed properties.
  Result<ExtendedEntity> read_custom_entity(std::string name);

  // ---- Basic geometry.

  Result<Line> read_line_entity();
  Result<Circle> read_circle_entity();
  Result<Arc> read_arc_entity();
  Result<Point> read_point_entity();

 private:
  // The entity a typed reader made, in its shared slot.
  template <class T>
  Result<DispatchedEntity> as_dispatched(Result<T> read);

  XDataRecorder* stream_;
  SlabCursor* slabs_ = nullptr;
  std::uint64_t record_count_ = 0;
  DxfVersion version_ = DxfVersion::Unknown;
  std::size_t padded_rows_left_ = kPaddedTableRowBudget;
  ReadPadding own_padding_;
  ReadPadding* shared_padding_ = nullptr;
  std::vector<Handle>* inner_handles_ = nullptr;
  const EmbeddedEntityDecoder* embedded_decoder_ = nullptr;
};

// Called after a 102 pair that opens a group: drops pairs up to and including the first
// (102, "}"); groups do not nest. The end of the input ends it without error.
Result<void> skip_brace_group(DxfStreamReader& stream);

// The colour rule of every colour number a DXF reader reads (`Color::from_index`).
Color color_from_number(std::int16_t number) noexcept;

// Line weight of a 370 value: -1 by layer, -2 by block, -3 default, anything else explicit; the
// number is kept as read.
LineWeight line_weight_from_number(std::int16_t number) noexcept;

// Transparency of a 440 value: top byte 2 or 3 an amount of 255 minus the low byte, 1 by block,
// anything else by layer with the top byte as its value.
Transparency transparency_from_dxf(std::int32_t value) noexcept;

// The pair's parsed integer when it fits 16 (32) signed bits; a parsed flag counts as 0 or 1.
std::optional<std::int16_t> pair_i16(const DxfCodePair& pair) noexcept;
std::optional<std::int32_t> pair_i32(const DxfCodePair& pair) noexcept;

// The upper-case class name of a custom record name ("wall" -> "PtDbWall"); "AcDbObject" for a
// name it does not know.
std::string_view dxf_class_cpp_name(std::string_view name);

// True for the six custom entity names (compared upper-cased) that the ENTITIES section keeps
// as extended entities.
bool is_custom_entity_name(std::string_view name);

}  // namespace draftkit::dxf
