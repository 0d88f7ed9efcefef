#include "draftkit/notification/message_limit.h"

namespace draftkit {

std::string truncate_message(std::string message) {
  // Cheap exit: a message of at most that many bytes cannot hold more characters.
  if (message.size() <= kMaxMessageChars) return message;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < message.size(); ++i) {
    // Every byte that is not a UTF-8 continuation byte starts a character.
    if ((static_cast<unsigned char>(message[i]) & 0xC0) != 0x80) {
      if (chars == kMaxMessageChars) {
        message.resize(i);
        message.append(kMessageTruncatedMark);
        return message;
      }
      ++chars;
    }
  }
  return message;
}

}  // namespace draftkit
