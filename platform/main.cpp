// vantrel3: boots the stand-in PC and runs the issue on it, in this terminal,
// in a window, or headless from a key script.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/frontends.h"
#include "platform/headless.h"
#include "platform/raster/png.h"
#include "show/show.h"

namespace {

// The start-up has to come first: it clears the saved palette and keyboard vector and picks up the
// text attribute that the entry point then works with.
void the_program() {
  program_startup();
  program_entry();
}

int usage_error(const std::string& what) {
  std::fprintf(stderr, "vantrel3: %s (see vantrel3 --help)\n", what.c_str());
  return 2;
}

// Being switched off counts as success, like returning. The final return is reached only by a
// value outside the enumeration.
int exit_status(pc::Machine::Outcome outcome) {
  switch (outcome) {
    case pc::Machine::Outcome::Returned:
      return 0;
    case pc::Machine::Outcome::ScriptEnded:
      return 3;
    case pc::Machine::Outcome::Reset:
      return 4;
    case pc::Machine::Outcome::PowerOff:
      return 0;
    case pc::Machine::Outcome::Fault:
      return 5;
  }
  return 1;
}

// Works in three stages: read all the options, run the script to its end, then pick one frame and
// write it as text or PNG. Errors in the options or the script return 2 before the machine is
// started.
int run_headless_cli(int argc, char** argv, int first) {
  std::string script;
  bool have_script = false, attributes = false, aspect = false;
  long long frame = -1, scale = 1;
  const char* png = nullptr;
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the argument after the current option and moves i on to it, so the loop does not read
    // it again as an option. Null means the command line ended first.
    const auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)name;
      return argv[++i];
    };
    if (arg == "--script") {
      const char* path = value("--script");
      if (!path) return usage_error("--script needs a file (or - for standard input)");
      std::stringstream text;
      if (std::strcmp(path, "-") == 0) {
        text << std::cin.rdbuf();
      } else {
        std::ifstream in(path);
        if (!in) return usage_error(std::string("cannot read the script ") + path);
        text << in.rdbuf();
      }
      // --script and --keys may be repeated and mixed; the pieces are joined in command-line
      // order. The added newline keeps the last line of one from running into the first line of
      // the next.
      script += text.str() + "\n";
      have_script = true;
    } else if (arg == "--keys") {
      const char* keys = value("--keys");
      if (!keys) return usage_error("--keys needs a script");
      script += std::string(keys) + "\n";
      have_script = true;
    } else if (arg == "--frame") {
      const char* n = value("--frame");
      char* end = nullptr;
      frame = n ? std::strtoll(n, &end, 10) : -1;
      // The whole argument has to be a number: for "12x" the conversion stops at the x and the
      // option is refused. A negative frame is refused too, as -1 stands for no frame asked for.
      if (!n || *end != '\0' || frame < 0) return usage_error("--frame needs a frame number");
    } else if (arg == "--attributes") {
      attributes = true;
    } else if (arg == "--png") {
      png = value("--png");
      if (!png) return usage_error("--png needs a file");
    } else if (arg == "--scale") {
      const char* n = value("--scale");
      char* end = nullptr;
      scale = n ? std::strtoll(n, &end, 10) : 0;
      if (!n || *end != '\0' || scale < 1 || scale > 8) return usage_error("--scale needs 1 to 8");
    } else if (arg == "--aspect") {
      aspect = true;
    } else {
      return usage_error("unknown option '" + arg + "' for --headless");
    }
  }
  (void)have_script;
  std::vector<pc::ScriptAction> actions;
  std::string error;
  if (!pc::parse_script(script, actions, error)) return usage_error("key script, " + error);
  const pc::HeadlessResult run = pc::run_headless(actions, the_program);
  // Without --frame the final screen is shown. The pointer refers to run or to after_return, so
  // both are declared where they outlive its use.
  const pc::Frame* shown = &run.final;
  pc::Frame after_return;
  if (frame >= 0) {
    // Cleared so that a number not found among the frames can be told from one that was.
    shown = nullptr;
    for (const pc::Frame& f : run.frames) {
      if (f.number == frame) shown = &f;
    }
    // Once the program has returned, the screen it left stays (and its cursor blinks on).
    if (!shown && run.result.outcome == pc::Machine::Outcome::Returned &&
        frame >= run.final.number) {
      // The final screen is copied under the number asked for, leaving the run's own result
      // unchanged: if the run returned at frame 100, --frame 250 gives that screen numbered 250.
      after_return = run.final;
      after_return.number = frame;
      shown = &after_return;
    }
    if (!shown) return usage_error("the run has no frame " + std::to_string(frame));
  }
  if (png) {
    std::string png_error;
    const raster::Picture picture =
        raster::scale(raster::rasterise(*shown), static_cast<int>(scale), aspect);
    // A picture that cannot be written returns 1, whatever the outcome of the run.
    if (!raster::write_png(png, picture, png_error)) {
      std::fprintf(stderr, "vantrel3: %s\n", png_error.c_str());
      return 1;
    }
  } else {
    std::fputs(pc::screen_text(*shown).c_str(), stdout);
    // The attributes go only with the text output; with --png they are not printed, just as
    // --scale and --aspect matter only to the picture.
    if (attributes) std::fputs(pc::screen_attributes(*shown).c_str(), stdout);
  }
  // A run that ended early has still had its frame written above; the reason goes to standard
  // error, apart from the screen text on standard output.
  if (run.result.outcome != pc::Machine::Outcome::Returned) {
    std::fprintf(stderr, "vantrel3: %s\n", run.result.message.c_str());
  }
  return exit_status(run.result.outcome);
}

}  // namespace

int main(int argc, char** argv) {
  // Only the first argument chooses the front-end, so the headless options are read from index 2
  // on.
  if (argc >= 2 && std::strcmp(argv[1], "--headless") == 0) return run_headless_cli(argc, argv, 2);
  if (argc >= 2 && std::strcmp(argv[1], "--window") == 0) {
    if (argc > 2) return usage_error(std::string("unknown option '") + argv[2] + "'");
    return run_in_window(the_program);
  }
  if (argc >= 2) return usage_error(std::string("unknown option '") + argv[1] + "'");
  return run_in_terminal(the_program);
}
