/*
 * Turns the cells of the stored screen images into the page's HTML text. page_text_html gathers a
 * name and lines for each screen, the names of documents 2 and 3 through heading_caption and the
 * lines mostly through image_lines, and escapes both as it writes them. image_lines takes each
 * row's words from row_writing, whose empty result ends a block.
 */
#include "frontends/web/page_text.h"

#include "frontends/web/screens.h"
#include "images/cp437.h"

namespace web {
namespace {

// 0xB0 to 0xB2 are the shades, 0xDB to 0xDF the full and half blocks. The box-drawing glyphs
// between them do not count, so a framed row can still be writing.
bool art_glyph(uint8_t code) {
  return (code >= 0xB0 && code <= 0xB2) || (code >= 0xDB && code <= 0xDF);
}

bool letter(uint8_t code) {
  return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
}

// Bit 7 of the attribute is left out of the background: 0x91 is colour 1 on colour 1 and so blank,
// while 0x1F is 15 on 1 and seen.
bool blank(const Cell& cell) {
  const int foreground = cell.attribute & 0x0F;
  const int background = cell.attribute >> 4 & 0x07;
  return cell.character == 0x00 || cell.character == 0x20 || cell.character == 0xFF ||
         foreground == background;
}

// Column of the first cell that is not blank, or IMAGE_COLUMNS.
int left_edge(const Cell* row) {
  int c = 0;
  while (c < IMAGE_COLUMNS && blank(row[c])) ++c;
  return c;
}

// The heading of documents 2 and 3: nine rows of character art and a blank.
constexpr int HEADING_ROWS = 10;
constexpr int CAPTION_ROW = 7;  // from 0

}  // namespace

std::string row_writing(const Cell* row) {
  std::string out;
  bool any_letter = false;
  bool space = false;
  for (int c = 0; c < IMAGE_COLUMNS; ++c) {
    const Cell& cell = row[c];
    if (blank(cell)) {
      // A blank is only remembered here and written before the next glyph, so none appears at
      // either end and a run gives one space.
      space = !out.empty();
      continue;
    }
    // One visible art glyph discards the whole row, with the words gathered so far.
    if (art_glyph(cell.character)) return {};
    any_letter = any_letter || letter(cell.character);
    if (space) out += ' ';
    space = false;
    cp437::append_utf8(out, cell.character);
  }
  return any_letter ? out : std::string();
}

std::vector<std::string> image_lines(ScreenImage image, int first, int count, Layout layout) {
  std::vector<std::string> lines;
  bool in_block = false;  // the last row was writing
  int edge = 0;           // the block's left edge
  for (int r = first; r < first + count; ++r) {
    const Cell* row = image + r * IMAGE_COLUMNS;
    const std::string words = row_writing(row);
    if (words.empty()) {
      in_block = false;
      continue;
    }
    const int left = left_edge(row);
    // In a log, rows with left edges 2, 6 and 2 give two lines: the second row joins the first,
    // the third starts its own. in_block is true only after a row has pushed a line, so
    // lines.back() exists.
    const bool goes_on = in_block && (layout == Layout::prose || left > edge);
    if (goes_on) {
      lines.back() += ' ' + words;
    } else {
      lines.push_back(words);
      // Only a block's first row sets the edge; a later row further left starts a line but does
      // not move it.
      if (!in_block) edge = left;
    }
    in_block = true;
  }
  return lines;
}

std::string heading_caption(ScreenImage document) {
  std::string word;
  for (int c = 0; c < IMAGE_COLUMNS; ++c) {
    const Cell& cell = document[CAPTION_ROW * IMAGE_COLUMNS + c];
    // A letter painted in its background colour is a blank, so the colour is tested as well as the
    // code. Glyphs other than letters, blanks and hyphens are passed over.
    if (!blank(cell) && letter(cell.character)) {
      word += static_cast<char>(cell.character);
    } else if (!word.empty() && (blank(cell) || cell.character == '-')) {
      word += blank(cell) ? ' ' : '-';
    }
  }
  while (!word.empty() && (word.back() == ' ' || word.back() == '-')) word.pop_back();
  return word;
}

std::string html_escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Each character is looked at once, so the & of a reference just written is not escaped again:
    // "a<b" becomes "a&lt;b".
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

std::string page_text_html() {
  struct Part {
    Screen screen;
    std::string name;
    std::vector<std::string> lines;
  };
  const Part parts[] = {
      {Screen::title, "The title", image_lines(title_image, 0, TITLE_ROWS, Layout::prose)},
      {Screen::document_1,
       "Document 1, a picture",
       {"A picture drawn in characters, without words."}},
      {Screen::document_2, "Document 2, the " + heading_caption(document_2),
       image_lines(document_2, HEADING_ROWS, DOCUMENT_2_ROWS - HEADING_ROWS, Layout::prose)},
      {Screen::document_3, "Document 3, the " + heading_caption(document_3),
       image_lines(document_3, HEADING_ROWS, DOCUMENT_3_ROWS - HEADING_ROWS, Layout::log)},
      {Screen::end, "The end picture", image_lines(end_image, 0, END_ROWS, Layout::prose)},
  };
  std::string out = "<p id=\"now\" role=\"status\" aria-live=\"polite\"></p>\n";
  for (const Part& part : parts) {
    // The number is the enum's value, 1 for the title to 5 for the end picture, so reordering
    // Screen changes the ids.
    const std::string n = std::to_string(static_cast<int>(part.screen));
    out += "<section data-screen=\"" + n + "\" aria-labelledby=\"screen-" + n + "\">\n";
    out += "<h2 id=\"screen-" + n + "\">" + html_escape(part.name) + "</h2>\n";
    for (const std::string& line : part.lines) out += "<p>" + html_escape(line) + "</p>\n";
    out += "</section>\n";
  }
  return out;
}

}  // namespace web
