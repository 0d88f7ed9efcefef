// The typed table of a DATATABLE object, column by column.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "draftkit/error/dxf_error.h"
#include "draftkit/types/handle.h"
#include "draftkit/types/vector.h"

namespace draftkit {

// One cell. The column's cell type says which slot holds it: 1 `int_value`, 2 `real_value`,
// 3 `text_value`, 4 `point_value`, 5 `handle_value`; the others keep their defaults.
struct DataTableValue {
  std::int32_t int_value = 0;
  double real_value = 0.0;
  std::string text_value;
  Vector3 point_value;
  Handle handle_value;

  friend bool operator==(const DataTableValue&, const DataTableValue&) = default;
};

struct DataTableColumn {
  std::string name;
  std::vector<DataTableValue> values;  // one per row
  std::int32_t cell_type = 0;

  friend bool operator==(const DataTableColumn&, const DataTableColumn&) = default;
};

struct DataTable {
  std::string name;
  std::vector<DataTableColumn> columns;
  std::int32_t row_count = 0;  // as read; may be negative
  std::int16_t flags = 0;

  // Checks what a writer relies on: a row count that is not negative, cell types 1 to 5, and
  // every column holding exactly `row_count` values. The first failing column ends the check.
  static Result<void> validate(const DataTable& table);

  friend bool operator==(const DataTable&, const DataTable&) = default;
};

}  // namespace draftkit
