#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

namespace draftkit {

// One class declaration of a drawing's class table (DXF CLASSES / DWG "AcDb:Classes").
struct DxfClass {
  static constexpr uint16_t ENTITY_ITEM_CLASS_ID = 498;
  static constexpr uint16_t OBJECT_ITEM_CLASS_ID = 499;
  // Numbers below this are the fixed DWG type codes; custom classes start here.
  static constexpr int16_t FIRST_CLASS_NUMBER = 500;

  std::string dxf_name;
  std::string class_name;
  std::string application_name = "ObjectDBX Classes";
  int32_t instance_count = 0;
  uint32_t dwg_version = 0;
  uint32_t maintenance_version = 0;
  // Two further words of the DWG class record, kept as read.
  uint32_t unknown1 = 0;
  uint32_t unknown2 = 0;
  int16_t proxy_flags = 0;
  int16_t class_number = 0;
  uint16_t item_class_id = OBJECT_ITEM_CLASS_ID;
  bool was_a_proxy = false;
  bool is_an_entity = false;

  // A class with the two names, application "ObjectDBX Classes", an object class, numbers 0.
  [[nodiscard]] static DxfClass create(std::string dxf_name, std::string class_name);

  friend bool operator==(const DxfClass&, const DxfClass&) = default;
};

// The document's class declarations: insertion-ordered, indexed by upper-cased DXF name.
class DxfClassCollection {
 public:
  // Adds a class, or, when its DXF name (any letter case) is known already, only takes over its
  // instance count. A new class numbered below 500 is numbered 500 + the number of classes.
  void add_or_update(DxfClass cls);

  // Appends a class as given (the DWG classes reader keeps the file's numbers). A repeated name
  // then points at the newest class; the older one stays in the list.
  void push_raw(DxfClass cls);

  // Adds the 260 default classes that are not declared yet, in their fixed order.
  void update_defaults();

  [[nodiscard]] bool contains(std::string_view dxf_name) const;
  [[nodiscard]] const DxfClass* get(std::string_view dxf_name) const;
  [[nodiscard]] DxfClass* get_mut(std::string_view dxf_name);

  [[nodiscard]] std::size_t len() const noexcept { return classes().size(); }
  [[nodiscard]] bool empty() const noexcept { return classes().empty(); }
  [[nodiscard]] const std::vector<DxfClass>& classes() const noexcept { return state().classes; }
  [[nodiscard]] auto begin() const noexcept { return classes().begin(); }
  [[nodiscard]] auto end() const noexcept { return classes().end(); }

 private:
  struct State {
    std::vector<DxfClass> classes;
    absl::flat_hash_map<std::string, std::size_t> index;
  };

  const State& state() const noexcept;
  // The list for a change: copied first while other collections share it.
  State& own();

  // Copies share the list until one of them changes: every new document copies the default
  // list, and most reads never change it. Null: empty.
  std::shared_ptr<State> state_;
};

}  // namespace draftkit
