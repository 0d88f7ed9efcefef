/*
 * Checks the shape of a DATATABLE payload and reports the first problem as an error. validate
 * tests the row count first, then each column in order, its cell type before its length, and
 * returns at the first failure; quoted escapes the column name that goes into that message.
 */
#include "draftkit/objects/class_object/data_table.h"

#include <fmt/format.h>

namespace draftkit {
namespace {

// The name in double quotes, with quotes, backslashes and control characters written as
// backslash sequences, so that a damaged name cannot break the message apart.
std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", byte);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace

Result<void> DataTable::validate(const DataTable& table) {
  if (table.row_count < 0) {
    return std::unexpected(DxfError::invalid_format("negative DATATABLE row count"));
  }
  for (const DataTableColumn& column : table.columns) {
    // Only types 1 through 5 pass; 0, negatives, and 6 and above give NotImplemented.
    if (column.cell_type < 1 || column.cell_type > 5) {
      return std::unexpected(
          DxfError::not_implemented(fmt::format("DATATABLE cell type {}", column.cell_type)));
    }
    // row_count is known not to be negative here, so the cast keeps its value.
    if (column.values.size() != static_cast<std::size_t>(table.row_count)) {
      return std::unexpected(DxfError::invalid_format(
          fmt::format("DATATABLE column {} has {} rows, expected {}", quoted(column.name),
                      column.values.size(), table.row_count)));
    }
  }
  return {};
}

}  // namespace draftkit
