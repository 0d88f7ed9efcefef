/*
 * Turns an AC1009 binary drawing into AC1009 DXF text and then into a CadDocument. write_r12_text
 * validates the header, then reads only the 32-byte names of all table records so that layers can
 * find their line types by index. It then decodes the full table records, numbers bare anonymous
 * block names and decodes the entity, blocks and extras sections against the name lists. Finally
 * it names block definitions from the offsets that table records hold and serialises everything as
 * text. read_document parses that text with the DXF reader and then replaces the parsed header
 * variables with the binary ones, keeping only the handles in kCarriedHandles.
 */
#include "draftkit/io/dwg/r12/r12_reader.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "draftkit/io/dwg/r12/r12_entities.h"
#include "draftkit/io/dwg/r12/r12_header.h"
#include "draftkit/io/dwg/r12/r12_tables.h"
#include "draftkit/io/dxf/reader/dxf_reader.h"
#include "draftkit/io/dxf/reader/text_reader.h"
#include "draftkit/io/dxf/reader/xdata_recorder.h"

namespace draftkit::dwg::r12 {

namespace {

// Keeps a value on one line of the text: a caret becomes "^ ", LF becomes "^J" and CR becomes
// "^M". For example, "a^b" followed by a newline gives "a^ b^J".
void append_value(std::string& out, std::string_view value) {
  for (char c : value) {
    switch (c) {
      case '^': out += "^ "; break;
      case '\n': out += "^J"; break;
      case '\r': out += "^M"; break;
      default: out += c; break;
    }
  }
}

// Writes group code 0 with the record's name, then each pair as a code line and a value line, in
// the pairs' order.
void append_record(std::string& out, const EntityRecord& record) {
  out += "0\n";
  out += record.name;
  out += '\n';
  for (const auto& [code, value] : record.pairs) {
    out += int_text(code);
    out += '\n';
    append_value(out, value);
    out += '\n';
  }
}

// The handles the DXF read gave the document (root dictionary, block records, table controls,
// current records): the binary header has none of them, so they survive its replacement.
constexpr Handle HeaderVariables::* kCarriedHandles[] = {
    &HeaderVariables::UCSORTHOREF_HANDLE,
    &HeaderVariables::PUCSORTHOREF_HANDLE,
    &HeaderVariables::CLAYER_HANDLE,
    &HeaderVariables::TEXTSTYLE_HANDLE,
    &HeaderVariables::CELTYPE_HANDLE,
    &HeaderVariables::DIMSTYLE_HANDLE,
    &HeaderVariables::CMLSTYLE_HANDLE,
    &HeaderVariables::CMATERIAL_HANDLE,
    &HeaderVariables::DIMTXSTY_HANDLE,
    &HeaderVariables::DIMLTYPE_HANDLE,
    &HeaderVariables::DIMLTEX1_HANDLE,
    &HeaderVariables::DIMLTEX2_HANDLE,
    &HeaderVariables::BLOCK_CONTROL_HANDLE,
    &HeaderVariables::LAYER_CONTROL_HANDLE,
    &HeaderVariables::STYLE_CONTROL_HANDLE,
    &HeaderVariables::LINETYPE_CONTROL_HANDLE,
    &HeaderVariables::VIEW_CONTROL_HANDLE,
    &HeaderVariables::UCS_CONTROL_HANDLE,
    &HeaderVariables::VPORT_CONTROL_HANDLE,
    &HeaderVariables::APPID_CONTROL_HANDLE,
    &HeaderVariables::DIMSTYLE_CONTROL_HANDLE,
    &HeaderVariables::VX_CONTROL_HANDLE,
    &HeaderVariables::CURRENT_VIEWPORT_HANDLE,
    &HeaderVariables::NAMED_OBJECTS_DICTIONARY_HANDLE,
    &HeaderVariables::ACAD_GROUP_HANDLE,
    &HeaderVariables::ACAD_MLINESTYLE_HANDLE,
    &HeaderVariables::ACAD_LAYOUT_HANDLE,
    &HeaderVariables::ACAD_PLOTSETTINGS_HANDLE,
    &HeaderVariables::ACAD_PLOTSTYLENAME_HANDLE,
    &HeaderVariables::ACAD_MATERIAL_HANDLE,
    &HeaderVariables::ACAD_COLOR_HANDLE,
    &HeaderVariables::ACAD_VISUALSTYLE_HANDLE,
    &HeaderVariables::MODEL_SPACE_BLOCK_HANDLE,
    &HeaderVariables::PAPER_SPACE_BLOCK_HANDLE,
    &HeaderVariables::BYLAYER_LINETYPE_HANDLE,
    &HeaderVariables::BYBLOCK_LINETYPE_HANDLE,
    &HeaderVariables::CONTINUOUS_LINETYPE_HANDLE,
};

// Anonymous blocks are stored as "*D", "*X", "*U", … without the number that tells them apart;
// every dimension's "*D" block would otherwise be the same block. Each takes its table index.
void number_anonymous_blocks(std::vector<EntityRecord>& block_table) {
  // Only the first code-2 pair of a record is examined. A bare name is '*' plus one ASCII letter,
  // so "*D" at index 3 becomes "*D3", while "*D3" and "*MODEL_SPACE" are left alone.
  for (std::size_t i = 0; i < block_table.size(); ++i) {
    for (auto& [code, value] : block_table[i].pairs) {
      if (code != 2) continue;
      const bool bare = value.size() == 2 && value[0] == '*' &&
                        ((value[1] >= 'A' && value[1] <= 'Z') || (value[1] >= 'a' && value[1] <= 'z'));
      if (bare) value += int_text(static_cast<std::int64_t>(i));
      break;
    }
  }
}

// Inserts and dimensions name their block by table index, and a table record finds its
// definition by the definition's offset in the blocks section (its 90 value, low 30 bits). The
// BLOCK entity itself may carry no name, or the bare anonymous one: it takes the name of the
// record that points at it, which is the name the references use. An offset that no record, or
// more than one, claims leaves the entity's own name.
void name_block_definitions(std::vector<EntityRecord>& blocks, std::span<const std::uint32_t> offsets,
                            const std::vector<EntityRecord>& block_table,
                            const std::vector<std::string>& block_names) {
  std::map<std::uint32_t, std::size_t> owner;  // definition offset -> table index
  // Offsets claimed by two or more records. try_emplace keeps the first claimant in owner, so
  // shared has to be checked before owner is looked up.
  std::set<std::uint32_t> shared;
  for (std::size_t i = 0; i < block_table.size() && i < block_names.size(); ++i) {
    for (const auto& [code, value] : block_table[i].pairs) {
      if (code != 90) continue;
      // Only the first 90 value counts, and it must be an unsigned decimal number with nothing
      // after it, or the record claims nothing. "1073741856" gives offset 32 after masking.
      std::uint64_t stored = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), stored);
      if (error != std::errc{} || end != value.data() + value.size()) break;
      const auto offset = static_cast<std::uint32_t>(stored & 0x3FFFFFFFu);
      if (!owner.try_emplace(offset, i).second) shared.insert(offset);
      break;
    }
  }
  // Blocks and offsets are paired by index, up to the shorter of the two.
  for (std::size_t k = 0; k < blocks.size() && k < offsets.size(); ++k) {
    EntityRecord& block = blocks[k];
    if (block.name != "BLOCK" || shared.contains(offsets[k])) continue;
    const auto found = owner.find(offsets[k]);
    if (found == owner.end()) continue;
    const std::string& name = block_names[found->second];
    // Only the first code-2 pair is replaced; if there is none, the name is added at the end.
    auto named = std::find_if(block.pairs.begin(), block.pairs.end(),
                              [](const auto& pair) { return pair.first == 2; });
    if (named != block.pairs.end()) {
      named->second = name;
    } else {
      block.add(2, name);
    }
  }
}

}  // namespace

void write_record_section(std::string& out, std::string_view section,
                          const std::vector<EntityRecord>& records) {
  // Each section is group 0 SECTION, then group 2 with the section name, then the records, closed
  // by ENDSEC.
  out += "0\nSECTION\n2\n";
  out += section;
  out += '\n';
  for (const EntityRecord& record : records) append_record(out, record);
  out += "0\nENDSEC\n";
}

std::string write_dxf_text(const std::vector<EntityRecord>& entities,
                           const std::vector<EntityRecord>& blocks, const R12Tables& tables) {
  std::string out;
  // The header section carries only $ACADVER; read_document puts the binary header variables in
  // place afterwards.
  out += "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n";
  out += "0\nSECTION\n2\nTABLES\n";
  for (std::size_t i = 0; i < tables.size(); ++i) {
    // Empty tables are left out, and each written table's 70 value is its record count.
    if (tables[i].empty()) continue;
    out += "0\nTABLE\n2\n";
    out += R12_TABLE_NAMES[i];
    out += "\n70\n";
    out += int_text(static_cast<std::int64_t>(tables[i].size()));
    out += '\n';
    for (const EntityRecord& record : tables[i]) append_record(out, record);
    out += "0\nENDTAB\n";
  }
  out += "0\nENDSEC\n";
  // ENTITIES is always written, even when empty; BLOCKS is written only when there are
  // definitions.
  write_record_section(out, "ENTITIES", entities);
  if (!blocks.empty()) write_record_section(out, "BLOCKS", blocks);
  out += "0\nEOF\n";
  return out;
}

// A record with no code-2 pair still gets an empty name, so a position in the list always equals
// the table index that references use.
std::vector<std::string> record_names(const R12Tables& tables, std::size_t table) {
  std::vector<std::string> names;
  names.reserve(tables[table].size());
  for (const EntityRecord& record : tables[table]) {
    std::string name;
    for (const auto& [code, value] : record.pairs) {
      if (code == 2) {
        name = value;
        break;
      }
    }
    names.push_back(std::move(name));
  }
  return names;
}

R12NameLists collect_name_lists(const R12Tables& tables) {
  R12NameLists names;
  names.layers = record_names(tables, kLayerTable);
  names.line_types = record_names(tables, kLtypeTable);
  names.text_styles = record_names(tables, kStyleTable);
  names.blocks = record_names(tables, kBlockTable);
  names.dim_styles = record_names(tables, kDimStyleTable);
  names.app_ids = record_names(tables, kAppIdTable);
  return names;
}

// Only an empty list gets a default, so a reference to index 0 finds a name even when the table
// had no records.
void fill_default_names(R12NameLists& names) {
  auto fill = [](std::vector<std::string>& list, const char* name) {
    if (list.empty()) list.emplace_back(name);
  };
  fill(names.layers, "0");
  fill(names.line_types, "CONTINUOUS");
  fill(names.text_styles, "STANDARD");
  fill(names.blocks, "*MODEL_SPACE");
  fill(names.dim_styles, "STANDARD");
  fill(names.app_ids, "ACAD");
}

Result<R12Text> write_r12_text(std::span<const std::uint8_t> file) {
  auto header = read_header(file);
  if (!header) return std::unexpected(header.error());
  const std::string& code_page = header->header.DWGCODEPAGE;
  const dxf::LegacyEncoding encoding = encoding_for_code_page(code_page);

  // Names first: a layer refers to its line type by index, whatever the table order.
  R12Tables named;
  for (std::size_t i = 0; i < named.size(); ++i) {
    const R12TableDescriptor& table = header->tables[i];
    auto bytes = table_bytes(file, table);
    if (!bytes) return std::unexpected(bytes.error());
    // A table with no records adds nothing, and its prepass name list stays empty.
    if (table.record_count == 0) continue;
    // Each record must be longer than 36 bytes; the name is read from the 32 bytes after the
    // record's first byte.
    if (table.record_size <= 36) {
      return std::unexpected(
          invalid(fmt::format("Invalid AC1009 {} record size", R12_TABLE_NAMES[i])));
    }
    for (std::size_t r = 0; r < table.record_count; ++r) {
      const auto field = bytes->subspan(r * table.record_size + 1, 32);
      EntityRecord record{std::string(R12_TABLE_NAMES[i]), {}};
      record.add(2, fixed_text(field, encoding, false));
      named[i].push_back(std::move(record));
    }
  }
  const R12NameLists prepass = collect_name_lists(named);

  R12Tables tables;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const R12TableDescriptor& table = header->tables[i];
    auto bytes = table_bytes(file, table);
    if (!bytes) return std::unexpected(bytes.error());
    // Full records are read with the prepass line type names, so a layer can name its line type
    // whichever table comes first.
    auto records = read_r12_table(R12_TABLE_NAMES[i], *bytes, table.record_size,
                                  table.record_count, prepass.line_types, code_page);
    if (!records) return std::unexpected(records.error());
    tables[i] = std::move(*records);
  }
  // This runs before the name lists are collected, so references and definitions agree on the
  // numbered names.
  number_anonymous_blocks(tables[kBlockTable]);
  R12NameLists names = collect_name_lists(tables);
  fill_default_names(names);

  // The entity size is end minus start; read_header already rejected an end below the start.
  auto entities = read_entity_section(file, header->entities_start,
                                      header->entities_end - header->entities_start, 18,
                                      kEntitiesSentinels, names, code_page);
  if (!entities) return std::unexpected(entities.error());
  std::vector<EntityRecord> blocks;
  // Blocks are read only for a nonzero size. offsets receives each record's offset, and
  // name_block_definitions uses it to find each definition's name.
  if (header->blocks_size != 0) {
    std::vector<std::uint32_t> offsets;
    auto read = read_entity_section(file, header->blocks_start, header->blocks_size, 16,
                                    kBlocksSentinels, names, code_page, &offsets);
    if (!read) return std::unexpected(read.error());
    blocks = std::move(*read);
    name_block_definitions(blocks, offsets, tables[kBlockTable], names.blocks);
  }
  if (header->extras_size != 0) {
    auto extras = read_entity_section(file, header->extras_start, header->extras_size, 16,
                                      kExtrasSentinels, names, code_page);
    if (!extras) return std::unexpected(extras.error());
    // Extras are appended after the entities, so they are written into the ENTITIES section.
    entities->insert(entities->end(), std::make_move_iterator(extras->begin()),
                     std::make_move_iterator(extras->end()));
  }

  return R12Text{std::move(*header), write_dxf_text(*entities, blocks, tables)};
}

Result<CadDocument> read_document(std::span<const std::uint8_t> file) {
  auto written = write_r12_text(file);
  if (!written) return std::unexpected(written.error());
  R12Header& header = written->header;
  std::string& text = written->text;
  dxf::DxfReaderOptions options;
  // The capacity hint is taken from the text length before the text is moved into the reader.
  options.entity_capacity_hint = dxf::entity_capacity_hint_for(text.size());
  dxf::DxfReader reader(dxf::XDataRecorder(dxf::DxfTextReader(std::move(text))), options);
  auto outcome = std::move(reader).read_with_stats();
  if (!outcome) return std::unexpected(outcome.error());

  CadDocument document = std::move(outcome->document);
  HeaderVariables variables = std::move(header.header);
  // These handles come from the parsed document; every other variable comes from the binary
  // header.
  for (Handle HeaderVariables::* field : kCarriedHandles) {
    variables.*field = document.header.*field;
  }
  document.header = std::move(variables);
  document.version = DxfVersion::AC1009;
  document.source_version = document.version.byte();
  // Byte 11 of the file, as read_header stored it.
  document.maintenance_version = header.maintenance_release;
  return document;
}

}  // namespace draftkit::dwg::r12
