// Every real drawing of the shared corpus decodes its header, classes, object map, template,
// summary information and preview with plausible values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "draftkit/io/dwg/dwg_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/classes_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/handle_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/header_reader.h"
#include "draftkit/io/dwg/dwg_template.h"
#include "draftkit/io/dwg/file_header_reader.h"
#include "draftkit/io/dwg/preview.h"
#include "draftkit/io/dwg/summary_info.h"
#include "draftkit/testing/corpus_test_support.h"
#include "draftkit/types/byte_cursor.h"

namespace draftkit::dwg {
namespace {

namespace fs = std::filesystem;

// Reports a section as present if its name is a key of the locator map or the name of any entry in
// the section list. The test checks this before asking for optional sections, because a failed
// get_section_buffer call is asserted fatal.
bool has_section(const DwgFileHeader& h, const std::string& name) {
  return h.section_locators.contains(name) ||
         std::any_of(h.sections.begin(), h.sections.end(),
                     [&](const DwgSectionInfo& s) { return s.name == name; });
}

// The preview bytes as the read driver finds them: sentinel and size at the preview address.
std::optional<DwgPreviewImage> find_preview(const std::vector<std::uint8_t>& file,
                                            std::uint32_t address) {
  // The address is reinterpreted as signed, so any address with the top bit set becomes negative
  // and is rejected together with address 0 by the next check.
  const auto start = static_cast<std::int32_t>(address);
  // The size field sits at start + 16, so 20 bytes from start must lie inside the file. The
  // file.size() < 20 test comes first so that file.size() - 20 cannot wrap. For a 100-byte file,
  // start 80 passes and start 81 is rejected.
  if (start <= 0 || file.size() < 20 || static_cast<std::size_t>(start) > file.size() - 20) {
    return std::nullopt;
  }
  // The 32-bit size is widened to 64 bits, so the size + 36 sum below cannot overflow.
  const std::uint64_t size = ByteCursor(file, static_cast<std::size_t>(start) + 16).u32();
  // The slice handed to parse_preview is size + 36 bytes long from start and must fit in what
  // remains of the file. A zero size or one above 0x3FFFFFF also yields no preview.
  if (size < 1 || size > 0x3FFFFFF || size + 36 > file.size() - static_cast<std::size_t>(start)) {
    return std::nullopt;
  }
  // The start is passed as the slice's absolute file offset, alongside the slice itself.
  return parse_preview(std::span(file).subspan(static_cast<std::size_t>(start), size + 36),
                       static_cast<std::uint64_t>(start));
}

// For each corpus DWG, this reads the file header, then decodes classes, header variables, object
// map, optional template and summary info, and the preview. It prints one line per drawing and
// totals at the end.
TEST(CorpusSectionReaders, EveryDrawingDecodesItsSections) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus absent";
  std::map<std::string, int> per_release;
  // These are running totals for the closing summary line; files counts only drawings whose file
  // header was read.
  std::size_t files = 0, handles = 0, classes = 0, previews = 0, summaries = 0;
  for (const fs::path& path : draftkit::test::corpus_files({".dwg"})) {
    auto bytes = draftkit::test::read_file_bytes(path);
    // The first six bytes are the version text, so shorter files cannot be classified and are
    // skipped.
    if (bytes.size() < 6) continue;
    const std::string text(bytes.begin(), bytes.begin() + 6);
    const auto family = DwgVersion::from_version_string(text);
    const auto release = DxfVersion::parse(text);
    // A drawing is skipped when its text maps to no DWG family or no DXF release, or when its
    // family is AC9.
    if (!family || !release || *family == DwgVersion::AC9) continue;
    SCOPED_TRACE(path.string());
    // The raw bytes are copied before being moved into the reader, because find_preview later
    // scans the file itself.
    const auto file = bytes;
    DwgReader reader(std::move(bytes), {}, true);
    DwgFileHeader fh;
    // read_file_header expects the version text and family to be set on the header beforehand.
    fh.version_text = text;
    fh.version = *family;
    ASSERT_TRUE(read_file_header(reader, fh).has_value());
    ++files;
    ++per_release[std::string(release->name())];
    // The encoding derived from the drawing's code page decodes the text of the classes, the
    // header variables and the summary info.
    const auto encoding = dxf::encoding_from_dwg_code_page(fh.code_page);

    auto class_bytes = reader.get_section_buffer("AcDb:Classes", fh);
    ASSERT_TRUE(class_bytes.has_value());
    auto cls = read_class_records(*class_bytes, *release, fh.maintenance_version, encoding);
    ASSERT_TRUE(cls.has_value()) << cls.error().message();
    // Class numbers run from 500 without gaps.
    for (std::size_t k = 0; k < cls->size(); ++k) {
      // Class numbers are positional: the class at index 2 must be numbered 502.
      EXPECT_EQ((*cls)[k].class_number, static_cast<int>(500 + k));
      // Two drawings hold a class with empty application and DXF names: only the class name is
      // always there.
      EXPECT_FALSE((*cls)[k].class_name.empty());
    }
    classes += cls->size();

    auto header_bytes = reader.get_section_buffer("AcDb:Header", fh);
    ASSERT_TRUE(header_bytes.has_value());
    auto header = read_header_section_data(*header_bytes, *release, fh.maintenance_version,
                                           encoding);
    // Drawings listed as malformed with header_fails must fail to decode their header. This keeps
    // the list honest if the reader starts accepting them.
    if (const auto* malformed = draftkit::test::malformed_drawing(path);
        malformed != nullptr && malformed->header_fails) {
      EXPECT_FALSE(header.has_value()) << malformed->reason;
    } else {
      ASSERT_TRUE(header.has_value()) << header.error().message();
    }
    // Checks that depend on header values run only when the header decoded, since a listed
    // malformed drawing reaches this point without one.
    if (header) {
      EXPECT_GT(header->HANDSEED.value, 0u);
      EXPECT_TRUE(std::isfinite(header->LTSCALE) && header->LTSCALE > 0) << header->LTSCALE;
      // INSUNITS must lie between 0 and 24, both included.
      EXPECT_GE(header->INSUNITS, 0);
      EXPECT_LE(header->INSUNITS, 24);
      // The table control objects and the two space block records are records of the map.
      EXPECT_TRUE(header->LAYER_CONTROL_HANDLE && header->BLOCK_CONTROL_HANDLE &&
                  header->MODEL_SPACE_BLOCK_HANDLE && header->PAPER_SPACE_BLOCK_HANDLE &&
                  header->CONTINUOUS_LINETYPE_HANDLE && header->NAMED_OBJECTS_DICTIONARY_HANDLE);
    }

    auto handle_bytes = reader.get_section_buffer("AcDb:Handles", fh);
    ASSERT_TRUE(handle_bytes.has_value());
    // The map pairs each handle with an object offset. An empty map counts as a failure, but the
    // test goes on.
    const auto map = read_handles(*handle_bytes);
    EXPECT_FALSE(map.empty());
    handles += map.size();
    std::uint64_t largest = 0;
    // The largest handle is tracked so that HANDSEED can be compared against it below.
    for (const auto& [h, offset] : map) {
      largest = std::max(largest, h);
      EXPECT_GE(offset - fh.object_section_base, 0);
    }
    if (header) {
      // Each handle the header names for the table controls, the space block records, the
      // continuous linetype and the named objects dictionary must be a key of the object map.
      for (const auto h :
           {header->LAYER_CONTROL_HANDLE, header->BLOCK_CONTROL_HANDLE,
            header->MODEL_SPACE_BLOCK_HANDLE, header->PAPER_SPACE_BLOCK_HANDLE,
            header->CONTINUOUS_LINETYPE_HANDLE, header->NAMED_OBJECTS_DICTIONARY_HANDLE}) {
        EXPECT_TRUE(map.contains(h.value)) << h.to_string();
      }
      // HANDSEED must exceed every handle in the map: if the largest is 0x1A3, the seed must be at
      // least 0x1A4.
      EXPECT_GT(header->HANDSEED.value, largest);
    }

    // A value of -1 is printed when the drawing has no template section.
    int measurement = -1;
    if (has_section(fh, "AcDb:Template")) {
      auto t = reader.get_section_buffer("AcDb:Template", fh);
      ASSERT_TRUE(t.has_value());
      auto value = parse_template(*t, *release);
      ASSERT_TRUE(value.has_value()) << value.error().message();
      measurement = *value;
    }
    if (has_section(fh, "AcDb:SummaryInfo")) {
      auto s = reader.get_section_buffer("AcDb:SummaryInfo", fh);
      ASSERT_TRUE(s.has_value());
      // Summary texts are read as wide strings only for the AC21 and AC24 families; every other
      // family uses the code-page encoding.
      const bool wide = *family == DwgVersion::AC21 || *family == DwgVersion::AC24;
      const auto info = parse_summary_info(*s, wide, encoding);
      // Texts decode cleanly: a misplaced length would turn them into replacement characters.
      for (const auto* text : {&info.title, &info.subject, &info.author, &info.keywords,
                               &info.comments, &info.last_saved_by, &info.revision_number,
                               &info.hyperlink_base}) {
        // "\xEF\xBF\xBD" is the UTF-8 form of U+FFFD, the replacement character a decoder
        // substitutes for bytes it cannot map.
        EXPECT_EQ(text->find("\xEF\xBF\xBD"), std::string::npos) << *text;
      }
      for (const auto& [name, value] : info.custom_properties) {
        EXPECT_EQ(name.find("\xEF\xBF\xBD"), std::string::npos) << name;
      }
      // Only summaries that name an author or a last editor count toward the printed total.
      if (!info.last_saved_by.empty() || !info.author.empty()) ++summaries;
    }
    // No image at the preview address is not a failure; only images that are found get checked.
    if (const auto image = find_preview(file, fh.preview_address)) {
      ++previews;
      // The image lies where its entry says: a PNG signature, or a bitmap-info header of 40 bytes.
      ASSERT_GE(image->bytes.size(), 8u);
      if (image->kind == PreviewKind::Png) {
        // These are the first three bytes of the PNG signature.
        EXPECT_TRUE(image->bytes[0] == 0x89 && image->bytes[1] == 'P' && image->bytes[2] == 'N');
      } else if (image->kind == PreviewKind::Bmp) {
        // A bitmap's first 32-bit value is its info-header size, which must be 40.
        EXPECT_EQ(ByteCursor(image->bytes).u32(), 40u);
      }
    }

    // The header fields print as -1 and 0 when the header did not decode, as for listed malformed
    // drawings.
    std::printf("%-7s classes=%3zu handles=%6zu INSUNITS=%d LTSCALE=%g MEASUREMENT=%d %s\n",
                std::string(release->name()).c_str(), cls->size(), map.size(),
                header ? header->INSUNITS : -1, header ? header->LTSCALE : 0.0, measurement,
                path.filename().string().c_str());
  }
  for (const auto& [r, n] : per_release) std::printf("%s: %d drawings\n", r.c_str(), n);
  std::printf("corpus: %zu drawings, %zu classes, %zu object-map handles, %zu previews, %zu "
              "summaries naming an author or last editor\n",
              files, classes, handles, previews, summaries);
  // The test fails if no corpus file got as far as a read file header.
  EXPECT_GT(files, 0u);
}

// Header values of a text DXF: the value line of each "$NAME" variable, up to ENDSEC.
std::map<std::string, std::string> dxf_header_values(const fs::path& path) {
  std::map<std::string, std::string> out;
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  // Reading stops after 40000 lines or at the first ENDSEC. This assumes the header is the first
  // section of the file.
  for (std::string line; std::getline(in, line) && lines.size() < 40000;) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    const auto first = line.find_first_not_of(' ');
    lines.push_back(first == std::string::npos ? "" : line.substr(first));
    if (lines.back() == "ENDSEC") break;
  }
  // Lines are walked as code/value pairs from index 0, which assumes codes sit at even indexes. A
  // "9" code followed by "$NAME" takes the value two lines later. For "9", "$LTSCALE", "40",
  // "1.0", the map stores "$LTSCALE" as "1.0". For a multi-value variable such as $EXTMIN, only
  // the first value (x) is kept.
  for (std::size_t i = 0; i + 3 < lines.size(); i += 2) {
    // Each "$NAME" maps to a single value line; a repeated name keeps the value seen last.
    if (lines[i] == "9" && lines[i + 1].starts_with("$")) out[lines[i + 1]] = lines[i + 3];
  }
  return out;
}

// Header variables that both files hold, from the release where the DWG header stores them.
struct ComparedVariable {
  // The DXF variable name, including its leading "$", is the key looked up in the map from
  // dxf_header_values.
  const char* name;
  // This is the earliest release whose DWG header is compared for the variable; older drawings
  // skip it.
  DxfVersion since;
  // The getter returns the decoded value as a double, so integer and real variables share one
  // tolerance check.
  double (*get)(const HeaderVariables&);
};
const ComparedVariable kComparedVariables[] = {
    {"$INSUNITS", DxfVersion::AC1015, [](const HeaderVariables& h) { return double(h.INSUNITS); }},
    {"$LTSCALE", DxfVersion::AC1012, [](const HeaderVariables& h) { return h.LTSCALE; }},
    {"$CELTSCALE", DxfVersion::AC1012, [](const HeaderVariables& h) { return h.CELTSCALE; }},
    {"$TEXTSIZE", DxfVersion::AC1012, [](const HeaderVariables& h) { return h.TEXTSIZE; }},
    {"$FILLETRAD", DxfVersion::AC1012, [](const HeaderVariables& h) { return h.FILLETRAD; }},
    {"$CHAMFERA", DxfVersion::AC1012, [](const HeaderVariables& h) { return h.CHAMFERA; }},
    {"$FACETRES", DxfVersion::AC1012, [](const HeaderVariables& h) { return h.FACETRES; }},
    {"$PDMODE", DxfVersion::AC1012, [](const HeaderVariables& h) { return double(h.PDMODE); }},
    {"$LUNITS", DxfVersion::AC1012, [](const HeaderVariables& h) { return double(h.LUNITS); }},
    {"$LUPREC", DxfVersion::AC1012, [](const HeaderVariables& h) { return double(h.LUPREC); }},
    {"$AUNITS", DxfVersion::AC1012, [](const HeaderVariables& h) { return double(h.AUNITS); }},
    {"$ISOLINES", DxfVersion::AC1012, [](const HeaderVariables& h) { return double(h.ISOLINES); }},
    {"$SPLINESEGS", DxfVersion::AC1012,
     [](const HeaderVariables& h) { return double(h.SPLINESEGS); }},
    {"$SHADEDIF", DxfVersion::AC1012, [](const HeaderVariables& h) { return double(h.SHADEDIF); }},
    {"$MIRRTEXT", DxfVersion::AC1012, [](const HeaderVariables& h) { return double(h.MIRRTEXT); }},
    {"$FILLMODE", DxfVersion::AC1012, [](const HeaderVariables& h) { return double(h.FILLMODE); }},
    {"$PLINEGEN", DxfVersion::AC1012, [](const HeaderVariables& h) { return double(h.PLINEGEN); }},
    {"$DIMSCALE", DxfVersion::AC1012, [](const HeaderVariables& h) { return h.DIMSCALE; }},
    {"$DIMASZ", DxfVersion::AC1012, [](const HeaderVariables& h) { return h.DIMASZ; }},
    {"$DIMTXT", DxfVersion::AC1012, [](const HeaderVariables& h) { return h.DIMTXT; }},
    {"$DIMGAP", DxfVersion::AC1012, [](const HeaderVariables& h) { return h.DIMGAP; }},
    {"$DIMALTF", DxfVersion::AC1012, [](const HeaderVariables& h) { return h.DIMALTF; }},
    {"$DIMDEC", DxfVersion::AC1012, [](const HeaderVariables& h) { return double(h.DIMDEC); }},
    {"$DIMTAD", DxfVersion::AC1012, [](const HeaderVariables& h) { return double(h.DIMTAD); }},
    {"$DIMLUNIT", DxfVersion::AC1015, [](const HeaderVariables& h) { return double(h.DIMLUNIT); }},
    {"$DIMDSEP", DxfVersion::AC1015, [](const HeaderVariables& h) { return double(h.DIMDSEP); }},
    {"$DIMATFIT", DxfVersion::AC1015, [](const HeaderVariables& h) { return double(h.DIMFIT); }},
    {"$DIMLWD", DxfVersion::AC1015, [](const HeaderVariables& h) { return double(h.DIMLWD); }},
    {"$CEPSNTYPE", DxfVersion::AC1015,
     [](const HeaderVariables& h) { return double(h.CEPSNTYPE); }},
    {"$CELWEIGHT", DxfVersion::AC1015,
     [](const HeaderVariables& h) { return double(h.CELWEIGHT); }},
    {"$LWDISPLAY", DxfVersion::AC1015,
     [](const HeaderVariables& h) { return double(h.LWDISPLAY); }},
    {"$EXTNAMES", DxfVersion::AC1015, [](const HeaderVariables& h) { return double(h.EXTNAMES); }},
    {"$PSTYLEMODE", DxfVersion::AC1015,
     [](const HeaderVariables& h) { return double(h.PSTYLEMODE); }},
    {"$HALOGAP", DxfVersion::AC1018, [](const HeaderVariables& h) { return double(h.HALOGAP); }},
    {"$OBSCOLOR", DxfVersion::AC1018, [](const HeaderVariables& h) { return double(h.OBSCOLOR); }},
    {"$SORTENTS", DxfVersion::AC1018, [](const HeaderVariables& h) { return double(h.SORTENTS); }},
    {"$LENSLENGTH", DxfVersion::AC1021, [](const HeaderVariables& h) { return h.LENSLENGTH; }},
    {"$LOFTANG1", DxfVersion::AC1021, [](const HeaderVariables& h) { return h.LOFTANG1; }},
    {"$LATITUDE", DxfVersion::AC1021, [](const HeaderVariables& h) { return h.LATITUDE; }},
    {"$TIMEZONE", DxfVersion::AC1021, [](const HeaderVariables& h) { return double(h.TIMEZONE); }},
    {"$SHADOWPLANELOCATION", DxfVersion::AC1021,
     [](const HeaderVariables& h) { return h.SHADOWPLANELOCATION; }},
};

// Drawings saved as DWG and as text DXF of the same release agree on the values the report uses.
TEST(CorpusSectionReaders, HeaderMatchesTheSameDrawingSavedAsDxf) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus absent";
  std::size_t compared = 0, variables = 0;
  for (const fs::path& path : draftkit::test::corpus_files({".dwg"})) {
    fs::path dxf = path;
    dxf.replace_extension(".dxf");
    // Only DWGs with a DXF of the same stem beside them are compared.
    if (!fs::exists(dxf)) continue;
    auto bytes = draftkit::test::read_file_bytes(path);
    if (bytes.size() < 6) continue;
    const std::string text(bytes.begin(), bytes.begin() + 6);
    const auto family = DwgVersion::from_version_string(text);
    const auto release = DxfVersion::parse(text);
    if (!family || !release || *family == DwgVersion::AC9) continue;
    const auto values = dxf_header_values(dxf);
    const auto acadver = values.find("$ACADVER");
    // The DXF must record the same version text as the DWG; otherwise it is a different release
    // and its values are not compared.
    if (acadver == values.end() || acadver->second != text) continue;
    SCOPED_TRACE(path.string());
    DwgReader reader(std::move(bytes), {}, true);
    DwgFileHeader fh;
    fh.version_text = text;
    fh.version = *family;
    ASSERT_TRUE(read_file_header(reader, fh).has_value());
    auto header_bytes = reader.get_section_buffer("AcDb:Header", fh);
    ASSERT_TRUE(header_bytes.has_value());
    auto header = read_header_section_data(*header_bytes, *release, fh.maintenance_version,
                                           dxf::encoding_from_dwg_code_page(fh.code_page));
    ASSERT_TRUE(header.has_value()) << header.error().message();
    for (const auto& v : kComparedVariables) {
      const auto it = values.find(v.name);
      // A variable is skipped when the drawing's release predates it or the DXF lacks it.
      if (*release < v.since || it == values.end()) continue;
      // std::stod throws if the value line is not numeric, which fails the test.
      const double expected = std::stod(it->second);
      const double got = v.get(*header);
      // The tolerance is relative above magnitude 1: expected 1000 allows 1e-6, while expected 0.5
      // allows 1e-9.
      EXPECT_NEAR(got, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << v.name;
      ++variables;
    }
    ++compared;
    std::printf("%s %s INSUNITS=%d LTSCALE=%g\n", text.c_str(),
                path.filename().string().c_str(), header->INSUNITS, header->LTSCALE);
  }
  std::printf("compared %zu drawings with their DXF, %zu values\n", compared, variables);
}

// The converted drawing's header holds every value up to the four BS that follow the block-record
// handles, and stops there: the two BL and the B that close an AC1018 header are missing, so the
// read runs out 3 bits into the first BL. Written into the five spare bits of the last byte as
// zeros (10, 10, 0), they complete it, and every value matches the DXF the file was made from.
TEST(CorpusSectionReaders, ConvertedDrawingHeaderLacksOnlyItsClosingValues) {
  if (!draftkit::test::corpus_available()) GTEST_SKIP() << "corpus absent";
  const fs::path corpus = draftkit::test::corpus_dir();
  const fs::path path = corpus / "derived/written/example_2000_as_r2004.dwg";
  const fs::path dxf = corpus / "libredwg/test/test-data/example_2000.dxf";
  if (!fs::exists(path) || !fs::exists(dxf)) GTEST_SKIP() << "drawing absent";
  // The drawing must be on the malformed list, which is what the other tests consult to accept its
  // header failure.
  ASSERT_NE(draftkit::test::malformed_drawing(path), nullptr);
  DwgReader reader(draftkit::test::read_file_bytes(path), {}, true);
  DwgFileHeader fh;
  // The version is set by hand instead of from the file's first bytes.
  fh.version_text = "AC1018";
  fh.version = DwgVersion::AC18;
  ASSERT_TRUE(read_file_header(reader, fh).has_value());
  auto section = reader.get_section_buffer("AcDb:Header", fh);
  ASSERT_TRUE(section.has_value());
  const auto encoding = dxf::encoding_from_dwg_code_page(fh.code_page);
  auto as_written =
      read_header_section_data(*section, DxfVersion::AC1018, fh.maintenance_version, encoding);
  // The unmodified section must fail to decode, with exactly this message, showing the read stops
  // 3 bits short of the 32 it requested.
  ASSERT_FALSE(as_written.has_value());
  EXPECT_EQ(as_written.error().message(),
            "Parse error: Truncated DWG stream at bit 4397: requested 32 bits, 3 remain");

  // The section's data size is read at offset 16, and last indexes its final byte counting from
  // offset 20. A size of 550 gives byte 569.
  const std::size_t last = 20 + ByteCursor(*section, 16).u32() - 1;
  ASSERT_LT(last, section->size());
  // The five low bits of that byte must still be zero before anything is written into them.
  ASSERT_EQ((*section)[last] & 0x1F, 0);
  (*section)[last] |= 0x14;
  auto completed =
      read_header_section_data(*section, DxfVersion::AC1018, fh.maintenance_version, encoding);
  ASSERT_TRUE(completed.has_value()) << completed.error().message();
  const auto values = dxf_header_values(dxf);
  std::size_t compared = 0;
  for (const auto& v : kComparedVariables) {
    const auto it = values.find(v.name);
    // Variables first stored after AC1018 cannot be in this AC1018 header, so only earlier ones
    // are compared.
    if (v.since > DxfVersion::AC1018 || it == values.end()) continue;
    const double expected = std::stod(it->second);
    EXPECT_NEAR(v.get(*completed), expected, 1e-9 * std::max(1.0, std::fabs(expected))) << v.name;
    ++compared;
  }
  // More than 25 variables must have matched, so the check cannot pass vacuously when the DXF
  // yields few values.
  EXPECT_GT(compared, 25u);
  // The DXF map holds only the first value line of $EXTMIN, so only its x coordinate is compared.
  EXPECT_NEAR(completed->EXTMIN.x, std::stod(values.at("$EXTMIN")), 1e-6);
  EXPECT_EQ(completed->CLAYER_HANDLE, Handle(0x8A));  // "Tavolo 3"
  // The model space block record handle decoded from the completed header must be 0x1F.
  EXPECT_EQ(completed->MODEL_SPACE_BLOCK_HANDLE, Handle(0x1F));
}

}  // namespace
}  // namespace draftkit::dwg
