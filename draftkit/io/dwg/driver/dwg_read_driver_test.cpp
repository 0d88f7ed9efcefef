/*
 * Exercises DwgReader::read and locate_preview on hand-built byte strings and, when a corpus is
 * present, on real drawings. ac15_file assembles small AC1015 files from a fixed header, a table
 * of locator records and chosen section bodies. Each test can then damage, omit or reorder
 * sections and check the coded diagnostics, notifications, progress values and stats the driver
 * leaves. Strict and failsafe reads of the same bytes are compared to show which failures end a
 * read. Timing lines are checked with PERF set and unset, with the times masked.
 */
#include "draftkit/io/dwg/driver/dwg_read_driver.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "draftkit/io/dwg/dwg_files_test_support.h"
#include "draftkit/testing/corpus_test_support.h"

namespace draftkit::dwg {
namespace {

using test::Bytes;

// Copies the characters of s as bytes, with no terminator added.
Bytes text_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// One read with a fresh reader; the bytes, the optional progress callback and the failsafe flag
// all go to the constructor.
Result<ReadOutcome> read_bytes(Bytes bytes, bool failsafe, ProgressCallback progress = {}) {
  DwgReader reader(std::move(bytes), std::move(progress), failsafe);
  return reader.read();
}

// The diagnostic codes in their order, so a whole sequence is compared in one assertion.
std::vector<std::string> codes_of(const ReadDiagnostics& list) {
  std::vector<std::string> out;
  for (const auto& d : list) out.push_back(d.code);
  return out;
}

// ---- Files too short to name a release, and the file-header failure path.

TEST(DwgReadDriver, FilesShorterThanSixBytesFailInBothModes) {
  // Every prefix of "AC1015" from the empty one to five bytes is too short to name a release. Even
  // failsafe mode returns the error here, unlike the six-byte "AC1015" case in the next test.
  for (std::size_t n = 0; n < 6; ++n) {
    for (bool failsafe : {false, true}) {
      auto r = read_bytes(text_bytes(std::string("AC1015").substr(0, n)), failsafe);
      ASSERT_FALSE(r.has_value()) << n;
      EXPECT_EQ(r.error().message(), "IO error: failed to fill whole buffer") << n;
    }
  }
}

TEST(DwgReadDriver, UnreadableFileHeaderGivesTheDefaultDocumentInFailsafeMode) {
  struct Case {
    std::string bytes;
    std::string error;  // the error's message
    std::vector<std::string> before;  // information notifications before the failure
  };
  // The two tags that name a release fail later, while reading the file header, after the release
  // line. The others fail at release dispatch with no notification. "AD1018" is reported under its
  // AC18 family and lowercase is unsupported. The last case checks that a quote, backslash and tab
  // are escaped in the message.
  const std::vector<Case> cases = {
      {"AC1015", "IO error: failed to fill whole buffer",
       {"Reading DWG file version: AC1015 (AC15)"}},
      {"AD1018xx", "IO error: failed to fill whole buffer",
       {"Reading DWG file version: AD1018 (AC18)"}},
      {"AC1099 and more", "Unsupported CAD version: \"AC1099\"", {}},
      {"ac1015", "Unsupported CAD version: \"ac1015\"", {}},
      {"AC\"\\\t1", "Unsupported CAD version: \"AC\\\"\\\\\\t1\"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    auto strict = read_bytes(text_bytes(c.bytes), false);
    ASSERT_FALSE(strict.has_value());
    EXPECT_EQ(strict.error().message(), c.error);

    // The same bytes in failsafe mode give a document with exactly one diagnostic, whose message
    // wraps the strict error.
    auto r = read_bytes(text_bytes(c.bytes), true);
    ASSERT_TRUE(r.has_value()) << r.error().message();
    const std::string message =
        "Failsafe: file header read failed, returning partial document: " + c.error;
    ASSERT_EQ(r->stats.diagnostics.size(), 1u);
    const ReadDiagnostic& d = r->stats.diagnostics[0];
    EXPECT_EQ(d.code, "file-header-read-failed");
    EXPECT_EQ(d.stage, ReadStage::FileHeader);
    EXPECT_EQ(d.message, message);
    EXPECT_FALSE(d.section.has_value());

    std::vector<Notification> expected;
    // Release lines are recorded as warnings, and the error notification then carries the
    // diagnostic's message.
    for (const auto& m : c.before) expected.push_back({m, NotificationType::Warning});
    expected.push_back({message, NotificationType::Error});
    EXPECT_EQ(r->document.notifications.notifications(), expected);

    // The default document, as the program reports an empty drawing from it.
    EXPECT_EQ(r->document.version, DxfVersion::AC1032);
    // Nothing was fetched or counted, and the error count matches the single diagnostic.
    EXPECT_EQ(r->stats.reader_counts, (std::array<std::uint64_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(r->stats.reader_flags, (std::array<bool, 4>{false, true, false, false}));
    EXPECT_EQ(r->stats.error_count, 1u);
  }
}

TEST(DwgReadDriver, R12FilesGoToTheR12ReaderAndItsErrorIsReturned) {
  for (const char* text : {"AC1009", "AD1009...."}) {
    // R12 files bypass the failsafe path: the R12 reader's header error comes back in both modes.
    for (bool failsafe : {false, true}) {
      auto r = read_bytes(text_bytes(text), failsafe);
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().message(), "Invalid file format: Invalid AC1009 header");
    }
  }
}

// ---- A small AC1015 file with chosen sections.

struct Section {
  std::uint8_t number;  // 0 header, 1 classes, 2 handles, 4 template
  Bytes bytes;
};

// Header of 25 bytes, the locator records, then each section's bytes in order. Extra bytes
// (`tail`) go at the end of the file; the preview address is given.
Bytes ac15_file(const std::vector<Section>& sections, std::uint32_t preview_address = 0,
                const Bytes& tail = {}, const char* release = "AC1015") {
  Bytes b = text_bytes(release);
  // Seven bytes follow the release tag; the sixth is read back as the maintenance version, 3 in
  // the damaged-stages test.
  b.insert(b.end(), {0, 0, 0, 0, 0, 3, 0});
  test::put_u32(b, preview_address);
  b.push_back(0);
  b.push_back(0);
  test::put_u16(b, 30);  // code page ANSI_1252
  // Section count as 32 bits, then one 9-byte record per section: number, absolute address and
  // size.
  test::put_u32(b, static_cast<std::uint32_t>(sections.size()));
  // Example: three sections give 25 header bytes and 27 locator bytes, so the first body starts at
  // 52 and each later one right after the one before.
  std::uint32_t at = static_cast<std::uint32_t>(b.size() + 9 * sections.size());
  for (const auto& s : sections) {
    b.push_back(s.number);
    test::put_u32(b, at);
    test::put_u32(b, static_cast<std::uint32_t>(s.bytes.size()));
    at += static_cast<std::uint32_t>(s.bytes.size());
  }
  // Bodies are laid out in the order of the records, so the addresses computed above match.
  for (const auto& s : sections) b.insert(b.end(), s.bytes.begin(), s.bytes.end());
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

// A two-byte count of 3 and three characters, then MEASUREMENT as 16 bits; 0 and 1 decode, while 2
// is rejected.
Bytes template_section(std::uint16_t measurement) {
  Bytes b = {3, 0, 'a', 'b', 'c'};
  test::put_u16(b, measurement);
  return b;
}

// Two records in one page, then the empty last page.
Bytes handles_section() { return {0x00, 0x06, 0x01, 0x10, 0x02, 0x05, 0xAA, 0xBB, 0x00, 0x02}; }

// Forty bytes that neither the classes nor the header decoder accepts.
const Bytes kGarbage(40, 0xEE);

TEST(DwgReadDriver, DamagedStagesLeaveCodedDiagnosticsAndTheReadGoesOn) {
  // Classes and header are damaged, the template is sound and no handles section exists, so three
  // stages fail and the rest go on.
  const Bytes file = ac15_file({{1, kGarbage}, {0, kGarbage}, {4, template_section(1)}});
  auto r = read_bytes(file, true);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  const ReadDiagnostics& d = r->stats.diagnostics;
  ASSERT_EQ(codes_of(d), (std::vector<std::string>{"classes-decode-failed",
                                                   "header-decode-failed",
                                                   "handles-extract-failed"}));
  EXPECT_EQ(d[0].stage, ReadStage::Classes);
  EXPECT_EQ(d[0].section, "AcDb:Classes");
  EXPECT_TRUE(d[0].message.starts_with("Failed to read classes: ")) << d[0].message;
  EXPECT_EQ(d[1].stage, ReadStage::Header);
  EXPECT_EQ(d[1].section, "AcDb:Header");
  EXPECT_TRUE(d[1].message.starts_with("Failed to read header: ")) << d[1].message;
  EXPECT_EQ(d[2].stage, ReadStage::Handles);
  EXPECT_EQ(d[2].section, "AcDb:Handles");
  EXPECT_EQ(d[2].message,
            "Failed to extract handles section: Parse error: Section 'AcDb:Handles' not found in "
            "AC15 locator records");

  // Every error diagnostic has its notification, after the release line; nothing about objects.
  const auto& notes = r->document.notifications.notifications();
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.front().message, "Reading DWG file version: AC1015 (AC15)");
  // Error notifications are gathered in order, so each is compared with the diagnostic in the same
  // position.
  std::vector<std::string> errors;
  for (const auto& n : notes) {
    if (n.kind == NotificationType::Error) errors.push_back(n.message);
    EXPECT_EQ(n.message.find("objects section"), std::string::npos) << n.message;
  }
  ASSERT_EQ(errors.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(errors[i], d[i].message);

  // What the other stages gave is kept; the code page comes from the file header.
  EXPECT_EQ(r->document.version, DxfVersion::AC1015);
  // The template's MEASUREMENT, and the file header's code page and maintenance version, survive
  // the failed stages.
  EXPECT_EQ(r->document.header.MEASUREMENT, 1);
  EXPECT_EQ(r->document.header.DWGCODEPAGE, "ANSI_1252");
  EXPECT_EQ(r->document.source_version, DxfVersion(DxfVersion::AC1015).byte());
  EXPECT_EQ(r->document.maintenance_version, 3);
  EXPECT_EQ(r->stats.reader_counts, (std::array<std::uint64_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(r->stats.reader_flags, (std::array<bool, 4>{false, true, true, false}));
}

TEST(DwgReadDriver, WithoutFailsafeOnlyHeaderAndTemplateDecodeFailuresEndTheRead) {
  // Classes damaged, header and handles missing: still a document.
  auto kept = read_bytes(ac15_file({{1, kGarbage}, {4, template_section(0)}}), false);
  ASSERT_TRUE(kept.has_value()) << kept.error().message();
  EXPECT_EQ(codes_of(kept->stats.diagnostics),
            (std::vector<std::string>{"classes-decode-failed", "header-extract-failed",
                                      "handles-extract-failed"}));

  // A damaged header in strict mode ends the read with the sentinel error.
  auto header = read_bytes(ac15_file({{0, kGarbage}}), false);
  ASSERT_FALSE(header.has_value());
  EXPECT_EQ(header.error().message(), "Invalid sentinel: Header section start sentinel mismatch");

  const Bytes bad_template = template_section(2);
  auto strict = read_bytes(ac15_file({{4, bad_template}}), false);
  ASSERT_FALSE(strict.has_value());
  EXPECT_EQ(strict.error().message(), "Invalid file format: Invalid MEASUREMENT value: 2");

  // In failsafe mode the template's own text is the message.
  auto lenient = read_bytes(ac15_file({{4, bad_template}}), true);
  ASSERT_TRUE(lenient.has_value());
  const auto& d = lenient->stats.diagnostics;
  ASSERT_EQ(codes_of(d), (std::vector<std::string>{"classes-extract-failed",
                                                   "header-extract-failed",
                                                   "template-decode-failed",
                                                   "handles-extract-failed"}));
  EXPECT_EQ(d[2].message, "Invalid file format: Invalid MEASUREMENT value: 2");
  EXPECT_EQ(d[2].stage, ReadStage::Header);
  EXPECT_EQ(d[2].section, "AcDb:Template");
  EXPECT_EQ(lenient->document.header.MEASUREMENT, CadDocument::create().header.MEASUREMENT);
}

TEST(DwgReadDriver, ObjectMapIsCountedAndTheObjectsSectionFetched) {
  // The objects section of these files runs from the end of the classes to the handles, here
  // over the template's bytes.
  const Bytes head =
      ac15_file({{1, Bytes(16, 0xEE)}, {4, template_section(0)}, {2, handles_section()}});
  auto r = read_bytes(head, true);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ(r->stats.reader_counts[0], 2u);  // handles and objects fetched
  EXPECT_EQ(r->stats.reader_counts[1], 2u);  // two object-map entries
  EXPECT_EQ(r->stats.reader_counts[2], 0u);
  // The two mapped records lie in bytes that are no records: the builder reports each once.
  EXPECT_EQ(r->stats.reader_counts[3], 2u);
  // The template decodes and handles exist, so only the classes, the missing header and the two
  // mapped records are reported.
  EXPECT_EQ(codes_of(r->stats.diagnostics),
            (std::vector<std::string>{"classes-decode-failed", "header-extract-failed",
                                      "record-catalog-failed", "record-catalog-failed"}));
}

TEST(DwgReadDriver, ProgressValuesInOrder) {
  // The mutex lets the callback record from whatever thread the read reports on.
  struct Log {
    std::mutex mutex;
    std::vector<std::uint16_t> values;
  };
  auto log = std::make_shared<Log>();
  // The callback shares the log by pointer, so the values outlive each read.
  auto callback = std::make_shared<const std::function<void(std::uint16_t)>>(
      [log](std::uint16_t v) {
        std::lock_guard lock(log->mutex);
        log->values.push_back(v);
      });
  ASSERT_TRUE(read_bytes(ac15_file({{4, template_section(0)}}), true, callback).has_value());
  // Each driver progress constant appears once, in rising order; the builder adds none for this
  // file.
  EXPECT_EQ(log->values, (std::vector<std::uint16_t>{0, 20, 30, 40, 50, 930, 970, 1000}));

  log->values.clear();
  // An unsupported release reports only the start value, even though failsafe gives a document.
  ASSERT_TRUE(read_bytes(text_bytes("AC1099"), true, callback).has_value());
  EXPECT_EQ(log->values, (std::vector<std::uint16_t>{0}));

  log->values.clear();
  // A truncated tag fails the read after the start value too.
  ASSERT_FALSE(read_bytes(text_bytes("AC10"), true, callback).has_value());
  EXPECT_EQ(log->values, (std::vector<std::uint16_t>{0}));
}

// ---- Timing lines.

class ScopedEnv {
 public:
  // Saves any current value so the destructor can restore it; a null value removes the variable
  // for the scope.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Not copied, so the name must outlive the guard, as a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

std::vector<std::string> driver_perf_lines(const std::string& err) {
  std::vector<std::string> out;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    // Keeps only the driver's own lines, so other perf output on stderr is ignored.
    if (line.starts_with("[perf] dwg-read ")) out.push_back(line);
  }
  return out;
}

// Each time "<digits>.<one digit>ms" becomes "Tms"; a time with another number of decimals is
// left as it is, so the comparison fails.
std::string mask_times(const std::string& line) {
  std::string out;
  std::size_t i = 0;
  // Each step replaces one timing, copies a whole run of digits, or copies one other character, so
  // i always advances.
  while (i < line.size()) {
    std::size_t j = i;
    while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j]))) ++j;
    if (j > i && j + 4 <= line.size() && line[j] == '.' &&
        std::isdigit(static_cast<unsigned char>(line[j + 1])) && line.compare(j + 2, 2, "ms") == 0) {
      // For "12.3ms", j stops at '.', and i moves to the 'm' so that "ms" is copied next, giving
      // "Tms".
      out += 'T';
      i = j + 2;
      continue;
    }
    if (j > i) {
      out.append(line, i, j - i);
      i = j;
      continue;
    }
    out += line[i++];
  }
  return out;
}

TEST(DwgReadDriver, PerfLinesOnlyWhenPerfIsSet) {
  const Bytes file = ac15_file({{4, template_section(0)}});
  {
    // With PERF present in the environment, the driver writes three timing lines to stderr.
    ScopedEnv env("PERF", "");
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(read_bytes(file, true).has_value());
    const auto lines = driver_perf_lines(::testing::internal::GetCapturedStderr());
    ASSERT_EQ(lines.size(), 3u);
    const CadDocument fresh = CadDocument::create();
    std::uint64_t entities = 0;
    // The document matches a fresh one because no objects section exists. Block and block-end
    // entries are left out of the entity counts the perf lines give.
    for (const auto& e : fresh.entities) {
      if (e->kind() != EntityKind::Block && e->kind() != EntityKind::BlockEnd) ++entities;
    }
    EXPECT_EQ(mask_times(lines[0]), "[perf] dwg-read header=Tms sections=0 pages=0");
    EXPECT_EQ(mask_times(lines[1]),
              fmt::format("[perf] dwg-read objects=Tms handles=0 entities={} objects={}",
                          entities, fresh.objects.size()));
    EXPECT_EQ(mask_times(lines[2]),
              fmt::format("[perf] dwg-read total=Tms entities={} objects={} classes={}", entities,
                          fresh.objects.size(), fresh.classes.len()));
  }
  {
    // With PERF removed, no perf line appears at all.
    ScopedEnv env("PERF", nullptr);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(read_bytes(file, true).has_value());
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("[perf]"), std::string::npos);
  }
}

// ---- Preview location.

Bytes preview_block(std::uint32_t size) {
  // Sentinel, 32-bit size, then size data bytes and 16 trailing bytes, all zero: a block of 36
  // plus size bytes.
  Bytes b(std::begin(kPreviewSentinel), std::end(kPreviewSentinel));
  test::put_u32(b, size);
  b.resize(b.size() + size + 16, 0);
  return b;
}

TEST(DwgReadDriver, PreviewIsLocatedOnlyWhenWhole) {
  Bytes file(100, 0);
  const Bytes block = preview_block(8);
  file.insert(file.end(), block.begin(), block.end());

  // The whole block is returned, from its address to the end of the trailing 16 bytes.
  auto found = locate_preview(file, 100);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->address, 100u);
  EXPECT_EQ(found->bytes.size(), 8u + 36u);

  Bytes cut = file;
  cut.pop_back();  // end sentinel one byte short
  EXPECT_FALSE(locate_preview(cut, 100).has_value());
  // Address 0 holds zeros, not the sentinel.
  EXPECT_FALSE(locate_preview(file, 0).has_value());
  EXPECT_FALSE(locate_preview(file, 0x80000000u).has_value());  // negative
  // 19 bytes cannot hold the 16-byte sentinel and the 4-byte size.
  EXPECT_FALSE(locate_preview(file, static_cast<std::uint32_t>(file.size() - 19)).has_value());
  // Read as signed, this is -1.
  EXPECT_FALSE(locate_preview(file, 0xFFFFFFFFu).has_value());
  EXPECT_FALSE(locate_preview(file, 99).has_value());  // sentinel not there

  Bytes empty(100, 0);
  const Bytes zero = preview_block(0);
  empty.insert(empty.end(), zero.begin(), zero.end());
  // A zero size is rejected.
  EXPECT_FALSE(locate_preview(empty, 100).has_value());

  Bytes huge(100, 0);
  Bytes big(std::begin(kPreviewSentinel), std::end(kPreviewSentinel));
  // One past kMaxPreviewSize.
  test::put_u32(big, 0x4000000);
  huge.insert(huge.end(), big.begin(), big.end());
  EXPECT_FALSE(locate_preview(huge, 100).has_value());

  // Through the driver: an address that points 19 bytes before the end leaves no preview.
  const Bytes dwg = ac15_file({{4, template_section(0)}}, 0, Bytes(19, 0));
  auto r = read_bytes(ac15_file({{4, template_section(0)}}, static_cast<std::uint32_t>(dwg.size() - 19),
                                Bytes(19, 0)),
                      true);
  ASSERT_TRUE(r.has_value());
  EXPECT_FALSE(r->document.preview.has_value());
}

// ---- Real drawings.

TEST(DwgReadDriverCorpus, EveryDrawingReadsWithPlausibleHeaderAndClasses) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus absent";
  namespace fs = std::filesystem;
  std::map<std::string, int> per_release;
  std::uint64_t handles = 0;
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(draftkit::test::corpus_dir())) {
    if (!entry.is_regular_file()) continue;
    std::string ext = entry.path().extension().string();
    // Extensions match in any letter case.
    for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext != ".dwg") continue;
    Bytes bytes = draftkit::test::read_file_bytes(entry.path());
    if (bytes.size() < 6) continue;
    std::string release(bytes.begin(), bytes.begin() + 6);
    // Tags with 'D' second are compared under their "AC" name, the form the document's version
    // reports.
    if (release[1] == 'D') release[1] = 'C';
    const auto family = DwgVersion::from_version_string(release);
    // Unknown tags, and AC9 which goes to the R12 reader, are skipped.
    if (!family || *family == DwgVersion::AC9) continue;
    SCOPED_TRACE(entry.path().string());

    auto r = read_bytes(std::move(bytes), true);
    ASSERT_TRUE(r.has_value()) << r.error().message();
    // A drawing known to depart from the format reports its departures and nothing else.
    const auto* malformed = draftkit::test::malformed_drawing(entry.path());
    for (const ReadDiagnostic& d : r->stats.diagnostics) {
      // A diagnostic is allowed only when the drawing is listed as malformed and the failure is
      // listed for it: its header, or a record whose handle it names.
      const bool known =
          malformed != nullptr && ((d.code == "header-decode-failed" && malformed->header_fails) ||
                                   (d.code == "record-decode-failed" && d.handle &&
                                    malformed->holds_record(d.handle->value)));
      EXPECT_TRUE(known) << d.code << ": " << d.message;
    }
    const CadDocument& doc = r->document;
    EXPECT_EQ(doc.version.name(), release);
    // Plausibility bounds on header values that every drawing sets.
    EXPECT_GE(doc.header.INSUNITS, 0);
    EXPECT_LE(doc.header.INSUNITS, 24);
    EXPECT_TRUE(std::isfinite(doc.header.LTSCALE) && doc.header.LTSCALE > 0.0)
        << doc.header.LTSCALE;
    EXPECT_TRUE(doc.header.MEASUREMENT == 0 || doc.header.MEASUREMENT == 1);
    // Each release stores the classes its objects need; AC1018 and later always some.
    if (*family >= DwgVersion::AC18) {
      EXPECT_GT(doc.classes.len(), 0u);
    }
    // Every drawing has object-map entries and both sections fetched.
    EXPECT_GT(r->stats.reader_counts[1], 0u);
    EXPECT_EQ(r->stats.reader_counts[0], 2u);
    handles += r->stats.reader_counts[1];
    ++per_release[release];
    ++files;
  }
  // Skipped rather than passed when no file qualified.
  if (files == 0) GTEST_SKIP() << "no DWG files of AC1012 or later in the corpus";
  std::string summary;
  for (const auto& [release, n] : per_release) summary += fmt::format(" {}={}", release, n);
  std::printf("[corpus] %zu DWG files,%s, %llu object-map handles\n", files, summary.c_str(),
              static_cast<unsigned long long>(handles));
}

}  // namespace
}  // namespace draftkit::dwg
