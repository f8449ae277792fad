// vantrel3: boots the stand-in PC and runs the issue on it, in this terminal,
// in a window, or headless from a key script; and trades its pictures with
// text-art editors as BinaryText.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/bin_text.h"
#include "app/cli.h"
#include "files/files.h"
#include "frontends/headless/headless.h"
#include "frontends/raster/png.h"
#include "frontends/terminal/run_terminal.h"
#include "frontends/web/page_text.h"
#include "frontends/window/window.h"
#include "images/image_source.h"
#include "images/screen_image.h"
#include "pc/console_cells.h"
#include "show/show.h"

namespace {

// Handed to the terminal, window and headless front-ends alike, so the startup step comes before
// the entry in each of them.
void the_program() {
  program_startup();
  program_entry();
}

int usage_error(const std::string& what) {
  std::fprintf(stderr, "vantrel3: %s (see vantrel3 --help)\n", what.c_str());
  return 2;
}

int file_error(const std::string& what) {
  std::fprintf(stderr, "vantrel3: %s\n", what.c_str());
  return 1;
}

int print(const std::string& text) {
  if (const std::string fault = files::write("-", text); !fault.empty()) return file_error(fault);
  return 0;
}

// A UTF-8 byte-order mark, which some editors put at the start of a file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Joins the script parts, runs the show, picks a frame and only then writes, so a bad script or a
// missing frame leaves the output files untouched. The PNG goes first, and if it fails the .bin is
// not written.
int run_headless(const cli::Command& command) {
  std::string script;
  for (const cli::ScriptPart& part : command.script) {
    std::string error;
    auto text = part.from_file
                    ? files::read(part.text, headless::MAX_SCRIPT_BYTES, "a key script", error)
                    : part.text;
    if (!text) return file_error(error);
    // Done for each file before joining, since a mark in the middle of the joined script would no
    // longer be at its start.
    if (part.from_file && text->starts_with(kByteOrderMark)) text->erase(0, kByteOrderMark.size());
    // The line break keeps the last word of one part from running into the first of the next. It
    // adds one byte per part that nobody typed, which the test below allows for: two parts that
    // fill the limit exactly come to the limit plus 2 and pass.
    script += *text + "\n";
    // Over the limit is the same fault, and status, whether one part or many.
    if (script.size() > headless::MAX_SCRIPT_BYTES + command.script.size()) {
      return file_error("the key script is longer than " +
                        std::to_string(headless::MAX_SCRIPT_BYTES) + " bytes, its limit");
    }
  }
  std::vector<headless::ScriptAction> actions;
  std::string error;
  if (!headless::parse_script(script, actions, error)) return usage_error("key script, " + error);
  headless::HeadlessOptions options;
  options.keep =
      command.frame ? headless::HeadlessOptions::Keep::One : headless::HeadlessOptions::Keep::None;
  options.keep_frame = command.frame.value_or(0);
  const headless::HeadlessResult run = headless::run_headless(actions, the_program, options);
  // `shown` may point at run.final, into run.frames or at after_return, so all of these are
  // declared outside the branch below and last until the outputs are written.
  const pc::Frame* shown = &run.final;
  pc::Frame after_return;
  if (command.frame) {
    const int64_t frame = *command.frame;
    shown = run.frames.empty() ? nullptr : &run.frames.front();
    // Once the program has returned, the screen it left stays (and its cursor blinks on).
    if (!shown && run.result.outcome == pc::Machine::Outcome::Returned &&
        frame >= run.final.number) {
      // With a final frame of 300 and --frame 500, this is frame 300's screen numbered 500; the
      // number also ends up in the .bin's title.
      after_return = run.final;
      after_return.number = frame;
      shown = &after_return;
    }
    // Where the run stopped, and why: most often a script that ended first.
    if (!shown) {
      std::string why = "the run has no frame " + std::to_string(frame) + ": it stopped at frame " +
                        std::to_string(run.final.number);
      if (!run.result.message.empty()) why += ", as " + run.result.message;
      return usage_error(why);
    }
  }
  if (!command.png.empty()) {
    const raster::Picture picture =
        raster::scale(raster::rasterise(*shown), command.scale, command.aspect);
    std::string png, png_error;
    if (!raster::encode_png(picture, png, png_error)) return file_error(png_error);
    if (const std::string fault = files::write(command.png, png); !fault.empty()) {
      return file_error(fault);
    }
  }
  if (!command.bin.empty()) {
    std::vector<Cell> cells;
    for (const pc::Cell& cell : shown->cells) cells.push_back(pc::console_cell(cell));
    // With blinking off, bit 7 of an attribute means a bright background, which is what the last
    // argument passes on.
    const std::string bytes =
        bin_text::write(cells.data(), cells.size(), "frame " + std::to_string(shown->number),
                        cli::credits(), !shown->blink_enabled);
    if (const std::string fault = files::write(command.bin, bytes); !fault.empty()) {
      return file_error(fault);
    }
  }
  if (command.png.empty() && command.bin.empty()) {
    std::string text = headless::screen_text(*shown);
    if (command.attributes) text += headless::screen_attributes(*shown);
    if (const std::string fault = files::write("-", text); !fault.empty()) {
      return file_error(fault);
    }
  }
  // Said after the output is written, so the screen of a run that stopped early is still
  // delivered.
  if (run.result.outcome != pc::Machine::Outcome::Returned) {
    std::fprintf(stderr, "vantrel3: %s\n", run.result.message.c_str());
  }
  return pc::exit_status(run.result.outcome);
}

// The built images, in the order of image_source::Kind.
const std::array<ScreenImage, image_source::KIND_COUNT> kImages = {
    footer_image, title_image, document_1, document_2, document_3, end_image};

int export_bin(const cli::Command& command) {
  const ScreenImage cells = kImages[static_cast<size_t>(command.image)];
  // Whole rows, as bin_text::write requires: an image of 25 rows gives 25 * 80 = 2000 cells.
  const size_t count = static_cast<size_t>(image_source::rows_of(command.image)) * IMAGE_COLUMNS;
  const std::string bytes =
      bin_text::write(cells, count, image_source::kind_name(command.image), cli::credits());
  if (const std::string fault = files::write(command.output, bytes); !fault.empty()) {
    return file_error(fault);
  }
  return 0;
}

// The output is written only after the whole picture has been read, checked and turned into text,
// so a rejected .bin leaves an existing file as it was.
int import_bin(const cli::Command& command) {
  std::string error;
  const auto bytes = files::read(command.input, bin_text::kMaxFileBytes, "a .bin picture", error);
  if (!bytes) return file_error(error);
  const bin_text::ImportResult imported =
      bin_text::import(*bytes, command.image,
                       command.input == "-" ? "standard input" : files::printable(command.input));
  if (!imported.image) return file_error(imported.error);
  const std::string text = image_source::write(*imported.image);
  if (const std::string fault = files::write(command.output, text); !fault.empty()) {
    return file_error(fault);
  }
  return 0;
}

}  // namespace

namespace {

// Each mode returns from its own case; the return after the switch is reached only by a value
// outside the enum.
int run(const cli::Command& command) {
  switch (command.mode) {
    case cli::Mode::help:
      return print(cli::help_text());
    case cli::Mode::version:
      return print(cli::version_text());
    case cli::Mode::terminal:
      return run_in_terminal(the_program);
    case cli::Mode::window:
      return run_in_window(the_program);
    case cli::Mode::headless:
      return run_headless(command);
    case cli::Mode::text:
      return print(web::plain_text());
    case cli::Mode::export_bin:
      return export_bin(command);
    case cli::Mode::import_bin:
      return import_bin(command);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const cli::ParseResult parsed = cli::parse(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.command) return usage_error(parsed.error);
  const int status = run(*parsed.command);
  // What went to standard output through stdio is only known to have
  // arrived once it is flushed and closed.
  const bool unwritten = std::fflush(stdout) != 0 || std::ferror(stdout);
  // Kept here because fclose may change errno before the message is made.
  const int unwritten_errno = errno;
  // fclose comes first in the condition so that it runs in every case. EBADF passes when the flush
  // succeeded: the stream had no open descriptor, and nothing was waiting to be written.
  if (std::fclose(stdout) != 0 && !unwritten && errno != EBADF) {
    return file_error(std::string("cannot write standard output: ") + std::strerror(errno));
  }
  // A lost write outranks the status of the run: a show that ended with 0 still exits with 1 here.
  if (unwritten) {
    return file_error(std::string("cannot write standard output: ") +
                      std::strerror(unwritten_errno));
  }
  return status;
}
