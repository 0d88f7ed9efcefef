// Objects that name other objects or carry small amounts of data: dictionaries (plain and with a
// default entry), extension records, dictionary variables, draw-order tables and placeholders.
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "draftkit/io/dxf/reader/objects/readers.h"
#include "draftkit/io/dxf/reader/tables/records_common.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {
namespace {

// An owner group with a value: the last one wins.
void set_owner(const DxfCodePair& pair, Handle& owner) noexcept {
  // An empty text leaves the owner as it is, and so does one that is not exact hex.
  if (!pair.text().empty()) set_exact_handle(pair, owner);
}

// A 3 names the next entry; its 350 or 360 gives the entry's handle, or drops the name when the
// handle does not read.
template <class Add>
void take_entry_handle(const DxfCodePair& pair, std::optional<std::string>& pending, Add&& add) {
  // A handle with no name pending is ignored. The name is cleared either way, so an entry whose
  // handle fails to read is dropped and the next handle needs a 3 of its own.
  if (!pending) return;
  if (const auto h = parse_exact_hex(pair.text())) add(std::move(*pending), Handle{*h});
  pending.reset();
}

// The pairs both kinds of dictionary read alike: entry names and their handles, the handle, the
// owner and the cloning flag. True when the pair was one of them.
template <class Dict, class Add>
bool take_dictionary_pair(const DxfCodePair& pair, Dict& dictionary,
                          std::optional<std::string>& pending, Add&& add) {
  switch (pair.raw_code()) {
    case 3:
      // A second 3 before any handle replaces the pending name.
      pending.emplace(pair.text());
      return true;
    case 350:
    case 360:
      take_entry_handle(pair, pending, add);
      return true;
    case 5:
      set_exact_handle(pair, dictionary.handle);
      return true;
    case 330:
      set_owner(pair, dictionary.owner);
      return true;
    case 281:
      // A 281 that does not read as int16 leaves the flag at its earlier value.
      if (const auto v = table_value::i16(pair)) dictionary.cloning_flag = *v;
      return true;
    default:
      return false;
  }
}

// The reference kind of an extension-record handle under its code (codes 0..369 only).
std::uint8_t xrecord_reference_kind(std::int32_t code) noexcept {
  // Codes below 330 count as soft pointers; codes 330 to 369 take the kind kind_from_dxf_code
  // gives for them.
  if (code < 330) return ProxyObjectReference::kSoftPointer;
  return ProxyObjectReference::kind_from_dxf_code(code);
}

// Which brace group the extension-record reader is inside; only its closing brace returns to None.
enum class XRecordGroup : std::uint8_t { None, Reactors, XDictionary };

// One data pair of an extension record as an entry; a point reads its y and z pairs that follow.
Result<void> add_xrecord_entry(XDataRecorder& stream, XRecord& record, const DxfCodePair& pair) {
  using K = XRecordValueType::Kind;
  const std::int32_t code = pair.raw_code();
  const std::string_view text = pair.text();
  XRecordEntry entry;
  entry.code = code;
  switch (XRecordValueType::from_code(code)) {
    case K::Point3: {
      // x comes from this pair. Up to two following pairs are then read: code + 10 gives y and
      // code + 20 gives z, so a point at 10 looks for 20 and then 30. A pair with another code is
      // pushed back for the outer loop, and the end of input stops early; either way the unread
      // parts stay 0.0.
      Vector3 point{parse_decimal_f64(text).value_or(0.0), 0.0, 0.0};
      for (const std::int32_t step : {10, 20}) {
        auto next = stream.read_pair();
        if (!next) return std::unexpected(std::move(next.error()));
        if (!*next) break;
        if ((*next)->raw_code() != code + step) {
          stream.push_back(std::move(**next));
          break;
        }
        (step == 10 ? point.y : point.z) = parse_decimal_f64((*next)->text()).value_or(0.0);
      }
      entry.value.emplace<Vector3>(point);
      break;
    }
    case K::Handle:
    case K::ObjectReference:
      // A handle that does not parse is kept as text and adds no reference. References are
      // recorded only for codes 0 to 369.
      if (const auto h = parse_handle_text(text)) {
        entry.value.emplace<Handle>(Handle{*h});
        if (code >= 0 && code <= 369) {
          record.references.push_back(
              ProxyObjectReference{Handle{*h}, xrecord_reference_kind(code)});
        }
      } else {
        entry.value.emplace<std::string>(text);
      }
      break;
    case K::Bool: {
      // The value is parsed as int64, and only one inside the int32 range becomes a bool; anything
      // else is kept as text.
      const auto v = parse_decimal_i64(text);
      if (v && *v >= std::numeric_limits<std::int32_t>::min() &&
          *v <= std::numeric_limits<std::int32_t>::max()) {
        entry.value.emplace<bool>(*v != 0);
      } else {
        entry.value.emplace<std::string>(text);
      }
      break;
    }
    case K::Binary: {
      std::vector<std::uint8_t> bytes;
      append_hex_bytes(text, bytes);
      // The bytes are also appended to record.data, so data holds every binary chunk joined in
      // record order.
      record.data.insert(record.data.end(), bytes.begin(), bytes.end());
      entry.value.emplace<std::vector<std::uint8_t>>(std::move(bytes));
      break;
    }
    case K::Other:
      // A single unclassified code marks the whole record as having unknown codes.
      record.codes_known = false;
      entry.value.emplace<std::string>(text);
      break;
    default:
      entry.value = xrecord_value_from_text(code, text);
      break;
  }
  record.entries.push_back(std::move(entry));
  return {};
}

}  // namespace

void set_exact_handle(const DxfCodePair& pair, Handle& field) noexcept {
  // A text that is not exact hex leaves the field as it is.
  if (const auto h = parse_exact_hex(pair.text())) field = Handle{*h};
}

std::optional<Handle> parse_hex16(std::string_view text) noexcept {
  // At most one leading plus is dropped, and 1 to 16 digits must follow. Example: "+" alone gives
  // no digits and no handle, and "++1" leaves "+1", whose front is '+', so it also gives none.
  const std::string_view digits = text.starts_with('+') ? text.substr(1) : text;
  if (digits.empty() || digits.size() > 16) return std::nullopt;
  if (const auto h = parse_exact_hex(digits); h && digits.front() != '+') return Handle{*h};
  return std::nullopt;
}

void set_hex16_handle(const DxfCodePair& pair, Handle& field) noexcept {
  if (const auto h = parse_hex16(pair.text())) field = *h;
}

Result<void> read_common_group(SectionReader& reader, const DxfCodePair& pair,
                               std::vector<Handle>& reactors, std::optional<Handle>& xdictionary) {
  // Only the reactor and extension-dictionary groups are read, and any other text succeeds without
  // reading anything. The extension dictionary is set only when the group yields one; otherwise it
  // is left as it was.
  const std::string_view group = trim_white_space(pair.text());
  if (group == "{ACAD_REACTORS") {
    auto read = reader.read_reactors();
    if (!read) return std::unexpected(std::move(read.error()));
    reactors = std::move(*read);
  } else if (group == "{ACAD_XDICTIONARY") {
    auto read = reader.read_xdictionary();
    if (!read) return std::unexpected(std::move(read.error()));
    if (*read) xdictionary = *read;
  }
  return {};
}

Result<Dictionary> read_dictionary_object(SectionReader& reader) {
  Dictionary dictionary;
  // The cloning flag starts at 1 when no 281 is read.
  dictionary.cloning_flag = 1;
  std::optional<std::string> pending;
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    // Code 360 marks the entry as hard, and the current hard_owner is passed along, so a 280 that
    // comes after some entries affects only the later ones.
    const auto add = [&](std::string name, Handle handle) {
      dictionary.add_dxf_entry(std::move(name), handle, pair.raw_code() == 360,
                               dictionary.hard_owner);
    };
    if (take_dictionary_pair(pair, dictionary, pending, add)) return {};
    if (pair.raw_code() == 280) {
      if (const auto v = table_value::flag(pair)) dictionary.hard_owner = *v;
    } else if (pair.raw_code() == 102) {
      const std::string_view group = trim_white_space(pair.text());
      // A group without a 360 leaves no extension dictionary, whatever an earlier one said.
      if (group == "{ACAD_XDICTIONARY") dictionary.xdictionary.reset();
      if (group == "{ACAD_REACTORS" || group == "{ACAD_XDICTIONARY") {
        return read_common_group(reader, pair, dictionary.reactors, dictionary.xdictionary);
      }
      // Any other brace group is skipped whole, so none of its pairs are read as dictionary
      // fields.
      if (group.starts_with('{')) return skip_brace_group(reader.stream());
    }
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return dictionary;
}

Result<DictionaryWithDefault> read_dictionary_with_default_object(SectionReader& reader) {
  DictionaryWithDefault dictionary;
  dictionary.cloning_flag = 1;
  std::optional<std::string> pending;
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    const auto add = [&](std::string name, Handle handle) {
      // Entries are appended as they come, with no hard flag.
      dictionary.entries.push_back(DictionaryEntry{std::move(name), handle});
    };
    // Reactor groups are not told apart here: their 330 pairs read as owners too.
    if (take_dictionary_pair(pair, dictionary, pending, add)) return {};
    if (pair.raw_code() == 280) {
      // A 280 that does not read as a flag resets hard_owner to false, where the plain dictionary
      // keeps its earlier value.
      dictionary.hard_owner = table_value::flag(pair).value_or(false);
    } else if (pair.raw_code() == 340) {
      // The first default outside an entry wins.
      if (!pending && dictionary.default_entry.value == 0 && !pair.text().empty()) {
        set_exact_handle(pair, dictionary.default_entry);
      }
    }
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return dictionary;
}

// Only the first 330 outside a group becomes the owner, and only the first 280 becomes the cloning
// flag. Later ones, a 102 of any other text, a stray closing brace and any 100 other than
// AcDbXrecord all fall through and are stored as data entries.
Result<XRecord> read_xrecord_object(SectionReader& reader) {
  XRecord record;
  XRecordGroup group = XRecordGroup::None;
  bool owner_taken = false;
  bool cloning_taken = false;
  XDataRecorder& stream = reader.stream();
  auto read = read_object_pairs(stream, [&](const DxfCodePair& pair) -> Result<void> {
    switch (pair.raw_code()) {
      case 5:
        set_exact_handle(pair, record.handle);
        return {};
      case 102:
        if (pair.text() == "{ACAD_REACTORS") {
          group = XRecordGroup::Reactors;
          return {};
        }
        if (pair.text() == "{ACAD_XDICTIONARY") {
          group = XRecordGroup::XDictionary;
          return {};
        }
        if (pair.text() == "}" && group != XRecordGroup::None) {
          group = XRecordGroup::None;
          return {};
        }
        break;
      case 330:
        if (group == XRecordGroup::Reactors) {
          record.reactors.push_back(Handle{parse_hex_handle(pair.text())});
          return {};
        }
        if (group == XRecordGroup::None && !owner_taken) {
          owner_taken = true;
          record.owner = Handle{parse_hex_handle(pair.text())};
          return {};
        }
        break;
      case 360:
        if (group == XRecordGroup::XDictionary) {
          record.xdictionary = Handle{parse_hex_handle(pair.text())};
          return {};
        }
        break;
      case 280:
        if (!cloning_taken) {
          cloning_taken = true;
          const auto v = table_value::i16(pair);
          // An unreadable 280 gives 0; a readable one goes through clamp_cloning_flag.
          record.cloning_flag = v ? XRecord::clamp_cloning_flag(*v) : 0;
          return {};
        }
        break;
      case 100:
        if (pair.text() == "AcDbXrecord") return {};
        break;
      default:
        break;
    }
    // Every pair not handled above becomes an entry, in record order.
    return add_xrecord_entry(stream, record, pair);
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return record;
}

Result<DictionaryVariable> read_dictionary_variable(SectionReader& reader) {
  DictionaryVariable variable;
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    switch (pair.raw_code()) {
      case 1:
        // Each 1 replaces the value, so the last one wins.
        variable.value.assign(pair.text());
        break;
      case 5:
        set_exact_handle(pair, variable.handle);
        break;
      case 330:
        set_owner(pair, variable.owner);
        break;
      case 280:
        if (const auto v = table_value::i16(pair)) variable.schema = *v;
        break;
      default:
        break;
    }
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return variable;
}

Result<SortEntitiesTable> read_sort_entities_table(SectionReader& reader) {
  SortEntitiesTable table = SortEntitiesTable::create();
  RawPairs raw;
  bool in_subclass = false;
  bool in_group = false;
  std::optional<Handle> pending_entity;
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    // Every pair is kept raw, including the ones read into fields below.
    raw.push_back(RawPair{pair.raw_code(), std::string(pair.text())});
    switch (pair.raw_code()) {
      case 100:
        // Only the sort-table subclass marker turns in_subclass on; any other 100 turns it off.
        in_subclass = trim_white_space(pair.text()) == "AcDbSortentsTable";
        break;
      case 102:
        // Any 102 not starting with '{', such as a closing brace, ends the group.
        in_group = trim_white_space(pair.text()).starts_with('{');
        break;
      case 330:
        // Inside the subclass a 330 is the block. Outside both the subclass and a group it is the
        // owner, while a 330 inside a group is ignored.
        if (in_subclass) {
          set_exact_handle(pair, table.block);
        } else if (!in_group) {
          if (const auto h = parse_handle_text(pair.text())) table.owner = Handle{*h};
          in_subclass = false;
          in_group = false;
        }
        break;
      case 331:
        // The entity waits here until the next 5 gives its sort handle.
        if (const auto h = parse_exact_hex(pair.text())) pending_entity = Handle{*h};
        break;
      case 5: {
        const auto h = parse_exact_hex(pair.text());
        if (!h) break;
        // The first readable 5 is the table's own handle while that is still 0. Each later 5 pairs
        // with the last pending 331, and a 5 with none pending is ignored. Example: 5 A, 331 1F, 5
        // 2C give handle A and one entry (1F, 2C).
        if (table.handle.value == 0) {
          table.handle = Handle{*h};
        } else if (pending_entity) {
          table.add_entry(*pending_entity, Handle{*h});
          pending_entity.reset();
        }
        break;
      }
      default:
        break;
    }
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  table.raw_pairs = std::move(raw);
  table.version = reader.version().byte();
  return table;
}

Result<std::pair<Handle, Handle>> read_handle_and_owner(SectionReader& reader) {
  // first is the handle read from 5 and second the owner read from 330; every other pair is passed
  // over.
  std::pair<Handle, Handle> ids;
  auto read = read_object_pairs(reader.stream(), [&](const DxfCodePair& pair) -> Result<void> {
    if (pair.raw_code() == 5) set_exact_handle(pair, ids.first);
    if (pair.raw_code() == 330) set_owner(pair, ids.second);
    return {};
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return ids;
}

}  // namespace draftkit::dxf
