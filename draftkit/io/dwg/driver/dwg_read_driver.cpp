#include "draftkit/io/dwg/driver/dwg_read_driver.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "draftkit/document/roundtrip_restores.h"
#include "draftkit/entities/entity_type.h"
#include "draftkit/io/dwg/builder/builder_entry.h"
#include "draftkit/io/dwg/dwg_stream_readers/classes_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/handle_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/header_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/entities/embedded.h"
#include "draftkit/io/dwg/dwg_template.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/io/dwg/file_header_reader.h"
#include "draftkit/io/dwg/perf_log.h"
#include "draftkit/io/dwg/preview.h"
#include "draftkit/io/dwg/r12/r12_reader.h"
#include "draftkit/io/dwg/summary_info.h"
#include "draftkit/io/dwg/thread_pool.h"
#include "draftkit/types/byte_cursor.h"
#include "draftkit/types/utf8.h"

namespace draftkit::dwg {

void report_read_error(NotificationCollection& notifications, ReadDiagnostics& diagnostics,
                       std::string_view code, ReadStage severity,
                       std::optional<std::string_view> section, std::string message) {
  notifications.notify(NotificationType::Error, message);
  ReadDiagnostic diagnostic(std::string(code), severity, std::move(message));
  if (section) diagnostic.section = std::string(*section);
  push_read_diagnostic(diagnostics, std::move(diagnostic));
}

std::optional<PreviewBytes> locate_preview(std::span<const std::uint8_t> file,
                                           std::uint32_t preview_address) {
  // The stored address is signed: 0 and negative values mean there is no preview.
  const auto signed_address = static_cast<std::int32_t>(preview_address);
  if (signed_address <= 0) return std::nullopt;
  const auto start = static_cast<std::uint64_t>(signed_address);
  if (start > file.size() || file.size() - start < 20) return std::nullopt;
  const std::uint8_t* head = file.data() + start;
  if (std::memcmp(head, kPreviewSentinel, sizeof kPreviewSentinel) != 0) return std::nullopt;
  const std::uint64_t size = ByteCursor(file, static_cast<std::size_t>(start) + 16).u32();
  if (size < 1 || size > kMaxPreviewSize) return std::nullopt;
  const std::uint64_t total = size + 36;  // start sentinel, size, data, end sentinel
  if (file.size() - start < total) return std::nullopt;
  return PreviewBytes{file.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(total)),
                      start};
}

namespace {

using Clock = std::chrono::steady_clock;

void report_progress(const ProgressCallback& progress, std::uint16_t value) {
  if (progress && *progress) (*progress)(value);
}

// Entities as the statistics count them: BLOCK and ENDBLK are not drawing content.
std::uint64_t drawing_entity_count(const CadDocument& document) {
  std::uint64_t count = 0;
  for (const SharedEntity& slot : document.entities) {
    if (!slot) continue;
    const EntityKind kind = slot->kind();
    if (kind != EntityKind::Block && kind != EntityKind::BlockEnd) ++count;
  }
  return count;
}

// Offsets relative to the objects section. A base the subtraction cannot take (a damaged
// header) saturates instead of wrapping; such an offset never names a record.
void rebase_object_map(DwgObjectMap& map, std::int64_t base) {
  if (base == 0) return;
  for (auto& [handle, offset] : map) {
    std::int64_t rebased = 0;
    if (__builtin_sub_overflow(offset, base, &rebased)) {
      rebased = base > 0 ? std::numeric_limits<std::int64_t>::min()
                         : std::numeric_limits<std::int64_t>::max();
    }
    offset = rebased;
  }
}

// The file-header failure path: in failsafe mode the default document, reported as an empty
// drawing; otherwise the error.
Result<ReadOutcome> file_header_failed(DwgReader& reader, ReadDiagnostics diagnostics,
                                       const DxfError& error) {
  if (!reader.failsafe) return std::unexpected(error);
  report_read_error(reader.notifications, diagnostics, "file-header-read-failed",
                    ReadStage::FileHeader, std::nullopt,
                    "Failsafe: file header read failed, returning partial document: " +
                        error.message());
  CadDocument document = CadDocument::create();
  document.notifications.extend(std::exchange(reader.notifications, {}));
  ReadStats stats = ReadStats::from_document(document, false, {0, 0, 0, 0}, {false, true, false},
                                             std::move(diagnostics));
  return ReadOutcome::create(std::move(document), std::move(stats),
                             object_reader::entities::dwg_embedded_entity_decoder());
}

Result<ReadOutcome> read_r12(DwgReader& reader) {
  // The R12 reader takes the whole file.
  reader.seek(0);
  auto all = reader.read_bytes(reader.size());
  if (!all) return std::unexpected(std::move(all.error()));
  auto document = r12::read_document(*all);
  if (!document) return std::unexpected(std::move(document.error()));
  report_progress(reader.progress, kProgressDone);
  const std::uint64_t entities = drawing_entity_count(*document);
  ReadStats stats = ReadStats::from_document(*document, false, {1, entities, entities, 0},
                                             {true, false, true}, {});
  return ReadOutcome::create(std::move(*document), std::move(stats),
                             object_reader::entities::dwg_embedded_entity_decoder());
}

}  // namespace

Result<ReadOutcome> DwgReader::read() {
  const PerfLog perf;
  const Clock::time_point start_time = Clock::now();
  ReadDiagnostics diagnostics;
  report_progress(progress, kProgressStart);

  seek(0);
  if (size() < 6) {
    cursor = size();
    return std::unexpected(unexpected_end());
  }
  const std::span<const std::uint8_t> release_bytes(data.data(), 6);
  if (std::memcmp(release_bytes.data(), "AC1009", 6) == 0 ||
      std::memcmp(release_bytes.data(), "AD1009", 6) == 0) {
    return read_r12(*this);
  }

  // A drawing under a megabyte reads in a few milliseconds, less than the pool's threads take to
  // start and wake: its sections and passes run on this thread. For a larger one the pool's
  // threads are started here, so the first section that shares its pages out does not wait for
  // them; the read returns only once that set-up has ended (a read shorter than it would
  // otherwise leave it running into the caller's exit).
  std::optional<SerialScope> serial;
  if (size() < kPoolMinFileBytes) {
    serial.emplace();
  } else {
    start_pool();
  }
  struct PoolStartWait {
    ~PoolStartWait() { wait_for_pool(); }
  } const pool_start_wait;

  // Release and file header.
  const Clock::time_point header_time = Clock::now();
  auto release_read = read_bytes(6);
  if (!release_read) return std::unexpected(std::move(release_read.error()));
  const std::string version_text = utf8_lossy(*release_read);
  const std::optional<DwgVersion> family = DwgVersion::from_version_string(version_text);
  if (!family) {
    return file_header_failed(*this, std::move(diagnostics),
                              DxfError::unsupported_version(version_text));
  }
  notify(NotificationType::Warning,
         fmt::format("Reading DWG file version: {} ({})", version_text, *family));

  DwgFileHeader file_header;
  file_header.version_text = version_text;
  file_header.version = *family;
  if (auto header_read = read_file_header(*this, file_header); !header_read) {
    return file_header_failed(*this, std::move(diagnostics), header_read.error());
  }
  perf.line("[perf] dwg-read header={:.1f}ms sections={} pages={}", perf_millis(header_time),
            file_header.sections.size(), file_header.page_map.size());

  // The document, in the file's release.
  const DxfVersion release = DxfVersion::parse(version_text).value_or(DxfVersion::Unknown);
  report_progress(progress, kProgressDocument);
  CadDocument document = CadDocument::create();
  document.version = release;
  document.source_version = release.byte();
  const std::uint8_t maintenance = file_header.maintenance_version;
  document.maintenance_version = maintenance;
  const dxf::LegacyEncoding encoding = dxf::encoding_from_dwg_code_page(file_header.code_page);

  // Classes.
  {
    constexpr std::string_view kSection = "AcDb:Classes";
    auto section = get_section_buffer(kSection, file_header);
    if (!section) {
      report_read_error(notifications, diagnostics, "classes-extract-failed", ReadStage::Classes,
                        kSection,
                        "Failed to extract classes section: " + section.error().message());
    } else if (auto classes = read_classes_section_data(*section, release, maintenance, encoding);
               !classes) {
      report_read_error(notifications, diagnostics, "classes-decode-failed", ReadStage::Classes,
                        kSection, "Failed to read classes: " + classes.error().message());
    } else {
      document.classes = std::move(*classes);
    }
  }
  report_progress(progress, kProgressClasses);

  // Header variables; the code page always comes from the file header.
  {
    constexpr std::string_view kSection = "AcDb:Header";
    auto section = get_section_buffer(kSection, file_header);
    if (!section) {
      report_read_error(notifications, diagnostics, "header-extract-failed", ReadStage::Header,
                        kSection,
                        "Failed to extract header section: " + section.error().message());
    } else if (auto header = read_header_section_data(*section, release, maintenance, encoding);
               !header) {
      if (!failsafe) return std::unexpected(std::move(header.error()));
      report_read_error(notifications, diagnostics, "header-decode-failed", ReadStage::Header,
                        kSection, "Failed to read header: " + header.error().message());
    } else {
      document.header = std::move(*header);
    }
    document.header.DWGCODEPAGE = std::string(dxf::dwg_code_page_name(file_header.code_page));
  }

  // Template: the measurement system; a missing section is normal.
  {
    constexpr std::string_view kSection = "AcDb:Template";
    if (auto section = get_section_buffer(kSection, file_header)) {
      if (auto measurement = parse_template(*section, release)) {
        document.header.MEASUREMENT = *measurement;
      } else {
        if (!failsafe) return std::unexpected(std::move(measurement.error()));
        report_read_error(notifications, diagnostics, "template-decode-failed", ReadStage::Header,
                          kSection, measurement.error().message());
      }
    }
  }
  report_progress(progress, kProgressHeader);

  // Object map, with offsets relative to the objects section.
  std::uint64_t sections_fetched = 0;
  DwgObjectMap object_map;
  std::uint64_t handle_count = 0;  // the map's entries (the build takes the map over)
  {
    constexpr std::string_view kSection = "AcDb:Handles";
    auto section = get_section_buffer(kSection, file_header);
    if (!section) {
      report_read_error(notifications, diagnostics, "handles-extract-failed", ReadStage::Handles,
                        kSection,
                        "Failed to extract handles section: " + section.error().message());
    } else {
      ++sections_fetched;
      // The object-map decoder never fails: a damaged map ends with what was read. A map with
      // no entry at all, though, skips the objects stage below, so it is reported: without it
      // a drawing that lost every record would read like an empty one.
      object_map = read_handles(*section);
      rebase_object_map(object_map, file_header.object_section_base);
      handle_count = object_map.size();
      if (object_map.empty()) {
        report_read_error(notifications, diagnostics, "handles-decode-failed", ReadStage::Handles,
                          kSection, "Failed to read handles: the object map has no entries");
      }
    }
  }
  report_progress(progress, kProgressObjects);
  const Clock::time_point objects_time = Clock::now();

  // Objects section, handed to the document builder.
  DwgBuildResult build;
  bool reader_built = false;  // the object reader was made from the section
  if (!object_map.empty()) {
    constexpr std::string_view kSection = "AcDb:AcDbObjects";
    auto section = get_section_buffer(kSection, file_header);
    if (!section) {
      report_read_error(notifications, diagnostics, "objects-extract-failed", ReadStage::Objects,
                        kSection,
                        "Failed to extract objects section: " + section.error().message());
    } else {
      ++sections_fetched;
      auto built = build_document_objects(document, std::move(*section), release,
                                          std::move(object_map), encoding, failsafe, progress);
      if (!built) {
        report_read_error(notifications, diagnostics, "objects-init-failed", ReadStage::Objects,
                          kSection, "Failed to init object reader: " + built.error().message());
      } else {
        build = std::move(*built);
        reader_built = true;
        if (build.skipped > 0 && !failsafe) {
          return std::unexpected(DxfError::parse(build.diagnostics.empty()
                                                     ? std::string("Invalid DWG object records")
                                                     : build.diagnostics.front().message));
        }
        // The builder's list was bounded on its own; it is appended whole.
        diagnostics.insert(diagnostics.end(), std::make_move_iterator(build.diagnostics.begin()),
                           std::make_move_iterator(build.diagnostics.end()));
        build.diagnostics.clear();
        notifications.extend(std::exchange(build.notifications, {}));
      }
    }
  }
  report_progress(progress, kProgressObjectsDone);
  if (perf.on()) {
    perf.line("[perf] dwg-read objects={:.1f}ms handles={} entities={} objects={}",
              perf_millis(objects_time), handle_count, drawing_entity_count(document),
              document.objects.size());
  }

  // Solid-model data store; it may be missing without a message.
  if (auto section = get_section_buffer("AcDb:AcDsPrototype_1b", file_header)) {
    apply_data_store(document, std::move(*section));
  }
  report_progress(progress, kProgressDataStore);

  // Preview: only a well-formed block at the preview address replaces the document's.
  if (auto located = locate_preview(data, file_header.preview_address)) {
    cursor = located->address + located->bytes.size();
    document.preview.reset();
    if (auto image = parse_preview(located->bytes, located->address)) {
      document.preview = std::move(*image);
    }
  }

  document.reader_text = source_text;

  decode_field_xdata(document);
  decode_block_units_xdata(document);
  restore_style_roundtrips(document);

  // Summary information; it may be missing without a message.
  if (auto section = get_section_buffer("AcDb:SummaryInfo", file_header)) {
    const bool wide = *family == DwgVersion::AC21 || *family == DwgVersion::AC24;
    document.summary_info = parse_summary_info(*section, wide, encoding);
  }

  if (*family == DwgVersion::AC12 || *family == DwgVersion::AC15) {
    recover_roundtrip_gradients(document);
    recover_mtext_bg_roundtrip(document);
  }

  document.notifications.extend(std::exchange(notifications, {}));
  if (perf.on()) {
    perf.line("[perf] dwg-read total={:.1f}ms entities={} objects={} classes={}",
              perf_millis(start_time), drawing_entity_count(document), document.objects.size(),
              document.classes.len());
  }
  report_progress(progress, kProgressDone);

  const std::array<std::uint64_t, 4> counts{sections_fetched, handle_count, build.decoded,
                                            build.skipped};
  const std::array<bool, 3> flags{reader_built, failsafe, true};
  ReadStats stats =
      ReadStats::from_document(document, false, counts, flags, std::move(diagnostics));
  return ReadOutcome::create(std::move(document), std::move(stats),
                             object_reader::entities::dwg_embedded_entity_decoder());
}

}  // namespace draftkit::dwg
