// Text recognition in image files ("ocr"), and the warm-up that keeps the recogniser loaded.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "tarvik-lingua/platform.h"
#include "tarvik-lingua/reply.h"

namespace lingua {

inline constexpr Duration kWarmOcrInterval = std::chrono::seconds(180);

struct RecognitionBackends {
  ImageLoader& images;
  TextRecognizer& recognizer;
  FileRemover& files;
};

// The reply for one image: {"id","lines":[{"text","x","y","w","h"}]} with a top-left origin, or
// {"id","error":"image"|"ocr"}.
nlohmann::json recognise_file(std::int64_t id, const std::string& path, RecognitionBackends& backends);

// Sends the reply, then removes the file, unless the path named no regular file: then nothing was
// read and nothing is removed.
void ocr(std::int64_t id, const std::string& path, RecognitionBackends& backends, ReplyChannel& out);

// One recognition on a blank 64 x 32 grey image; results and errors are ignored.
void warm_ocr(TextRecognizer& recognizer);

}  // namespace lingua
