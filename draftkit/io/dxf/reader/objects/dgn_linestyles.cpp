// DGN line-style definitions and components. The record is read whole as typed properties (the
// stub-object reader); the fields the reader knows are then taken out of that list by subclass
// marker and group code, and what is left stays with the record.
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/objects/readers.h"

namespace draftkit::dxf {
namespace {

// The subclass marker a definition reads its fields under: only properties carrying this name are
// taken by read_dgn_definition.
constexpr std::string_view kLsDefinitionClass = "AcDbLSDefinition";
// Point components and stroke patterns declare their counts; a count is cut to this and to the
// longest list of values the record holds for it.
constexpr std::size_t kDgnCountCap = 100'000;

using DgnValues = std::vector<SemanticPropertyValue>;

// A property matches only when both its group code and its subclass name are equal, so the same
// code under another subclass stays in the list.
bool dgn_property_matches(const SemanticProperty& p, std::string_view subclass,
                          std::int32_t code) noexcept {
  return p.code == code && p.name == subclass;
}

// Widens the three integer alternatives to int32. Any other alternative, such as a double, text or
// handle, gives 0, as does a missing value, so a real under an integer code is not truncated but
// read as 0.
std::int32_t dgn_integer(const SemanticPropertyValue* value) noexcept {
  if (value == nullptr) return 0;
  if (const auto* b = std::get_if<std::uint8_t>(value)) return *b;
  if (const auto* s = std::get_if<std::int16_t>(value)) return *s;
  if (const auto* i = std::get_if<std::int32_t>(value)) return *i;
  return 0;
}

// A bool alternative is read as it is; otherwise any nonzero integer alternative counts as true
// (an int16 of 2 gives true), and a missing or non-integer value gives false.
bool dgn_boolean(const SemanticPropertyValue* value) noexcept {
  if (value == nullptr) return false;
  if (const auto* b = std::get_if<bool>(value)) return *b;
  return dgn_integer(value) != 0;
}

// Only a double alternative is read; an integer-typed value gives the fallback just as a missing
// one does.
double dgn_float(const SemanticPropertyValue* value, double fallback) noexcept {
  if (value == nullptr) return fallback;
  const auto* d = std::get_if<double>(value);
  return d != nullptr ? *d : fallback;
}

// A missing value or any non-handle alternative gives the null handle.
Handle dgn_handle(const SemanticPropertyValue* value) noexcept {
  if (value == nullptr) return Handle{};
  const auto* h = std::get_if<Handle>(value);
  return h != nullptr ? *h : Handle{};
}

// Copies at most id.size() bytes: a shorter byte list leaves the tail zero and a longer one is
// cut. Any other alternative leaves the whole id zero.
DgnLsId dgn_id(const SemanticPropertyValue* value) noexcept {
  DgnLsId id{};
  if (value == nullptr) return id;
  if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(value)) {
    std::copy_n(bytes->begin(), std::min(bytes->size(), id.size()), id.begin());
  }
  return id;
}

// The k-th value of a taken list, none past its end.
const SemanticPropertyValue* dgn_at(const DgnValues& values, std::size_t k) noexcept {
  // Callers pass the null result straight to the converters, so a list shorter than the count
  // fills its remaining slots with 0, false, 0.0 or the null handle.
  return k < values.size() ? &values[k] : nullptr;
}

// A declared count cut to the cap and to the longest of `lists`.
std::size_t dgn_count(std::int32_t declared,
                      std::initializer_list<const DgnValues*> lists) noexcept {
  // A zero or negative count gives no entries, even when values are present. Example: declared
  // 2147483647 with lists of lengths 1 and 2 gives min(2147483647, 100000, 2) = 2.
  if (declared <= 0) return 0;
  std::size_t longest = 0;
  // Every pointer is dereferenced, so callers must pass addresses of live lists and never null.
  for (const DgnValues* list : lists) longest = std::max(longest, list->size());
  return std::min({static_cast<std::size_t>(declared), kDgnCountCap, longest});
}

// Takes of one subclass out of the record's property list, each with its conversion.
struct DgnTaker {
  std::vector<SemanticProperty>& properties;
  std::string_view subclass;

  // Removes the first property of this subclass with this code.
  std::optional<SemanticPropertyValue> take(std::int32_t code) {
    return take_property(properties, subclass, code);
  }
  std::int32_t integer(std::int32_t code) {
    const auto v = take(code);
    return dgn_integer(v ? &*v : nullptr);
  }
  bool boolean(std::int32_t code) {
    const auto v = take(code);
    return dgn_boolean(v ? &*v : nullptr);
  }
  double real(std::int32_t code, double fallback) {
    const auto v = take(code);
    return dgn_float(v ? &*v : nullptr, fallback);
  }
  Handle handle(std::int32_t code) {
    const auto v = take(code);
    return dgn_handle(v ? &*v : nullptr);
  }
  DgnLsId id(std::int32_t code) {
    const auto v = take(code);
    return dgn_id(v ? &*v : nullptr);
  }
  // Only a string alternative is kept, moved out of the taken copy; any other alternative gives an
  // empty string.
  std::string text(std::int32_t code) {
    auto v = take(code);
    auto* text = v ? std::get_if<std::string>(&*v) : nullptr;
    return text != nullptr ? std::move(*text) : std::string();
  }
  // Removes every matching property and returns their values in record order.
  DgnValues all(std::int32_t code) { return take_properties(properties, subclass, code); }
};

// Each code is taken once, so only the first of any duplicates is read and the rest stay with the
// record (two 90s of 5 and 6 give int_90 = 5 and leave 6). Missing reals read as 0.0.
DgnLsDefinition read_dgn_definition(std::vector<SemanticProperty>& properties) {
  DgnTaker t{properties, kLsDefinitionClass};
  DgnLsDefinition d;
  d.text_1 = t.text(1);
  d.int_90 = t.integer(90);
  d.int_91 = t.integer(91);
  d.id_310 = t.id(310);
  d.flag_290 = t.boolean(290);
  d.real_40 = t.real(40, 0.0);
  d.real_41 = t.real(41, 0.0);
  d.int_92 = t.integer(92);
  d.flag_291 = t.boolean(291);
  d.flag_292 = t.boolean(292);
  d.flag_293 = t.boolean(293);
  d.flag_294 = t.boolean(294);
  d.handle_340 = t.handle(340);
  return d;
}

// The count under 93 and a single 340 are taken first. Every per-symbol list is then taken whole
// before the count is applied, so values beyond the count are dropped rather than left with the
// record.
DgnLsPointData read_dgn_point(DgnTaker& t) {
  DgnLsPointData point;
  const std::int32_t declared = t.integer(93);
  point.handle_340 = t.handle(340);
  const DgnValues h341 = t.all(341), f290 = t.all(290), f291 = t.all(291), f292 = t.all(292),
                  f293 = t.all(293), f294 = t.all(294), f295 = t.all(295), i92 = t.all(92),
                  i94 = t.all(94), i95 = t.all(95), r41 = t.all(41), r42 = t.all(42),
                  r43 = t.all(43), i96 = t.all(96);
  // Example: 93 = 2, one 341, two 290s and one 96 give n = 2; the second symbol gets a null 341
  // handle, its 290 flag from the second 290 value, and 0 for its 96.
  const std::size_t n = dgn_count(declared, {&h341, &f290, &f291, &f292, &f293, &f294, &f295,
                                             &i92, &i94, &i95, &r41, &r42, &r43, &i96});
  // Slot f of flags_290_295 is filled from code 290 + f through this six-entry table, which the
  // inner loop indexes up to the array's size.
  const DgnValues* flags[] = {&f290, &f291, &f292, &f293, &f294, &f295};
  point.symbols.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    DgnLsSymbolReference& ref = point.symbols.emplace_back();
    ref.handle_341 = dgn_handle(dgn_at(h341, k));
    for (std::size_t f = 0; f < ref.flags_290_295.size(); ++f) {
      ref.flags_290_295[f] = dgn_boolean(dgn_at(*flags[f], k));
    }
    ref.int_92 = dgn_integer(dgn_at(i92, k));
    ref.int_94 = dgn_integer(dgn_at(i94, k));
    ref.int_95 = dgn_integer(dgn_at(i95, k));
    ref.real_41 = dgn_float(dgn_at(r41, k), 0.0);
    ref.real_42 = dgn_float(dgn_at(r42, k), 0.0);
    ref.real_43 = dgn_float(dgn_at(r43, k), 0.0);
    ref.int_96 = dgn_integer(dgn_at(i96, k));
  }
  return point;
}

// The header fields are taken under the subclass the kind names, before any kind-specific reading.
// real_40 falls back to 1.0 here, where a definition falls back to 0.0.
DgnLsComponent read_dgn_component(std::vector<SemanticProperty>& properties, std::uint8_t kind) {
  const std::string_view subclass = DgnLsComponent::subclass_of_kind(kind);
  DgnTaker t{properties, subclass};
  DgnLsComponent c;
  c.text_1 = t.text(1);
  c.int_90 = t.integer(90);
  c.id_310 = t.id(310);
  c.real_40 = t.real(40, 1.0);
  // Only the low eight bits are kept: 300 & 0xFF = 44.
  c.byte_280 = static_cast<std::uint8_t>(t.integer(280) & 0xFF);
  c.kind = kind;
  switch (kind) {
    case DgnLsComponent::kSymbol: {
      DgnLsSymbolData symbol;
      // Both symbol reals fall back to 1.0 when absent.
      symbol.real_41 = t.real(41, 1.0);
      symbol.real_42 = t.real(42, 1.0);
      symbol.flag_290 = t.boolean(290);
      symbol.flag_291 = t.boolean(291);
      symbol.handle_340 = t.handle(340);
      c.data.value = symbol;
      break;
    }
    case DgnLsComponent::kCompound: {
      // Offsets and handles are paired by position, and the longer list sets the count, with no
      // cap. Example: 340 1, 41 0.5, 340 2, 340 3 give {1, 0.5}, {2, 0.0}, {3, 0.0}.
      const DgnValues offsets = t.all(41);
      const DgnValues handles = t.all(340);
      DgnLsCompoundData compound;
      const std::size_t n = std::max(offsets.size(), handles.size());
      compound.entries.reserve(n);
      for (std::size_t k = 0; k < n; ++k) {
        compound.entries.push_back(DgnLsCompoundEntry{dgn_handle(dgn_at(handles, k)),
                                                      dgn_float(dgn_at(offsets, k), 0.0)});
      }
      c.data.value = std::move(compound);
      break;
    }
    case DgnLsComponent::kStrokePattern:
      // The stroke reader builds its own taker over the same list and subclass; the header codes
      // are already gone, so it cannot read them again.
      c.data.value = DgnLsStrokePatternComponent{read_dgn_stroke_pattern(properties, subclass)};
      break;
    case DgnLsComponent::kPoint:
      c.data.value = read_dgn_point(t);
      break;
    // Every kind not matched above lands here and is read as a stroke pattern followed by the four
    // extra fields. Codes 96, 97, 297 and 98 are not used by the stroke reader, so each is still
    // present for t.
    default: {
      DgnLsInternalData internal;
      internal.pattern = read_dgn_stroke_pattern(properties, subclass);
      internal.int_96 = t.integer(96);
      internal.int_97 = t.integer(97);
      internal.flag_297 = t.boolean(297);
      internal.int_98 = t.integer(98);
      c.data.value = std::move(internal);
      break;
    }
  }
  return c;
}

}  // namespace

// Moves the value out of the first match and erases that property, so repeated calls walk through
// duplicates in record order. Gives nullopt when nothing matches.
std::optional<SemanticPropertyValue> take_property(std::vector<SemanticProperty>& properties,
                                                   std::string_view subclass, std::int32_t code) {
  const auto it = std::find_if(properties.begin(), properties.end(), [&](const SemanticProperty& p) {
    return dgn_property_matches(p, subclass, code);
  });
  if (it == properties.end()) return std::nullopt;
  SemanticPropertyValue value = std::move(it->value);
  properties.erase(it);
  return value;
}

// A single stable pass: matching values are moved into the result in their order, the others are
// shifted down in their own order, and the left-over tail is erased. Example: taking A/90 from
// [A/90, B/90, A/91, A/90] returns the two A/90 values and keeps [B/90, A/91].
std::vector<SemanticPropertyValue> take_properties(std::vector<SemanticProperty>& properties,
                                                   std::string_view subclass, std::int32_t code) {
  std::vector<SemanticPropertyValue> taken;
  auto kept = properties.begin();
  for (auto it = properties.begin(); it != properties.end(); ++it) {
    if (dgn_property_matches(*it, subclass, code)) {
      taken.push_back(std::move(it->value));
    } else {
      // Skips the move while nothing has been taken yet, so no property is moved onto itself.
      if (kept != it) *kept = std::move(*it);
      ++kept;
    }
  }
  properties.erase(kept, properties.end());
  return taken;
}

// Each scalar is taken once, and the stroke count under 93 is cut by dgn_count. Example: 93 = 3
// with two 43s and three 94s gives three strokes; the third has real_43 0.0 and int_94 3.
DgnLsStrokePatternData read_dgn_stroke_pattern(std::vector<SemanticProperty>& properties,
                                               std::string_view subclass) {
  DgnTaker t{properties, subclass};
  DgnLsStrokePatternData pattern;
  pattern.flag_290 = t.boolean(290);
  pattern.flag_291 = t.boolean(291);
  pattern.int_92 = t.integer(92);
  pattern.real_41 = t.real(41, 0.0);
  pattern.real_42 = t.real(42, 0.0);
  // Only the low two bits are kept: 7 & 3 = 3.
  pattern.bits_281 = static_cast<std::uint8_t>(t.integer(281) & 0x3);
  const std::int32_t declared = t.integer(93);
  const DgnValues f292 = t.all(292), f293 = t.all(293), f294 = t.all(294), f295 = t.all(295),
                  f296 = t.all(296), r43 = t.all(43), r44 = t.all(44), r45 = t.all(45),
                  i94 = t.all(94), i95 = t.all(95);
  const std::size_t n =
      dgn_count(declared, {&f292, &f293, &f294, &f295, &f296, &r43, &r44, &r45, &i94, &i95});
  pattern.strokes.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    DgnLsStroke& stroke = pattern.strokes.emplace_back();
    stroke.real_43 = dgn_float(dgn_at(r43, k), 0.0);
    stroke.real_44 = dgn_float(dgn_at(r44, k), 0.0);
    stroke.real_45 = dgn_float(dgn_at(r45, k), 0.0);
    stroke.int_94 = dgn_integer(dgn_at(i94, k));
    stroke.int_95 = dgn_integer(dgn_at(i95, k));
    stroke.flag_292 = dgn_boolean(dgn_at(f292, k));
    stroke.flag_293 = dgn_boolean(dgn_at(f293, k));
    stroke.flag_294 = dgn_boolean(dgn_at(f294, k));
    stroke.flag_295 = dgn_boolean(dgn_at(f295, k));
    stroke.flag_296 = dgn_boolean(dgn_at(f296, k));
  }
  return pattern;
}

// The stub reader supplies the handle, owner, reactors, extension dictionary and the full property
// list. A name that kind_from_name maps to a kind is read as a component; any other name is read
// as a definition.
Result<ObjectType> read_dgn_line_style_object(SectionReader& reader, CadDocument& document,
                                              std::string_view name) {
  auto stub = read_stub_object(reader, name);
  if (!stub) return std::unexpected(std::move(stub.error()));
  DgnLineStyle object;
  object.xdictionary = stub->xdictionary;
  object.reactors = std::move(stub->reactors);
  object.handle = stub->handle;
  object.owner = stub->owner;
  std::vector<SemanticProperty>& properties = stub->properties;
  if (const auto kind = DgnLsComponent::kind_from_name(name)) {
    DgnLsComponent component = read_dgn_component(properties, *kind);
    // The leftovers are moved only after reading, so the record keeps exactly what no field took.
    component.properties = std::move(properties);
    component.handle = object.handle;
    // A copy is stored under the handle before the move on the next line, replacing any earlier
    // record with that handle, so the document map keeps a full copy while the object takes the
    // original.
    document.dgn_ls_components.insert_or_assign(object.handle, component);
    object.data = std::move(component);
  } else {
    DgnLsDefinition definition = read_dgn_definition(properties);
    definition.properties = std::move(properties);
    definition.handle = object.handle;
    document.dgn_ls_definitions.insert_or_assign(object.handle, definition);
    object.data = std::move(definition);
  }
  return ObjectType(std::move(object));
}

}  // namespace draftkit::dxf
