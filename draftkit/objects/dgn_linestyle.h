// DGN line-style definitions and their components. Fields whose meaning the file format does not
// name carry their group code in the name.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "draftkit/objects/proxy.h"
#include "draftkit/types/handle.h"

namespace draftkit {

using DgnLsId = std::array<std::uint8_t, 16>;

struct DgnLsDefinition {
  std::string text_1;  // the definition's name
  std::int32_t int_90 = 0;
  std::int32_t int_91 = 0;
  DgnLsId id_310{};
  bool flag_290 = false;
  double real_40 = 0.0;
  double real_41 = 0.0;
  std::int32_t int_92 = 0;
  bool flag_291 = false;
  bool flag_292 = false;
  bool flag_293 = false;
  bool flag_294 = false;
  Handle handle_340;  // the component the definition refers to
  std::vector<SemanticProperty> properties;
  Handle handle;  // the definition object's own handle, for the document's side map
};

struct DgnLsStroke {
  double real_43 = 0.0;
  double real_44 = 0.0;
  double real_45 = 0.0;
  std::int32_t int_94 = 0;
  std::int32_t int_95 = 0;
  bool flag_292 = false;
  bool flag_293 = false;
  bool flag_294 = false;
  bool flag_295 = false;
  bool flag_296 = false;
  friend bool operator==(const DgnLsStroke&, const DgnLsStroke&) = default;
};

struct DgnLsStrokePatternData {
  bool flag_290 = false;
  bool flag_291 = false;
  std::int32_t int_92 = 0;
  double real_41 = 0.0;
  double real_42 = 0.0;
  std::uint8_t bits_281 = 0;
  std::vector<DgnLsStroke> strokes;
};

struct DgnLsCompoundEntry {
  Handle handle;
  double offset = 0.0;
  friend bool operator==(const DgnLsCompoundEntry&, const DgnLsCompoundEntry&) = default;
};

struct DgnLsSymbolReference {
  Handle handle_341;
  std::int32_t int_92 = 0;
  std::int32_t int_94 = 0;
  std::int32_t int_95 = 0;
  double real_41 = 0.0;
  double real_42 = 0.0;
  double real_43 = 0.0;
  std::int32_t int_96 = 0;
  std::array<bool, 6> flags_290_295{};
  friend bool operator==(const DgnLsSymbolReference&, const DgnLsSymbolReference&) = default;
};

struct DgnLsSymbolData {
  double real_41 = 1.0;
  double real_42 = 1.0;
  bool flag_290 = false;
  bool flag_291 = false;
  Handle handle_340;
};

struct DgnLsCompoundData {
  std::vector<DgnLsCompoundEntry> entries;
};

struct DgnLsStrokePatternComponent {
  DgnLsStrokePatternData pattern;
};

struct DgnLsPointData {
  Handle handle_340;  // the stroke component
  std::vector<DgnLsSymbolReference> symbols;
};

struct DgnLsInternalData {
  DgnLsStrokePatternData pattern;
  std::int32_t int_96 = 0;
  std::int32_t int_97 = 0;
  bool flag_297 = false;
  std::int32_t int_98 = 0;
};

// One alternative per component kind, in kind order 0..4.
struct DgnLsComponentData {
  using Symbol = DgnLsSymbolData;
  using Compound = DgnLsCompoundData;
  using StrokePattern = DgnLsStrokePatternComponent;
  using Point = DgnLsPointData;
  using Internal = DgnLsInternalData;

  std::variant<Symbol, Compound, StrokePattern, Point, Internal> value;

  // The handles the component refers to: a symbol's one handle; each compound entry's handle;
  // a point component's stroke handle and then each symbol reference's handle; nothing else.
  std::vector<Handle> references() const;
  // The same handles, reachable for change.
  void visit_references(HandleVisitor visit);
};

struct DgnLsComponent {
  static constexpr std::uint8_t kSymbol = 0;
  static constexpr std::uint8_t kCompound = 1;
  static constexpr std::uint8_t kStrokePattern = 2;
  static constexpr std::uint8_t kPoint = 3;
  static constexpr std::uint8_t kInternal = 4;

  std::string text_1;  // the component's name
  std::int32_t int_90 = 0;
  DgnLsId id_310{};
  double real_40 = 1.0;
  std::uint8_t byte_280 = 0;
  std::uint8_t kind = kSymbol;
  DgnLsComponentData data;
  std::vector<SemanticProperty> properties;
  Handle handle;  // the component object's own handle, for the document's side map

  // Component kind of an object name ("LSSYMBOLCOMPONENT" 0 … "LSINTERNALCOMPONENT" 4, any
  // ASCII case) and the subclass marker each kind is read under.
  static std::optional<std::uint8_t> kind_from_name(std::string_view object_name) noexcept;
  static std::string_view subclass_of_kind(std::uint8_t kind) noexcept;
};

using DgnLineStyleData = std::variant<DgnLsComponent, DgnLsDefinition>;

// ObjectType::DgnLineStyle.
struct DgnLineStyle {
  std::optional<Handle> xdictionary;
  std::vector<Handle> reactors;
  DgnLineStyleData data;
  Handle handle;
  Handle owner;
};

}  // namespace draftkit
