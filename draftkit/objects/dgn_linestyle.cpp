/*
 * Lists or visits the handles a line-style component refers to, maps a component object name to
 * its kind number, and maps that kind to its subclass marker. Both mappings use two parallel
 * tables indexed by kind, 0 symbol through 4 internal. The tables' order must therefore match the
 * kind constants in the header, and the two tables must stay aligned with each other.
 */
#include "draftkit/objects/dgn_linestyle.h"

#include "draftkit/objects/dictionary.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit {

std::vector<Handle> DgnLsComponentData::references() const {
  std::vector<Handle> out;
  if (const auto* symbol = std::get_if<Symbol>(&value)) {
    out.push_back(symbol->handle_340);
  } else if (const auto* compound = std::get_if<Compound>(&value)) {
    for (const DgnLsCompoundEntry& entry : compound->entries) out.push_back(entry.handle);
  } else if (const auto* point = std::get_if<Point>(&value)) {
    out.push_back(point->handle_340);
    for (const DgnLsSymbolReference& symbol_ref : point->symbols)
      out.push_back(symbol_ref.handle_341);
  }
  return out;
}

// Walks the same alternatives in the same order as references(). A handle-carrying field added to
// any alternative has to be added to both methods to keep them in step.
void DgnLsComponentData::visit_references(HandleVisitor visit) {
  if (auto* symbol = std::get_if<Symbol>(&value)) {
    visit(symbol->handle_340);
  } else if (auto* compound = std::get_if<Compound>(&value)) {
    for (DgnLsCompoundEntry& entry : compound->entries) visit(entry.handle);
  } else if (auto* point = std::get_if<Point>(&value)) {
    visit(point->handle_340);
    for (DgnLsSymbolReference& symbol_ref : point->symbols) visit(symbol_ref.handle_341);
  }
}

namespace {
constexpr std::array<std::string_view, 5> kComponentNames{
    "LSSYMBOLCOMPONENT", "LSCOMPOUNDCOMPONENT", "LSSTROKEPATTERNCOMPONENT", "LSPOINTCOMPONENT",
    "LSINTERNALCOMPONENT"};
constexpr std::array<std::string_view, 5> kComponentSubclasses{
    "AcDbLSSymbolComponent", "AcDbLSCompoundComponent", "AcDbLSStrokePatternComponent",
    "AcDbLSPointComponent", "AcDbLSInternalComponent"};
}  // namespace

std::optional<std::uint8_t> DgnLsComponent::kind_from_name(std::string_view object_name) noexcept {
  for (std::size_t i = 0; i < kComponentNames.size(); ++i) {
    // Case-insensitive for ASCII letters, so "lsPointComponent" gives 3; a name not in the table,
    // or one with extra characters, gives none.
    if (ascii_iequals(object_name, kComponentNames[i]))
      return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

std::string_view DgnLsComponent::subclass_of_kind(std::uint8_t kind) noexcept {
  return kind < kComponentSubclasses.size() ? kComponentSubclasses[kind] : std::string_view{};
}

}  // namespace draftkit
