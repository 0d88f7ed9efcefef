#include "tarvik-lingua/linux_x11.h"

#include <gtest/gtest.h>

// After GoogleTest: Xlib defines macros (None, Bool) that collide with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include "tarvik-lingua/key_watch.h"
#include "tarvik-lingua/main_loop.h"
#include "tarvik-lingua/process.h"
#include "tarvik-lingua/lingua_test_support.h"

namespace lingua {
namespace {

using std::chrono::seconds;

TEST(X11DesktopTest, NoDisplayMeansNoKeysAndNoApplication) {
  for (const char* name : {"", ":987"}) {
    X11Desktop desktop{std::string(name)};
    EXPECT_EQ(desktop.modifier_flags(), 0u) << name;
    EXPECT_FALSE(desktop.key_down(0)) << name;
    EXPECT_FALSE(desktop.key_down(65535)) << name;
    EXPECT_FALSE(desktop.bundle_identifier()) << name;
  }
}

// A virtual X server on a free display, for as long as the test runs.
class XvfbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto xvfb = test::find_program("Xvfb");
    xdotool_ = test::find_program("xdotool");
    if (!xvfb || !xdotool_) GTEST_SKIP() << "Xvfb or xdotool is missing";
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    SpawnOptions options;
    options.child_fd3 = fds[1];
    // The server picks a free display itself and writes its number on descriptor 3 when ready.
    auto spawned = ChildProcess::spawn({*xvfb, "-displayfd", "3", "-nolisten", "tcp", "-screen", "0",
                                   "640x480x24"},
                                  options);
    ::close(fds[1]);
    if (spawned) server_.emplace(std::move(*spawned));
    ASSERT_TRUE(server_) << "Xvfb did not start";
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + seconds(60);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) continue;
      char buf[32];
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb gave no display number";
    display_ = ":" + number.substr(0, number.find('\n'));
  }

  void xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {*xdotool_};
    argv.insert(argv.end(), args.begin(), args.end());
    SpawnOptions options;
    options.environment = {"DISPLAY=" + display_};
    auto result = run_process(argv, "", seconds(60), 1 << 16, options);
    ASSERT_TRUE(result && result->status == 0) << "xdotool failed";
  }

  std::optional<std::string> xdotool_;
  std::optional<ChildProcess> server_;
  std::string display_;
};

TEST_F(XvfbTest, ChordPressedWithXdotoolGivesDownWithTheWindowClassThenUp) {
  // A window of class "LinguaTest" made the active one, as a window manager would announce it.
  Display* client = XOpenDisplay(display_.c_str());
  ASSERT_NE(client, nullptr);
  const Window root = DefaultRootWindow(client);
  const Window window = XCreateSimpleWindow(client, root, 0, 0, 10, 10, 0, 0, 0);
  XClassHint hint{const_cast<char*>("lingua"), const_cast<char*>("LinguaTest")};
  XSetClassHint(client, window, &hint);

  X11Desktop desktop{display_};
  EXPECT_FALSE(desktop.bundle_identifier());  // nothing active yet
  const Atom active = XInternAtom(client, "_NET_ACTIVE_WINDOW", False);
  XChangeProperty(client, root, active, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&window), 1);
  XSync(client, False);
  EXPECT_EQ(desktop.bundle_identifier(), "LinguaTest");

  SteadyClock clock;
  std::vector<std::string> lines;
  ReplyChannel out([&](std::string_view l) { lines.emplace_back(l.substr(0, l.size() - 1)); });
  KeyWatch watch(desktop, desktop, clock, out);
  const auto tick_until = [&](std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + seconds(30);
    while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
      watch.tick();
      std::this_thread::sleep_for(kTickInterval);
    }
  };

  xdotool({"keydown", "ctrl+alt"});
  EXPECT_EQ(desktop.modifier_flags() & kAllMods, kControlFlag | kOptionFlag);
  tick_until(1);
  xdotool({"keyup", "ctrl+alt"});
  tick_until(2);
  EXPECT_EQ(lines, (std::vector<std::string>{R"({"bundle":"LinguaTest","type":"down"})",
                                             R"({"type":"up"})"}));

  // A class that is not UTF-8 still names the application, with replacement characters.
  XClassHint latin1{const_cast<char*>("x"), const_cast<char*>("Caf\xe9")};
  XSetClassHint(client, window, &latin1);
  XSync(client, False);
  EXPECT_EQ(desktop.bundle_identifier(), "Caf\xEF\xBF\xBD");

  xdotool({"keydown", "a"});
  EXPECT_TRUE(desktop.key_down(0));
  xdotool({"keyup", "a"});
  desktop.modifier_flags();  // a fresh reading
  EXPECT_FALSE(desktop.key_down(0));

  XCloseDisplay(client);
  // The server going away leaves a desktop with no keys and no application, and no crash.
  server_->kill_group();
  ASSERT_TRUE(server_->wait_for(seconds(30)));
  EXPECT_EQ(desktop.modifier_flags(), 0u);
  EXPECT_FALSE(desktop.key_down(0));
  EXPECT_FALSE(desktop.bundle_identifier());
  EXPECT_FALSE(desktop.connected());
}

}  // namespace
}  // namespace lingua
