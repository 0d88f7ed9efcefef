/*
 * Instantiates SymbolTable for each of the ten table record types, so every member of the template
 * is compiled in this one unit.
 */
#include "draftkit/tables/table_records.h"

namespace draftkit {

template class SymbolTable<Layer>;
template class SymbolTable<LineType>;
template class SymbolTable<TextStyle>;
template class SymbolTable<DimStyle>;
template class SymbolTable<BlockRecord>;
template class SymbolTable<View>;
template class SymbolTable<VPort>;
template class SymbolTable<Ucs>;
template class SymbolTable<AppId>;
template class SymbolTable<VxTableRecord>;

}  // namespace draftkit
