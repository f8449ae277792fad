// The window for real, on an X server of its own (Xvfb): keys from xdotool,
// the picture from screenshots, compared with the headless pictures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontends/raster/png.h"
#include "images/screen_image.h"
#include "tests/window/x_close.h"
#include "tests/window/x_keys.h"

namespace {

using Clock = std::chrono::steady_clock;

void sleep_s(double s) {
  std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

// A process of the test's, killed (by its pid) if still running at the end.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::string& display,
        const std::string& stderr_path = "/dev/null", const std::string& dir = "") {
    pid_ = fork();
    if (pid_ != 0) return;
    // Gone with the test, however it ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    if (display.empty()) {
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("XDG_RUNTIME_DIR");
      unsetenv("SDL_VIDEODRIVER");
      // Where there is a graphics card SDL could take the console over instead.
      if (access("/dev/dri", F_OK) == 0) setenv("SDL_VIDEODRIVER", "x11,wayland", 1);
    } else {
      setenv("DISPLAY", display.c_str(), 1);
      // X11 or nothing: where it cannot connect SDL then says why.
      setenv("SDL_VIDEODRIVER", "x11", 1);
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
  pid_t pid() const { return pid_; }
  void signal(int sig) const { kill(pid_, sig); }
  // The exit status (128 + N for signal N), or -1 if it is still running
  // after `seconds`.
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

// Per process: the same tests may run side by side (two builds, ctest -j).
std::string temp(const std::string& name) {
  return testing::TempDir() + "vantrel_window_" + std::to_string(getpid()) + "_" + name;
}

// Runs a shell command on the display, for at most `seconds`: its standard
// output, or "" when it fails. A command that hangs is killed and named.
std::string on_display(const std::string& display, const std::string& command,
                       double seconds = 10) {
  int out[2];
  if (pipe(out) != 0) return "";
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setpgid(0, 0);
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    setenv("DISPLAY", display.c_str(), 1);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  bool hung = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) {
      hung = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  if (hung) kill(-pid, SIGKILL);
  int status = 0;
  // Output closed: the command is over or about to be; bounded all the same.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > end + std::chrono::seconds(2)) {
      kill(-pid, SIGKILL);
      hung = true;
    }
    sleep_s(0.005);
  }
  if (hung) {
    ADD_FAILURE() << "`" << command << "` hung for " << seconds << " s";
    return "";
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "";
}

// Xvfb on a display number it picks itself.
class XServer {
 public:
  XServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    server_ = std::make_unique<Child>(
        // -noreset: else the server starts over each time its last client
        // leaves, and refuses whoever connects meanwhile.
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 "1600x1200x24", "-nolisten", "tcp", "-noreset"},
        "");
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    char number[16] = {};
    if (poll(&p, 1, 10'000) == 1 && read(fds[0], number, sizeof number - 1) > 0) {
      name_ = ":" + std::string(number, std::strcspn(number, "\n"));
    }
    close(fds[0]);
  }
  // Whether a client gets through to it within `seconds`.
  bool answers(double seconds) const {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!name_.empty() && Clock::now() < end) {
      if (!on_display(name_, "xdotool getdisplaygeometry", 5).empty()) return true;
      sleep_s(0.1);
    }
    return false;
  }
  const std::string& name() const { return name_; }

 private:
  std::unique_ptr<Child> server_;
  std::string name_;
};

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

// The show's own window: the one its process made, by _NET_WM_PID.
Window find_window(const std::string& display, pid_t pid) {
  Window w;
  const auto end = Clock::now() + std::chrono::seconds(15);
  while (w.id.empty() && Clock::now() < end) {
    std::istringstream ids(on_display(display, "xdotool search --onlyvisible --pid " +
                                                   std::to_string(pid) + " --name '^vantrel#3$'"));
    ids >> w.id;
    if (w.id.empty()) sleep_s(0.1);
  }
  if (w.id.empty()) return w;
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
  const int status = std::system(("timeout -k 1 20 " + command).c_str());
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

// The headless picture of a frame as --png writes it, 720x400.
raster::Picture headless_png(const std::string& keys, long frame) {
  const std::string path = temp("headless.png");
  const std::string command = std::string(VANTREL3_BINARY) + " --headless --keys '" + keys +
                              "' --frame " + std::to_string(frame) + " --png " + path +
                              " 2>/dev/null";
  const int status = std::system(("timeout -k 1 20 " + command).c_str());
  raster::Picture picture;
  std::string error;
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 3 || !raster::read_png(path, picture, error)) {
    ADD_FAILURE() << "no headless picture: " << command << " " << error;
  }
  return picture;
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
  ASSERT_TRUE(server.answers(10)) << "Xvfb did not start (display '" << server.name() << "')";
  const std::string d = server.name();
  const std::string err = temp("stderr.txt");
  Child show({VANTREL3_BINARY, "--window"}, d, err);
  const Window w = find_window(d, show.pid());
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
  EXPECT_EQ(show.wait_exit(10.0), 0);
  EXPECT_EQ(read_all(err), "");
}

TEST(Window, ClosingItEndsTheRunAtOnce) {
  XServer server;
  ASSERT_TRUE(server.answers(10)) << "Xvfb did not start (display '" << server.name() << "')";
  const std::string err = temp("stderr_close.txt");
  Child show({VANTREL3_BINARY, "--window"}, server.name(), err);
  const Window w = find_window(server.name(), show.pid());
  ASSERT_FALSE(w.id.empty()) << "no window came up; stderr: " << read_all(err);
  sleep_s(1.0);  // at the title, waiting for a key
  std::string why;
  ASSERT_TRUE(close_window(server.name(), std::stoul(w.id), 5, why)) << why;
  // At the title the show waits for a key as long as it takes: an end is
  // the close's. How soon is the host's to give (under the sanitizers on a
  // busy host it came after more than a second).
  EXPECT_EQ(show.wait_exit(10.0), 0);
  EXPECT_EQ(read_all(err), "");
}

struct NoDisplayCase {
  const char* what;
  std::vector<std::string> env;  // for env(1), on top of no display at all
};

// One line of ours, and nothing before it from the libraries beneath.
TEST(Window, WithoutADisplayItSaysSoAloneAndFails) {
  const NoDisplayCase cases[] = {
      {"nothing set", {}},
      {"an X display with no server", {"DISPLAY=:64999"}},
      {"Wayland asked for", {"SDL_VIDEODRIVER=wayland,x11"}},
      {"a runtime folder not from the root", {"XDG_RUNTIME_DIR=run"}},
  };
  for (const NoDisplayCase& c : cases) {
    const std::string err = temp("stderr_nodisplay.txt");
    std::vector<std::string> argv = {"env", "-u", "SDL_VIDEODRIVER"};
    argv.insert(argv.end(), c.env.begin(), c.env.end());
    argv.insert(argv.end(), {VANTREL3_BINARY, "--window"});
    Child show(argv, "", err);
    const int status = show.wait_exit(10);
    EXPECT_EQ(status, 1) << c.what;
    const std::string text = read_all(err);
    EXPECT_EQ(text.rfind("vantrel3: cannot open a window (", 0), 0u) << c.what << ": " << text;
    EXPECT_NE(text.find("); --window needs a display"), std::string::npos)
        << c.what << ": " << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.what << ": " << text;
  }
}

struct EndCase {
  const char* name;
  const char* how;  // a signal's name, or "destroy" for xdotool windowclose
  int status;
  const char* stderr_text;
};
void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

class WindowEnd : public testing::TestWithParam<EndCase> {};

// As the terminal does: a signal closes the window and the process dies of
// it; a window destroyed under the show is one clear line and status 1.
TEST_P(WindowEnd, EndsAsTheTerminalDoes) {
  const EndCase& c = GetParam();
  XServer server;
  ASSERT_TRUE(server.answers(10)) << "Xvfb did not start (display '" << server.name() << "')";
  const std::string err = temp(std::string("stderr_end_") + c.name + ".txt");
  Child show({VANTREL3_BINARY, "--window"}, server.name(), err);
  const Window w = find_window(server.name(), show.pid());
  ASSERT_FALSE(w.id.empty()) << "no window came up; stderr: " << read_all(err);
  sleep_s(0.5);
  const std::string how = c.how;
  if (how == "destroy") {
    on_display(server.name(), "xdotool windowclose " + w.id);
  } else {
    show.signal(how == "TERM" ? SIGTERM : how == "INT" ? SIGINT : SIGHUP);
  }
  EXPECT_EQ(show.wait_exit(10.0), c.status);
  EXPECT_EQ(read_all(err), c.stderr_text);
}

INSTANTIATE_TEST_SUITE_P(Window, WindowEnd,
                         testing::Values(EndCase{"sigterm", "TERM", 128 + SIGTERM, ""},
                                         EndCase{"sigint", "INT", 128 + SIGINT, ""},
                                         EndCase{"sighup", "HUP", 128 + SIGHUP, ""},
                                         EndCase{"destroyed", "destroy", 1,
                                                 "vantrel3: the window has gone\n"}),
                         [](const auto& p) { return std::string(p.param.name); });

// What the window's own record says it showed: per frame, its number and
// where in a document its text rows 1-20 are.
struct Shown {
  long frame;
  long long host_ns;
  int top;  // the document row (0-based) on screen row 1; -1 for none
};

uint32_t row_fingerprint(const Cell* cells) {
  uint32_t h = 2166136261u;  // FNV-1a over character, attribute of 80 cells
  for (int i = 0; i < IMAGE_COLUMNS; ++i) {
    h = (h ^ cells[i].character) * 16777619u;
    h = (h ^ cells[i].attribute) * 16777619u;
  }
  return h;
}

std::vector<Shown> read_presents(const std::string& path, ScreenImage document, int rows) {
  std::vector<uint32_t> doc(static_cast<size_t>(rows));
  for (int r = 0; r < rows; ++r) doc[r] = row_fingerprint(document + r * IMAGE_COLUMNS);
  std::vector<Shown> shown;
  std::istringstream in(read_all(path));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    Shown s{};
    std::vector<uint32_t> screen;
    if (!(words >> s.frame >> s.host_ns)) continue;
    for (std::string h; words >> h;)
      screen.push_back(static_cast<uint32_t>(std::stoul(h, nullptr, 16)));
    if (screen.size() != 25) continue;  // a line still being written
    s.top = -1;
    for (int top = 0; top + 20 <= rows && s.top < 0; ++top) {
      if (std::equal(screen.begin(), screen.begin() + 20, doc.begin() + top)) s.top = top;
    }
    shown.push_back(s);
  }
  return shown;
}

// The record from entry `from` on, as runs of frames: "frame-frame:top".
std::string describe(const std::vector<Shown>& shown, size_t from) {
  std::string out;
  for (size_t i = from; i < shown.size(); ++i) {
    size_t j = i;
    while (j + 1 < shown.size() && shown[j + 1].frame == shown[j].frame + 1 &&
           shown[j + 1].top ==
               shown[j].top + (shown[i + 1 < shown.size() ? i + 1 : i].top - shown[i].top)) {
      ++j;
    }
    out += " " + std::to_string(shown[i].frame) + "-" + std::to_string(shown[j].frame) + ":" +
           std::to_string(shown[i].top) + ".." + std::to_string(shown[j].top);
    i = j;
  }
  return out;
}

// The document row on top once the window has settled after a key: half a
// second for the show to answer it, then no new picture for 0.3 s.
int settled_top(const std::string& log, ScreenImage document, int rows, double seconds) {
  const auto asked = Clock::now();
  const auto end = asked + std::chrono::duration<double>(seconds);
  for (;;) {
    sleep_s(0.05);
    if (Clock::now() - asked < std::chrono::milliseconds(500)) continue;
    const std::vector<Shown> shown = read_presents(log, document, rows);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long now_ns = now.tv_sec * 1'000'000'000LL + now.tv_nsec;
    if (!shown.empty() && now_ns - shown.back().host_ns > 300'000'000 && shown.back().top >= 0) {
      return shown.back().top;
    }
    if (Clock::now() > end) return -1;
  }
}

struct KeyCase {
  const char* what;
  const char* key;
  int ms;
  int at_least, at_most;  // rows moved, from what the time held gives
};

// Real key events, timed by xdotool itself, on the focused window: a tap
// ends where the key came up, a hold scrolls one row a frame throughout.
TEST(Window, KeysMoveAsLongAsTheyAreHeld) {
  XServer server;
  ASSERT_TRUE(server.answers(10)) << "Xvfb did not start (display '" << server.name() << "')";
  const std::string d = server.name();
  const std::string err = temp("stderr_keys.txt"), log = temp("presents_keys.txt");
  setenv("VANTREL_PRESENT_LOG", log.c_str(), 1);
  Child show({VANTREL3_BINARY, "--window"}, d, err);
  unsetenv("VANTREL_PRESENT_LOG");
  const Window w = find_window(d, show.pid());
  ASSERT_FALSE(w.id.empty()) << "no window came up; stderr: " << read_all(err);
  on_display(d, "xdotool windowfocus --sync " + w.id);
  // How long each key was down is what the X server says: xdotool's sleep
  // runs over on a busy machine, and the server may stamp a key late.
  KeyTimes keys;
  std::string why;
  ASSERT_TRUE(keys.listen(d, std::stoul(w.id), why)) << why;
  sleep_s(3.0);  // the title has faded in
  on_display(d, "xdotool key Return");
  ASSERT_GE(keys.next_hold(5), 0) << "Return never reached the window";
  ASSERT_EQ(settled_top(log, document_1, DOCUMENT_1_ROWS, 10), 0) << "document 1 never showed";

  // A key held over n retraces moves n + 1 rows (the show scrolls at the
  // press, then at each retrace while the key is down: headless, `hold Down
  // N` moves N + 1); t ms span ceil(t * 70.086 / 1000) retraces or one fewer.
  const auto rows_for = [](long ms) { return static_cast<int>(std::ceil(ms * 70.086 / 1000)); };
  // The ms the key was down.
  const auto press = [&](const KeyCase& c) {
    // --delay 0: xdotool's own pause after each key would lengthen the press.
    on_display(d, std::string("xdotool keydown --delay 0 ") + c.key + " sleep " +
                      std::to_string(c.ms / 1000.0) + " keyup --delay 0 " + c.key);
    return keys.next_hold(5);
  };
  int top = 0;
  for (const KeyCase& c :
       {KeyCase{"tap of 30 ms", "Down", 30, -1, 1}, KeyCase{"tap of 100 ms", "Down", 100, -1, 1},
        KeyCase{"tap of 300 ms", "Down", 300, -1, 1},
        KeyCase{"PgDn shorter than the page", "Next", 150, 0, 0}}) {
    const long held = press(c);
    ASSERT_GE(held, 0) << c.what << ": the X server saw no press and release";
    const int now = settled_top(log, document_1, DOCUMENT_1_ROWS, 5);
    // The server counts whole ms: the key was down for held ms give or take one.
    const bool page = c.key == std::string("Next");
    const int fewest = page ? 20 : rows_for(held - 1), most = page ? 20 : rows_for(held + 1);
    std::printf("%s (%ld ms by the X server): %d rows\n", c.what, held, now - top);
    EXPECT_GE(now - top, fewest + c.at_least) << c.what << ", " << held << " ms";
    EXPECT_LE(now - top, most + c.at_most) << c.what << ", " << held << " ms";
    top = now;
  }

  // Holds, in the longest document (134 rows: 114 from top to bottom).
  on_display(d, "xdotool key Escape");
  keys.next_hold(5);
  ASSERT_EQ(settled_top(log, document_2, DOCUMENT_2_ROWS, 10), 0) << "document 2 never showed";
  on_display(d, "xdotool key Escape");
  keys.next_hold(5);
  ASSERT_EQ(settled_top(log, document_3, DOCUMENT_3_ROWS, 10), 0) << "document 3 never showed";
  for (const int ms : {1000, 2000}) {
    const size_t before = read_presents(log, document_3, DOCUMENT_3_ROWS).size();
    const long held = press(KeyCase{"hold", "Down", ms, 0, 0});
    ASSERT_GE(held, 0) << "hold of " << ms << " ms: the X server saw no press and release";
    const int moved = settled_top(log, document_3, DOCUMENT_3_ROWS, 5);
    std::printf("hold of %d ms (%ld ms by the X server): %d rows\n", ms, held, moved);
    const int bottom = DOCUMENT_3_ROWS - 20;
    const int wanted = std::min(rows_for(held), bottom);
    EXPECT_GE(moved, wanted - 3) << "hold of " << ms << " ms";
    EXPECT_LE(moved, wanted + 3) << "hold of " << ms << " ms";
    // One row a frame all the way. A frame the host was too late to show
    // is left out of the record (the next is due already), but the rows
    // still move one a frame across it.
    const std::vector<Shown> shown = read_presents(log, document_3, DOCUMENT_3_ROWS);
    int steps = 0, stutters = 0;
    long not_shown = 0;
    for (size_t i = before + 1; i < shown.size(); ++i) {
      if (shown[i].top <= 0 || shown[i - 1].top < 0 || shown[i].top == shown[i - 1].top) continue;
      ++steps;
      not_shown += shown[i].frame - shown[i - 1].frame - 1;
      // At the end of the document it stops, maybe in a frame not shown.
      const long rows = shown[i].top - shown[i - 1].top,
                 frames = shown[i].frame - shown[i - 1].frame;
      if (rows > frames || (rows < frames && shown[i].top != bottom)) ++stutters;
    }
    std::printf("hold of %d ms: %d frames moved, %ld not shown in time\n", ms, steps, not_shown);
    EXPECT_EQ(stutters, 0) << "hold of " << ms << " ms: " << steps << " steps;"
                           << describe(shown, before);
    on_display(d, "xdotool key Home");
    keys.next_hold(5);
    ASSERT_EQ(settled_top(log, document_3, DOCUMENT_3_ROWS, 5), 0)
        << describe(read_presents(log, document_3, DOCUMENT_3_ROWS), before);
  }
  show.signal(SIGTERM);
  EXPECT_EQ(show.wait_exit(10.0), 128 + SIGTERM);
  EXPECT_EQ(read_all(err), "");
}

// The window's own keys. A window manager makes full screen what it is on
// a desktop.
class WindowKeys : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.answers(10)) << "Xvfb did not start (display '" << server_.name() << "')";
    wm_ = std::make_unique<Child>(std::vector<std::string>{"openbox", "--sm-disable"}, d());
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (on_display(d(), "xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") ==
           std::string::npos) {
      ASSERT_LT(Clock::now(), end) << "openbox never managed the display";
      sleep_s(0.1);
    }
  }
  const std::string& d() const { return server_.name(); }
  // The window's size once it is width x height, within `seconds`.
  Window sized(const Window& w, int width, int height, double seconds) {
    Window now = w;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    do {
      std::istringstream shell(on_display(d(), "xdotool getwindowgeometry --shell " + w.id));
      for (std::string line; std::getline(shell, line);) {
        if (line.rfind("WIDTH=", 0) == 0) now.width = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) now.height = std::stoi(line.substr(7));
      }
      if (now.width == width && now.height == height) break;
      sleep_s(0.05);
    } while (Clock::now() < end);
    return now;
  }

  XServer server_;

 private:
  std::unique_ptr<Child> wm_;
};

const char kDocumentKeys[] = "at 150 tap Enter at 700 tap Down";
constexpr long kDocumentFrame = 400;  // document 1, faded in

// Any key leaves the title, and Enter document 1: that both stay shows the
// PC never got F11 or the Enter of Alt+Enter.
TEST_F(WindowKeys, F11AndAltEnterSwitchFullScreenAndThePcNeverGetsThem) {
  const std::string err = temp("stderr_full.txt");
  Child show({VANTREL3_BINARY, "--window"}, d(), err);
  Window w = find_window(d(), show.pid());
  ASSERT_FALSE(w.id.empty()) << "no window came up; stderr: " << read_all(err);
  on_display(d(), "xdotool windowfocus --sync " + w.id);
  w = sized(w, w.width, w.height, 0);
  const raster::Picture title = expected(w, kTitleKeys, 140);
  ASSERT_TRUE(watch_for(d(), w, {&title}, 10)[0]) << "the title never showed";

  // The whole 1600x1200 screen: twice the picture, centred.
  struct Switch {
    const char* keys;
    const char* what;
  };
  const Switch switches[] = {
      {"F11", "F11"}, {"alt+Return", "Alt+Enter"}, {"alt+KP_Enter", "Alt+keypad Enter"}};
  bool at_document = false;
  for (const Switch& s : switches) {
    const bool in_document = std::string(s.keys) != "F11";
    if (in_document && !at_document) {
      at_document = true;
      tap(d(), "Return");
      const raster::Picture document = expected(w, kDocumentKeys, kDocumentFrame);
      ASSERT_TRUE(watch_for(d(), w, {&document}, 10)[0]) << "document 1 never showed";
    }
    const char* keys = in_document ? kDocumentKeys : kTitleKeys;
    const long frame = in_document ? kDocumentFrame : 140;
    on_display(d(), std::string("xdotool key ") + s.keys);
    const Window full = sized(w, 1600, 1200, 5);
    ASSERT_EQ(full.width, 1600) << s.what << " did not make the window full screen";
    ASSERT_EQ(full.height, 1200) << s.what << " did not make the window full screen";
    const raster::Picture on_full = expected(full, keys, frame);
    EXPECT_TRUE(watch_for(d(), full, {&on_full}, 10)[0])
        << s.what << ": not the same screen, full screen (the PC had the key?)";
    on_display(d(), std::string("xdotool key ") + s.keys);
    const Window back = sized(w, w.width, w.height, 5);
    ASSERT_EQ(back.width, w.width) << s.what << " again did not give the window back";
    ASSERT_EQ(back.height, w.height) << s.what << " again did not give the window back";
    const raster::Picture windowed = expected(w, keys, frame);
    EXPECT_TRUE(watch_for(d(), w, {&windowed}, 10)[0]) << s.what << " again: not the same screen";
  }
  show.signal(SIGTERM);
  EXPECT_EQ(show.wait_exit(10.0), 128 + SIGTERM);
  EXPECT_EQ(read_all(err), "");
}

// Ctrl+F5: the screen as --png draws it, under the first free name in the
// folder the show started in; what is there already stays as it was.
TEST_F(WindowKeys, CtrlF5SavesTheScreenUnderTheFirstFreeName) {
  const std::string dir = temp("shots");
  ASSERT_EQ(std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str()), 0);
  std::ofstream(dir + "/vantrel3_000.png") << "a picture of the reader's own";
  const std::string err = temp("stderr_shot.txt");
  Child show({VANTREL3_BINARY, "--window"}, d(), err, dir);
  const Window w = find_window(d(), show.pid());
  ASSERT_FALSE(w.id.empty()) << "no window came up; stderr: " << read_all(err);
  on_display(d(), "xdotool windowfocus --sync " + w.id);
  const raster::Picture title = expected(w, kTitleKeys, 140);
  ASSERT_TRUE(watch_for(d(), w, {&title}, 10)[0]) << "the title never showed";
  tap(d(), "Return");
  const raster::Picture document = expected(w, kDocumentKeys, kDocumentFrame);
  ASSERT_TRUE(watch_for(d(), w, {&document}, 10)[0]) << "document 1 never showed";

  const raster::Picture wanted = headless_png(kDocumentKeys, kDocumentFrame);
  for (const char* name : {"vantrel3_001.png", "vantrel3_002.png"}) {
    on_display(d(), "xdotool key ctrl+F5");
    const std::string path = dir + "/" + name;
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (access(path.c_str(), F_OK) != 0 && Clock::now() < end) sleep_s(0.05);
    raster::Picture shot;
    std::string error;
    ASSERT_TRUE(raster::read_png(path, shot, error)) << name << ": " << error;
    EXPECT_EQ(shot.width, 720) << name;
    EXPECT_EQ(shot.height, 400) << name;
    EXPECT_TRUE(shot.pixels == wanted.pixels) << name << " is not the screen shown";
  }
  EXPECT_EQ(read_all(dir + "/vantrel3_000.png"), "a picture of the reader's own");
  // The files and nothing else: no temporary left behind.
  EXPECT_EQ(on_display(d(), "ls -A " + dir),
            "vantrel3_000.png\nvantrel3_001.png\nvantrel3_002.png\n");
  // Still document 1.
  EXPECT_TRUE(watch_for(d(), w, {&document}, 5)[0]) << "the screen changed";
  show.signal(SIGTERM);
  EXPECT_EQ(show.wait_exit(10.0), 128 + SIGTERM);
  EXPECT_EQ(read_all(err), "");
  EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

}  // namespace
