/*
 * Turns the cells of the screen images into words, and the words into plain text or HTML.
 * row_writing() reduces a row to its text, image_lines() joins rows into lines, and log_line()
 * sorts the chat's lines into messages, events and paragraphs. issue_words() gathers the results
 * into one Section for each screen, and both plain_text() and page_text_html() start from it. No
 * state is kept between calls, and escaping is left to the HTML side.
 */
#include "frontends/web/page_text.h"

#include "frontends/web/screens.h"
#include "images/cp437.h"
#include "pc/vga.h"
#include "show/show.h"

namespace web {
namespace {

bool art_glyph(uint8_t code) {
  // Shades (B0 to B2) and blocks (DB to DF) only. The line-drawing glyphs between them are not art
  // here, so a framed row with letters still counts as writing.
  return (code >= 0xB0 && code <= 0xB2) || (code >= 0xDB && code <= 0xDF);
}

bool letter(uint8_t code) {
  // ASCII letters only: a row whose only letters are accented ones does not count as writing.
  return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
}

// As the issue's mode shows the cell, blink on.
bool blank(const Cell& cell) {
  const pc::CellColors colors = pc::cell_colors(cell.attribute, true);
  return cell.character == 0x00 || cell.character == 0x20 || cell.character == 0xFF ||
         colors.foreground == colors.background;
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
      // A blank is only noted, and written before the next glyph. Blanks before the first glyph
      // are dropped, those after the last never get written, and a run gives one space: "  Hi
      // you " becomes "Hi you".
      space = !out.empty();
      continue;
    }
    // One such glyph discards the whole row, letters included. blank() was asked first, so a block
    // in its background's colour is just a space.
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
    // There is no bounds check: the caller keeps first + count within the image's rows.
    const Cell* row = image + r * IMAGE_COLUMNS;
    const std::string words = row_writing(row);
    if (words.empty()) {
      in_block = false;
      continue;
    }
    const int left = left_edge(row);
    // In a log block with its edge at column 2, rows starting at 2, 11 and 2 give two lines: the
    // second row joins the first, the third starts anew. in_block also guarantees that
    // lines.back() exists.
    const bool goes_on = in_block && (layout == Layout::prose || left > edge);
    if (goes_on) {
      lines.back() += ' ' + words;
    } else {
      lines.push_back(words);
      // Only the block's first row sets the edge; a later row further left starts a line without
      // moving it.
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
  // One pass over the input, so the & of a reference just written is not escaped again. Quotes
  // stay as they are: the result is for element text, not for attribute values.
  for (const char c : text) {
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

Line log_line(const std::string& line) {
  if (line.size() > 2 && line[0] == '<') {
    const size_t close = line.find("> ");
    // The name must not be empty or hold a space. "<wren> how" has its > at 5 and its first space
    // at 6, so it is a message; "<a b> c" has a space at 2 and stays a paragraph.
    if (close != std::string::npos && close > 1 && line.find(' ') > close) {
      return {Line::Kind::message, line.substr(1, close - 1), line.substr(close + 2)};
    }
  }
  const std::string mark = "-!- ";
  if (!line.starts_with(mark)) return {Line::Kind::paragraph, {}, line};
  std::string words;
  for (size_t at = mark.size(); at < line.size();) {
    size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    const std::string word = line.substr(at, end - at);
    // Only a single bracketed word is left out: "-!- wren [user@host] has joined" becomes "wren
    // has joined."
    const bool address = word.size() > 2 && word.front() == '[' && word.back() == ']';
    if (!address) words += (words.empty() ? "" : " ") + word;
    at = end + 1;
  }
  if (!words.empty() && std::string(".!?:").find(words.back()) == std::string::npos) words += '.';
  return {Line::Kind::event, {}, words};
}

std::string line_text(const Line& line) {
  return line.kind == Line::Kind::message ? line.speaker + ": " + line.words : line.words;
}

std::vector<Section> issue_words() {
  const auto paragraphs = [](const std::vector<std::string>& texts) {
    std::vector<Line> lines;
    for (const std::string& text : texts) lines.push_back({Line::Kind::paragraph, {}, text});
    return lines;
  };
  std::vector<Line> log;
  // Indented rows must be joined before log_line() sees them, as a continuation on its own has no
  // "<who>" and would become a paragraph.
  for (const std::string& text :
       image_lines(document_3, HEADING_ROWS, DOCUMENT_3_ROWS - HEADING_ROWS, Layout::log)) {
    log.push_back(log_line(text));
  }
  std::vector<Line> end = paragraphs(image_lines(end_image, 0, END_ROWS, Layout::prose));
  // The program writes it under the picture as it returns.
  std::string farewell = farewell_message;
  // The line ends go, since the callers put their own ending after each line.
  while (!farewell.empty() && (farewell.back() == '\n' || farewell.back() == '\r')) {
    farewell.pop_back();
  }
  end.push_back({Line::Kind::paragraph, {}, farewell});
  return {
      {static_cast<int>(Screen::title), "The title",
       paragraphs(image_lines(title_image, 0, TITLE_ROWS, Layout::prose))},
      {static_cast<int>(Screen::document_1), "Document 1, a picture",
       paragraphs({"A picture drawn in characters, without words."})},
      {static_cast<int>(Screen::document_2), "Document 2, the " + heading_caption(document_2),
       paragraphs(
           image_lines(document_2, HEADING_ROWS, DOCUMENT_2_ROWS - HEADING_ROWS, Layout::prose))},
      {static_cast<int>(Screen::document_3), "Document 3, the " + heading_caption(document_3), log},
      {static_cast<int>(Screen::end), "The end picture", end},
  };
}

std::string plain_text() {
  const std::vector<Section> sections = issue_words();
  std::string out = "vantrel#3, the final issue\n";
  for (const Section& section : sections) {
    // The total is the number of sections, so a screen missing from issue_words() would make it
    // wrong.
    out += "\nScreen " + std::to_string(section.screen) + " of " + std::to_string(sections.size()) +
           ": " + section.name + "\n\n";
    for (const Line& line : section.lines) out += line_text(line) + "\n";
  }
  return out;
}

std::string page_text_html() {
  std::string out = "<p id=\"now\" role=\"status\" aria-live=\"polite\"></p>\n";
  for (const Section& section : issue_words()) {
    const std::string n = std::to_string(section.screen);
    // aria-labelledby names the heading's id below; the two must stay built alike, or the section
    // loses its name.
    out += "<section data-screen=\"" + n + "\" aria-labelledby=\"screen-" + n + "\">\n";
    out += "<h2 id=\"screen-" + n + "\">" + html_escape(section.name) + "</h2>\n";
    for (const Line& line : section.lines) {
      if (line.kind == Line::Kind::message) {
        out += "<p><b>" + html_escape(line.speaker) + ":</b> " + html_escape(line.words) + "</p>\n";
      } else if (line.kind == Line::Kind::event) {
        out += "<p><i>" + html_escape(line.words) + "</i></p>\n";
      } else {
        out += "<p>" + html_escape(line.words) + "</p>\n";
      }
    }
    out += "</section>\n";
  }
  return out;
}

}  // namespace web
