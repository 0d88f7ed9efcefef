// The ten kinds of symbol-table records and their tables.
#pragma once

#include "draftkit/tables/app_id.h"
#include "draftkit/tables/block_record.h"
#include "draftkit/tables/dim_style.h"
#include "draftkit/tables/layer.h"
#include "draftkit/tables/line_type.h"
#include "draftkit/tables/symbol_table.h"
#include "draftkit/tables/text_style.h"
#include "draftkit/tables/view_records.h"

namespace draftkit {

// Compiled once in symbol_table.cpp rather than in every user.
extern template class SymbolTable<Layer>;
extern template class SymbolTable<LineType>;
extern template class SymbolTable<TextStyle>;
extern template class SymbolTable<DimStyle>;
extern template class SymbolTable<BlockRecord>;
extern template class SymbolTable<View>;
extern template class SymbolTable<VPort>;
extern template class SymbolTable<Ucs>;
extern template class SymbolTable<AppId>;
extern template class SymbolTable<VxTableRecord>;

}  // namespace draftkit
