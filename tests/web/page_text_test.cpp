// The issue in words: the writing of the images' cells, as Unicode, in
// lines and paragraphs as a reader reads them, without the character art.
#include "frontends/web/page_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using web::Layout;

// Rows of cells from lines of code page 437 bytes, light grey on black.
std::vector<Cell> image(const std::vector<std::string>& rows) {
  std::vector<Cell> cells;
  for (const std::string& row : rows) {
    for (int c = 0; c < IMAGE_COLUMNS; ++c) {
      // Each string fills exactly IMAGE_COLUMNS cells: a short one is padded with spaces and a
      // longer one cut, so row r starts at r * IMAGE_COLUMNS. The cast keeps a byte such as B1h
      // from turning negative where char is signed.
      const uint8_t code =
          c < static_cast<int>(row.size()) ? static_cast<uint8_t>(row[c]) : uint8_t{0x20};
      cells.push_back({code, 0x07});
    }
  }
  return cells;
}

TEST(RowWriting, TheVisibleWritingOfARow) {
  struct Case {
    const char* what;
    // A std::string rather than a pointer, because one row holds a 00h. Its length of 5 counts a,
    // 00h, b, FFh and c; the literal is split there since "\xFFc" would read the c as a hex digit.
    std::string row;
    std::string writing;
  };
  // One shade or block empties the whole row, letters and all, while the line character C4h does
  // not. A row of punctuation alone comes out empty too.
  const Case cases[] = {
      {"blanks run together, none at the ends", "    Hello   again,  reader.   ",
       "Hello again, reader."},
      {"code page 437 as Unicode", "caf\x82 \xFE done \xFA",
       "caf\xC3\xA9 \xE2\x96\xA0 done \xC2\xB7"},
      {"00h and FFh are blanks",
       std::string("a\0b\xFF"
                   "c",
                   5),
       "a b c"},
      {"a shade makes it art", "some text \xB1\xB1", ""},
      {"so does a block", "\xDB\xDB text", ""},
      {"a line is writing", "the end \xC4 read it", "the end \xE2\x94\x80 read it"},
      {"no letter, no writing", "  ' . , :  ", ""},
      {"an empty row", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(web::row_writing(image({c.row}).data()), c.writing);
  }
}

TEST(RowWriting, ACellInItsBackgroundColourIsABlank) {
  // Cells 3 to 6 are a space, the face, a space and the t. With both coloured cells hidden, all
  // four run together into the single blank before "wo".
  std::vector<Cell> row = image({"one \x01 two three"});
  row[4].attribute = 0x00;  // the face, black on black
  row[6].attribute = 0x44;  // the t of two, red on red
  EXPECT_EQ(web::row_writing(row.data()), "one wo three");
}

TEST(ImageLines, ParagraphsAndMessages) {
  const std::vector<Cell> text = image({
      "\xDB\xDB\xDB heading art \xDB",
      "",
      "    The first paragraph",
      "    goes on here.",
      "",
      "    <wren> a message that",
      "           goes on under itself",
      "    <moth> and an answer",
      "    -!- an event",
  });
  EXPECT_EQ(web::image_lines(text.data(), 0, 9, Layout::prose),
            (std::vector<std::string>{"The first paragraph goes on here.",
                                      "<wren> a message that goes on under itself <moth> and an "
                                      "answer -!- an event"}));
  // In a log, the five rows that start at column 4 stay five lines, and only the row at column 11
  // joins the one above it. Prose joins on until an empty row, whatever the indent.
  EXPECT_EQ(web::image_lines(text.data(), 0, 9, Layout::log),
            (std::vector<std::string>{"The first paragraph", "goes on here.",
                                      "<wren> a message that goes on under itself",
                                      "<moth> and an answer", "-!- an event"}));
  // The arguments are a first row and a count, not an end row. Starting inside a paragraph gives
  // only the rows asked for, without the "The first paragraph" above.
  EXPECT_EQ(web::image_lines(text.data(), 3, 1, Layout::prose),
            (std::vector<std::string>{"goes on here."}));
}

TEST(PageText, TheIssueInWords) {
  const std::string html = web::page_text_html();
  const auto has = [&](const std::string& part) {
    EXPECT_NE(html.find(part), std::string::npos) << part;
  };
  has("<p id=\"now\" role=\"status\" aria-live=\"polite\"></p>");
  // Every screen has its section, named, in the show's order.
  const char* names[] = {"The title", "Document 1, a picture", "Document 2, the editorial",
                         "Document 3, the interview", "The end picture"};
  size_t at = 0;
  for (int n = 1; n <= 5; ++n) {
    const std::string section = "<section data-screen=\"" + std::to_string(n) + "\"";
    const size_t found = html.find(section);
    // This has to stop the test: npos is the largest size_t, so it would pass the order check
    // below and then be kept as the place to beat.
    ASSERT_NE(found, std::string::npos) << section;
    EXPECT_GT(found, at) << section;
    at = found;
    has("<h2 id=\"screen-" + std::to_string(n) + "\">" + names[n - 1] + "</h2>");
  }
  // The captions, the editorial's first paragraphs and the interview's
  // messages, each run on from its rows.
  has("<p>the final issue \xE2\x94\x80 read it slowly</p>");
  has("<p>vantrel#3 - the last page</p>");
  // The newline between the two paragraphs pins them as neighbours. The second is left open, as
  // only its beginning is compared.
  has("<p>Hello again, and for the last time.</p>\n<p>This is the third issue of vantrel, and it "
      "is also the final one. We did not plan it that way when we started.");
  // The interview as a conversation: speaker and words, events in prose,
  // none of the log's markup.
  has("<p><i>wren changed the topic to: the last interview. be nice.</i></p>\n"
      "<p><i>moth has joined #vantrel.</i></p>\n"
      "<p><b>wren:</b> ok, we're recording. well, i'm copying this window into a text file, "
      "which is the same thing.</p>\n<p><b>moth:</b> hello, text file.</p>");
  has("<p><i>moth has quit (end of line).</i></p>");
  // The page escapes the writing's angle brackets, so a speaker's name left in log form would show
  // up as &lt;wren&gt;, and that is what is searched for.
  for (const char* markup : {"&lt;wren&gt;", "&lt;moth&gt;", "-!-", "moth@basement"}) {
    EXPECT_EQ(html.find(markup), std::string::npos) << markup;
  }
  // The farewell the program writes under the end picture.
  has("<p>as promised, the d is round.</p>\n<p>thanks for reading vantrel#3 the final issue!</p>\n"
      "</section>");
  // None of the headings' or pictures' character art: no shade, no block.
  for (const char* art : {"\xE2\x96\x91", "\xE2\x96\x92", "\xE2\x96\x93", "\xE2\x96\x88",
                          "\xE2\x96\x80", "\xE2\x96\x84", "\xE2\x96\x8C", "\xE2\x96\x90"}) {
    // All three bytes of each character are needed. E2h 96h also begins the small square that
    // row_writing gives for FEh (E2h 96h A0h), which counts as writing.
    EXPECT_EQ(html.find(art), std::string::npos) << art;
  }
}

TEST(LogLine, SpeakerAndWordsOrAnEventInProse) {
  using Kind = web::Line::Kind;
  struct Case {
    const char* line;
    web::Line want;
  };
  // The name ends at the first '>', so a later <b> stays in the words; an empty name, or one with
  // spaces, leaves the line a paragraph, brackets included. An event loses its "-!- " and the
  // bracketed address and gains a full stop, except where it already ends in '!'.
  const Case cases[] = {
      {"<wren> how did it start?", {Kind::message, "wren", "how did it start?"}},
      {"<moth> a <b> inside stays", {Kind::message, "moth", "a <b> inside stays"}},
      {"-!- moth [moth@basement] has joined #vantrel",
       {Kind::event, "", "moth has joined #vantrel."}},
      {"-!- moth [moth@basement] has quit (end of line)",
       {Kind::event, "", "moth has quit (end of line)."}},
      {"-!- wren changed the topic to: the d was fine",
       {Kind::event, "", "wren changed the topic to: the d was fine."}},
      {"-!- it ends already!", {Kind::event, "", "it ends already!"}},
      // Not a log's line: a paragraph as it stands.
      {"<not a name> words", {Kind::paragraph, "", "<not a name> words"}},
      {"<> nobody", {Kind::paragraph, "", "<> nobody"}},
      {"plain words", {Kind::paragraph, "", "plain words"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const web::Line got = web::log_line(c.line);
    EXPECT_EQ(static_cast<int>(got.kind), static_cast<int>(c.want.kind));
    EXPECT_EQ(got.speaker, c.want.speaker);
    EXPECT_EQ(got.words, c.want.words);
  }
}

// The plain text has the page's words, screen by screen, line for line.
TEST(PlainText, TheSameWordsAsThePage) {
  const std::string text = web::plain_text();
  const std::vector<web::Section> sections = web::issue_words();
  ASSERT_EQ(sections.size(), 5u);
  size_t at = 0;
  for (const web::Section& section : sections) {
    const std::string heading =
        "\nScreen " + std::to_string(section.screen) + " of 5: " + section.name + "\n\n";
    // Searching from the end of the previous section's words keeps the headings in order. Text
    // ahead of the first heading is allowed.
    const size_t found = text.find(heading, at);
    ASSERT_NE(found, std::string::npos) << heading;
    at = found + heading.size();
    for (const web::Line& line : section.lines) {
      const std::string want = web::line_text(line) + "\n";
      // Compared in place rather than searched for, so no line can be missing, extra or out of
      // order within a section. Stopping at a mismatch keeps `at` inside the text, as it only
      // moves over what has matched; compare() throws for a start past the end.
      ASSERT_EQ(text.compare(at, want.size(), want), 0) << want;
      at += want.size();
    }
  }
  EXPECT_EQ(at, text.size());
  // The loop above builds what it wants with line_text, so it would follow a change of form there.
  // These literals fix the form itself, and the newlines around them make each a whole line.
  for (const char* words : {"\nwren: how did it start?\n", "\nmoth has joined #vantrel.\n",
                            "\nthanks for reading vantrel#3 the final issue!\n"}) {
    EXPECT_NE(text.find(words), std::string::npos) << words;
  }
  EXPECT_EQ(text.find("<wren>"), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(HtmlEscape, MarkupInTheWritingStaysWriting) {
  // The & of an existing entity is escaped again, so writing must go through here once only.
  // Quotes stay as they are: the result suits text between tags, not a double-quoted attribute.
  EXPECT_EQ(web::html_escape("<a href=\"x\">&amp;</a>"), "&lt;a href=\"x\"&gt;&amp;amp;&lt;/a&gt;");
}

}  // namespace
