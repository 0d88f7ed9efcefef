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

void DxfClassCollection::add_or_update(DxfClass cls) {
  std::string key = unicode_upper(cls.dxf_name);
  if (auto it = index_.find(key); it != index_.end()) {
    classes_[it->second].instance_count = cls.instance_count;
    return;
  }
  if (cls.class_number < DxfClass::FIRST_CLASS_NUMBER) {
    // A collection can never hold tens of thousands of real classes, but a hostile class table
    // could try: saturate instead of wrapping into negative numbers.
    constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<int16_t>::max());
    const std::size_t number =
        std::min(static_cast<std::size_t>(DxfClass::FIRST_CLASS_NUMBER) + classes_.size(), kMax);
    cls.class_number = static_cast<int16_t>(number);
  }
  index_.emplace(std::move(key), classes_.size());
  classes_.push_back(std::move(cls));
}

void DxfClassCollection::push_raw(DxfClass cls) {
  index_.insert_or_assign(unicode_upper(cls.dxf_name), classes_.size());
  classes_.push_back(std::move(cls));
}

bool DxfClassCollection::contains(std::string_view dxf_name) const {
  return index_.contains(unicode_upper(dxf_name));
}

const DxfClass* DxfClassCollection::get(std::string_view dxf_name) const {
  auto it = index_.find(unicode_upper(dxf_name));
  return it == index_.end() ? nullptr : &classes_[it->second];
}

DxfClass* DxfClassCollection::get_mut(std::string_view dxf_name) {
  auto it = index_.find(unicode_upper(dxf_name));
  return it == index_.end() ? nullptr : &classes_[it->second];
}

}  // namespace draftkit
