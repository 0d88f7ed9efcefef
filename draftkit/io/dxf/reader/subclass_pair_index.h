// One object record gathered before it is interpreted: its pairs filed by the subclass marker they
// stood under, each subclass keeping its (code, text) pairs in reading order, and the object's
// handle, owner, reactors and extension dictionary taken out on the way. Readers of records whose
// fields are easier to find than to consume in order (dynamic-block, solid-history and associative
// objects) look values up here by subclass and code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dxf/reader/xdata_recorder.h"
#include "draftkit/objects/object_common.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"

namespace draftkit::dxf {

struct IndexedPair {
  std::int32_t code = 0;
  std::string text;  // as the stream delivered it, untrimmed
};

struct GatheredObject;

// Which 330 before the first subclass marker is the owner: the first outside a reactors group,
// or (associative records) the first while no group at all is open.
enum class GatherOwnerRule : std::uint8_t { OutsideReactors, OutsideAnyGroup };

class SubclassPairIndex {
 public:
  // Reads the record that follows its (0, name) pair up to the next code-0 pair (given back) or
  // the end of the input. When `raw` is given, every pair read is also appended to it in order, so
  // a caller that ends up not interpreting the record can still keep it whole.
  static Result<GatheredObject> gather(
      XDataRecorder& stream, std::string_view name, std::string_view class_name,
      RawPairs* raw = nullptr, GatherOwnerRule owner_rule = GatherOwnerRule::OutsideReactors);

  // Files one pair under a subclass (the empty name for pairs before any marker).
  void add(std::string_view subclass, std::int32_t code, std::string_view text);

  // The pairs of a subclass in reading order; null when none stood under that marker.
  const std::vector<IndexedPair>* pairs_of(std::string_view subclass) const noexcept;
  bool has(std::string_view subclass, std::int32_t code) const noexcept;

  // Every value of the code, in order; texts of typed codes are trimmed, string codes kept as
  // stored. The views borrow from the index.
  std::vector<std::string_view> values_of(std::string_view subclass, std::int32_t code) const;
  // The last value of the code under the same rule; none when there is none.
  std::optional<std::string_view> last_of(std::string_view subclass,
                                          std::int32_t code) const noexcept;
  // The value at position `n` (from 0) among the code's values, under the same rule.
  std::optional<std::string_view> nth_of(std::string_view subclass, std::int32_t code,
                                         std::size_t n) const noexcept;

  // Single-value lookups of the last value: 0.0 / 0 / empty / handle 0 when missing or unreadable.
  double f64_of(std::string_view subclass, std::int32_t code) const noexcept;
  std::int32_t i32_of(std::string_view subclass, std::int32_t code) const noexcept;
  std::string text_of(std::string_view subclass, std::int32_t code) const;
  Handle handle_of(std::string_view subclass, std::int32_t code) const noexcept;
  // Codes N, N + 10, N + 20.
  Vector3 point_of(std::string_view subclass, std::int32_t code) const noexcept;
  // 140, then 141 (or 150 without any 141), then 142 (or 160 without any 142).
  Vector3 vector140_of(std::string_view subclass) const noexcept;

 private:
  absl::flat_hash_map<std::string, std::vector<IndexedPair>> entries_;
};

struct GatheredObject {
  std::string name;
  std::string class_name;
  Handle handle;
  // The first 330 before any subclass marker, outside a reactors group.
  Handle owner;
  std::vector<Handle> reactors;
  std::optional<Handle> xdictionary;
  SubclassPairIndex pairs;
};

// The strict integer of the lookups: trimmed, one optional sign, digits only, within 32 bits.
std::optional<std::int32_t> parse_strict_i32(std::string_view text) noexcept;
// The same within 16 bits.
std::optional<std::int16_t> parse_strict_i16(std::string_view text) noexcept;
// A count or bit length: trimmed, one optional "+", digits only; 0 for anything else or overflow.
std::uint64_t parse_unsigned_or_zero(std::string_view text) noexcept;

// List lookups: every value of the code that reads, in order (values that do not read are left
// out); handles keep 0 for a value that does not read.
std::vector<std::int32_t> ints_of(const SubclassPairIndex& index, std::string_view subclass,
                                  std::int32_t code);
std::vector<double> reals_of(const SubclassPairIndex& index, std::string_view subclass,
                             std::int32_t code);
std::vector<Handle> handles_of(const SubclassPairIndex& index, std::string_view subclass,
                               std::int32_t code);
// The count at position `i` of a list of counts (`parse_unsigned_or_zero`); 0 past its end.
std::uint64_t count_at(const std::vector<std::string_view>& counts, std::size_t i) noexcept;

}  // namespace draftkit::dxf
