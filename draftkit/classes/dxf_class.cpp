/*
 * Keeps a drawing's class table as a list plus a map from upper-cased DXF name to list position.
 * Copies of a collection share that state until one of them writes. Every write goes through
 * own(), which copies shared state first; reads go through state(), which serves a null pointer as
 * an empty table. Inserts and lookups upper-case the name with the same function, so any letter
 * case finds a class.
 */
#include "draftkit/classes/dxf_class.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "draftkit/tables/unicode_case.h"

namespace draftkit {

DxfClass DxfClass::create(std::string dxf_name, std::string class_name) {
  DxfClass cls;
  cls.dxf_name = std::move(dxf_name);
  cls.class_name = std::move(class_name);
  return cls;
}

const DxfClassCollection::State& DxfClassCollection::state() const noexcept {
  static const State kEmpty;
  return state_ ? *state_ : kEmpty;
}

DxfClassCollection::State& DxfClassCollection::own() {
  if (!state_) {
    state_ = std::make_shared<State>();
  } else if (state_.use_count() > 1) {
    state_ = std::make_shared<State>(*state_);
  }
  return *state_;
}

void DxfClassCollection::add_or_update(DxfClass cls) {
  std::string key = unicode_upper(cls.dxf_name);
  // Read through state() so that a repeat with an unchanged count copies nothing.
  const auto& index = state().index;
  if (auto it = index.find(key); it != index.end()) {
    const std::size_t at = it->second;
    if (classes()[at].instance_count != cls.instance_count) {
      // Only the count is taken over; the stored names, numbers and flags stay. own() may swap in
      // a copy, but the copy keeps the order, so `at` still names the same class.
      own().classes[at].instance_count = cls.instance_count;
    }
    return;
  }
  State& s = own();
  if (cls.class_number < DxfClass::FIRST_CLASS_NUMBER) {
    // A collection can never hold tens of thousands of real classes, but a hostile class table
    // could try: saturate instead of wrapping into negative numbers.
    constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<int16_t>::max());
    // With three classes held and a given number of 0, for example, the class becomes 503.
    const std::size_t number =
        std::min(static_cast<std::size_t>(DxfClass::FIRST_CLASS_NUMBER) + s.classes.size(), kMax);
    cls.class_number = static_cast<int16_t>(number);
  }
  s.index.emplace(std::move(key), s.classes.size());
  s.classes.push_back(std::move(cls));
}

void DxfClassCollection::push_raw(DxfClass cls) {
  State& s = own();
  // insert_or_assign lets a repeated name replace its index entry, so lookups find the newest
  // class.
  s.index.insert_or_assign(unicode_upper(cls.dxf_name), s.classes.size());
  s.classes.push_back(std::move(cls));
}

bool DxfClassCollection::contains(std::string_view dxf_name) const {
  return state().index.contains(unicode_upper(dxf_name));
}

const DxfClass* DxfClassCollection::get(std::string_view dxf_name) const {
  const State& s = state();
  auto it = s.index.find(unicode_upper(dxf_name));
  return it == s.index.end() ? nullptr : &s.classes[it->second];
}

DxfClass* DxfClassCollection::get_mut(std::string_view dxf_name) {
  auto it = state().index.find(unicode_upper(dxf_name));
  if (it == state().index.end()) return nullptr;
  const std::size_t at = it->second;
  return &own().classes[at];
}

}  // namespace draftkit
