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
    std::string row;
    std::string writing;
  };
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
  EXPECT_EQ(web::image_lines(text.data(), 0, 9, Layout::log),
            (std::vector<std::string>{"The first paragraph", "goes on here.",
                                      "<wren> a message that goes on under itself",
                                      "<moth> and an answer", "-!- an event"}));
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
    ASSERT_NE(found, std::string::npos) << section;
    EXPECT_GT(found, at) << section;
    at = found;
    has("<h2 id=\"screen-" + std::to_string(n) + "\">" + names[n - 1] + "</h2>");
  }
  // The captions, the editorial's first paragraphs and the interview's
  // messages, each run on from its rows.
  has("<p>the final issue \xE2\x94\x80 read it slowly</p>");
  has("<p>vantrel#3 - the last page</p>");
  has("<p>Hello again, and for the last time.</p>\n<p>This is the third issue of vantrel, and it "
      "is also the final one. We did not plan it that way when we started.");
  has("<p>&lt;wren&gt; ok, we're recording. well, i'm copying this window into a text file, which "
      "is the same thing.</p>\n<p>&lt;moth&gt; hello, text file.</p>");
  // None of the headings' or pictures' character art: no shade, no block.
  for (const char* art : {"\xE2\x96\x91", "\xE2\x96\x92", "\xE2\x96\x93", "\xE2\x96\x88",
                          "\xE2\x96\x80", "\xE2\x96\x84", "\xE2\x96\x8C", "\xE2\x96\x90"}) {
    EXPECT_EQ(html.find(art), std::string::npos) << art;
  }
}

TEST(HtmlEscape, MarkupInTheWritingStaysWriting) {
  EXPECT_EQ(web::html_escape("<a href=\"x\">&amp;</a>"), "&lt;a href=\"x\"&gt;&amp;amp;&lt;/a&gt;");
}

}  // namespace
