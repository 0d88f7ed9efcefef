#include "tarvik-lingua/recognition.h"

namespace lingua {

nlohmann::json recognise_file(std::int64_t id, const std::string& path,
                              RecognitionBackends& backends) {
  std::optional<GreyImage> image = backends.images.load_first_image(path);
  if (!image) return {{"id", id}, {"error", "image"}};

  RecognitionRequest request;
  request.language_correction = true;
  request.automatically_detects_language = true;
  auto observations = backends.recognizer.perform(*image, request);
  if (!observations) return {{"id", id}, {"error", "ocr"}};

  nlohmann::json lines = nlohmann::json::array();
  for (const TextObservation& observation : *observations) {
    if (!observation.top_candidate) continue;
    const NormalisedBox& box = observation.box;
    // The service's origin is the lower-left corner; the host wants the top edge from the top.
    lines.push_back({{"text", *observation.top_candidate},
                     {"x", box.min_x},
                     {"y", 1.0 - (box.min_y + box.height)},
                     {"w", box.width},
                     {"h", box.height}});
  }
  return {{"id", id}, {"lines", std::move(lines)}};
}

void ocr(std::int64_t id, const std::string& path, RecognitionBackends& backends, ReplyChannel& out) {
  out.send(recognise_file(id, path, backends));
  backends.files.remove(path);
}

void warm_ocr(TextRecognizer& recognizer) {
  GreyImage blank;
  blank.width = 64;
  blank.height = 32;
  blank.pixels.assign(std::size_t{64} * 32, 0);
  RecognitionRequest request;
  request.automatically_detects_language = true;  // language correction left at the default
  (void)recognizer.perform(blank, request);
}

}  // namespace lingua
