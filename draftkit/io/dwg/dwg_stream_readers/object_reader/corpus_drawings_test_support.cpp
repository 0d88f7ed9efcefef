// The corpus loader of corpus_drawings_test_support.h. It lives apart from the record tests
// because the object map decoder and the object reader name their map types alike.
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/corpus_drawings_test_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "draftkit/io/dwg/dwg_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/classes_reader.h"
#include "draftkit/io/dwg/dwg_stream_readers/handle_reader.h"
#include "draftkit/io/dwg/file_header_reader.h"
#include "draftkit/testing/corpus_test_support.h"

namespace draftkit::dwg::test {

namespace fs = std::filesystem;

// Returns an empty list when the corpus is unavailable. Otherwise it walks the corpus tree
// recursively and keeps every regular file whose extension is ".dwg" in any case.
std::vector<std::string> corpus_dwg_paths() {
  std::vector<std::string> out;
  if (!draftkit::test::corpus_available()) return out;
  for (const auto& entry : fs::recursive_directory_iterator(draftkit::test::corpus_dir())) {
    if (!entry.is_regular_file()) continue;
    std::string ext = entry.path().extension().string();
    // Lower-cases the extension through `unsigned char` so that ".DWG" and ".Dwg" match too, and
    // so that `tolower` never sees a negative value.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".dwg") out.push_back(entry.path().string());
  }
  // Directory iteration order is unspecified, so sorting gives every test run the same drawing
  // order.
  std::sort(out.begin(), out.end());
  return out;
}

// Reads the whole file, takes the version from its first six bytes, reads the file header, and
// requires both the handles and objects sections. Every failure returns false before `out` is
// touched, so `out` is filled only on success. The classes section is optional.
bool load_corpus_drawing(const std::string& path, CorpusDrawing& out) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  // An unopenable or tiny file yields fewer than six bytes and fails here, before any version
  // parsing.
  if (bytes.size() < 6) return false;
  const std::string text(bytes.begin(), bytes.begin() + 6);
  const auto family = DwgVersion::from_version_string(text);
  const auto release = DxfVersion::parse(text);
  // Both the drawing family and the DXF release must parse from the same text, and drawings of the
  // AC9 family are skipped.
  if (!family || !release || *family == DwgVersion::AC9) return false;
  // `bytes` is moved into the reader and is not used after this point.
  DwgReader reader(std::move(bytes), {}, true);
  DwgFileHeader fh;
  // The header reader is given the version text and family up front, before the rest of the header
  // is read.
  fh.version_text = text;
  fh.version = *family;
  if (!read_file_header(reader, fh)) return false;
  auto handles = reader.get_section_buffer("AcDb:Handles", fh);
  auto objects = reader.get_section_buffer("AcDb:AcDbObjects", fh);
  if (!handles || !objects) return false;
  out.path = path;
  out.release = *release;
  out.encoding = dxf::encoding_from_dwg_code_page(fh.code_page);
  out.objects = std::move(*objects);
  for (const auto& [handle, offset] : read_handles(*handles)) {
    // Map offsets are rebased to the start of the objects section, so they index into
    // `out.objects`. For example, a map offset of 0x1200 with a base of 0x1000 gives 0x200.
    out.offsets.emplace_back(handle, offset - fh.object_section_base);
  }
  // Pairs sort by handle first, which gives the ascending-by-handle order that
  // `CorpusDrawing::offsets` documents.
  std::sort(out.offsets.begin(), out.offsets.end());
  // A missing or unreadable classes section leaves `out.classes` empty, and the load still counts
  // as a success.
  if (auto section = reader.get_section_buffer("AcDb:Classes", fh)) {
    if (auto classes =
            read_class_records(*section, *release, fh.maintenance_version, out.encoding)) {
      for (const DxfClass& c : *classes) out.classes.emplace_back(c.class_number, c.dxf_name);
    }
  }
  return true;
}

// A latched reader error takes priority and is returned as it stands. Only after that is the end
// position checked.
std::string record_end_problem(DwgMergedReader& r) {
  const auto status = r.check_error();
  if (!status) return status.error().message();
  // A non-positive `main_data_end` skips the position check. Otherwise any mismatch is reported,
  // for example "ends at bit 1200, main data ends at 1208".
  if (r.main_data_end() > 0 && r.main().position_in_bits() != r.main_data_end()) {
    return "ends at bit " + std::to_string(r.main().position_in_bits()) + ", main data ends at " +
           std::to_string(r.main_data_end());
  }
  return {};
}

}  // namespace draftkit::dwg::test
