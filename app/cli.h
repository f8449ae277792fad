// vantrel3's command line: what a person asked for, checked before anything
// starts, and the help and version texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/bin_text.h"
#include "images/image_source.h"

namespace cli {

enum class Mode { terminal, window, headless, text, export_bin, import_bin, help, version };

// A piece of the key script: a file to read ("-" is standard input) or text.
struct ScriptPart {
  bool from_file;
  std::string text;
};

struct Command {
  Mode mode = Mode::terminal;
  // --headless
  std::vector<ScriptPart> script;
  std::optional<int64_t> frame;
  bool attributes = false;
  std::string png;  // empty: no picture
  int scale = 1;
  bool aspect = false;
  std::string bin;  // empty: no .bin of the frame
  // --export-bin and --import-bin
  image_source::Kind image = image_source::Kind::footer;
  std::string input;
  std::string output;
};

struct ParseResult {
  std::optional<Command> command;
  std::string error;  // one line when command is empty
};

// The arguments after the program's name. --help and --version win over
// anything else on the line.
ParseResult parse(const std::vector<std::string>& args);

// Every option the command line knows, as typed.
std::vector<std::string_view> option_names();

std::string help_text();
std::string version_text();

// Who and when the SAUCE records this program writes name: the date is the
// build's (SOURCE_DATE_EPOCH, or a fixed date), so exports are reproducible.
bin_text::Credits credits();

}  // namespace cli
