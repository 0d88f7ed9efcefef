// Key state and the frontmost window from the X server. Key codes and flags are translated to the
// platform codes the protocol speaks (virtual key codes 0-127, event-flag bits). On Linux the
// application identifier is the class of the active window (its WM_CLASS class name).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarvik-lingua/platform.h"

struct _XDisplay;

namespace lingua {

// Without a display (none configured, server gone) every key is up, no application is in front,
// and the connection is tried again at most once a second. Used from one thread only.
class X11Desktop final : public KeyboardState, public FrontmostApplication {
 public:
  // `display_name` nullopt: the DISPLAY variable; an empty name means no display at all.
  explicit X11Desktop(std::optional<std::string> display_name = std::nullopt);
  ~X11Desktop() override;
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  // Reads the keyboard; `key_down` answers from this reading while it is fresh (10 ms).
  std::uint64_t modifier_flags() override;
  bool key_down(std::uint16_t key_code) override;
  std::optional<std::string> bundle_identifier() override;

  bool connected() const { return display_ != nullptr; }

 private:
  _XDisplay* display();
  bool refresh_keys();
  void build_key_tables();
  static void on_connection_lost(_XDisplay* display, void* self);

  std::optional<std::string> display_name_;
  _XDisplay* display_ = nullptr;
  bool lost_ = false;
  std::chrono::steady_clock::time_point next_attempt_{};
  std::chrono::steady_clock::time_point keys_read_at_{};
  std::array<unsigned char, 32> keys_{};  // one bit per X key code
  std::array<std::vector<unsigned char>, 128> x_codes_of_;  // X key codes for each platform code
  std::array<std::uint64_t, 256> flag_of_x_{};
};

}  // namespace lingua
