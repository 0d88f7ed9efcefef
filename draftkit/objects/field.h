// Fields (expressions with their cached value), field lists and the field definitions the DWG
// decoder records per field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "draftkit/entities/table_entities.h"
#include "draftkit/objects/object_common.h"
#include "draftkit/types/handle.h"
#include "draftkit/xdata/extended_data.h"

namespace draftkit {

struct FieldChildValue {
  std::string key;
  CellValue value;
};

// ObjectType::Field.
struct Field {
  CellValue value;  // the cached value
  std::string evaluator_id;
  std::string field_code;
  std::string format;
  std::vector<Handle> child_fields;
  std::vector<Handle> objects;
  std::string error_message;
  std::string value_string;
  std::vector<FieldChildValue> child_values;
  ExtendedData extended_data;  // the field's own extended data, kept with it
  Handle handle;
  Handle owner;
  std::int32_t evaluation_option = 0;
  std::int32_t filing_option = 0;
  std::int32_t state = 0;
  std::int32_t status = 0;
  std::int32_t error_code = 0;
  std::int32_t value_string_length = 0;
};

// ObjectType::FieldList.
struct FieldList {
  std::vector<Handle> fields;
  Handle handle;
  Handle owner;
  bool flag = false;
};

// What the DWG decoder records per field handle beside the object.
struct FieldDef {
  std::string evaluator_id;
  std::string field_code;
  std::vector<Handle> objects;
  Handle handle;
  Handle owner;
  std::vector<FieldChildValue> child_values;
};

// The handles a cell value holds (its optional handle).
void visit_cell_value_references(CellValue& value, HandleVisitor visit);

}  // namespace draftkit
