/*
 * Reads a whole DXF drawing. read_with_stats builds the outcome document in place, then runs
 * SectionLoop over the stream. The loop looks for (0, SECTION) followed by (2, name), dispatches
 * on the name to the section readers, and stops at (0, EOF). In lenient mode it turns section and
 * stream failures into diagnostics and error notifications instead of failing. Counters,
 * diagnostics and the handles of records kept inside their parents gather in LoopState across all
 * sections. After the loop they go to finish_document and ReadStats, and the stored roundtrip data
 * is restored. read() keeps the document and drops the stats.
 */
#include "draftkit/io/dxf/reader/dxf_reader.h"

#include <array>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "draftkit/document/roundtrip_restores.h"
#include "draftkit/io/dxf/reader/acds_data_section.h"
#include "draftkit/io/dxf/reader/blocks_section.h"
#include "draftkit/io/dxf/reader/header_section.h"
#include "draftkit/io/dxf/reader/objects/readers.h"
#include "draftkit/io/dxf/reader/post_read.h"
#include "draftkit/io/dxf/reader/section_reader.h"
#include "draftkit/io/dxf/reader/tables/section.h"
#include "draftkit/io/read/read_diagnostic.h"
#include "draftkit/text/code_page.h"

namespace draftkit::dxf {

// Consumes pairs up to and including (0, ENDSEC). Running out of input also counts as success;
// only a stream error fails.
Result<void> skip_section(DxfStreamReader& stream) {
  for (;;) {
    auto next = stream.read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    if ((*next)->raw_code() == 0 && (*next)->text() == "ENDSEC") return {};
  }
}

// Pairs outside a CLASS record are skipped. Within a CLASS, fields are read until the next code-0
// pair, which is pushed back so the outer loop sees the next CLASS or ENDSEC. A class without a
// group 1 name is not added.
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
          // The break leaves the switch and reaches the break after it, which ends the field loop.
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

// What the section loop keeps besides the document.
struct LoopState {
  std::uint64_t records_read = 0;
  std::uint64_t sections_read = 0;
  std::uint64_t records_in_sections = 0;
  std::uint64_t failed_sections = 0;
  bool section_seen = false;
  bool end_marker_seen = false;
  ReadDiagnostics diagnostics;
  // The handles of the records kept inside their parents (vertices, attributes, sequence ends).
  std::vector<Handle> inner_handles;
};

enum class SectionKind : std::uint8_t { Header, Classes, Tables, Blocks, Entities, Objects, AcdsData, Thumbnail, Other };

// Matches are exact and case-sensitive; any other name is Other and gets skipped.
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

// Only these kinds advance sections_read and records_in_sections and set section_seen. HEADER,
// CLASSES, the thumbnail and unknown sections never do.
bool is_counted(SectionKind kind) noexcept {
  return kind == SectionKind::Tables || kind == SectionKind::Blocks || kind == SectionKind::Entities ||
         kind == SectionKind::Objects || kind == SectionKind::AcdsData;
}

class SectionLoop {
 public:
  SectionLoop(XDataRecorder& stream, CadDocument& document, bool lenient, std::size_t entity_hint,
              const EmbeddedEntityDecoder& embedded_decoder)
      : stream_(stream),
        document_(document),
        lenient_(lenient),
        entity_hint_(entity_hint),
        embedded_decoder_(embedded_decoder) {}

  LoopState& state() noexcept { return state_; }

  // Non-zero pairs, and code-0 pairs other than SECTION and EOF, are skipped between sections. A
  // SECTION whose next pair is not code 2 is ignored, and that pair is consumed with it. Reaching
  // (0, EOF) is the only successful way out, apart from the lenient failure paths.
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
      // run_section returns an error only when not lenient.
      if (auto done = run_section(name); !done) return done;
    }
  }

 private:
  // A stream error between sections: a diagnostic when lenient and something was read, else the
  // error itself. Either way the loop ends.
  Result<void> stream_failure(DxfError error, std::string_view code, ReadStage stage, std::string_view form) {
    // A failure before any record has been read fails the read even in lenient mode.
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
    // The diagnostic carries the stream's current file byte position; the same message is also
    // sent as an error notification.
    ReadDiagnostic diagnostic = ReadDiagnostic::at_file_byte(stream_, std::string(code), stage, message);
    diagnostic.section = std::move(section);
    push_read_diagnostic(state_.diagnostics, std::move(diagnostic));
    document_.notifications.notify(NotificationType::Error, std::move(message));
  }

  Result<void> run_section(const std::string& name) {
    const SectionKind kind = section_kind(name);
    // Taken before the switch, so that records_read - before is this section's own count.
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
        // The tables target is given records_read.
        TablesTarget target = tables_target(document_, state_.records_read);
        read = read_tables_section(stream_, target);
        break;
      }
      case SectionKind::Blocks: {
        SectionReader reader(stream_);
        reader.share_embedded_decoder(embedded_decoder_);
        reader.share_inner_handles(state_.inner_handles);
        read = read_blocks_section(reader, document_, &state_.diagnostics);
        // The counters saturate at their maximum instead of wrapping around.
        state_.records_read = saturating_add(state_.records_read, reader.record_count());
        break;
      }
      case SectionKind::Entities: {
        // The section's entities are listed in the model space: room for the expected count at
        // once, not a list regrown by doubling that ends with up to twice the room it needs.
        if (BlockRecord* model = document_.block_records.get_mut("*Model_Space");
            model != nullptr && model->entities.capacity() < entity_hint_) {
          model->entities.reserve(entity_hint_);
        }
        SectionReader reader(stream_);
        reader.share_embedded_decoder(embedded_decoder_);
        reader.set_entity_slabs(&slabs_);
        reader.share_inner_handles(state_.inner_handles);
        read = reader.read_entities_section(document_);
        state_.records_read = saturating_add(state_.records_read, reader.record_count());
        break;
      }
      case SectionKind::Objects: {
        SectionReader reader(stream_);
        reader.share_embedded_decoder(embedded_decoder_);
        reader.share_read_padding(padding_);
        read = read_objects_section(reader, document_);
        state_.records_read = saturating_add(state_.records_read, reader.record_count());
        break;
      }
      case SectionKind::AcdsData: {
        SectionReader reader(stream_);
        reader.share_embedded_decoder(embedded_decoder_);
        read = read_acds_data_section(reader, document_);
        // No record count is added here, so an ACDSDATA section adds nothing to
        // records_in_sections.
        break;
      }
      case SectionKind::Thumbnail:
        document_.notifications.notify(NotificationType::NotSupported, "THUMBNAILIMAGE section skipped");
        read = skip_section(stream_);
        break;
      default:
        // Unknown sections are skipped.
        read = skip_section(stream_);
        break;
    }
    if (is_counted(kind)) {
      ++state_.sections_read;
      state_.records_in_sections = saturating_add(state_.records_in_sections, state_.records_read - before);
      state_.section_seen = true;
    }
    if (read) return {};
    // In lenient mode, the failure is reported with the section's name and counted, and the rest
    // of the section is skipped.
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
  // The number of entities the document made room for.
  std::size_t entity_hint_;
  const EmbeddedEntityDecoder& embedded_decoder_;
  LoopState state_;
  // The memory of the entities of every ENTITIES section; a slab is mapped only when the first
  // entity needs one.
  SlabCursor slabs_;
  // The default-filled list entries of the whole read.
  ReadPadding padding_;
};

}  // namespace

Result<ReadOutcome> DxfReader::read_with_stats() && {
  // The encoding is set before the first pair is read, so every section is decoded with it.
  if (options_.code_page) {
    // Unicode and unknown names give no encoding: the stream keeps its own decoding.
    if (const auto encoding = encoding_from_code_page(*options_.code_page)) stream_.set_encoding(*encoding);
  }
  // The outcome is made first and filled where it stands, and only it is returned (so it is built
  // in the caller's place): moving a document costs an allocation for each of its containers.
  Result<ReadOutcome> outcome(std::in_place, ReadOutcome::NewDocument{});
  CadDocument& document = outcome->document;
  // The hint is capped at size_t max / 64 before it is used for reserving.
  const auto hint = static_cast<std::size_t>(
      std::min<std::uint64_t>(options_.entity_capacity_hint, std::numeric_limits<std::size_t>::max() / 64));
  document.entities.reserve(hint);
  document.entity_index.reserve(hint);
  // Taken from the fresh document before any section is read, and passed to finish_document
  // afterwards.
  const DefaultEntries defaults = default_entries(document);

  SectionLoop loop(stream_, document, options_.lenient, hint, options_.embedded_decoder);
  if (auto done = loop.run(); !done) {
    // The error is stored in the same outcome object that is returned, so only that object is ever
    // returned.
    outcome = std::unexpected(std::move(done.error()));
    return outcome;
  }
  LoopState& state = loop.state();

  finish_document(document, defaults, state.inner_handles);

  // In order: sections read, failed sections plus records in counted sections, all records read,
  // and failed sections.
  const std::array<std::uint64_t, 4> counters{
      state.sections_read, saturating_add(state.failed_sections, state.records_in_sections), state.records_read,
      state.failed_sections};
  const std::array<bool, 3> flags{options_.lenient, state.end_marker_seen, state.section_seen};
  outcome->stats = ReadStats::from_document(document, true, counters, flags, std::move(state.diagnostics));
  // document_text is moved into the document only when the options carry one.
  if (options_.document_text) document.reader_text = std::move(options_.document_text);
  restore_style_roundtrips(document);
  outcome->restore_roundtrips(options_.embedded_decoder);
  return outcome;
}

Result<CadDocument> DxfReader::read() && {
  auto outcome = std::move(*this).read_with_stats();
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  // The document is moved out of the outcome, and the stats are dropped.
  return std::move(outcome->document);
}

}  // namespace draftkit::dxf
