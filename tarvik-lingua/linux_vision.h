// Images through Leptonica and text recognition through Tesseract.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tarvik-lingua/platform.h"

namespace tesseract {
class TessBaseAPI;
}

namespace lingua {

// Largest image accepted, in pixels; a bigger one (or a header claiming one) is no image to us.
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{64} << 20;
// Largest image file read; room for 64 megapixels of uncompressed 16-bit colour with alpha.
inline constexpr std::uint64_t kMaxImageFileBytes = std::uint64_t{512} << 20;

class LeptonicaImageLoader final : public ImageLoader {
 public:
  LeptonicaImageLoader();
  // The first image of the file as 8-bit grey; transparency is flattened onto white. The file is
  // opened without waiting (a pipe with no writer never blocks the queue) and must be a regular
  // file before a byte is read; the image library only ever sees the bytes, never the path.
  ImageLoad load_first_image(const std::string& path) override;
};

// One engine, created at the first recognition and kept loaded for the life of the recogniser
// (the periodic warm-up keeps it warm). Not for use from two threads at once.
class TesseractRecognizer final : public TextRecognizer {
 public:
  // `data_path` empty: Tesseract's own default (or TESSDATA_PREFIX).
  explicit TesseractRecognizer(std::string data_path = {});
  ~TesseractRecognizer() override;
  std::expected<std::vector<TextObservation>, RecognitionFailure> perform(
      const GreyImage& image, const RecognitionRequest& request) override;

  // The languages the engine loaded ("eng+deu"…); empty before the first recognition or on failure.
  const std::string& languages() const { return languages_; }

 private:
  bool ensure_engine();

  std::string data_path_;
  std::unique_ptr<tesseract::TessBaseAPI> engine_;
  bool engine_failed_ = false;
  std::string languages_;
};

}  // namespace lingua
