/*
 * Finds and reads the shared corpus of drawings for tests, and lists corpus drawings known to
 * depart from the format. corpus_dir takes the folder from DRAFTKIT_CORPUS or from the build-time
 * source directory, and corpus_files walks that folder. malformed_drawing matches a file path
 * against a fixed table, whose record handles holds_record then searches.
 */
#include "draftkit/testing/corpus_test_support.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "draftkit/types/ascii_case.h"

namespace draftkit::test {

std::filesystem::path source_dir() { return DRAFTKIT_SOURCE_DIR; }

std::filesystem::path corpus_dir() {
  if (const char* env = std::getenv("DRAFTKIT_CORPUS"); env != nullptr && *env != '\0') {
    return env;
  }
  return source_dir() / ".." / "shared" / "corpus";
}

bool corpus_available() {
  std::error_code ec;
  return std::filesystem::is_directory(corpus_dir(), ec);
}

std::vector<std::filesystem::path> corpus_files(
    std::initializer_list<std::string_view> extensions) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // The error-code overloads end the walk at the first failure, such as a missing folder, instead
  // of throwing, and keep the files found so far.
  for (auto it = std::filesystem::recursive_directory_iterator(corpus_dir(), ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    // extension() keeps the leading dot, as in ".DWG", so the wanted extensions are given with
    // their dot and compared in any letter case.
    const std::string ext = it->path().extension().string();
    if (std::any_of(extensions.begin(), extensions.end(),
                    [&](std::string_view wanted) { return ascii_iequals(ext, wanted); })) {
      files.push_back(it->path());
    }
  }
  // Sorting makes the order independent of the directory walk, so tests visit the files in a
  // stable order.
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

// Must stay in ascending order, because holds_record searches it with std::binary_search.
constexpr std::array<std::uint64_t, 8> kConvertedExampleRecords = {0x2DF, 0x2E0, 0x392, 0x393,
                                                                   0x4F2, 0x75E, 0x9BC, 0xC34};

constexpr std::array<MalformedDrawing, 1> kMalformedDrawings = {{
    {"derived/written/example_2000_as_r2004.dwg",
     "written by a DXF-to-DWG converter, not by a CAD application. Its header section stops after "
     "the four BS values, without the two BL and the B that close an AC1018 header, so the header "
     "reads as truncated. Its layer colours keep the palette entry's RGB where the colour index "
     "belongs (0xC3FFFF00 for yellow, 0xC300FFFF for cyan; read as by block and index 255). The "
     "subentity managers 0x2DF and 0x2E0, the action body 0x392 and the table content 0x9BC end "
     "after their reactor count and extension-dictionary flag: no owner or reactor handle and no "
     "fields of their own; the point-reference parameter 0x393 holds two values fewer than its "
     "layout and no parameter handle; the ACAD_TABLE 0x4F2 and the LIGHT 0x75E have no handle "
     "data, the table's common data and graphics fill its record with nothing of the table after "
     "them, and the light's body is one value (its colour); 0xC34 is three bytes, a type code "
     "(619) that no class of the file has and nothing else.",
     true, kConvertedExampleRecords},
}};

}  // namespace

bool MalformedDrawing::holds_record(std::uint64_t handle) const {
  return std::binary_search(records.begin(), records.end(), handle);
}

const MalformedDrawing* malformed_drawing(const std::filesystem::path& path) {
  const std::string text = path.generic_string();
  for (const MalformedDrawing& drawing : kMalformedDrawings) {
    const std::string_view wanted = drawing.path;
    // generic_string turns native separators into '/', so matching works on any platform. A path
    // matches if it equals the entry or ends with it right after a '/'. For example,
    // "corpus/derived/written/example_2000_as_r2004.dwg" matches, but
    // "xderived/written/example_2000_as_r2004.dwg" does not, because the byte before the suffix is
    // 'x'.
    if (text == wanted || (text.size() > wanted.size() && text.ends_with(wanted) &&
                           text[text.size() - wanted.size() - 1] == '/')) {
      return &drawing;
    }
  }
  return nullptr;
}

}  // namespace draftkit::test
