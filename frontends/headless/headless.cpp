#include "frontends/headless/headless.h"

#include <cstdlib>
#include <sstream>

#include "images/cp437.h"
#include "pc/keys.h"

namespace pc {

int64_t script_time_ns(int64_t frame) {
  return (frame_start_ns(frame) + frame_start_ns(frame + 1)) / 2;
}

namespace {
bool parse_number(const std::string& word, int64_t& n) {
  if (word.empty()) return false;
  char* end = nullptr;
  n = std::strtoll(word.c_str(), &end, 10);
  return *end == '\0' && n >= 0;
}

bool parse_byte(std::string word, uint8_t& b) {
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
    word = word.substr(2);
  if (!word.empty() && (word.back() == 'h' || word.back() == 'H')) word.pop_back();
  if (word.empty() || word.size() > 2) return false;
  char* end = nullptr;
  const long v = std::strtol(word.c_str(), &end, 16);
  if (*end != '\0') return false;
  b = static_cast<uint8_t>(v);
  return true;
}
}  // namespace

bool parse_script(const std::string& text, std::vector<ScriptAction>& actions, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  int line_number = 0;
  int64_t frame = 0;
  while (std::getline(lines, line)) {
    ++line_number;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string command;
    const auto fail = [&](const std::string& what) {
      error = "line " + std::to_string(line_number) + ": " + what;
      return false;
    };
    while (words >> command) {
      std::string arg, arg2;
      int64_t n = 0;
      Key key{};
      if (command == "at" || command == "wait") {
        if (!(words >> arg) || !parse_number(arg, n)) return fail(command + " needs a frame count");
        frame = command == "at" ? n : frame + n;
      } else if (command == "press" || command == "release" || command == "tap" ||
                 command == "hold") {
        if (!(words >> arg)) return fail(command + " needs a key");
        if (!find_key(arg, key)) return fail("no key called '" + arg + "'");
        if (command == "press" || command == "release") {
          actions.push_back(
              {frame, command == "press" ? ScriptAction::Press : ScriptAction::Release, key});
          continue;
        }
        n = 1;
        if (command == "hold" && (!(words >> arg2) || !parse_number(arg2, n) || n == 0)) {
          return fail("hold needs a key and a frame count above 0");
        }
        actions.push_back({frame, ScriptAction::Press, key});
        frame += n;
        actions.push_back({frame, ScriptAction::Release, key});
      } else if (command == "byte") {
        uint8_t b = 0;
        if (!(words >> arg) || !parse_byte(arg, b)) return fail("byte needs a hex byte");
        actions.push_back({frame, ScriptAction::Byte, Key{b, false}});
      } else {
        return fail("unknown command '" + command + "'");
      }
    }
  }
  return true;
}

HeadlessResult run_headless(const std::vector<ScriptAction>& actions,
                            const std::function<void()>& code, const HeadlessOptions& options) {
  Recorder recorder;
  BootOptions boot;
  boot.mode = TimeMode::Virtual;
  boot.frontend = &recorder;
  boot.screen = options.screen;
  boot.cursor_column = options.cursor_column;
  boot.cursor_row = options.cursor_row;
  boot.idle_limit_ns = options.idle_limit_ns;
  Machine& m = Machine::boot(boot);
  for (const ScriptAction& a : actions) {
    const int64_t t = script_time_ns(a.frame);
    switch (a.kind) {
      case ScriptAction::Press:
        m.keyboard().press(a.key, t);
        break;
      case ScriptAction::Release:
        m.keyboard().release(a.key, t);
        break;
      case ScriptAction::Byte:
        m.keyboard().send_byte(a.key.code, t);
        break;
    }
  }
  HeadlessResult out;
  out.result = m.run(code);
  out.final = m.snapshot();
  // The frame in progress is what stays on the screen.
  if (recorder.frames.empty() || recorder.frames.back().number < out.final.number) {
    recorder.frames.push_back(out.final);
  }
  out.frames = std::move(recorder.frames);
  return out;
}

std::string row_text(const Frame& frame, int row) {
  std::string line;
  for (int col = 1; col <= 80; ++col) cp437::append_utf8(line, cell_char(frame, col, row));
  return line;
}

std::string screen_text(const Frame& frame) {
  std::string out;
  for (int row = 1; row <= 25; ++row) out += row_text(frame, row) + "\n";
  return out;
}

std::string screen_attributes(const Frame& frame) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const uint8_t a = cell_attr(frame, col, row);
      out += kHex[a >> 4];
      out += kHex[a & 15];
    }
    out += '\n';
  }
  return out;
}

}  // namespace pc
