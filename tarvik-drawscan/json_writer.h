// The report's JSON text, written piece by piece to a sink instead of held whole: a large
// drawing's report runs to twice the file's size, and building it as one string cost memory
// and a large share of the run in fresh pages.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace drawscan {

// Receives the text in order; each piece is valid only during the call.
using TextSink = std::function<void(std::string_view)>;

// Writes `value` as `value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)`
// would, byte for byte: compact, object keys in the map's (sorted) order, doubles in the
// library's shortest round-trip form, NaN and infinity as null, invalid UTF-8 replaced.
// Numbers and plain ASCII strings are written here; anything else goes through the library's
// own serializer.
class JsonWriter {
 public:
  static constexpr std::size_t kDefaultChunk = std::size_t{1} << 20;

  // Text is handed to `sink` in pieces of about `chunk` bytes (at least `chunk`, except the
  // last), so at most about one chunk is held however long the document.
  explicit JsonWriter(TextSink sink, std::size_t chunk = kDefaultChunk);
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void raw(std::string_view text) { buffer_.append(text); }
  // `"key":` with the key escaped as the library would.
  void key(const std::string& key);
  void value(const nlohmann::json& value);
  // Hands the held text to the sink when it has reached the chunk size.
  void flush_if_full() {
    if (buffer_.size() >= chunk_) flush();
  }
  // Hands everything held to the sink.
  void flush();

 private:
  void write(const nlohmann::json& value);
  void write_string(const std::string& text, const nlohmann::json* node);

  TextSink sink_;
  std::size_t chunk_;
  std::string buffer_;
  nlohmann::detail::serializer<nlohmann::json> library_;
};

// Appends `value` as nlohmann::json's serializer writes a double (finite values in the
// shortest round-trip form with ".0" on integral values, exponents outside 1e-5..1e15; NaN and
// infinity as "null").
void append_json_double(std::string& out, double value);

}  // namespace drawscan
