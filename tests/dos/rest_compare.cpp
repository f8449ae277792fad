// The host side of the emulator check: reads what VTCHECK.COM recorded of
// VANTREL3.COM in a DOS emulator and compares every rest of the show, and the
// machine after it, with the stand-in PC running the same keys from the same
// screen. With --keys it prints the keys, as xdotool names them, that whoever
// drives the emulator types at the rests, one after the other.
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dos/check/dump.h"
#include "frontends/headless/headless.h"
#include "show/show.h"

namespace {

struct Step {
  const char* xdotool_key;
  const char* script_key;
  const char* rest;  // what is on the screen when the key is typed
};

constexpr Step STEPS[] = {
    {"Return", "Enter", "the title after its fade-in"},
    {"Next", "PgDn", "document 1 on its first page after the rewind"},
    {"Escape", "Esc", "document 1 after PgDn"},
    {"End", "End", "document 2 on its first page"},
    {"Home", "Home", "document 2 after End"},
    {"Escape", "Esc", "document 2 after Home"},
    {"End", "End", "document 3 on its first page"},
    {"Escape", "Esc", "document 3 after End (a full bar)"},
};
constexpr int STEP_COUNT = static_cast<int>(std::size(STEPS));
static_assert(STEP_COUNT <= vtcheck::MAX_RESTS);

// Frames between the stand-in's keys: more than the longest way to a rest.
constexpr int64_t STEP_FRAMES = 300;
constexpr int64_t SETTLED_FRAMES = 40;

constexpr uint8_t BIOS_DAC_INDEX[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                        0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

int differences = 0;

void report(const std::string& where, const std::string& what) {
  ++differences;
  std::printf("%s: %s\n", where.c_str(), what.c_str());
}

std::string hex(unsigned v, int digits) {
  char s[16];
  std::snprintf(s, sizeof s, "%0*Xh", digits, v);
  return s;
}

std::string cell(uint8_t ch, uint8_t attr) {
  char s[32];
  std::snprintf(s, sizeof s, "'%c' %02Xh", ch >= 0x20 && ch < 0x7F ? ch : '?', attr);
  return s;
}

// The text colours as the DOS machine shows them, through its palette registers.
std::array<pc::Rgb, 16> dos_colors(const vtcheck::Dump& d, const vtcheck::State& s) {
  std::array<pc::Rgb, 16> colors{};
  for (int c = 0; c < 16; ++c) {
    const int i = d.palette_registers[c] & 0x3F;
    colors[c] = pc::Rgb{s.dac[i * 3], s.dac[i * 3 + 1], s.dac[i * 3 + 2]};
  }
  return colors;
}

std::string rgb(pc::Rgb c) {
  char s[24];
  std::snprintf(s, sizeof s, "%d,%d,%d", c.r, c.g, c.b);
  return s;
}

void compare_screens(const std::string& where, const vtcheck::Dump& d, const vtcheck::State& dos,
                     const pc::Frame& standin) {
  int shown = 0, cells = 0;
  for (int i = 0; i < vtcheck::TEXT_BYTES; i += 2) {
    if (dos.text[i] == standin.text[i] && dos.text[i + 1] == standin.text[i + 1]) continue;
    ++cells;
    if (++shown <= 5) {
      report(where, "row " + std::to_string(i / 160 + 1) + " column " +
                        std::to_string(i % 160 / 2 + 1) + ": DOS " +
                        cell(dos.text[i], dos.text[i + 1]) + ", stand-in " +
                        cell(standin.text[i], standin.text[i + 1]));
    }
  }
  if (cells > 5) report(where, std::to_string(cells) + " cells differ in all");
  const auto colors = dos_colors(d, dos);
  for (int c = 0; c < 16; ++c) {
    if (!(colors[c] == standin.colors[c])) {
      report(where, "colour " + std::to_string(c) + ": DOS " + rgb(colors[c]) + ", stand-in " +
                        rgb(standin.colors[c]));
    }
  }
  const bool dos_visible = (dos.cursor_shape & 0x2000) == 0;
  if (dos_visible != standin.cursor_enabled) {
    report(where, std::string("the cursor is ") + (dos_visible ? "shown" : "hidden") + " on DOS, " +
                      (standin.cursor_enabled ? "shown" : "hidden") + " on the stand-in");
  } else if (dos_visible) {
    const unsigned standin_shape = standin.cursor_start << 8 | standin.cursor_end;
    if ((dos.cursor_shape & 0x1F1F) != standin_shape) {
      report(where, "cursor shape: DOS " + hex(dos.cursor_shape, 4) + ", stand-in " +
                        hex(standin_shape, 4));
    }
    const unsigned standin_position = standin.cursor_row << 8 | standin.cursor_column;
    if (dos.cursor_position != standin_position) {
      report(where, "cursor (row, column from 0): DOS " + hex(dos.cursor_position, 4) +
                        ", stand-in " + hex(standin_position, 4));
    }
  }
}

bool same_picture(const pc::Frame& a, const pc::Frame& b) {
  return a.text == b.text && a.colors == b.colors;
}

const pc::Frame* frame_number(const std::vector<pc::Frame>& frames, int64_t n) {
  for (const pc::Frame& f : frames) {
    if (f.number == n) return &f;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--keys") == 0) {
    for (const Step& s : STEPS) std::printf("%s\n", s.xdotool_key);
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: rest_compare VTCHECK.DAT | --keys\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  vtcheck::Dump d;
  if (bytes.size() != sizeof d) {
    std::printf("%s: %zu bytes, not a record of %zu\n", argv[1], bytes.size(), sizeof d);
    return 1;
  }
  std::memcpy(&d, bytes.data(), sizeof d);
  if (std::memcmp(d.magic, vtcheck::MAGIC, sizeof d.magic) != 0) {
    std::printf("%s: not a VTCHECK record\n", argv[1]);
    return 1;
  }

  // What the emulator's PC takes as given, and the show as well.
  for (int c = 0; c < 16; ++c) {
    if (d.palette_registers[c] != BIOS_DAC_INDEX[c]) {
      report("palette registers", "colour " + std::to_string(c) + " goes to DAC register " +
                                      hex(d.palette_registers[c], 2) + ", not " +
                                      hex(BIOS_DAC_INDEX[c], 2));
    }
  }

  // The same keys on the stand-in, from the screen and cursor the show found.
  std::string script;
  for (int k = 0; k < STEP_COUNT; ++k) {
    script += "at " + std::to_string((k + 1) * STEP_FRAMES) + " tap " + STEPS[k].script_key + "\n";
  }
  std::vector<pc::ScriptAction> actions;
  std::string error;
  if (!pc::parse_script(script, actions, error)) {
    std::printf("key script: %s\n", error.c_str());
    return 1;
  }
  pc::HeadlessOptions options;
  options.screen.assign(d.before.text, d.before.text + vtcheck::TEXT_BYTES);
  options.cursor_column = static_cast<uint8_t>(d.before.cursor_position & 0xFF);
  options.cursor_row = static_cast<uint8_t>(d.before.cursor_position >> 8);
  const pc::HeadlessResult run = pc::run_headless(
      actions,
      [] {
        program_startup();
        program_entry();
      },
      options);
  if (run.result.outcome != pc::Machine::Outcome::Returned) {
    std::printf("the stand-in's show did not return: %s\n", run.result.message.c_str());
    return 1;
  }

  if (d.rests != STEP_COUNT) {
    report("DOS", std::to_string(d.rests) + " rests, not " + std::to_string(STEP_COUNT));
  }
  for (int k = 0; k < STEP_COUNT && k < d.rests; ++k) {
    const int64_t at = (k + 1) * STEP_FRAMES - 1;
    const pc::Frame* rest = frame_number(run.frames, at);
    const pc::Frame* earlier = frame_number(run.frames, at - SETTLED_FRAMES);
    if (rest == nullptr || earlier == nullptr || !same_picture(*rest, *earlier)) {
      std::printf("the stand-in is not at rest at frame %lld (%s)\n", static_cast<long long>(at),
                  STEPS[k].rest);
      return 1;
    }
    compare_screens(std::string("rest ") + std::to_string(k + 1) + ", " + STEPS[k].rest, d,
                    d.rest[k], *rest);
  }
  compare_screens("after the return", d, d.after, run.final);

  // The title's clearing took the attribute under the cursor at start
  // (VTCHECK.COM's 9Eh), blink bit cleared.
  const int under = (d.before.cursor_position >> 8) * 160 + (d.before.cursor_position & 0xFF) * 2;
  const uint8_t start_attribute = d.before.text[under + 1] & 0x7F;
  if (d.rests > 0 && (start_attribute != 0x1E || d.rest[0].text[24 * 160 + 79 * 2 + 1] != 0x1E)) {
    report("rest 1", "the title's blank rows are not in 1Eh, from 9Eh under the cursor at start");
  }

  // After the return, as the show promises, on the DOS machine itself.
  const std::string farewell(farewell_message, std::strlen(farewell_message) - 2);
  for (size_t i = 0; i < farewell.size(); ++i) {
    const int at = 18 * 160 + static_cast<int>(i) * 2;
    if (d.after.text[at] != static_cast<uint8_t>(farewell[i]) || d.after.text[at + 1] != 0x07) {
      report("after the return",
             "the farewell line is not on row 19 in 07h at column " + std::to_string(i + 1));
      break;
    }
  }
  if (d.after.cursor_position != 0x1300 || d.after.cursor_shape != 0x0607) {
    report("after the return", "cursor at " + hex(d.after.cursor_position, 4) + " with shape " +
                                   hex(d.after.cursor_shape, 4) +
                                   ", not column 1 of row 20 with 0607h");
  }
  if (dos_colors(d, d.after) != dos_colors(d, d.before)) {
    report("after the return", "the 16 colours are not those found at start");
  }
  if (d.after.vector9_offset != d.before.vector9_offset ||
      d.after.vector9_segment != d.before.vector9_segment) {
    report("after the return", "vector 9 is " + hex(d.after.vector9_segment, 4) + ":" +
                                   hex(d.after.vector9_offset, 4) + ", it was " +
                                   hex(d.before.vector9_segment, 4) + ":" +
                                   hex(d.before.vector9_offset, 4));
  }
  if (d.after.buffer_head != d.after.buffer_tail) {
    report("after the return", "the BIOS keystroke buffer holds " +
                                   std::to_string((d.after.buffer_tail - d.after.buffer_head) / 2) +
                                   " keys");
  }
  // The BIOS handler that the hook passes every key on to stored them.
  if (d.after.buffer_tail == d.before.buffer_tail) {
    report("after the return", "no keystroke reached the BIOS keystroke buffer");
  }
  if ((d.exit_code >> 8) != 0) {
    report("after the return", "DOS reports termination type " + hex(d.exit_code >> 8, 2));
  }

  if (differences == 0) {
    std::printf("%d rests and the return: the DOS emulator and the stand-in agree\n", STEP_COUNT);
    return 0;
  }
  return 1;
}
