#include "tarvik-lingua/recognition.h"

namespace lingua {
namespace {

struct Recognition {
  nlohmann::json reply;
  bool remove_file = true;  // false when no regular file was found and nothing was read
};

// A NUL would cut the path short and a trailing slash would let the system name something else
// than what was asked for; either way the path names no image file.
bool exact_file_path(const std::string& path) {
  return !path.empty() && path.find('\0') == std::string::npos && path.back() != '/';
}

Recognition recognise(std::int64_t id, const std::string& path, RecognitionBackends& backends) {
  ImageLoad load;
  if (exact_file_path(path)) load = backends.images.load_first_image(path);
  if (load.outcome != ImageLoad::Outcome::image) {
    return {{{"id", id}, {"error", "image"}}, load.outcome == ImageLoad::Outcome::not_an_image};
  }
  const GreyImage& image = load.image;

  RecognitionRequest request;
  request.language_correction = true;
  request.automatically_detects_language = true;
  auto observations = backends.recognizer.perform(image, request);
  if (!observations) return {{{"id", id}, {"error", "ocr"}}};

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
  return {{{"id", id}, {"lines", std::move(lines)}}};
}

}  // namespace

nlohmann::json recognise_file(std::int64_t id, const std::string& path,
                              RecognitionBackends& backends) {
  return recognise(id, path, backends).reply;
}

void ocr(std::int64_t id, const std::string& path, RecognitionBackends& backends, ReplyChannel& out) {
  Recognition result = recognise(id, path, backends);
  out.send(result.reply);
  if (result.remove_file) backends.files.remove(path);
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
