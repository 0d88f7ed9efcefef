#include "draftkit/io/dxf/reader/dxf_reader.h"

#include <array>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <fmt/format.h>

#include "draftkit/document/roundtrip_restores.h"
#include "draftkit/io/dxf/code_page.h"
#include "draftkit/io/dxf/reader/blocks_section.h"
#include "draftkit/io/dxf/reader/header_section.h"
#include "draftkit/io/dxf/reader/section_reader.h"
#include "draftkit/io/dxf/reader/tables_section.h"
#include "draftkit/io/read/read_diagnostic.h"

namespace draftkit::dxf {

Result<void> skip_section(DxfStreamReader& stream) {
  for (;;) {
    auto next = stream.read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    if ((*next)->raw_code() == 0 && (*next)->text() == "ENDSEC") return {};
  }
}

Result<void> read_classes_section(DxfStreamReader& stream, DxfClassCollection& classes) {
  for (;;) {
    auto next = stream.read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    if ((*next)->raw_code() != 0) continue;
    const std::string_view name = (*next)->text();
    if (name == "ENDSEC") return {};
    if (name != "CLASS") continue;

    DxfClass cls;
    cls.item_class_id = DxfClass::OBJECT_ITEM_CLASS_ID;
    for (;;) {
      auto field = stream.read_pair();
      if (!field) return std::unexpected(std::move(field.error()));
      if (!*field) break;
      DxfCodePair& pair = **field;
      switch (pair.raw_code()) {
        case 0:
          stream.push_back(std::move(pair));
          break;
        case 1:
          cls.dxf_name.assign(pair.text());
          continue;
        case 2:
          cls.class_name.assign(pair.text());
          continue;
        case 3:
          cls.application_name.assign(pair.text());
          continue;
        case 90:
          // The class keeps the low 16 bits of the flags.
          if (const auto v = pair_i32(pair)) cls.proxy_flags = static_cast<std::int16_t>(static_cast<std::uint16_t>(*v));
          continue;
        case 91:
          if (const auto v = pair_i32(pair)) cls.instance_count = *v;
          continue;
        case 280:
          if (const auto v = pair_i16(pair)) cls.was_a_proxy = *v != 0;
          continue;
        case 281:
          if (const auto v = pair_i16(pair)) {
            cls.is_an_entity = *v != 0;
            cls.item_class_id = cls.is_an_entity ? DxfClass::ENTITY_ITEM_CLASS_ID : DxfClass::OBJECT_ITEM_CLASS_ID;
          }
          continue;
        default:
          continue;
      }
      break;
    }
    if (!cls.dxf_name.empty()) classes.add_or_update(std::move(cls));
  }
}

namespace {

enum class TableId : std::uint8_t {
  Layers,
  LineTypes,
  TextStyles,
  DimStyles,
  AppIds,
  Views,
  VPorts,
  Ucss,
  VxTable,
  BlockRecords,
};

// Visits the ten tables in the order the post-read steps walk them.
template <class Doc, class F>
void for_each_table(Doc& document, F&& visit) {
  visit(TableId::Layers, document.layers);
  visit(TableId::LineTypes, document.line_types);
  visit(TableId::TextStyles, document.text_styles);
  visit(TableId::DimStyles, document.dim_styles);
  visit(TableId::AppIds, document.app_ids);
  visit(TableId::Views, document.views);
  visit(TableId::VPorts, document.vports);
  visit(TableId::Ucss, document.ucss);
  visit(TableId::VxTable, document.vx_table);
  visit(TableId::BlockRecords, document.block_records);
}

std::string entry_key(TableId table, std::string_view name) {
  std::string key(1, static_cast<char>(table));
  key.append(name);
  return key;
}

// (table, entry name as stored) to the handle the new document gave the entry.
using DefaultEntries = absl::flat_hash_map<std::string, Handle>;

DefaultEntries default_entries(const CadDocument& document) {
  DefaultEntries entries;
  for_each_table(document, [&](TableId table, const auto& records) {
    for (const auto& [key, record] : records) {
      if (record.handle.value != 0) entries.emplace(entry_key(table, record.name), record.handle);
    }
  });
  return entries;
}

void replace_handle(Handle& field, Handle from, Handle to) {
  if (field == from) field = to;
}

// Default entries whose handle a record of the file uses too get a fresh handle; the header's
// references to them follow.
void renumber_colliding_defaults(CadDocument& document, const DefaultEntries& defaults) {
  if (defaults.empty()) return;
  absl::flat_hash_map<std::uint64_t, std::uint32_t> uses;
  auto count = [&](Handle h) {
    if (h.value == 0) return;
    auto& n = uses[h.value];
    if (n < std::numeric_limits<std::uint32_t>::max()) ++n;
  };
  for_each_table(document, [&](TableId, const auto& records) {
    for (const auto& [key, record] : records) count(record.handle);
  });
  for (const auto& [key, record] : document.block_records) {
    count(record.block_begin);
    count(record.block_end);
  }
  for (const SharedEntity& entity : document.entities) {
    if (!entity) continue;
    if (entity->kind() == EntityKind::Block || entity->kind() == EntityKind::BlockEnd) continue;
    count(entity->handle());
  }
  for (const auto& [handle, object] : document.objects) count(handle);

  struct Collected {
    TableId table;
    std::string name;
    Handle old_handle;
  };
  std::vector<Collected> collected;
  for_each_table(document, [&](TableId table, const auto& records) {
    for (const auto& [key, record] : records) {
      if (record.handle.value == 0) continue;
      const auto it = defaults.find(entry_key(table, record.name));
      if (it == defaults.end() || it->second != record.handle) continue;
      const auto used = uses.find(record.handle.value);
      if (used != uses.end() && used->second > 1) collected.push_back({table, record.name, record.handle});
    }
  });

  HeaderVariables& header = document.header;
  for (const Collected& entry : collected) {
    const Handle fresh = document.allocate_handle();
    bool renamed = false;
    for_each_table(document, [&](TableId table, auto& records) {
      if (table != entry.table || renamed) return;
      if (auto* record = records.get_mut(entry.name)) {
        record->handle = fresh;
        renamed = true;
      }
    });
    const Handle old = entry.old_handle;
    switch (entry.table) {
      case TableId::Layers:
        replace_handle(header.CLAYER_HANDLE, old, fresh);
        break;
      case TableId::LineTypes:
        for (Handle* h : {&header.CELTYPE_HANDLE, &header.DIMLTYPE_HANDLE, &header.DIMLTEX1_HANDLE,
                          &header.DIMLTEX2_HANDLE, &header.BYLAYER_LINETYPE_HANDLE, &header.BYBLOCK_LINETYPE_HANDLE,
                          &header.CONTINUOUS_LINETYPE_HANDLE}) {
          replace_handle(*h, old, fresh);
        }
        break;
      case TableId::TextStyles:
        replace_handle(header.TEXTSTYLE_HANDLE, old, fresh);
        replace_handle(header.DIMTXSTY_HANDLE, old, fresh);
        document.dim_styles.for_each_mut([&](DimStyle& style) { replace_handle(style.dimtxsty, old, fresh); });
        break;
      case TableId::DimStyles:
        replace_handle(header.DIMSTYLE_HANDLE, old, fresh);
        break;
      case TableId::BlockRecords:
        replace_handle(header.MODEL_SPACE_BLOCK_HANDLE, old, fresh);
        replace_handle(header.PAPER_SPACE_BLOCK_HANDLE, old, fresh);
        break;
      default:
        break;
    }
  }
}

// Dimension styles whose text style names no text style take the one of their own name, if any.
void repair_dimension_text_styles(CadDocument& document) {
  absl::flat_hash_map<std::uint64_t, bool> text_styles;
  for (const auto& [key, style] : document.text_styles) text_styles.emplace(style.handle.value, true);
  document.dim_styles.for_each_mut([&](DimStyle& style) {
    if (style.dimtxsty.value == 0 || text_styles.contains(style.dimtxsty.value)) return;
    if (const TextStyle* named = document.text_styles.get(style.name)) style.dimtxsty = named->handle;
  });
}

// What the section loop keeps besides the document.
struct LoopState {
  std::uint64_t records_read = 0;
  std::uint64_t sections_read = 0;
  std::uint64_t records_in_sections = 0;
  std::uint64_t failed_sections = 0;
  bool section_seen = false;
  bool end_marker_seen = false;
  ReadDiagnostics diagnostics;
};

enum class SectionKind : std::uint8_t { Header, Classes, Tables, Blocks, Entities, Objects, AcdsData, Thumbnail, Other };

SectionKind section_kind(std::string_view name) noexcept {
  if (name == "HEADER") return SectionKind::Header;
  if (name == "CLASSES") return SectionKind::Classes;
  if (name == "TABLES") return SectionKind::Tables;
  if (name == "BLOCKS") return SectionKind::Blocks;
  if (name == "ENTITIES") return SectionKind::Entities;
  if (name == "OBJECTS") return SectionKind::Objects;
  if (name == "ACDSDATA") return SectionKind::AcdsData;
  if (name == "THUMBNAILIMAGE") return SectionKind::Thumbnail;
  return SectionKind::Other;
}

bool is_counted(SectionKind kind) noexcept {
  return kind == SectionKind::Tables || kind == SectionKind::Blocks || kind == SectionKind::Entities ||
         kind == SectionKind::Objects || kind == SectionKind::AcdsData;
}

class SectionLoop {
 public:
  SectionLoop(XDataRecorder& stream, CadDocument& document, bool lenient)
      : stream_(stream), document_(document), lenient_(lenient) {}

  LoopState& state() noexcept { return state_; }

  Result<void> run() {
    for (;;) {
      auto next = stream_.read_pair();
      if (!next) {
        return stream_failure(std::move(next.error()), "stream-read-failed", ReadStage::Records,
                              "Error reading drawing stream: {}");
      }
      if (!*next) {
        return end_failure("stream-ended-early", ReadStage::Records, "Drawing stream ended before the EOF marker",
                           "drawing stream ended before the EOF marker");
      }
      const DxfCodePair& pair = **next;
      if (pair.raw_code() != 0) continue;
      if (pair.text() == "EOF") {
        state_.end_marker_seen = true;
        return {};
      }
      if (pair.text() != "SECTION") continue;

      auto name_pair = stream_.read_pair();
      if (!name_pair) {
        return stream_failure(std::move(name_pair.error()), "section-name-read-failed", ReadStage::Sections,
                              "Error reading section name: {}");
      }
      if (!*name_pair) {
        return end_failure("section-name-missing", ReadStage::Sections, "Drawing stream ended before the section name",
                           "drawing stream ended before the section name");
      }
      if ((*name_pair)->raw_code() != 2) continue;
      const std::string name((*name_pair)->text());
      if (auto done = run_section(name); !done) return done;
    }
  }

 private:
  // A stream error between sections: a diagnostic when lenient and something was read, else the
  // error itself. Either way the loop ends.
  Result<void> stream_failure(DxfError error, std::string_view code, ReadStage stage, std::string_view form) {
    if (!lenient_ || state_.records_read == 0) return std::unexpected(std::move(error));
    report(code, stage, fmt::format(fmt::runtime(form), error.message()), std::nullopt);
    return {};
  }

  Result<void> end_failure(std::string_view code, ReadStage stage, std::string_view message,
                           std::string_view error_text) {
    if (!lenient_ || state_.records_read == 0) return std::unexpected(DxfError::parse(std::string(error_text)));
    report(code, stage, std::string(message), std::nullopt);
    return {};
  }

  void report(std::string_view code, ReadStage stage, std::string message, std::optional<std::string> section) {
    ReadDiagnostic diagnostic = ReadDiagnostic::at_file_byte(stream_, std::string(code), stage, message);
    diagnostic.section = std::move(section);
    push_read_diagnostic(state_.diagnostics, std::move(diagnostic));
    document_.notifications.notify(NotificationType::Error, std::move(message));
  }

  Result<void> run_section(const std::string& name) {
    const SectionKind kind = section_kind(name);
    const std::uint64_t before = state_.records_read;
    Result<void> read;
    switch (kind) {
      case SectionKind::Classes:
        read = read_classes_section(stream_, document_.classes);
        break;
      case SectionKind::Header:
        read = read_header_section(stream_, document_.header, document_.version);
        break;
      case SectionKind::Tables: {
        TablesTarget target = tables_target(document_, state_.records_read);
        read = read_tables_section(stream_, target);
        break;
      }
      case SectionKind::Blocks: {
        SectionReader reader(stream_);
        read = read_blocks_section(reader, document_);
        state_.records_read = saturating_add(state_.records_read, reader.record_count());
        break;
      }
      case SectionKind::Entities: {
        SectionReader reader(stream_);
        read = reader.read_entities_section(document_);
        state_.records_read = saturating_add(state_.records_read, reader.record_count());
        break;
      }
      case SectionKind::Thumbnail:
        document_.notifications.notify(NotificationType::NotSupported, "THUMBNAILIMAGE section skipped");
        read = skip_section(stream_);
        break;
      default:
        // OBJECTS and ACDSDATA are read to their end without being
        // interpreted yet; unknown sections are skipped.
        read = skip_section(stream_);
        break;
    }
    if (is_counted(kind)) {
      ++state_.sections_read;
      state_.records_in_sections = saturating_add(state_.records_in_sections, state_.records_read - before);
      state_.section_seen = true;
    }
    if (read) return {};
    if (!lenient_) return read;
    report("section-read-failed", ReadStage::Sections,
           fmt::format("Error reading {} section: {}", name, read.error().message()), name);
    ++state_.failed_sections;
    (void)skip_section(stream_);
    return {};
  }

  XDataRecorder& stream_;
  CadDocument& document_;
  bool lenient_;
  LoopState state_;
};

}  // namespace

Result<ReadOutcome> DxfReader::read_with_stats() && {
  if (options_.code_page) {
    // Unicode names give no encoding: the stream's own UTF-8 decoding stays.
    if (const auto encoding = encoding_from_code_page(*options_.code_page)) stream_.set_encoding(*encoding);
  }
  CadDocument document = CadDocument::create();
  const auto hint = static_cast<std::size_t>(
      std::min<std::uint64_t>(options_.entity_capacity_hint, std::numeric_limits<std::size_t>::max() / 64));
  document.entities.reserve(hint);
  document.entity_index.reserve(hint);
  const DefaultEntries defaults = default_entries(document);

  SectionLoop loop(stream_, document, options_.lenient);
  if (auto done = loop.run(); !done) return std::unexpected(std::move(done.error()));
  LoopState& state = loop.state();

  document.recompute_next_handle();
  renumber_colliding_defaults(document, defaults);
  document.resolve_references();
  repair_dimension_text_styles(document);
  document.ensure_model_layout();

  const std::array<std::uint64_t, 4> counters{
      state.sections_read, saturating_add(state.failed_sections, state.records_in_sections), state.records_read,
      state.failed_sections};
  const std::array<bool, 3> flags{options_.lenient, state.end_marker_seen, state.section_seen};
  ReadStats stats = ReadStats::from_document(document, true, counters, flags, std::move(state.diagnostics));
  if (options_.document_text) document.reader_text = std::move(options_.document_text);
  restore_table_style_roundtrip(document);
  return ReadOutcome::create(std::move(document), std::move(stats));
}

Result<CadDocument> DxfReader::read() && {
  auto outcome = std::move(*this).read_with_stats();
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  return std::move(outcome->document);
}

}  // namespace draftkit::dxf
