/*
 * Reads the TABLES section into the borrowed parts of a document. read_tables_section finds each
 * (0, "TABLE") followed by a code-2 name. read_named_table then builds a TableSpec with the record
 * name, the reader and references to the table's handle and its header copy. read_table loops over
 * the pairs: a (0, record name) goes to read_one_record, which turns extended-data recording on,
 * runs the reader, counts the record and files its extended data. Other pairs are table-level.
 * Unknown tables are skipped, and the end of the input ends every loop without an error.
 */
#include "draftkit/io/dxf/reader/tables/section.h"

#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/tables/records_readers.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {

namespace {

// One table kind: its record name, the reader of its records and where its handle goes.
struct TableSpec {
  // Compared exactly with the text of a code-0 pair. A code-0 pair with any other name is skipped,
  // and its pairs are then read as table-level pairs; the test's stray LTYPE record sets the layer
  // table's handle this way.
  std::string_view record_name;
  RecordReader read_record;
  // References into the target, so a table-level code 5 writes the table's handle and the header's
  // copy at once.
  Handle& table_handle;
  Handle& header_copy;
  bool is_layer = false;
  bool is_block_record = false;
};

void count_record(TablesTarget& target) {
  // Saturates at the largest value instead of wrapping around to 0.
  if (target.record_count != std::numeric_limits<std::uint64_t>::max()) ++target.record_count;
}

// The record protocol: recording on, the kind's reader, the count, the extended data filed.
Result<void> read_one_record(DxfStreamReader& stream, TablesTarget& target, RecordReader read_record) {
  // Must be on before the reader runs so the record's extended-data pairs are captured. On failure
  // it is turned off, and the record is neither counted nor filed.
  stream.record_xdata(true);
  RecordContext context;
  if (Result<void> read = read_record(stream, target, context); !read) {
    stream.record_xdata(false);
    return read;
  }
  count_record(target);
  // Only the DIMSTYLE reader decides the handle, for its 105 handle. Every other reader leaves the
  // choice to the recorder's first 5 or 105.
  if (context.handle_text_decided) {
    return store_recorded_xdata_under(stream, target.objects, target.record_extended_data,
                                      std::move(context.handle_text));
  }
  return store_recorded_xdata(stream, target.objects, target.record_extended_data);
}

// The table loop shared by every kind, from after the table-name pair to (0, "ENDTAB") or the end
// of the input.
Result<void> read_table(DxfStreamReader& stream, TablesTarget& target, const TableSpec& table_kind) {
  std::optional<Handle> layer_table_xdictionary;
  // Taken before any record is read, so finish_block_record_table can compare the header's handles
  // with what the records set.
  const BlockRecordTableStart block_start{target.header.MODEL_SPACE_BLOCK_HANDLE,
                                          target.header.PAPER_SPACE_BLOCK_HANDLE};
  // Runs both at ENDTAB and at the end of the input. The layer table's dictionary is filed under
  // the table handle as it stands then, so a code 5 read after the group still applies.
  const auto finish = [&] {
    if (table_kind.is_layer && layer_table_xdictionary) {
      target.extension_dictionaries.insert_or_assign(table_kind.table_handle, *layer_table_xdictionary);
    }
    if (table_kind.is_block_record) finish_block_record_table(target, block_start);
  };
  for (;;) {
    auto pair = stream.read_pair();
    if (!pair) return std::unexpected(std::move(pair.error()));
    if (!*pair) {
      finish();
      return {};
    }
    const DxfCodePair& current = **pair;
    const std::int32_t code = current.raw_code();
    if (code == 0) {
      if (current.text() == "ENDTAB") {
        finish();
        return {};
      }
      // Returning the error here stops the section. Records stored before it stay in the target.
      if (current.text() == table_kind.record_name) {
        if (Result<void> read = read_one_record(stream, target, table_kind.read_record); !read) return read;
      }
      continue;
    }
    if (code == 5) {
      // A handle that does not read leaves both copies unchanged. The test shows padded text such
      // as " 2 " read as 2 at this level.
      if (const auto handle = current.as_handle()) {
        table_kind.table_handle = Handle{*handle};
        table_kind.header_copy = Handle{*handle};
      }
      continue;
    }
    // Only the LAYER table keeps a table-level dictionary. read_xdictionary_group consumes the
    // group, and a later group replaces an earlier one. On other tables a code 102 falls through
    // and is ignored.
    if (table_kind.is_layer && code == 102 && trim_white_space(current.text()) == "{ACAD_XDICTIONARY") {
      auto dictionary = read_xdictionary_group(stream);
      if (!dictionary) return std::unexpected(std::move(dictionary.error()));
      if (*dictionary) layer_table_xdictionary = **dictionary;
    }
  }
}

// Drops a table this reader does not know, up to and including its (0, "ENDTAB").
Result<void> skip_table(DxfStreamReader& stream) {
  // Nothing of the table is stored, not even its handle. The end of the input also ends the skip.
  for (;;) {
    auto pair = stream.read_pair();
    if (!pair) return std::unexpected(std::move(pair.error()));
    if (!*pair) return {};
    if ((*pair)->raw_code() == 0 && (*pair)->text() == "ENDTAB") return {};
  }
}

// Names match exactly, so "layer" in lower case is skipped like any unknown table.
Result<void> read_named_table(DxfStreamReader& stream, TablesTarget& target, std::string_view name) {
  HeaderVariables& h = target.header;
  if (name == "LAYER") {
    return read_table(stream, target,
                      {"LAYER", read_layer_record, target.layers.handle, h.LAYER_CONTROL_HANDLE, true, false});
  }
  if (name == "LTYPE") {
    return read_table(stream, target,
                      {"LTYPE", read_line_type_record, target.line_types.handle, h.LINETYPE_CONTROL_HANDLE, false, false});
  }
  if (name == "STYLE") return read_style_entries(stream, target);
  if (name == "APPID") {
    return read_table(stream, target,
                      {"APPID", read_app_id_record, target.app_ids.handle, h.APPID_CONTROL_HANDLE, false, false});
  }
  if (name == "VPORT") return read_vport_entry(stream, target);
  if (name == "VIEW") {
    return read_table(stream, target, {"VIEW", read_view_record, target.views.handle, h.VIEW_CONTROL_HANDLE, false, false});
  }
  if (name == "UCS") {
    return read_table(stream, target, {"UCS", read_ucs_record, target.ucss.handle, h.UCS_CONTROL_HANDLE, false, false});
  }
  if (name == "DIMSTYLE") {
    return read_table(stream, target,
                      {"DIMSTYLE", read_dim_style_record, target.dim_styles.handle, h.DIMSTYLE_CONTROL_HANDLE, false, false});
  }
  if (name == "BLOCK_RECORD") {
    return read_table(stream, target,
                      {"BLOCK_RECORD", read_block_record_record, target.block_records.handle,
                       h.BLOCK_CONTROL_HANDLE, false, true});
  }
  return skip_table(stream);
}

}  // namespace

// The braces fill TablesTarget's reference members in declaration order, so this list must follow
// the struct's field order.
TablesTarget tables_target(CadDocument& document, std::uint64_t& record_count) {
  return TablesTarget{document.header,        document.layers,         document.line_types,
                      document.text_styles,   document.block_records,  document.dim_styles,
                      document.app_ids,       document.views,          document.vports,
                      document.ucss,          document.objects,        document.record_extended_data,
                      document.extension_dictionaries, document.reactor_lists, record_count};
}

Result<void> read_vport_entry(DxfStreamReader& stream, TablesTarget& target) {
  // Emptied first so the file's table fully replaces the document's default viewports; an empty
  // VPORT table leaves none.
  target.vports.clear();
  return read_table(stream, target,
                    {"VPORT", read_vport_record, target.vports.handle, target.header.VPORT_CONTROL_HANDLE, false, false});
}

Result<void> read_style_entries(DxfStreamReader& stream, TablesTarget& target) {
  return read_table(stream, target,
                    {"STYLE", read_style_record, target.text_styles.handle, target.header.STYLE_CONTROL_HANDLE, false, false});
}

Result<void> read_app_id_record(DxfStreamReader& stream, TablesTarget& target, RecordContext&) {
  AppId app_id;
  // A record with no code 2 replaces "ACAD". In the test, a record with handle text "G1" does that
  // and leaves its handle at 0.
  app_id.name = "ACAD";
  Result<void> read = for_each_record_pair(stream, [&](DxfCodePair& pair) -> Result<void> {
    if (pair.raw_code() == 2) {
      app_id.name = std::string(pair.text());
    } else if (pair.raw_code() == 5) {
      if (const auto h = table_value::handle(pair)) app_id.handle = *h;
    }
    return {};
  });
  if (!read) return read;
  target.app_ids.insert_or_replace(std::move(app_id));
  return {};
}

Result<void> read_tables_section(DxfStreamReader& stream, TablesTarget& target) {
  for (;;) {
    auto pair = stream.read_pair();
    if (!pair) return std::unexpected(std::move(pair.error()));
    if (!*pair) return {};
    // Pairs outside a table, and code-0 pairs other than TABLE and ENDSEC, are passed over.
    if ((*pair)->raw_code() != 0) continue;
    if ((*pair)->text() == "ENDSEC") return {};
    if ((*pair)->text() != "TABLE") continue;
    auto name = stream.read_pair();
    if (!name) return std::unexpected(std::move(name.error()));
    // The pair after TABLE is consumed even when it is not a name. The records of such a table are
    // then met at section level and dropped.
    if (!*name || (*name)->raw_code() != 2) continue;
    // The name may borrow from the stream's input; it is compared before any further read.
    if (Result<void> read = read_named_table(stream, target, (*name)->text()); !read) return read;
  }
}

}  // namespace draftkit::dxf
