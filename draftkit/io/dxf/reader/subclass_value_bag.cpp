// Gathering of one object into its value bag, and the typed takes.
#include "draftkit/io/dxf/reader/subclass_value_bag.h"

#include <limits>
#include <utility>

#include "draftkit/io/dxf/reader/objects/readers.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {
namespace {

// Compared with the open group's text; only these two groups take pairs out of the field queues.
constexpr std::string_view kBagReactorsGroup = "{ACAD_REACTORS";
constexpr std::string_view kBagXDictionaryGroup = "{ACAD_XDICTIONARY";

// The default interceptor claims no pair, so every pair goes through the normal filing.
Result<bool> bag_claims_nothing(const DxfCodePair&) { return false; }

}  // namespace

Result<BaggedObject> SubclassValueBag::gather(DxfStreamReader& stream) {
  return gather(stream, bag_claims_nothing);
}

// The interceptor sees each pair first. A claimed pair is dropped from filing, and an interceptor
// error stops the gather.
Result<BaggedObject> SubclassValueBag::gather(DxfStreamReader& stream, PairInterceptor intercept) {
  BaggedObject object;
  std::string subclass;
  // The queues of the current subclass, made when its first value arrives.
  CodeQueues* queues = nullptr;
  std::optional<std::string> group;
  bool owner_taken = false;
  auto file = [&](const DxfCodePair& pair) -> Result<void> {
    auto claimed = intercept(pair);
    if (!claimed) return std::unexpected(std::move(claimed.error()));
    if (*claimed) return {};
    const std::int32_t code = pair.raw_code();
    switch (code) {
      case 5:
        // Unlike SubclassPairIndex, the first readable 5 wins here; once a handle is set, later 5s
        // fall through and are filed as fields.
        if (object.handle.value != 0) break;
        // An unreadable handle leaves 0, so a later 5 is tried again.
        object.handle = Handle{parse_hex_handle(pair.text())};
        return {};
      case 100:
        subclass.assign(pair.text());
        // Reset on each 100, so the next value finds or creates that subclass's queues. A repeated
        // marker finds its earlier queues again, so both runs share one queue per code.
        queues = nullptr;
        return {};
      case 102:
        // An empty text or "}" closes whatever group is open. Any other 102 opens a group or
        // replaces the open one, and no 102 is ever filed.
        if (pair.text().empty() || pair.text() == "}") {
          group.reset();
        } else {
          group.emplace(pair.text());
        }
        return {};
      case 330:
        // Reactor 330s are taken even after a marker. The owner is the first 330 with no group
        // open, with no check on the subclass, so it may come after a marker.
        if (group == kBagReactorsGroup) {
          object.reactors.push_back(Handle{parse_hex_handle(pair.text())});
          return {};
        }
        if (!group && !owner_taken) {
          object.owner = Handle{parse_hex_handle(pair.text())};
          owner_taken = true;
          return {};
        }
        // A 330 inside another group, or any 330 after the owner, is filed as a field.
        break;
      case 360:
        if (group == kBagXDictionaryGroup) {
          object.xdictionary = Handle{parse_hex_handle(pair.text())};
          return {};
        }
        break;
      default:
        break;
    }
    // The outer map gains an entry only here, while queues is null, so the cached pointer is never
    // held across an insertion into it.
    if (queues == nullptr) queues = &object.values.subclasses_[subclass];
    (*queues)[code].values.emplace_back(pair.text());
    return {};
  };
  if (auto read = read_object_pairs(stream, file); !read) return std::unexpected(std::move(read.error()));
  return object;
}

void SubclassValueBag::insert(std::string_view subclass, std::int32_t code, std::string value) {
  auto it = subclasses_.find(absl::string_view(subclass.data(), subclass.size()));
  if (it == subclasses_.end()) it = subclasses_.emplace(std::string(subclass), CodeQueues{}).first;
  it->second[code].values.push_back(std::move(value));
}

const SubclassValueBag::Queue* SubclassValueBag::find(std::string_view subclass,
                                                      std::int32_t code) const noexcept {
  const auto it = subclasses_.find(absl::string_view(subclass.data(), subclass.size()));
  if (it == subclasses_.end()) return nullptr;
  const auto queue = it->second.find(code);
  return queue == it->second.end() ? nullptr : &queue->second;
}

bool SubclassValueBag::has_value(std::string_view subclass, std::int32_t code) const noexcept {
  return count(subclass, code) > 0;
}

std::size_t SubclassValueBag::count(std::string_view subclass, std::int32_t code) const noexcept {
  const Queue* queue = find(subclass, code);
  // Counts only values not yet taken: with three values and next at 2, one remains.
  return queue == nullptr ? 0 : queue->values.size() - queue->next;
}

std::string* SubclassValueBag::pop(std::string_view subclass, std::int32_t code) noexcept {
  auto* queue = const_cast<Queue*>(find(subclass, code));
  if (queue == nullptr || queue->next == queue->values.size()) return nullptr;
  // Hands out the oldest untaken value and advances next. The string stays in the vector, so
  // take_text may move from it.
  return &queue->values[queue->next++];
}

std::string SubclassValueBag::take_text(std::string_view subclass, std::int32_t code) {
  std::string* value = pop(subclass, code);
  // The moved-from slot is never read again, because next has already passed it.
  return value == nullptr ? std::string() : std::move(*value);
}

double SubclassValueBag::take_f64(std::string_view subclass, std::int32_t code) {
  const std::string* value = pop(subclass, code);
  if (value == nullptr) return 0.0;
  return parse_decimal_f64(*value).value_or(0.0);
}

std::optional<std::int64_t> SubclassValueBag::take_integer(std::string_view subclass, std::int32_t code) {
  const std::string* value = pop(subclass, code);
  if (value == nullptr) return std::nullopt;
  // An unreadable value is still consumed, yet yields no value.
  return parse_decimal_i64(*value);
}

namespace {
template <class Int>
Int bag_integer_in_range(std::optional<std::int64_t> value) noexcept {
  // Out-of-range values give 0, not a clamped value: 40000 taken as int16 gives 0.
  if (!value || *value < std::numeric_limits<Int>::min() || *value > std::numeric_limits<Int>::max()) return 0;
  return static_cast<Int>(*value);
}
}  // namespace

std::int16_t SubclassValueBag::take_i16(std::string_view subclass, std::int32_t code) {
  return bag_integer_in_range<std::int16_t>(take_integer(subclass, code));
}

std::int32_t SubclassValueBag::take_i32(std::string_view subclass, std::int32_t code) {
  return bag_integer_in_range<std::int32_t>(take_integer(subclass, code));
}

std::int64_t SubclassValueBag::take_i64(std::string_view subclass, std::int32_t code) {
  return take_integer(subclass, code).value_or(0);
}

Handle SubclassValueBag::take_handle(std::string_view subclass, std::int32_t code) {
  const std::string* value = pop(subclass, code);
  return Handle{value == nullptr ? 0 : parse_hex_handle(*value)};
}

Vector2 SubclassValueBag::take_point2(std::string_view subclass, std::int32_t code) {
  // Each coordinate is taken from its own code's queue, so a missing one reads 0.0 without
  // shifting the others.
  const double x = take_f64(subclass, code);
  const double y = take_f64(subclass, code + 10);
  return {x, y};
}

Vector3 SubclassValueBag::take_point3(std::string_view subclass, std::int32_t code) {
  const double x = take_f64(subclass, code);
  const double y = take_f64(subclass, code + 10);
  const double z = take_f64(subclass, code + 20);
  return {x, y, z};
}

std::vector<std::string> SubclassValueBag::take_binary_chunks(std::string_view subclass) {
  // Takes every untaken 310 chunk at once, in order.
  auto* queue = const_cast<Queue*>(find(subclass, 310));
  if (queue == nullptr) return {};
  std::vector<std::string> chunks(std::make_move_iterator(queue->values.begin() +
                                                          static_cast<std::ptrdiff_t>(queue->next)),
                                  std::make_move_iterator(queue->values.end()));
  // Moving next to the end makes count 0, so later takes from this queue return nothing.
  queue->next = queue->values.size();
  return chunks;
}

}  // namespace draftkit::dxf
