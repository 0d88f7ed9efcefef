// One object record gathered before it is read: its values filed by subclass marker (code 100)
// and group code, each code a first-in-first-out queue, taken afterwards in an order the reader
// chooses. The same code means different things in different subclasses, and one marker may come
// twice in an object (an embedded context), whose second values queue behind the first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/node_hash_map.h>
#include <absl/functional/function_ref.h>

#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dxf/reader/code_pair.h"
#include "draftkit/io/dxf/reader/stream_reader.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"

namespace draftkit::dxf {

struct BaggedObject;

// Claims a pair before the bag sees it (true), reading further pairs itself when it wants.
using PairInterceptor = absl::FunctionRef<Result<bool>(const DxfCodePair&)>;

class SubclassValueBag {
 public:
  // Reads one record from the first pair after its name to the next code-0 pair (given back) or
  // the end of the input. Handle, owner, reactors and extension dictionary are taken aside; every
  // other pair goes to the bag. Errors come from the stream or the interceptor.
  static Result<BaggedObject> gather(DxfStreamReader& stream);
  static Result<BaggedObject> gather(DxfStreamReader& stream, PairInterceptor intercept);

  void insert(std::string_view subclass, std::int32_t code, std::string value);
  bool has_value(std::string_view subclass, std::int32_t code) const noexcept;
  // The values of the code not yet taken.
  std::size_t count(std::string_view subclass, std::int32_t code) const noexcept;

  // Each take removes the value it returns; a missing or unreadable value gives 0, 0.0 or "".
  std::string take_text(std::string_view subclass, std::int32_t code);
  double take_f64(std::string_view subclass, std::int32_t code);
  std::int16_t take_i16(std::string_view subclass, std::int32_t code);
  std::int32_t take_i32(std::string_view subclass, std::int32_t code);
  std::int64_t take_i64(std::string_view subclass, std::int32_t code);
  Handle take_handle(std::string_view subclass, std::int32_t code);
  bool take_flag(std::string_view subclass, std::int32_t code) { return take_i32(subclass, code) != 0; }
  // One value from each of the codes N, N+10 (and N+20), independently: a missing y leaves x and
  // z where they are.
  Vector2 take_point2(std::string_view subclass, std::int32_t code);
  Vector3 take_point3(std::string_view subclass, std::int32_t code);
  // The whole remaining code-310 queue of the subclass, in reading order.
  std::vector<std::string> take_binary_chunks(std::string_view subclass);

 private:
  struct Queue {
    std::vector<std::string> values;
    std::size_t next = 0;
  };
  using CodeQueues = absl::flat_hash_map<std::int32_t, Queue>;

  const Queue* find(std::string_view subclass, std::int32_t code) const noexcept;
  // The front value, removed from its queue (it stays valid until the bag changes); none when
  // there is no value.
  std::string* pop(std::string_view subclass, std::int32_t code) noexcept;
  std::optional<std::int64_t> take_integer(std::string_view subclass, std::int32_t code);

  // Node-based, so a subclass's queues stay where they are while the gathering files into them.
  absl::node_hash_map<std::string, CodeQueues> subclasses_;
};

struct BaggedObject {
  Handle handle;
  Handle owner;
  std::vector<Handle> reactors;
  std::optional<Handle> xdictionary;
  SubclassValueBag values;
};

}  // namespace draftkit::dxf
