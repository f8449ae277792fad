/*
 * Turns the arguments into one checked Command, and supplies the help text, the version text and
 * the credits for SAUCE records. A single table drives the parsing: each argument is looked up
 * there, the values its entry names are collected, and the entry's function stores them in the
 * Command or returns a fault. Rules that tie options together wait until the whole line has been
 * read, since options may come in any order. Reading goes on after a fault so that a later request
 * for help or the version is still found; without such a request a faulty line yields no Command.
 */
#include "app/cli.h"

#include <algorithm>

#include "frontends/headless/headless.h"

#if !defined(VANTREL_VERSION) || !defined(VANTREL_ART_DATE)
#error "VANTREL_VERSION and VANTREL_ART_DATE come from the build"
#endif

namespace cli {
namespace {

using Values = std::vector<std::string>;
// Takes an option's values into the command; returns what is wrong with
// them, or an empty string.
using Apply = std::string (*)(Command&, const Values&);

// The words in `values` serve twice: their number says how many arguments the option takes, and
// the string itself is printed when one is missing.
struct Option {
  std::string_view name;
  std::string_view values;   // how its values are called, one word each
  std::optional<Mode> mode;  // for the options that choose what to do
  bool headless_only;
  bool repeatable;
  Apply apply;
};

// The longest argument an error message repeats.
constexpr size_t kShownArgument = 40;

std::string quoted(const std::string& argument) {
  return "'" + files::printable(argument, kShownArgument) + "'";
}

// The separator is put before each name but the first. For a, b and c, i = 1 adds a comma and i =
// 2, where i + 1 equals the count, adds " or ", which gives "a, b or c".
std::string image_names() {
  std::string names;
  for (int i = 0; i < image_source::KIND_COUNT; ++i) {
    if (i) names += i + 1 == image_source::KIND_COUNT ? " or " : ", ";
    names += image_source::kind_name(static_cast<image_source::Kind>(i));
  }
  return names;
}

std::string take_image(Command& c, const std::string& name) {
  const auto kind = image_source::kind_from_name(name);
  if (!kind) return "unknown image " + quoted(name) + " (" + image_names() + ")";
  c.image = *kind;
  return {};
}

// An empty name is no file: refused for every option that takes one, before
// anything is started.
std::string file_name(std::string& into, const std::string& name, std::string_view option) {
  // An empty string already means "not asked for" in Command's png and bin, so storing one would
  // make the option vanish without a word.
  if (name.empty()) {
    return "no file name given to " + std::string(option) + " (- is standard input or output)";
  }
  into = name;
  return {};
}

std::string nothing(Command&, const Values&) {
  return {};
}

// parse calls these functions only once all the values an entry names are there, so v[0] to v[2]
// can be indexed without a check.
const Option kOptions[] = {
    {"--window", "", Mode::window, false, false, nothing},
    {"--headless", "", Mode::headless, false, false, nothing},
    {"--text", "", Mode::text, false, false, nothing},
    {"--export-bin", "IMAGE FILE.bin", Mode::export_bin, false, false,
     [](Command& c, const Values& v) {
       // The image's name comes first on the command line but is checked last: with both an
       // unknown image and an empty file name, the file name is reported.
       if (std::string what = file_name(c.output, v[1], "--export-bin"); !what.empty()) return what;
       return take_image(c, v[0]);
     }},
    {"--import-bin", "IMAGE FILE.bin FILE.img", Mode::import_bin, false, false,
     [](Command& c, const Values& v) {
       if (std::string what = file_name(c.input, v[1], "--import-bin"); !what.empty()) return what;
       if (std::string what = file_name(c.output, v[2], "--import-bin"); !what.empty()) return what;
       return take_image(c, v[0]);
     }},
    {"--help", "", Mode::help, false, false, nothing},
    {"-h", "", Mode::help, false, false, nothing},
    {"--version", "", Mode::version, false, false, nothing},
    {"--script", "FILE", std::nullopt, true, true,
     [](Command& c, const Values& v) {
       std::string name;
       if (std::string what = file_name(name, v[0], "--script"); !what.empty()) return what;
       c.script.push_back({true, name});
       return std::string();
     }},
    {"--keys", "SCRIPT", std::nullopt, true, true,
     [](Command& c, const Values& v) {
       c.script.push_back({false, v[0]});
       return std::string();
     }},
    {"--frame", "N", std::nullopt, true, false,
     [](Command& c, const Values& v) {
       // The optional tells --frame 0, a frame like any other, from no --frame at all.
       c.frame = headless::whole_number(v[0], headless::MAX_SCRIPT_FRAME);
       if (!c.frame)
         return "--frame needs a frame number (0 to " + std::to_string(headless::MAX_SCRIPT_FRAME) +
                "), not " + quoted(v[0]);
       return std::string();
     }},
    {"--attributes", "", std::nullopt, true, false,
     [](Command& c, const Values&) {
       c.attributes = true;
       return std::string();
     }},
    {"--png", "FILE", std::nullopt, true, false,
     [](Command& c, const Values& v) { return file_name(c.png, v[0], "--png"); }},
    {"--scale", "N", std::nullopt, true, false,
     [](Command& c, const Values& v) {
       const auto n = headless::whole_number(v[0], 8);
       if (!n || *n < 1) return "--scale needs a whole number from 1 to 8, not " + quoted(v[0]);
       c.scale = static_cast<int>(*n);
       return std::string();
     }},
    {"--aspect", "", std::nullopt, true, false,
     [](Command& c, const Values&) {
       c.aspect = true;
       return std::string();
     }},
    {"--bin", "FILE", std::nullopt, true, false,
     [](Command& c, const Values& v) { return file_name(c.bin, v[0], "--bin"); }},
};

// Names must match whole, so there are no abbreviations and no --name=value. The pointer is into
// the table, which lets parse recognise a repeated option by comparing addresses.
const Option* find_option(std::string_view name) {
  for (const Option& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// Counts the spaces and adds one: "IMAGE FILE.bin FILE.img" has two, so three values. The words
// must therefore be parted by single spaces.
int value_count(const Option& option) {
  if (option.values.empty()) return 0;
  return static_cast<int>(std::count(option.values.begin(), option.values.end(), ' ')) + 1;
}

}  // namespace

std::vector<std::string_view> option_names() {
  std::vector<std::string_view> names;
  for (const Option& option : kOptions) names.push_back(option.name);
  return names;
}

ParseResult parse(const std::vector<std::string>& args) {
  Command command;
  std::string error;  // the first fault; --help and --version still win over it
  bool help = false, version = false;
  const Option* mode_option = nullptr;
  std::vector<const Option*> given;
  const auto fault = [&](std::string what) {
    if (error.empty()) error = std::move(what);
  };

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const Option* option = find_option(arg);
    if (!option) {
      // A lone "-" and an empty argument get the second message, since neither is long enough to
      // be an option.
      fault(arg.size() > 1 && arg[0] == '-' ? "unknown option " + quoted(arg)
                                            : "unexpected argument " + quoted(arg));
      continue;
    }
    // Noted before any check below can skip the option, so --window --help still shows the help
    // although the two modes clash.
    if (option->mode == Mode::help) help = true;
    if (option->mode == Mode::version) version = true;
    const size_t count = static_cast<size_t>(value_count(*option));
    Values values;
    // Only a double dash ends the values: "-" has to pass as standard input or output, and so -h
    // after --png is taken as a file name.
    for (size_t k = 1; k <= count && i + k < args.size(); ++k) {
      // A value that looks like an option is a value left out.
      if (args[i + k].starts_with("--")) break;
      values.push_back(args[i + k]);
    }
    // Steps over just the values taken. In --export-bin title --help one value is found, the
    // option is faulted, and the next turn still sees --help.
    i += values.size();
    if (values.size() < count) {
      fault(std::string(option->name) + " needs " + std::string(option->values));
      continue;
    }
    if (!option->repeatable && std::find(given.begin(), given.end(), option) != given.end()) {
      fault(std::string(option->name) + " is given twice");
      continue;
    }
    given.push_back(option);
    if (option->mode) {
      if (mode_option && mode_option->mode != option->mode) {
        fault(std::string(mode_option->name) + " and " + std::string(option->name) +
              " do not go together");
        continue;
      }
      mode_option = option;
      command.mode = *option->mode;
    }
    if (std::string what = option->apply(command, values); !what.empty()) fault(what);
  }

  // A fresh Command drops whatever the other options had stored. With both requests on the line,
  // help wins.
  if (help || version) {
    Command only;
    only.mode = help ? Mode::help : Mode::version;
    return {only, {}};
  }
  // Checked only now because the mode may follow its options: --frame 5 --headless is as good as
  // the other order.
  for (const Option* option : given) {
    if (option->headless_only && command.mode != Mode::headless) {
      fault(std::string(option->name) + " goes with --headless");
    }
  }
  // `given` is searched because the stored values can't tell: --scale 1 equals the default, yet
  // without --png it is still a fault.
  if (command.png.empty()) {
    for (const char* name : {"--scale", "--aspect"}) {
      if (std::find(given.begin(), given.end(), find_option(name)) != given.end()) {
        fault(std::string(name) + " goes with --png");
      }
    }
  }
  if (command.attributes && (!command.png.empty() || !command.bin.empty())) {
    fault("--attributes goes with the printed screen, not with --png or --bin");
  }
  // Both would be run together in one stream, with nothing to part them.
  if (command.png == "-" && command.bin == "-") {
    fault("--png and --bin cannot both go to standard output");
  }
  if (!error.empty()) return {std::nullopt, error};
  return {std::move(command), {}};
}

// Written by hand, not built from the table: a new option, image name or limit, such as the 1 to 8
// of --scale, has to be changed here as well.
std::string help_text() {
  return R"(Usage: vantrel3 [--window]
       vantrel3 --headless [--script FILE] [--keys SCRIPT] [--frame N]
                [--attributes] [--png FILE [--scale N] [--aspect]] [--bin FILE]
       vantrel3 --text
       vantrel3 --export-bin IMAGE FILE.bin
       vantrel3 --import-bin IMAGE FILE.bin FILE.img
       vantrel3 --help | --version

vantrel#3 the final issue! A text-mode disk magazine, on a PC of its own.

Modes:
  (none)        run the show in this terminal
  --window      run the show in a window
  --headless    run the show on virtual time from a key script and print
                the last screen (or frame N) as text
  --text        print the issue's words as plain UTF-8 text, a line for
                each paragraph, for a screen reader or a braille display
  --export-bin IMAGE FILE.bin
                write one of the issue's images as BinaryText with SAUCE
  --import-bin IMAGE FILE.bin FILE.img
                turn a BinaryText picture of IMAGE into its text source
                (the build's checks apply)
  --help, -h    print this help
  --version     print the name and version

With --headless:
  --script FILE key script from FILE, - for standard input (repeatable)
  --keys SCRIPT key script from the command line (repeatable), e.g.
                "at 60 tap Space at 230 tap Esc"
  --frame N     the screen of frame N (70 a second; up to 10000000) instead
                of the last
  --attributes  also print the attributes, 25 lines of hex
  --png FILE    write the screen as a PNG picture instead of printing it
  --scale N     the picture N times as large, 1 to 8
  --aspect      the picture 4:3, as a monitor shows it
  --bin FILE    write the screen as BinaryText with SAUCE instead of printing it

IMAGE is footer, title, document_1, document_2, document_3 or end.
FILE - is standard output (or input). An ordinary output file is replaced
only once it is complete, keeping its mode; on an error nothing is written.
A device or a FIFO is written into. Inputs may be up to 1 MiB.

Keys of the show:
  title         any key
  documents     Up/Down one row, PgUp/PgDn a page, Home/End the top and the
                bottom, Esc or Enter the next screen
  the end       the end picture and its farewell line stay; in the window
                with the cursor blinking, until a key or the close
  the window's  F11 or Alt+Enter full screen, Ctrl+F5 the screen as
                vantrel3_NNN.png in the current folder (never the PC's)
Key releases are exact in the window, and in the terminal where it speaks
the kitty keyboard protocol; elsewhere a key counts as held until its repeats
stop.

Exit status: 0 the show ended, 1 an error (a file, standard output, or the
front-end could not start), 2 a bad command line or key script, 3 the key
script ended while the show waited, 4 reset (Ctrl+Alt+Del), 5 a fault of the
PC. More, and the key script syntax: man vantrel3
)";
}

std::string version_text() {
  return "vantrel3 " VANTREL_VERSION "\n";
}

// Credits holds views, so the fields need text that lives on after the return; a std::string made
// here would be gone before bin_text::write reads it.
bin_text::Credits credits() {
  return {"vantrel developers", "vantrel#3", VANTREL_ART_DATE};
}

}  // namespace cli
