/*
 * Answers key and frontmost-window questions from an X server through Xlib, translating X key
 * codes into the protocol's platform codes and modifier flag bits. display() opens the connection
 * lazily, at most once a second, and rebuilds the key tables for each new connection. Every public
 * call goes through it, directly or by way of refresh_keys. When the I/O error handler marks a
 * connection lost_, it is closed at the next call, and callers see no keys and no application
 * until a reconnect succeeds. Key readings are cached as a 256-bit map that key_down reuses for 10
 * ms.
 */
#include "tarvik-lingua/linux_x11.h"

#include <X11/XF86keysym.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cstdlib>
#include <mutex>

namespace lingua {
namespace {

// Platform virtual key codes 0-127 and the X key symbols that stand for the same key.
struct KeyName {
  std::uint16_t code;
  KeySym symbol;
};
// Several entries share a platform code (10, 48, 58, 61 and others), so one platform key can stand
// for more than one X symbol.
constexpr KeyName kKeys[] = {
    {0, XK_a}, {1, XK_s}, {2, XK_d}, {3, XK_f}, {4, XK_h}, {5, XK_g}, {6, XK_z}, {7, XK_x},
    {8, XK_c}, {9, XK_v}, {10, XK_section}, {10, XK_less}, {11, XK_b}, {12, XK_q}, {13, XK_w},
    {14, XK_e}, {15, XK_r}, {16, XK_y}, {17, XK_t}, {18, XK_1}, {19, XK_2}, {20, XK_3}, {21, XK_4},
    {22, XK_6}, {23, XK_5}, {24, XK_equal}, {25, XK_9}, {26, XK_7}, {27, XK_minus}, {28, XK_8},
    {29, XK_0}, {30, XK_bracketright}, {31, XK_o}, {32, XK_u}, {33, XK_bracketleft}, {34, XK_i},
    {35, XK_p}, {36, XK_Return}, {37, XK_l}, {38, XK_j}, {39, XK_apostrophe}, {40, XK_k},
    {41, XK_semicolon}, {42, XK_backslash}, {43, XK_comma}, {44, XK_slash}, {45, XK_n}, {46, XK_m},
    {47, XK_period}, {48, XK_Tab}, {48, XK_ISO_Left_Tab}, {49, XK_space}, {50, XK_grave},
    {51, XK_BackSpace}, {53, XK_Escape},
    {54, XK_Super_R}, {55, XK_Super_L}, {56, XK_Shift_L}, {57, XK_Caps_Lock}, {58, XK_Alt_L},
    {58, XK_Meta_L}, {59, XK_Control_L}, {60, XK_Shift_R}, {61, XK_Alt_R}, {61, XK_Meta_R},
    {61, XK_ISO_Level3_Shift}, {62, XK_Control_R},
    {64, XK_F17}, {65, XK_KP_Decimal}, {65, XK_KP_Delete}, {67, XK_KP_Multiply}, {69, XK_KP_Add},
    {71, XK_Num_Lock}, {72, XF86XK_AudioRaiseVolume}, {73, XF86XK_AudioLowerVolume},
    {74, XF86XK_AudioMute}, {75, XK_KP_Divide}, {76, XK_KP_Enter}, {78, XK_KP_Subtract},
    {79, XK_F18}, {80, XK_F19}, {81, XK_KP_Equal}, {82, XK_KP_0}, {82, XK_KP_Insert}, {83, XK_KP_1},
    {83, XK_KP_End}, {84, XK_KP_2}, {84, XK_KP_Down}, {85, XK_KP_3}, {85, XK_KP_Next},
    {86, XK_KP_4}, {86, XK_KP_Left}, {87, XK_KP_5}, {87, XK_KP_Begin}, {88, XK_KP_6},
    {88, XK_KP_Right}, {89, XK_KP_7}, {89, XK_KP_Home}, {90, XK_F20}, {91, XK_KP_8},
    {91, XK_KP_Up}, {92, XK_KP_9}, {92, XK_KP_Prior}, {93, XK_yen}, {95, XK_KP_Separator},
    {96, XK_F5}, {97, XK_F6}, {98, XK_F7}, {99, XK_F3}, {100, XK_F8}, {101, XK_F9},
    {102, XK_Eisu_toggle}, {103, XK_F11}, {104, XK_Hiragana_Katakana}, {105, XK_F13},
    {105, XK_Print}, {106, XK_F16}, {107, XK_F14}, {107, XK_Scroll_Lock}, {109, XK_F10},
    {110, XK_Menu}, {111, XK_F12}, {113, XK_F15}, {113, XK_Pause}, {114, XK_Help},
    {114, XK_Insert}, {115, XK_Home}, {116, XK_Prior}, {117, XK_Delete}, {118, XK_F4},
    {119, XK_End}, {120, XK_F2}, {121, XK_Next}, {122, XK_F1}, {123, XK_Left}, {124, XK_Right},
    {125, XK_Down}, {126, XK_Up},
};

// Left and right keys share a bit, and Alt, Meta and ISO_Level3_Shift share one. Any other symbol
// gives 0, so ORing the flags of all pressed keys adds only modifier bits.
std::uint64_t flag_of_symbol(KeySym symbol) {
  switch (symbol) {
    case XK_Shift_L: case XK_Shift_R: return 0x20000;
    case XK_Control_L: case XK_Control_R: return 0x40000;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: case XK_ISO_Level3_Shift:
      return 0x80000;
    case XK_Super_L: case XK_Super_R: case XK_Hyper_L: case XK_Hyper_R: return 0x100000;
    case XK_Caps_Lock: return 0x10000;
    default: return 0;
  }
}

// X reports protocol errors (a window closed between two calls) asynchronously; the default
// handler would end the process.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Window classes are bytes set by any client; the reply needs UTF-8, so every ill-formed sequence
// becomes U+FFFD instead of costing the host its "down" event.
std::string as_utf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char b = at(i);
    std::size_t len = 0;
    // Narrowed second-byte ranges keep out overlong forms (after E0 and F0), UTF-16 surrogates
    // (after ED) and values past U+10FFFF (after F4).
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // C0, C1, F5 to FF and a lone continuation byte leave len at 0, so they are replaced.
    if (b < 0x80) len = 1;
    else if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    }
    // A sequence cut off by the end of the string fails too: "Caf\xE9" ends in a three-byte lead
    // with no followers, so it becomes "Caf" plus U+FFFD.
    bool ok = len > 0 && i + len <= bytes.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const unsigned char c = at(i + k);
      ok = k == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
    }
    if (ok) {
      out.append(bytes, i, len);
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      // Only the one bad byte is skipped, so a valid sequence that starts right after it is still
      // kept.
      ++i;
    }
  }
  return out;
}
// Returning lets Xlib go on to the per-connection exit handler set in display().
int quiet_io_error(Display*) { return 0; }

}  // namespace

X11Desktop::X11Desktop(std::optional<std::string> display_name)
    : display_name_(std::move(display_name)) {}

X11Desktop::~X11Desktop() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

void X11Desktop::on_connection_lost(_XDisplay*, void* self) {
  // Replaces Xlib's exit: the connection is dropped and tried again later.
  static_cast<X11Desktop*>(self)->lost_ = true;
}

_XDisplay* X11Desktop::display() {
  // The lost connection is dropped here at the next call, not in the handler, because the handler
  // runs inside an Xlib call on that same display.
  if (lost_) {
    // Closing a connection marked broken sends nothing; it only frees the structure.
    if (display_ != nullptr) XCloseDisplay(display_);
    display_ = nullptr;
    lost_ = false;
  }
  if (display_ != nullptr) return display_;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_attempt_) return nullptr;
  // The time is stamped before trying, so a failing server, an empty name or a missing DISPLAY
  // costs at most one attempt a second.
  next_attempt_ = now + std::chrono::seconds(1);
  const char* name = nullptr;
  if (display_name_) {
    if (display_name_->empty()) return nullptr;
    name = display_name_->c_str();
  } else {
    const char* env = std::getenv("DISPLAY");
    // name stays null, so XOpenDisplay reads DISPLAY itself.
    if (env == nullptr || *env == '\0') return nullptr;
  }
  // The handlers are process-wide, so they are installed once for all instances.
  static std::once_flag handlers;
  std::call_once(handlers, [] {
    XSetErrorHandler(ignore_x_error);
    XSetIOErrorHandler(quiet_io_error);
  });
  Display* d = XOpenDisplay(name);
  if (d == nullptr) return nullptr;
  // Passing this lets the handler mark the object that owns this connection.
  XSetIOErrorExitHandler(d, &X11Desktop::on_connection_lost, this);
  display_ = d;
  // Key codes depend on the server's mapping, so the tables are rebuilt for each new connection.
  build_key_tables();
  return display_;
}

void X11Desktop::build_key_tables() {
  for (auto& codes : x_codes_of_) codes.clear();
  flag_of_x_.fill(0);
  int min_code = 0, max_code = 0;
  XDisplayKeycodes(display_, &min_code, &max_code);
  // X key codes run from 8 to 255, and flag_of_x_ holds 256 entries, so the reported range is
  // clamped to both.
  min_code = std::max(min_code, 8);
  max_code = std::min(max_code, 255);
  if (max_code < min_code) return;
  int per_code = 0;
  KeySym* symbols = XGetKeyboardMapping(display_, static_cast<KeyCode>(min_code),
                                        max_code - min_code + 1, &per_code);
  if (symbols == nullptr) return;
  for (int code = min_code; code <= max_code; ++code) {
    // The key's first symbol names it (lower-case letters, keypad keys without Num Lock).
    KeySym symbol = NoSymbol;
    for (int level = 0; level < per_code && symbol == NoSymbol; ++level) {
      // The mapping stores per_code symbols for each key in turn: with min_code 8 and per_code 7,
      // key code 10 starts at index 14.
      symbol = symbols[static_cast<std::size_t>(code - min_code) * static_cast<std::size_t>(per_code) +
                       static_cast<std::size_t>(level)];
    }
    if (symbol == NoSymbol) continue;
    flag_of_x_[static_cast<std::size_t>(code)] = flag_of_symbol(symbol);
    // Stops at the first matching entry, so each X key joins at most one platform code's list,
    // while a platform code can gather several X keys.
    for (const KeyName& key : kKeys) {
      if (key.symbol == symbol) {
        x_codes_of_[key.code].push_back(static_cast<unsigned char>(code));
        break;
      }
    }
  }
  XFree(symbols);
}

bool X11Desktop::refresh_keys() {
  Display* d = display();
  // Keys are cleared and the time is stamped even on failure, so for the next 10 ms key_down
  // answers "up" from this reading instead of trying again.
  keys_.fill(0);
  keys_read_at_ = std::chrono::steady_clock::now();
  if (d == nullptr) return false;
  char raw[32] = {};
  // Fills a 32-byte bitmap in which bit (code % 8) of byte (code / 8) is set for each pressed key.
  XQueryKeymap(d, raw);
  if (lost_) return false;  // the answer of a broken connection is no answer
  for (std::size_t i = 0; i < keys_.size(); ++i) keys_[i] = static_cast<unsigned char>(raw[i]);
  return true;
}

std::uint64_t X11Desktop::modifier_flags() {
  if (!refresh_keys()) return 0;
  std::uint64_t flags = 0;
  for (std::size_t code = 0; code < 256; ++code) {
    // X key 50, for example, is bit 2 of byte 6.
    if ((keys_[code / 8] >> (code % 8)) & 1u) flags |= flag_of_x_[code];
  }
  return flags;
}

bool X11Desktop::key_down(std::uint16_t key_code) {
  // Platform codes of 128 and above, such as 65535, have no entry and are always up.
  if (key_code >= x_codes_of_.size()) return false;  // no X key stands for it
  if (std::chrono::steady_clock::now() - keys_read_at_ > std::chrono::milliseconds(10)) {
    if (!refresh_keys()) return false;
  }
  // Without a connection every key is up, whatever the cached bitmap holds.
  if (display_ == nullptr) return false;
  for (const unsigned char code : x_codes_of_[key_code]) {
    if ((keys_[code / 8] >> (code % 8)) & 1u) return true;
  }
  return false;
}

std::optional<std::string> X11Desktop::bundle_identifier() {
  Display* d = display();
  if (d == nullptr) return std::nullopt;
  // Only if it exists: when no client has created the atom, no window manager announces an active
  // window, and no atom is created here.
  const Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", True);
  if (active == None || lost_) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Asks the root window for one 32-bit item of type WINDOW.
  const int status = XGetWindowProperty(d, DefaultRootWindow(d), active, 0, 1, False, XA_WINDOW,
                                        &type, &format, &count, &after, &data);
  Window window = None;
  if (status == Success && !lost_ && data != nullptr && type == XA_WINDOW && format == 32 &&
      count == 1) {
    // Xlib hands back 32-bit items as an array of long, hence the unsigned long read.
    window = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
  }
  // Freed even when the checks above failed.
  if (data != nullptr) XFree(data);
  // lost_ is checked after each request, because the I/O handler may fire during any of them.
  if (window == None || lost_) return std::nullopt;
  XClassHint hint{nullptr, nullptr};
  std::optional<std::string> result;
  if (XGetClassHint(d, window, &hint) != 0 && !lost_) {
    // Only the class part becomes the identifier, not the instance name; an empty class counts as
    // none.
    if (hint.res_class != nullptr && hint.res_class[0] != '\0') result = as_utf8(hint.res_class);
  }
  // Both strings are freed whether or not the class was used.
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  return result;
}

}  // namespace lingua
