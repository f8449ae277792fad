// vantrel3 on a pseudo-terminal whose other end is a made-up terminal of the
// capable kind: it answers for the keyboard protocol, synchronized output
// and its palette, and shows what it gets on libvterm. What tmux cannot
// show: exact key releases, palette fades, and everything put back after.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "frontends/headless/headless.h"
#include "show/show.h"
#include "tests/terminal/vterm_model.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The palette the made-up terminal starts with (16 bits a component).
std::array<std::array<unsigned, 3>, 16> original_palette() {
  std::array<std::array<unsigned, 3>, 16> p{};
  for (unsigned i = 0; i < 16; ++i) p[i] = {0x1111 * i, 0x0f0f * (15 - i), 0x2020 + i};
  return p;
}

class FakeTerminal {
 public:
  explicit FakeTerminal(bool understands_reset) : understands_reset_(understands_reset) {
    palette_ = original_palette();
  }
  ~FakeTerminal() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  void start() {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      const char* env[] = {"TERM=xterm-256color", "COLORTERM=truecolor", "PATH=/usr/bin:/bin",
                           nullptr};
      execle(VANTREL3, VANTREL3, nullptr, env);
      _exit(127);
    }
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }

  void send(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads and answers for `ms`, or until the program has ended.
  void run_for(int ms) {
    const auto end = Clock::now() + milliseconds(ms);
    while (Clock::now() < end && !ended_) step(10);
  }
  // Until `done` holds, at most `ms`; false on time-out.
  template <typename F>
  bool run_until(F done, int ms = 20'000) {
    const auto end = Clock::now() + milliseconds(ms);
    while (Clock::now() < end) {
      if (done()) return true;
      step(10);
    }
    return done();
  }
  int wait_exit() {
    run_until([this] { return ended_; });
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  vt_test::Model& model() { return model_; }
  const std::string& output() const { return all_; }
  bool ended() const { return ended_; }
  int keyboard_stack() const { return keyboard_stack_; }
  bool paste_mode() const { return paste_mode_; }
  int cursor_style() const { return cursor_style_; }
  bool palette_as_found() const { return palette_ == original_palette(); }
  int frames_changed() const { return frames_; }

 private:
  void step(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return;
    char buf[8192];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) {
      ended_ = true;  // the slave side closed: the program is gone
      return;
    }
    const std::string chunk(buf, static_cast<size_t>(n));
    all_ += chunk;
    model_.write(chunk);
    scan_ += chunk;
    answer();
  }

  void reply(const std::string& s) {
    [[maybe_unused]] const ssize_t n = write(master_, s.data(), s.size());
  }

  // Finds our questions and the settings that matter in what came so far.
  void answer() {
    size_t i = 0;
    for (;;) {
      i = scan_.find('\x1b', i);
      if (i == std::string::npos || i + 1 >= scan_.size()) break;
      const char kind = scan_[i + 1];
      size_t end;
      if (kind == '[') {
        end = i + 2;
        while (end < scan_.size() && (scan_[end] < 0x40 || scan_[end] > 0x7e)) ++end;
        if (end >= scan_.size()) break;
        csi(scan_.substr(i + 2, end - i - 2), scan_[end]);
        ++end;
      } else if (kind == ']' || kind == 'P') {
        end = scan_.find("\x1b\\", i + 2);
        const size_t bel = scan_.find('\x07', i + 2);
        size_t stop = std::min(end, bel);
        if (stop == std::string::npos) break;
        const std::string body = scan_.substr(i + 2, stop - i - 2);
        kind == ']' ? osc(body) : dcs(body);
        end = stop + (stop == bel ? 1 : 2);
      } else {
        end = i + 2;
      }
      i = end;
    }
    scan_.erase(0, i == std::string::npos ? scan_.size() : std::min(i, scan_.size()));
  }

  void csi(const std::string& params, char final_byte) {
    if (params == "?" && final_byte == 'u') reply("\x1b[?0u");
    if (params == ">11" && final_byte == 'u') ++keyboard_stack_;
    if (params == "<" && final_byte == 'u') --keyboard_stack_;
    if (params == "?2026$" && final_byte == 'p') reply("\x1b[?2026;2$y");
    if (params == "?25$" && final_byte == 'p') reply("\x1b[?25;1$y");
    if (params == "?2004$" && final_byte == 'p') reply("\x1b[?2004;2$y");
    if (params == "?2004") paste_mode_ = final_byte == 'h';
    if (params == "?2026" && final_byte == 'l') ++frames_;
    if (final_byte == 'c' && params.empty()) reply("\x1b[?62;22c");
    if (final_byte == 'q' && !params.empty() && params.back() == ' ') {
      cursor_style_ = std::atoi(params.c_str());
    }
  }

  void osc(const std::string& body) {
    int index = 0;
    unsigned r = 0, g = 0, b = 0;
    if (body == "104") {
      if (understands_reset_) palette_ = original_palette();
      return;
    }
    if (std::sscanf(body.c_str(), "4;%d;", &index) != 1 || index < 0 || index > 15) return;
    if (body.find(";?") != std::string::npos) {
      char s[64];
      const auto& c = palette_[static_cast<size_t>(index)];
      std::snprintf(s, sizeof s, "\x1b]4;%d;rgb:%04x/%04x/%04x\x1b\\", index, c[0], c[1], c[2]);
      reply(s);
      return;
    }
    char rr[8], gg[8], bb[8];
    if (std::sscanf(body.c_str(), "4;%*d;rgb:%7[0-9a-fA-F]/%7[0-9a-fA-F]/%7[0-9a-fA-F]", rr, gg,
                    bb) != 3) {
      return;
    }
    const auto scale = [](const char* h) {
      const unsigned v = static_cast<unsigned>(std::strtoul(h, nullptr, 16));
      const size_t len = std::strlen(h);
      return len == 2 ? v * 0x101 : v;
    };
    r = scale(rr);
    g = scale(gg);
    b = scale(bb);
    palette_[static_cast<size_t>(index)] = {r, g, b};
  }

  void dcs(const std::string& body) {
    if (body == "$q q") reply("\x1bP1$r2 q\x1b\\");
  }

  bool understands_reset_;
  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  vt_test::Model model_{25, 80};
  std::string all_, scan_;
  std::array<std::array<unsigned, 3>, 16> palette_{};
  int keyboard_stack_ = 0;
  bool paste_mode_ = false;
  int cursor_style_ = -1;
  int frames_ = 0;
};

pc::Frame headless_screen(const std::string& script) {
  std::vector<pc::ScriptAction> actions;
  std::string error;
  EXPECT_TRUE(pc::parse_script(script, actions, error)) << error;
  return pc::run_headless(actions,
                          [] {
                            program_startup();
                            program_entry();
                          })
      .final;
}

// The keyboard protocol's press and release of a key code.
std::string press(const std::string& code) {
  return "\x1b[" + code;
}
std::string tap(int code) {
  return "\x1b[" + std::to_string(code) + "u\x1b[" + std::to_string(code) + ";1:3u";
}

class CapableTerminal : public testing::TestWithParam<bool> {};

TEST_P(CapableTerminal, ExactKeysPaletteFadesAndAllPutBack) {
  FakeTerminal term(GetParam());
  ASSERT_NO_FATAL_FAILURE(term.start());
  const pc::Frame title = headless_screen("wait 60");
  const auto shows = [&term](const pc::Frame& f) {
    return term.model().differences(f, vt::ColorDepth::Direct, true).empty();
  };
  ASSERT_TRUE(term.run_until([&] { return shows(title); }))
      << term.model().differences(title, vt::ColorDepth::Direct, true);
  EXPECT_EQ(term.keyboard_stack(), 1);
  EXPECT_TRUE(term.paste_mode());
  term.run_for(600);  // the fade-in is over

  term.send(tap(32));  // Space
  const pc::Frame document = headless_screen("wait 60 tap Space wait 400");
  ASSERT_TRUE(term.run_until([&] { return shows(document); }))
      << term.model().differences(document, vt::ColorDepth::Direct, true);

  // Down held for 300 ms moves the window; once it is up, it stops at once.
  term.send(press("B"));
  term.run_for(300);
  term.send("\x1b[1;1:3B");
  term.run_for(100);
  EXPECT_FALSE(shows(document)) << "Down did not scroll";
  const int frames = term.frames_changed();
  term.run_for(300);
  EXPECT_EQ(term.frames_changed(), frames) << "the window went on after Down came up";

  for (int i = 0; i < 3; ++i) {
    term.send(tap(27));  // Esc
    term.run_for(1500);
  }
  const int status = term.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The end picture stays in colours of its own, the palette as it was.
  const pc::Frame end = headless_screen(
      "wait 60 tap Space wait 400 tap Esc wait 400 tap Esc "
      "wait 400 tap Esc wait 100");
  EXPECT_EQ(term.model().differences(end, vt::ColorDepth::Direct, false), "");
  EXPECT_TRUE(term.palette_as_found());
  EXPECT_EQ(term.keyboard_stack(), 0);
  EXPECT_FALSE(term.paste_mode());
  EXPECT_EQ(term.cursor_style(), 2);
  EXPECT_TRUE(term.model().cursor_visible());
  EXPECT_EQ(term.model().cursor().row, 19);
  EXPECT_EQ(term.model().cursor().col, 0);
  // Every frame was one synchronized update.
  const std::string& out = term.output();
  size_t begins = 0, ends = 0;
  for (size_t i = 0; (i = out.find("\x1b[?2026h", i)) != std::string::npos; ++i) ++begins;
  for (size_t i = 0; (i = out.find("\x1b[?2026l", i)) != std::string::npos; ++i) ++ends;
  EXPECT_EQ(begins, ends);
  EXPECT_GT(begins, 100u);
}

INSTANTIATE_TEST_SUITE_P(PaletteReset, CapableTerminal, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "understood" : "ignored");
                         });

}  // namespace
