// The report's JSON text, written piece by piece to a sink instead of held whole: a large
// drawing's report runs to twice the file's size, and building it as one string cost memory
// and a large share of the run in fresh pages.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace drawscan {

// Printable ASCII without '"' and '\\': the library writes such a string as it is.
bool is_plain_json_text(std::string_view text) noexcept;

// Receives the text in order; each piece is valid only during the call.
using TextSink = std::function<void(std::string_view)>;

// Writes `value` as `value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)`
// would, byte for byte: compact, object keys in the map's (sorted) order, doubles in the
// library's shortest round-trip form, NaN and infinity as null, invalid UTF-8 replaced.
// Numbers and plain ASCII strings are written here; anything else goes through the library's
// own serializer.
class JsonWriter {
 public:
  static constexpr std::size_t kDefaultChunk = std::size_t{256} << 10;

  // Text is handed to `sink` in pieces of about `chunk` bytes, so at most about one chunk is
  // held however long the document. The buffer starts small and grows up to that as text comes:
  // a short report pays for what it writes, not for a whole chunk.
  explicit JsonWriter(TextSink sink, std::size_t chunk = kDefaultChunk);
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  // Text already in JSON form; a long one is handed over in chunk-sized pieces like the rest.
  void raw(std::string_view text) {
    if (text.size() <= capacity_ - size_) {
      std::memcpy(data_.get() + size_, text.data(), text.size());
      size_ += text.size();
    } else {
      raw_long(text);
    }
  }
  // `"key":` with the key escaped as the library would.
  void key(const std::string& key);
  void value(const nlohmann::json& value);
  // Hands the held text to the sink when it has reached the chunk size.
  void flush_if_full() {
    if (size_ >= chunk_) flush();
  }
  // Hands everything held to the sink.
  void flush();

 private:
  // Room for `n` more bytes at the end of the held text: the buffer grows while the text stays
  // within `limit_`, else the text is handed over first (pieces may end anywhere, even inside a
  // number).
  char* space(std::size_t n) {
    if (n > capacity_ - size_) make_room(n);
    return data_.get() + size_;
  }
  void make_room(std::size_t n);
  void grow(std::size_t capacity);
  // The buffer's first size: most reports of small drawings fit.
  static constexpr std::size_t kFirstCapacity = std::size_t{16} << 10;
  void raw_long(std::string_view text);
  void put(const char* text, std::size_t n) {
    std::memcpy(space(n), text, n);
    size_ += n;
  }
  void put(char c) {
    *space(1) = c;
    ++size_;
  }
  void write(const nlohmann::json& value);
  void write_string(const std::string& text, const nlohmann::json* node);
  void write_library(const nlohmann::json& value);

  TextSink sink_;
  std::size_t chunk_;
  std::size_t limit_;     // the most text held before it is handed over
  std::size_t capacity_;  // the buffer's size now, at most `limit_` unless one write is larger
  std::size_t size_ = 0;
  std::unique_ptr<char[]> data_;
  std::string library_text_;
  nlohmann::detail::serializer<nlohmann::json> library_;
};

// Writes `value` as nlohmann::json's serializer writes a double: finite values in the shortest
// round-trip form, ".0" on integral values, an exponent below 1e-4 and from 1e15 on ("1e-05",
// "1e+15"); NaN and infinity as "null". At most kMaxDoubleText bytes; returns the end.
inline constexpr std::size_t kMaxDoubleText = 32;
char* write_json_double(char* out, double value);
// A coordinate rounded to four decimals with halves away from zero, written as
// write_json_double writes the rounded value (rounded_coordinate_value gives it): "0.0" when not
// finite, null when too large to scale. Its own path because most of a report's numbers are
// these: no second scaling, no library call on the common path.
char* write_json_coordinate(char* out, double value);
// {"x":…,"y":…} with the coordinates as write_json_coordinate writes them, in one call so the
// two numbers' work overlaps. At most kMaxJsonPointText bytes.
inline constexpr std::size_t kMaxJsonPointText = 12 + 2 * kMaxDoubleText;
char* write_json_xy(char* out, double x, double y);
void append_json_double(std::string& out, double value);

}  // namespace drawscan
