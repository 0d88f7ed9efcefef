// The operating-system facilities the service relies on, each behind a small interface so that the
// logic can run against deterministic fakes in tests and against real Linux backends in the program.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lingua {

// Monotonic time; the key watch measures its hold against it and the main loop fires timers by it.
using Duration = std::chrono::nanoseconds;
using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() = 0;
};

// Keyboard state of the whole session. Flags use the platform's event-flag bits (control 0x40000,
// option 0x80000, shift 0x20000, command 0x100000); key codes are the platform's virtual key codes.
class KeyboardState {
 public:
  virtual ~KeyboardState() = default;
  virtual std::uint64_t modifier_flags() = 0;
  virtual bool key_down(std::uint16_t key_code) = 0;
};

// The application in front; nullopt when there is none or it has no identifier.
class FrontmostApplication {
 public:
  virtual ~FrontmostApplication() = default;
  virtual std::optional<std::string> bundle_identifier() = 0;
};

// An 8-bit grey image, rows top to bottom, `width` bytes per row.
struct GreyImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// What opening an image file gave: its first image, a regular file that holds no readable image,
// or no regular file at all (missing, a folder, a pipe, a device), in which case nothing was read.
struct ImageLoad {
  enum class Outcome { image, not_an_image, no_file };
  Outcome outcome = Outcome::no_file;
  GreyImage image;  // set when the outcome is `image`
};

// Opens an image file and decodes its first image. The path is used exactly as given.
class ImageLoader {
 public:
  virtual ~ImageLoader() = default;
  virtual ImageLoad load_first_image(const std::string& path) = 0;
};

// A box normalised to the image size with the origin at the lower-left corner, as recognition
// services report it.
struct NormalisedBox {
  double min_x = 0;
  double min_y = 0;
  double width = 0;
  double height = 0;
};

struct TextObservation {
  std::optional<std::string> top_candidate;  // nullopt: the service has no candidate for it
  NormalisedBox box;
};

struct RecognitionRequest {
  // Recognition always runs at the accurate level.
  std::optional<bool> language_correction;  // nullopt: the service's default
  bool automatically_detects_language = true;
};

struct RecognitionFailure {};

class TextRecognizer {
 public:
  virtual ~TextRecognizer() = default;
  virtual std::expected<std::vector<TextObservation>, RecognitionFailure> perform(
      const GreyImage& image, const RecognitionRequest& request) = 0;
};

// Removes a file after its recognition; failures are ignored by the caller.
class FileRemover {
 public:
  virtual ~FileRemover() = default;
  virtual void remove(const std::string& path) = 0;
};

struct LanguageHypothesis {
  std::string language;  // the service's identifier, e.g. "en"
  double probability = 0;  // 0 to 1
};

class LanguageGuesser {
 public:
  virtual ~LanguageGuesser() = default;
  // The single best hypothesis, or nullopt when no language is recognised.
  virtual std::optional<LanguageHypothesis> best_hypothesis(std::string_view text) = 0;
};

enum class PairStatus { installed, supported, unsupported };

// A handle on the installed models of one language pair.
class TranslationSession {
 public:
  virtual ~TranslationSession() = default;
};

struct TranslationFailure {};

using TranslationResult = std::expected<std::vector<std::string>, TranslationFailure>;

// The on-device translation service. The asynchronous calls may run their callback on any thread,
// before or after they return; callers move the continuation to their own thread.
class TranslationService {
 public:
  virtual ~TranslationService() = default;
  // Whether the service exists at all on this machine; asked from the reader thread.
  virtual bool available() const = 0;
  virtual void status(const std::string& source, const std::string& target,
                      std::function<void(PairStatus)> done) = 0;
  virtual std::shared_ptr<TranslationSession> open_session(const std::string& source,
                                                           const std::string& target) = 0;
  virtual void translate(const std::shared_ptr<TranslationSession>& session, const std::string& text,
                         std::function<void(TranslationResult)> done) = 0;
};

}  // namespace lingua
