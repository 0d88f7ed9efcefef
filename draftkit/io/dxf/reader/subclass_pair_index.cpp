/*
 * Builds and queries the per-subclass pair index of one object record. gather reads the record
 * through read_object_pairs and takes out its handle, owner, reactors and extension dictionary. It
 * files every other pair under the most recent 100 marker, and the lookups then search those lists
 * by subclass and code. Lookups return views into the index's own strings, trimmed unless the
 * code's value type is String or None. The typed lookups fall back to 0, empty or handle 0. Free
 * helpers parse strict integers and counts, and turn every value of a code into a list.
 */
#include "draftkit/io/dxf/reader/subclass_pair_index.h"

#include <charconv>
#include <limits>
#include <utility>

#include <absl/strings/string_view.h>

#include "draftkit/io/dxf/reader/objects/readers.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {
namespace {

// Blanks are kept only where the value type is None or String; every other type is trimmed before
// it is read.
bool keeps_blanks(std::int32_t code) noexcept {
  const GroupCodeValueType type = group_code_value_type(code);
  return type == GroupCodeValueType::None || type == GroupCodeValueType::String;
}

// The map's hash takes the library's own view type.
absl::string_view key_of(std::string_view subclass) noexcept {
  // Wraps the same data and size with no copy, so the subclass text must stay alive for the
  // lookup.
  return absl::string_view(subclass.data(), subclass.size());
}

std::string_view as_looked_up(std::int32_t code, std::string_view text) noexcept {
  return keeps_blanks(code) ? text : trim_white_space(text);
}

}  // namespace

std::optional<std::int32_t> parse_strict_i32(std::string_view text) noexcept {
  // Parses as 64 bits, then range-checks against int32: "2147483648" parses but is refused, giving
  // no value.
  const auto value = parse_decimal_i64(text);
  if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
      *value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*value);
}

std::optional<std::int16_t> parse_strict_i16(std::string_view text) noexcept {
  // The same scheme within int16: "32768" reads as a 64-bit value and is then refused.
  const auto value = parse_decimal_i64(text);
  if (!value || *value < std::numeric_limits<std::int16_t>::min() ||
      *value > std::numeric_limits<std::int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(*value);
}

std::uint64_t parse_unsigned_or_zero(std::string_view text) noexcept {
  text = trim_white_space(text);
  // Only one plus sign is stripped, so "+-1" and "++1" fail the digit test below. A leading "-"
  // fails it too, so "-3" gives 0 rather than wrapping.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return 0;
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars reports overflow as an error, so "18446744073709551616" gives 0. ptr != end catches
  // trailing text such as "7x".
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
  if (ec != std::errc{} || ptr != end) return 0;
  return value;
}

std::vector<std::int32_t> ints_of(const SubclassPairIndex& index, std::string_view subclass,
                                  std::int32_t code) {
  std::vector<std::int32_t> out;
  for (const std::string_view text : index.values_of(subclass, code)) {
    // Values that do not read as 32-bit integers are dropped, so the result can be shorter than
    // values_of.
    if (const auto v = parse_strict_i32(text)) out.push_back(*v);
  }
  return out;
}

std::vector<double> reals_of(const SubclassPairIndex& index, std::string_view subclass,
                             std::int32_t code) {
  std::vector<double> out;
  for (const std::string_view text : index.values_of(subclass, code)) {
    if (const auto v = parse_decimal_f64(text)) out.push_back(*v);
  }
  return out;
}

std::vector<Handle> handles_of(const SubclassPairIndex& index, std::string_view subclass,
                               std::int32_t code) {
  std::vector<Handle> out;
  for (const std::string_view text : index.values_of(subclass, code)) {
    // Every value keeps its slot, even one that does not read, so positions line up with
    // values_of.
    out.push_back(Handle{parse_hex_handle(text)});
  }
  return out;
}

std::uint64_t count_at(const std::vector<std::string_view>& counts, std::size_t i) noexcept {
  // An index past the list's end reads as a zero count.
  return i < counts.size() ? parse_unsigned_or_zero(counts[i]) : 0;
}

Result<GatheredObject> SubclassPairIndex::gather(XDataRecorder& stream, std::string_view name,
                                                 std::string_view class_name, RawPairs* raw,
                                                 GatherOwnerRule owner_rule) {
  GatheredObject object;
  object.name.assign(name);
  object.class_name.assign(class_name);
  // Held as copies, so the current marker and group survive from one callback to the next.
  std::string subclass;
  std::string group;
  // Only the first qualifying 330 becomes the owner; later ones fall through to the field lists.
  bool owner_taken = false;
  auto read = read_object_pairs(stream, [&](const DxfCodePair& pair) -> Result<void> {
    const std::int32_t code = pair.raw_code();
    const std::string_view text = pair.text();
    // The raw copy is made before any branch, so every pair reaches raw in order, including the
    // ones taken out below.
    if (raw != nullptr) raw->push_back(RawPair{code, std::string(text)});
    // Each 5 overwrites the handle, so the last one wins: 5 "1A" then 5 "1F" gives 0x1F.
    if (code == 5) {
      object.handle = Handle{parse_hex_handle(text)};
    } else if (code == 100) {
      subclass.assign(text);
    } else if (code == 102) {
      group.assign(text);
    } else if (code == 330 && group == "{ACAD_REACTORS") {
      object.reactors.push_back(Handle{parse_hex_handle(text)});
    } else if (code == 330 && !owner_taken && subclass.empty() &&
               (owner_rule == GatherOwnerRule::OutsideReactors || group.empty())) {
      object.owner = Handle{parse_hex_handle(text)};
      owner_taken = true;
    } else if (code == 360 && group == "{ACAD_XDICTIONARY") {
      object.xdictionary = Handle{parse_hex_handle(text)};
    } else {
      // Pairs read before any 100 go under the empty subclass name.
      object.pairs.add(subclass, code, text);
    }
    // Only a 102 "}" closes a group; anything else inside it leaves it open.
    if (group == "}") group.clear();
    return {};
  });
  // A stream error aborts the gather and discards the partly built object.
  if (!read) return std::unexpected(std::move(read.error()));
  return object;
}

void SubclassPairIndex::add(std::string_view subclass, std::int32_t code, std::string_view text) {
  // Looks up with a view first, so a subclass already present costs no allocation; only a new
  // subclass is copied into a key.
  auto it = entries_.find(key_of(subclass));
  if (it == entries_.end()) it = entries_.try_emplace(std::string(subclass)).first;
  // Text is stored untrimmed; trimming is applied per lookup.
  it->second.push_back(IndexedPair{code, std::string(text)});
}

const std::vector<IndexedPair>* SubclassPairIndex::pairs_of(
    std::string_view subclass) const noexcept {
  const auto it = entries_.find(key_of(subclass));
  return it == entries_.end() ? nullptr : &it->second;
}

bool SubclassPairIndex::has(std::string_view subclass, std::int32_t code) const noexcept {
  // True whenever the code is present under the subclass, even if its value does not parse.
  return last_of(subclass, code).has_value();
}

std::vector<std::string_view> SubclassPairIndex::values_of(std::string_view subclass,
                                                           std::int32_t code) const {
  std::vector<std::string_view> values;
  if (const auto* pairs = pairs_of(subclass)) {
    for (const IndexedPair& pair : *pairs) {
      // Each match is trimmed through as_looked_up, so a value " 12 " of code 90 comes back as
      // "12".
      if (pair.code == code) values.push_back(as_looked_up(code, pair.text));
    }
  }
  return values;
}

std::optional<std::string_view> SubclassPairIndex::last_of(std::string_view subclass,
                                                           std::int32_t code) const noexcept {
  const auto* pairs = pairs_of(subclass);
  if (pairs == nullptr) return std::nullopt;
  // Scans from the back, so the last value filed wins.
  for (auto it = pairs->rbegin(); it != pairs->rend(); ++it) {
    if (it->code == code) return as_looked_up(code, it->text);
  }
  return std::nullopt;
}

std::optional<std::string_view> SubclassPairIndex::nth_of(std::string_view subclass,
                                                          std::int32_t code,
                                                          std::size_t n) const noexcept {
  if (const auto* pairs = pairs_of(subclass)) {
    for (const IndexedPair& pair : *pairs) {
      if (pair.code != code) continue;
      // n counts only pairs of this code, so n = 1 gives the code's second value; an n past the
      // count gives none.
      if (n == 0) return as_looked_up(code, pair.text);
      --n;
    }
  }
  return std::nullopt;
}

double SubclassPairIndex::f64_of(std::string_view subclass, std::int32_t code) const noexcept {
  const auto text = last_of(subclass, code);
  // A missing code and an unreadable value both give 0.0.
  return text ? parse_decimal_f64(*text).value_or(0.0) : 0.0;
}

std::int32_t SubclassPairIndex::i32_of(std::string_view subclass,
                                       std::int32_t code) const noexcept {
  const auto text = last_of(subclass, code);
  return text ? parse_strict_i32(*text).value_or(0) : 0;
}

std::string SubclassPairIndex::text_of(std::string_view subclass, std::int32_t code) const {
  const auto text = last_of(subclass, code);
  return text ? std::string(*text) : std::string();
}

Handle SubclassPairIndex::handle_of(std::string_view subclass, std::int32_t code) const noexcept {
  const auto text = last_of(subclass, code);
  return Handle{text ? parse_hex_handle(*text) : 0};
}

Vector3 SubclassPairIndex::point_of(std::string_view subclass, std::int32_t code) const noexcept {
  // Each coordinate is looked up on its own, so a missing y reads 0 while x and z still read. For
  // code 10, this reads codes 10, 20 and 30.
  return Vector3{f64_of(subclass, code), f64_of(subclass, code + 10), f64_of(subclass, code + 20)};
}

Vector3 SubclassPairIndex::vector140_of(std::string_view subclass) const noexcept {
  // The fallback is chosen by presence, not by whether the value reads: a 141 that does not parse
  // still beats 150 and gives 0.
  return Vector3{f64_of(subclass, 140), f64_of(subclass, has(subclass, 141) ? 141 : 150),
                 f64_of(subclass, has(subclass, 142) ? 142 : 160)};
}

}  // namespace draftkit::dxf
