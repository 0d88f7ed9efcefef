/*
 * Turns image files into grey pixel buffers and reads text lines from them with Tesseract.
 * LeptonicaImageLoader reads a regular file through one descriptor and checks its size and the
 * header's pixel count before decoding. It then decodes the first page, flattens alpha, converts
 * to 8-bit grey and copies the result into a packed GreyImage. TesseractRecognizer builds its
 * engine on the first perform and remembers a failed setup. Each call turns every text line with a
 * box into an observation placed in fractions of the image. Both classes silence Leptonica's
 * messages once per process.
 */
#include "tarvik-lingua/linux_vision.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace lingua {
namespace {

struct PixDeleter {
  void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

void quiet_leptonica() {
  static std::once_flag once;
  // Leptonica reports unreadable files on standard error; the reply says "image" instead.
  std::call_once(once, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

// Takes the first existing directory among the configured path, TESSDATA_PREFIX and two system
// folders; an empty result makes engine setup fail for good.
std::string tessdata_directory(const std::string& configured) {
  namespace fs = std::filesystem;
  std::vector<std::string> candidates;
  if (!configured.empty()) candidates.push_back(configured);
  if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix != nullptr && *prefix != '\0') {
    candidates.push_back(prefix);
  }
  candidates.push_back("/usr/share/tesseract-ocr/5/tessdata");
  candidates.push_back("/usr/share/tesseract-ocr/4.00/tessdata");
  std::error_code ec;
  for (const std::string& dir : candidates) {
    if (fs::is_directory(dir, ec)) return dir;
  }
  return {};
}

// Allowing only letters, digits, '_' and '-' keeps a model file name from adding a '+' to the
// joined language list.
bool plain_language_name(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

// Every installed language model except orientation detection and equations; English first.
std::string installed_languages(const std::string& dir) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() != ".traineddata") continue;
    std::string name = p.stem().string();
    if (name == "osd" || name == "equ" || !plain_language_name(name)) continue;
    names.push_back(std::move(name));
  }
  // English sorts first and the rest alphabetically, so fra, deu and eng join as "eng+deu+fra".
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    if ((a == "eng") != (b == "eng")) return a == "eng";
    return a < b;
  });
  std::string joined;
  for (const std::string& n : names) {
    if (!joined.empty()) joined += '+';
    joined += n;
  }
  return joined;
}

// Strips spaces, tabs, CR and LF from both ends; a null pointer gives an empty string.
std::string trimmed(const char* text) {
  std::string s = text == nullptr ? std::string() : std::string(text);
  const auto not_space = [](unsigned char c) { return c != ' ' && c != '\n' && c != '\r' && c != '\t'; };
  while (!s.empty() && !not_space(static_cast<unsigned char>(s.back()))) s.pop_back();
  std::size_t start = 0;
  while (start < s.size() && !not_space(static_cast<unsigned char>(s[start]))) ++start;
  return s.substr(start);
}

}  // namespace

LeptonicaImageLoader::LeptonicaImageLoader() { quiet_leptonica(); }

namespace {

struct FileBytes {
  bool regular_file = false;
  std::optional<std::vector<l_uint8>> bytes;  // nullopt: unreadable or too big
};

FileBytes read_regular_file(const std::string& path) {
  FileBytes result;
  // O_NONBLOCK keeps the open from waiting on a FIFO or device, and fstat on the open descriptor
  // checks the very file that is then read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return result;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return result;
  }
  // From here on the path is a regular file, so a size past kMaxImageFileBytes ends as
  // not_an_image rather than as the non-file result.
  result.regular_file = true;
  if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > kMaxImageFileBytes) {
    ::close(fd);
    return result;
  }
  std::vector<l_uint8> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t filled = 0;
  // The size is that of the open; a file that grows meanwhile is read to that size, one that
  // shrinks to its new end.
  while (filled < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return result;
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(filled);
  result.bytes = std::move(bytes);
  return result;
}

}  // namespace

ImageLoad LeptonicaImageLoader::load_first_image(const std::string& path) {
  const FileBytes file = read_regular_file(path);
  // A path that cannot be opened or is no regular file gives a default ImageLoad, distinct from
  // the not_an_image result below.
  if (!file.regular_file) return {};
  ImageLoad failed{ImageLoad::Outcome::not_an_image, {}};
  if (!file.bytes || file.bytes->empty()) return failed;
  const std::vector<l_uint8>& bytes = *file.bytes;
  l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, iscmap = 0;
  // Only the header is read first, so oversized images are refused before the whole image is
  // decoded.
  if (pixReadHeaderMem(bytes.data(), bytes.size(), &format, &w, &h, &bps, &spp, &iscmap) != 0) {
    return failed;
  }
  if (w <= 0 || h <= 0 ||
      static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > kMaxImagePixels) {
    return failed;
  }
  PixPtr pix(pixReadMem(bytes.data(), bytes.size()));  // the first page or frame of a file with several
  if (!pix) return failed;
  // Pixels with four samples carry alpha; they are flattened onto a uniform background before grey
  // conversion, and the original is kept if blending fails.
  if (pixGetDepth(pix.get()) == 32 && pixGetSpp(pix.get()) == 4) {
    PixPtr flat(pixAlphaBlendUniform(pix.get(), 0xffffff00));
    if (flat) pix = std::move(flat);
  }
  PixPtr grey(pixConvertTo8(pix.get(), 0));
  if (!grey) return failed;
  const l_int32 gw = pixGetWidth(grey.get());
  const l_int32 gh = pixGetHeight(grey.get());
  if (gw <= 0 || gh <= 0 ||
      static_cast<std::uint64_t>(gw) * static_cast<std::uint64_t>(gh) > kMaxImagePixels) {
    return failed;
  }
  ImageLoad load{ImageLoad::Outcome::image, {}};
  GreyImage& image = load.image;
  image.width = static_cast<std::uint32_t>(gw);
  image.height = static_cast<std::uint32_t>(gh);
  image.pixels.resize(std::size_t{image.width} * image.height);
  const l_uint32* data = pixGetData(grey.get());
  const l_int32 wpl = pixGetWpl(grey.get());
  // Leptonica stores each row in wpl 32-bit words with padding, so pixels are taken one by one
  // with GET_DATA_BYTE into rows of exactly width bytes.
  for (l_int32 y = 0; y < gh; ++y) {
    const l_uint32* line = data + static_cast<std::ptrdiff_t>(y) * wpl;
    std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
    for (l_int32 x = 0; x < gw; ++x) row[x] = static_cast<std::uint8_t>(GET_DATA_BYTE(line, x));
  }
  return load;
}

TesseractRecognizer::TesseractRecognizer(std::string data_path) : data_path_(std::move(data_path)) {
  quiet_leptonica();
}

TesseractRecognizer::~TesseractRecognizer() {
  if (engine_) engine_->End();
}

// The engine is built once, on first use; a failed setup sets engine_failed_ so later calls return
// false without searching again.
bool TesseractRecognizer::ensure_engine() {
  if (engine_) return true;
  if (engine_failed_) return false;
  const std::string dir = tessdata_directory(data_path_);
  const std::string languages = dir.empty() ? std::string() : installed_languages(dir);
  if (languages.empty()) {
    engine_failed_ = true;
    return false;
  }
  auto engine = std::make_unique<tesseract::TessBaseAPI>();
  if (engine->Init(dir.c_str(), languages.c_str(), tesseract::OEM_DEFAULT) != 0) {
    engine->End();
    engine_failed_ = true;
    return false;
  }
  engine->SetVariable("debug_file", "/dev/null");
  engine->SetPageSegMode(tesseract::PSM_AUTO);
  engine_ = std::move(engine);
  languages_ = languages;
  return true;
}

std::expected<std::vector<TextObservation>, RecognitionFailure> TesseractRecognizer::perform(
    const GreyImage& image, const RecognitionRequest& /*request*/) {
  // The accurate neural recogniser with the installed dictionaries serves every request: language
  // correction and language detection have no separate switch in this engine.
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() != std::size_t{image.width} * image.height ||
      image.width > 0x7fffffffu || image.height > 0x7fffffffu) {
    // Empty images, a pixel count that differs from width times height, or sides too large for int
    // are refused before the engine is touched.
    return std::unexpected(RecognitionFailure{});
  }
  if (!ensure_engine()) return std::unexpected(RecognitionFailure{});
  const int w = static_cast<int>(image.width);
  const int h = static_cast<int>(image.height);
  engine_->SetImage(image.pixels.data(), w, h, 1, w);
  // The grey buffer carries no resolution, so a fixed one is declared.
  engine_->SetSourceResolution(300);
  if (engine_->Recognize(nullptr) != 0) {
    engine_->Clear();
    return std::unexpected(RecognitionFailure{});
  }
  std::vector<TextObservation> out;
  std::unique_ptr<tesseract::ResultIterator> it(engine_->GetIterator());
  if (it) {
    do {
      // continue in this do-while jumps to the Next call, so empty or boxless lines are skipped
      // without ending the walk.
      if (it->Empty(tesseract::RIL_TEXTLINE)) continue;
      int left = 0, top = 0, right = 0, bottom = 0;
      if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) continue;
      std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
      TextObservation observation;
      std::string line = trimmed(text.get());
      // A line blank after trimming still yields an observation, with its box but no
      // top_candidate.
      if (!line.empty()) observation.top_candidate = std::move(line);
      // Clamping keeps 0 ≤ left ≤ right ≤ w and 0 ≤ top ≤ bottom ≤ h, so every fraction below
      // stays within 0 and 1.
      left = std::clamp(left, 0, w);
      right = std::clamp(right, left, w);
      top = std::clamp(top, 0, h);
      bottom = std::clamp(bottom, top, h);
      // Pixel rows count from the top; the box is reported from the bottom like other services.
      observation.box.min_x = static_cast<double>(left) / w;
      // With w 200, h 100, left 20, right 120, top 10 and bottom 30 the box is min_x 0.1, width
      // 0.5, height 0.2 and min_y 0.7.
      observation.box.width = static_cast<double>(right - left) / w;
      observation.box.height = static_cast<double>(bottom - top) / h;
      observation.box.min_y = 1.0 - static_cast<double>(bottom) / h;
      out.push_back(std::move(observation));
    } while (it->Next(tesseract::RIL_TEXTLINE));
  }
  // Clear drops this call's image and results so nothing carries into the next call, as on the
  // failure path above.
  engine_->Clear();
  return out;
}

}  // namespace lingua
