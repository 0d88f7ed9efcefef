// The reply channel: every message leaves as one compact JSON object and one line feed, whole,
// whichever thread sends it.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lingua {

// Compact JSON text of a reply, or nullopt when it cannot be serialised (a string that is not
// valid UTF-8, a number that is not finite).
std::optional<std::string> serialise_reply(const nlohmann::json& reply);

class ReplyChannel {
 public:
  // The sink receives each complete line (object and line feed) while the channel's lock is held.
  explicit ReplyChannel(std::function<void(std::string_view)> sink) : sink_(std::move(sink)) {}

  // A channel writing to a file descriptor; write errors (a closed pipe included) drop the rest of
  // that line and nothing else.
  static ReplyChannel to_fd(int fd);

  void send(const nlohmann::json& reply);

  // Ends the process with status 0 while holding the lock, so no reply is cut in half and no other
  // thread writes after this point. Static destructors are not run under the live threads.
  [[noreturn]] void end_process();

 private:
  std::mutex mutex_;
  std::function<void(std::string_view)> sink_;
};

// Writes all of `bytes` to `fd`, retrying short writes and interruptions; false on failure.
bool write_all(int fd, std::string_view bytes);

}  // namespace lingua
