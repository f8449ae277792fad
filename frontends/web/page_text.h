// The issue in words, for a reader who does not see the screen and for
// search engines: each screen's name and its writing, read from the images'
// own cells, code page 437 as Unicode, the character art left out. The
// page and the program's plain text (--text) both say it from here.
#pragma once

#include <string>
#include <vector>

#include "images/screen_image.h"

namespace web {

// The writing on one row of an image as UTF-8, runs of blanks as one space,
// none at either end. Empty for a row of character art (any shade or block
// glyph) and for a row without a letter. A cell whose glyph is drawn in its
// background colour is a blank.
std::string row_writing(const Cell* row);

// How the rows of a block of writing (rows up to a blank one) go together.
enum class Layout {
  prose,  // a paragraph: the rows run on
  log,    // a row at the block's left edge starts a line, one indented further goes on with it
};

// The lines of rows first to first + count - 1 (from 0) of an image.
std::vector<std::string> image_lines(ScreenImage image, int first, int count, Layout layout);

// The word of a document's heading (its row 8) that names it.
std::string heading_caption(ScreenImage document);

// One line of the words: a paragraph, or a line of the interview's log as
// who said it and what, or an event told in prose.
struct Line {
  enum class Kind { paragraph, message, event } kind = Kind::paragraph;
  std::string speaker;  // a message's
  std::string words;
  bool operator==(const Line&) const = default;
};

// A line of a chat log: "<who> words" a message, "-!- what happened" an
// event (its user@host address left out, a full stop at its end), anything
// else a paragraph.
Line log_line(const std::string& line);

// One of the issue's screens in words.
struct Section {
  int screen;  // the PC's number of it, a web::Screen
  std::string name;
  std::vector<Line> lines;
};

// Every screen in the show's order, with the farewell the program writes
// under the end picture.
std::vector<Section> issue_words();

// A line as a reader hears it: "wren: how did it start?".
std::string line_text(const Line& line);

// The issue's words as plain UTF-8 text, a line for each paragraph, for a
// reader in a terminal.
std::string plain_text();

// The page's text: a live line that names the screen on show (filled by the
// page) and a section for each screen, with ids and data-screen numbers
// that the page's script knows.
std::string page_text_html();

// Text for an HTML element: &, < and > written as references.
std::string html_escape(const std::string& text);

}  // namespace web
