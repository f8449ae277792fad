// The issue in words, for a reader who does not see the screen and for
// search engines: each screen's name and its writing, read from the images'
// own cells, code page 437 as Unicode, the character art left out.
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

// The page's text: a live line that names the screen on show (filled by the
// page) and a section for each screen, with ids and data-screen numbers
// that the page's script knows.
std::string page_text_html();

// Text for an HTML element: &, < and > written as references.
std::string html_escape(const std::string& text);

}  // namespace web
