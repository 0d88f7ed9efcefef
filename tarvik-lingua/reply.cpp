#include "tarvik-lingua/reply.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace lingua {
namespace {

bool all_numbers_finite(const nlohmann::json& value) {
  // Replies are at most three levels deep, so recursion is bounded by our own construction.
  switch (value.type()) {
    case nlohmann::json::value_t::number_float:
      return std::isfinite(value.get<double>());
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object:
      for (const auto& element : value) {
        if (!all_numbers_finite(element)) return false;
      }
      return true;
    default:
      return true;
  }
}

}  // namespace

std::optional<std::string> serialise_reply(const nlohmann::json& reply) {
  if (!all_numbers_finite(reply)) return std::nullopt;
  try {
    return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

ReplyChannel ReplyChannel::to_fd(int fd) {
  return ReplyChannel([fd](std::string_view line) { (void)write_all(fd, line); });
}

void ReplyChannel::send(const nlohmann::json& reply) {
  std::optional<std::string> text = serialise_reply(reply);
  if (!text) return;
  text->push_back('\n');
  std::lock_guard lock(mutex_);
  sink_(*text);
}

void ReplyChannel::end_process() {
  mutex_.lock();  // never released: nothing may be written after the end
  // Lines go straight to the descriptor with no buffer of ours, so there is nothing left to flush.
  std::_Exit(0);
}

}  // namespace lingua
