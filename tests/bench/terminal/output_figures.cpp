// Bytes the renderer sends for the kinds of frame the show has, beside a
// full repaint of the same frame, for each kind of terminal. The frames are
// the show's own, run headless.
//   build/tests/bench/terminal/terminal_output_figures
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frontends/headless/headless.h"
#include "frontends/terminal/renderer.h"
#include "show/show.h"

namespace {

bool same_text(const pc::Frame& a, const pc::Frame& b) {
  return a.cells == b.cells;
}

// Row `r` of `a` is row `s` of `b`.
bool same_row(const pc::Frame& a, int r, const pc::Frame& b, int s) {
  // The end pointer is the start of row r + 1, so this relies on rows lying one after another in
  // memory.
  return std::equal(&a.cell(0, r), &a.cell(0, r + 1), &b.cell(0, s));
}

// Rows 0-18 of the new frame must equal rows 1-19 of the previous one; row 19, newly come in, is
// not compared. The last test rejects a window whose top row did not change, such as a blank one,
// which would otherwise pass as scrolled.
bool rows_shifted_by_one(const pc::Frame& prev, const pc::Frame& f) {
  for (int r = 0; r < 19; ++r) {
    if (!same_row(f, r, prev, r + 1)) return false;
  }
  return !same_row(f, 0, prev, 0);
}

// Every one of rows 0-19 must differ, so a single row that happens to match (changed == 19) rules
// the frame out. Swapping the arguments in the second call excludes a scroll in the other
// direction.
bool window_replaced(const pc::Frame& prev, const pc::Frame& f) {
  int changed = 0;
  for (int r = 0; r < 20; ++r) changed += !same_row(f, r, prev, r);
  return changed == 20 && !rows_shifted_by_one(prev, f) && !rows_shifted_by_one(f, prev);
}

struct Kind {
  const char* name;
  bool (*match)(const pc::Frame& prev, const pc::Frame& f);
};

}  // namespace

int main() {
  std::vector<headless::ScriptAction> actions;
  std::string error;
  headless::parse_script(
      "wait 60 tap Space wait 250 hold Down 20 wait 5 tap End wait 10 tap Home wait 10 "
      "tap Esc wait 250 tap Esc wait 250 tap Esc wait 120",
      actions, error);
  const headless::HeadlessResult run = headless::run_headless(actions, [] {
    program_startup();
    program_entry();
  });

  // A fade step leaves every cell alone and changes only the colours, so it can't also match the
  // two kinds above, which need rows to differ.
  const Kind kinds[] = {{"one-row scroll", rows_shifted_by_one},
                        {"page move (Home/End)", window_replaced},
                        {"fade step", [](const pc::Frame& p, const pc::Frame& f) {
                           return same_text(p, f) && p.colors != f.colors;
                         }}};
  struct Terminal {
    const char* name;
    terminal::Capabilities caps;
  };
  const Terminal terminals[] = {
      {"24-bit, synchronized", {terminal::ColorDepth::Direct, false, true, true}},
      {"256 colours", {terminal::ColorDepth::Indexed256, false, false, true}},
      {"palette (OSC 4), 24-bit", {terminal::ColorDepth::Direct, true, true, true}},
  };

  std::printf("%zu frames of the show\n\n", run.frames.size());
  std::printf("%-26s %-22s %8s %8s %8s %8s\n", "terminal", "frame", "frames", "median", "max",
              "repaint");
  for (const Terminal& t : terminals) {
    for (const Kind& k : kinds) {
      // Each kind replays the whole run through a new renderer, so no state carries over from the
      // kind before.
      terminal::Renderer r(t.caps);
      std::vector<size_t> sizes, repaints;
      std::string out;
      for (size_t i = 0; i < run.frames.size(); ++i) {
        out.clear();
        // Rendered even when the frame is not of this kind: the renderer's output depends on what
        // it drew before, so skipping frames would measure the wrong change.
        r.render(run.frames[i], out);
        if (i == 0 || !k.match(run.frames[i - 1], run.frames[i])) continue;
        sizes.push_back(out.size());
        // A renderer that has drawn nothing yet has to send the whole frame.
        terminal::Renderer fresh(t.caps);
        std::string full;
        fresh.render(run.frames[i], full);
        repaints.push_back(full.size());
      }
      if (sizes.empty()) {
        std::printf("%-26s %-22s %8s\n", t.name, k.name, "none");
        continue;
      }
      std::vector<size_t> sorted = sizes;
      std::sort(sorted.begin(), sorted.end());
      std::sort(repaints.begin(), repaints.end());
      // With an even count the median is the upper of the middle two: index 2 of 4.
      std::printf("%-26s %-22s %8zu %8zu %8zu %8zu\n", t.name, k.name, sizes.size(),
                  sorted[sorted.size() / 2], sorted.back(), repaints[repaints.size() / 2]);
    }
  }
  std::printf("\nbytes per frame; repaint: the median full repaint of the same frames\n");
  return 0;
}
