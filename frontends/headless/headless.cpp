/*
 * Turns a text of timed key commands into a list of actions, plays that list to a PC booted on
 * virtual time, and returns the frames kept with the final state. parse_script counts in frame
 * numbers; run_headless turns these into nanoseconds and queues all the actions before the program
 * starts, so no input is fed in while it runs. During the run the machine calls a Recorder, which
 * passes frames to the caller's callback and copies those the options ask for. The text dumps need
 * only a frame, not a machine.
 */
#include "frontends/headless/headless.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <sstream>

#include "images/cp437.h"
#include "pc/keys.h"

namespace headless {

std::optional<int64_t> whole_number(std::string_view text, int64_t most) {
  // Without this an empty word would skip the loop and count as 0.
  if (text.empty()) return std::nullopt;
  int64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // n is at most `most` here, so `most` * 10 + 9 has to fit in 64 bits. With a bound of
    // 10'000'000 the largest value formed is 100'000'009.
    n = n * 10 + (c - '0');
    // Past the bound it stays past it, however many digits follow.
    if (n > most) return std::nullopt;
  }
  return n;
}

int64_t script_time_ns(int64_t frame) {
  const int64_t start = pc::frame_start_ns(frame);
  return start + (pc::frame_start_ns(frame + 1) - start) / 2;
}

namespace {
// The longest word an error message repeats.
constexpr size_t kShownWord = 24;

std::string quoted(const std::string& word) {
  return "'" + files::printable(word, kShownWord) + "'";
}

// A frame number or count: up to MAX_SCRIPT_FRAME.
bool parse_number(const std::string& word, int64_t& n) {
  const auto number = whole_number(word, MAX_SCRIPT_FRAME);
  if (number) n = *number;
  return number.has_value();
}

bool parse_byte(std::string word, uint8_t& b) {
  // A bare "0x" is not stripped: strtol then stops at the x and the word is refused.
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
    word = word.substr(2);
  // h is no hex digit, so no digit is lost. A lone "h" becomes empty and is refused below.
  if (!word.empty() && (word.back() == 'h' || word.back() == 'H')) word.pop_back();
  if (word.empty() || word.size() > 2) return false;
  char* end = nullptr;
  const long v = std::strtol(word.c_str(), &end, 16);
  // strtol would also take a sign or leading space, so "-1" would come out as 255; the test of the
  // first character refuses it.
  if (*end != '\0' || !std::isxdigit(static_cast<unsigned char>(word[0]))) return false;
  b = static_cast<uint8_t>(v);
  return true;
}
}  // namespace

// Appends to `actions` without clearing it, so after a failure the actions read before the fault
// are still there. `frame` is the script's clock: it starts at 0 and never goes back, which puts
// the new actions in time order.
bool parse_script(const std::string& text, std::vector<ScriptAction>& actions, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  int line_number = 0;
  int64_t frame = 0;
  const std::string range = "(0 to " + std::to_string(MAX_SCRIPT_FRAME) + ")";
  while (std::getline(lines, line)) {
    ++line_number;
    // A '#' cuts the line even inside a word: "tap a#b" reads as "tap a".
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string command;
    const auto fail = [&](const std::string& what) {
      error = "line " + std::to_string(line_number) + ": " + what;
      return false;
    };
    // Moves the script's time on by n frames, within the bound.
    const auto later = [&](const std::string& what, int64_t n) {
      // Both terms are at most MAX_SCRIPT_FRAME, so the sum cannot overflow. Landing exactly on
      // the bound is allowed.
      if (frame + n > MAX_SCRIPT_FRAME) {
        return fail(what + " goes past frame " + std::to_string(MAX_SCRIPT_FRAME) +
                    ", the last a script can reach");
      }
      frame += n;
      return true;
    };
    // Arguments come from the same stream as commands, so a command can't take its argument from
    // the next line.
    while (words >> command) {
      std::string arg, arg2;
      int64_t n = 0;
      pc::Key key{};
      if (command == "at" || command == "wait") {
        const std::string needs =
            command + " needs a frame " + (command == "at" ? "number " : "count ") + range;
        if (!(words >> arg)) return fail(needs);
        if (!parse_number(arg, n)) return fail(needs + ", not " + quoted(arg));
        if (command == "wait") {
          if (!later("wait " + arg, n)) return false;
        } else if (n < frame) {
          return fail("at " + arg + " goes back in time: the script is at frame " +
                      std::to_string(frame) + " already");
        } else {
          frame = n;
        }
      } else if (command == "press" || command == "release" || command == "tap" ||
                 command == "hold") {
        if (!(words >> arg)) return fail(command + " needs a key");
        if (!pc::find_key(arg, key)) return fail("no key called " + quoted(arg));
        if (command == "press" || command == "release") {
          actions.push_back(
              {frame, command == "press" ? ScriptAction::Press : ScriptAction::Release, key});
          // The time stays where it is, so several presses in a row share a frame, as a key
          // combination needs.
          continue;
        }
        n = 1;
        // A count of 0 is refused because press and release would fall at the same instant. For
        // tap, arg2 stays empty and n stays 1.
        if (command == "hold" && (!(words >> arg2) || !parse_number(arg2, n) || n == 0)) {
          return fail("hold needs a key and a frame count (1 to " +
                      std::to_string(MAX_SCRIPT_FRAME) + ")" +
                      (arg2.empty() ? "" : ", not " + quoted(arg2)));
        }
        actions.push_back({frame, ScriptAction::Press, key});
        // "hold KEY 5" at frame 10 gives a press at 10 and a release at 15, and the next command
        // starts from 15.
        if (!later(command + " " + arg + (arg2.empty() ? "" : " " + arg2), n)) return false;
        actions.push_back({frame, ScriptAction::Release, key});
      } else if (command == "byte") {
        uint8_t b = 0;
        if (!(words >> arg)) return fail("byte needs a hex byte");
        if (!parse_byte(arg, b)) return fail("byte needs a hex byte, not " + quoted(arg));
        actions.push_back({frame, ScriptAction::Byte, pc::Key{b, false}});
      } else {
        return fail("unknown command " + quoted(command));
      }
    }
  }
  return true;
}

namespace {
// Hands each frame on, and keeps those the caller asked for.
class Recorder : public pc::Frontend {
 public:
  explicit Recorder(const HeadlessOptions& options) : options_(options) {}
  void booting(pc::MachineView& machine) override {
    if (options_.on_boot) options_.on_boot(machine);
  }
  void present(const pc::Frame& frame, bool) override {
    // Noted even for frames that are not kept, because run_headless compares it with the final
    // frame's number.
    presented = frame.number;
    if (options_.on_frame) options_.on_frame(frame);
    if (options_.keep == HeadlessOptions::Keep::Every ||
        (options_.keep == HeadlessOptions::Keep::One && frame.number == options_.keep_frame)) {
      frames.push_back(frame);
    }
  }
  std::vector<pc::Frame> frames;
  // Starting at -1 lets a run that ends in frame 0 still hand that frame on.
  int64_t presented = -1;  // the number of the last frame presented

 private:
  // A reference, so the options must outlive the recorder.
  const HeadlessOptions& options_;
};
}  // namespace

HeadlessResult run_headless(const std::vector<ScriptAction>& actions,
                            const std::function<void()>& code, const HeadlessOptions& options) {
  Recorder recorder(options);
  pc::BootOptions boot;
  boot.mode = pc::TimeMode::Virtual;
  boot.frontend = &recorder;
  boot.screen = options.screen;
  boot.cursor_column = options.cursor_column;
  boot.cursor_row = options.cursor_row;
  boot.idle_limit_ns = options.idle_limit_ns;
  pc::Machine& m = pc::Machine::boot(boot);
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
  std::copy_n(m.bios_data(), out.bios_data.size(), out.bios_data.begin());
  // The frame in progress is what stays on the screen.
  if (recorder.presented < out.final.number) recorder.present(out.final, false);
  out.frames = std::move(recorder.frames);
  return out;
}

std::string row_text(const pc::Frame& frame, int row) {
  std::string line;
  // The row has 80 characters but can have more bytes, since those outside ASCII take several in
  // UTF-8: don't index the result by column.
  for (int col = 1; col <= 80; ++col) cp437::append_utf8(line, cell_char(frame, col, row));
  return line;
}

std::string screen_text(const pc::Frame& frame) {
  std::string out;
  for (int row = 1; row <= 25; ++row) out += row_text(frame, row) + "\n";
  return out;
}

std::string screen_attributes(const pc::Frame& frame) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const uint8_t a = cell_attr(frame, col, row);
      // High half first, so attribute 0x1F prints as "1F". Each cell takes two digits, which puts
      // column c at offset 2 * (c - 1) of its line.
      out += kHex[a >> 4];
      out += kHex[a & 15];
    }
    out += '\n';
  }
  return out;
}

}  // namespace headless
