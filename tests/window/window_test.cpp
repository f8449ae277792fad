// The window for real, on an X server of its own (Xvfb): keys from xdotool,
// the picture from screenshots, compared with the headless pictures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontends/raster/png.h"
#include "tests/window/x_close.h"

namespace {

using Clock = std::chrono::steady_clock;

void sleep_s(double s) {
  std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

// A process of the test's, killed (by its pid) if still running at the end.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::string& display,
        const std::string& stderr_path = "/dev/null") {
    pid_ = fork();
    if (pid_ != 0) return;
    if (display.empty()) {
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("SDL_VIDEODRIVER");
      // Where there is a graphics card SDL could take the console over instead.
      if (access("/dev/dri", F_OK) == 0) setenv("SDL_VIDEODRIVER", "x11,wayland", 1);
    } else {
      setenv("DISPLAY", display.c_str(), 1);
    }
    const int err = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The exit status, or -1 if it is still running after `seconds`.
  int wait_exit(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (status_ < 0) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      } else if (Clock::now() > end) {
        break;
      } else {
        sleep_s(0.02);
      }
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// Xvfb on a display number it picks itself.
class XServer {
 public:
  XServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    server_ = std::make_unique<Child>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 "1600x1200x24", "-nolisten", "tcp"},
        "");
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    char number[16] = {};
    if (poll(&p, 1, 10'000) == 1 && read(fds[0], number, sizeof number - 1) > 0) {
      name_ = ":" + std::string(number, std::strcspn(number, "\n"));
    }
    close(fds[0]);
  }
  const std::string& name() const { return name_; }

 private:
  std::unique_ptr<Child> server_;
  std::string name_;
};

// Per process: the same tests may run side by side (two builds, ctest -j).
std::string temp(const std::string& name) {
  return testing::TempDir() + "vantrel_window_" + std::to_string(getpid()) + "_" + name;
}

// Runs a shell command on the display; its standard output, or "" when it fails.
std::string on_display(const std::string& display, const std::string& command) {
  std::string out;
  FILE* p = popen(("DISPLAY=" + display + " " + command + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, p)) out += buffer;
  return pclose(p) == 0 ? out : "";
}

std::string read_all(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Window {
  std::string id;
  int width = 0, height = 0;
};

Window find_window(const std::string& display) {
  Window w;
  const auto end = Clock::now() + std::chrono::seconds(15);
  while (w.id.empty() && Clock::now() < end) {
    std::istringstream ids(on_display(display, "xdotool search --name '^vantrel#3$'"));
    ids >> w.id;
    if (w.id.empty()) sleep_s(0.1);
  }
  std::istringstream shell(on_display(display, "xdotool getwindowgeometry --shell " + w.id));
  for (std::string line; std::getline(shell, line);) {
    if (line.rfind("WIDTH=", 0) == 0) w.width = std::stoi(line.substr(6));
    if (line.rfind("HEIGHT=", 0) == 0) w.height = std::stoi(line.substr(7));
  }
  return w;
}

// The headless picture of a frame, where the window shows it: the window's
// whole multiple at 4:3, centred on black.
raster::Picture expected(const Window& w, const std::string& keys, long frame) {
  const int factor = std::max(1, std::min(w.width / 720, w.height / 540));
  const std::string path = temp("expected.png");
  const std::string command = std::string(VANTREL3_BINARY) + " --headless --keys '" + keys +
                              "' --frame " + std::to_string(frame) + " --png " + path +
                              " --scale " + std::to_string(factor) + " --aspect 2>/dev/null";
  const int status = std::system(command.c_str());
  raster::Picture picture, out{w.width, w.height, std::vector<uint32_t>(w.width * w.height)};
  std::string error;
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 3 || !raster::read_png(path, picture, error)) {
    ADD_FAILURE() << "no headless picture: " << command << " " << error;
    return out;
  }
  const int left = (w.width - picture.width) / 2, top = (w.height - picture.height) / 2;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      out.pixels[(top + y) * w.width + left + x] = picture.at(x, y);
    }
  }
  return out;
}

raster::Picture screenshot(const std::string& display, const Window& w) {
  const std::string path = temp("shot.png");
  raster::Picture p;
  std::string error;
  on_display(display, "import -window " + w.id + " png24:" + path);
  if (!raster::read_png(path, p, error)) p = raster::Picture{};
  return p;
}

// Screenshots until each wanted picture has been seen once, or time is up.
// Returns which were seen.
std::vector<bool> watch_for(const std::string& display, const Window& w,
                            const std::vector<const raster::Picture*>& wanted, double seconds) {
  std::vector<bool> seen(wanted.size());
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end && std::find(seen.begin(), seen.end(), false) != seen.end()) {
    const raster::Picture shot = screenshot(display, w);
    for (size_t i = 0; i < wanted.size(); ++i) {
      if (shot.pixels == wanted[i]->pixels) seen[i] = true;
    }
  }
  return seen;
}

void tap(const std::string& display, const char* key) {
  on_display(display, std::string("xdotool keydown ") + key);
  sleep_s(0.1);
  on_display(display, std::string("xdotool keyup ") + key);
}

const char kTitleKeys[] = "wait 150 tap Enter";
const char kEndKeys[] = "wait 150 tap Enter wait 150 tap Esc wait 150 tap Esc wait 150 tap Esc";

TEST(Window, RunsTheShowToTheEndScreenWithItsBlinkingCursor) {
  XServer server;
  ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
  const std::string d = server.name();
  const std::string err = temp("stderr.txt");
  Child show({VANTREL3_BINARY, "--window"}, d, err);
  const Window w = find_window(d);
  ASSERT_FALSE(w.id.empty()) << "no window came up; stderr: " << read_all(err);
  ASSERT_GE(w.width, 720);
  ASSERT_GE(w.height, 540);
  on_display(d, "xdotool windowfocus --sync " + w.id);

  const raster::Picture title = expected(w, kTitleKeys, 140);
  ASSERT_TRUE(watch_for(d, w, {&title}, 10)[0]) << "the title never showed as headless";
  // Smaller than two multiples: one, letterboxed.
  Window small = w;
  small.width = 1000;
  small.height = 700;
  on_display(d, "xdotool windowsize --sync " + w.id + " 1000 700");
  const raster::Picture letterboxed = expected(small, kTitleKeys, 140);
  ASSERT_TRUE(watch_for(d, small, {&letterboxed}, 10)[0]) << "no 1x title, centred, on resizing";
  tap(d, "Return");
  for (int document = 0; document < 3; ++document) {
    sleep_s(1.5);
    tap(d, "Escape");
  }
  // Frames 100000 and 100008: the screen left behind, cursor lit and dark.
  const raster::Picture lit = expected(small, kEndKeys, 100000);
  const raster::Picture dark = expected(small, kEndKeys, 100008);
  ASSERT_FALSE(lit.pixels == dark.pixels);
  const std::vector<bool> seen = watch_for(d, small, {&lit, &dark}, 15);
  EXPECT_TRUE(seen[0]) << "the end screen with the cursor lit never showed";
  EXPECT_TRUE(seen[1]) << "the end screen with the cursor dark never showed";

  // DOS would take the next key; the window closes on it.
  tap(d, "space");
  EXPECT_EQ(show.wait_exit(5), 0);
  EXPECT_EQ(read_all(err), "");
}

TEST(Window, ClosingItEndsTheRunAtOnce) {
  XServer server;
  ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
  const std::string err = temp("stderr_close.txt");
  Child show({VANTREL3_BINARY, "--window"}, server.name(), err);
  const Window w = find_window(server.name());
  ASSERT_FALSE(w.id.empty()) << "no window came up; stderr: " << read_all(err);
  sleep_s(1.0);  // at the title, waiting for a key
  ASSERT_TRUE(close_window(server.name(), std::stoul(w.id)));
  EXPECT_EQ(show.wait_exit(1.0), 0);
  EXPECT_EQ(read_all(err), "");
}

TEST(Window, WithoutADisplayItSaysSoAndFails) {
  const std::string err = temp("stderr_nodisplay.txt");
  Child show({VANTREL3_BINARY, "--window"}, "", err);
  const int status = show.wait_exit(10);
  EXPECT_NE(status, 0);
  EXPECT_NE(status, -1);
  EXPECT_NE(read_all(err).find("cannot open a window"), std::string::npos) << read_all(err);
}

}  // namespace
