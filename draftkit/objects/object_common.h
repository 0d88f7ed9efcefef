// Data that many object records share: raw pairs, and the callable through which reference
// resolution reaches every handle an object holds (handle references with their kind live with
// the entities, entities/proxy_payload.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "draftkit/entities/proxy_payload.h"
#include "draftkit/types/handle.h"

namespace draftkit {

// Raw (group code, text) pairs that a reader keeps when it does not interpret them.
struct RawPair {
  std::int32_t code = 0;
  std::string text;
  friend bool operator==(const RawPair&, const RawPair&) = default;
};
using RawPairs = std::vector<RawPair>;

// Layout family value of `raw_version` fields when no raw DWG bytes are kept.
inline constexpr std::uint8_t kNoRawVersion = 255;

// A non-owning reference to a callable taking `Handle&`; the resolver passes one lambda that
// remaps in place, and every record hands it each handle it holds. Cheap to copy, no allocation.
class HandleVisitor {
 public:
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, HandleVisitor> &&
           std::is_invocable_v<F&, Handle&>) HandleVisitor(F&& f)
  noexcept  // NOLINT: implicit on purpose, lambdas convert in place
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* object, Handle& h) {
          (*static_cast<std::remove_reference_t<F>*>(object))(h);
        }) {}

  void operator()(Handle& h) const { call_(object_, h); }
  void operator()(std::optional<Handle>& h) const {
    if (h) call_(object_, *h);
  }
  void operator()(std::vector<Handle>& handles) const {
    for (Handle& h : handles) call_(object_, h);
  }
  void operator()(std::vector<ProxyObjectReference>& refs) const {
    for (ProxyObjectReference& r : refs) call_(object_, r.handle);
  }

 private:
  void* object_;
  void (*call_)(void*, Handle&);
};

}  // namespace draftkit
