// The converted images as the show sees them: layout in memory and the
// colours and characters each image is allowed.
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>

#include "images/screen_image.h"

namespace {

struct Entry {
  const char* name;
  ScreenImage image;
  int rows;
  std::set<int> attributes;
};

const Entry kImages[] = {
    {"footer", footer_image, FOOTER_ROWS, {0x00, 0x04, 0x07, 0x0C, 0x0F, 0x4C, 0x7C, 0x7F}},
    {"title", title_image, TITLE_ROWS, {0x04, 0x07, 0x0C, 0x40, 0x4C, 0x4E}},
    {"document_1",
     document_1,
     DOCUMENT_1_ROWS,
     {0x02, 0x04, 0x07, 0x08, 0x0A, 0x0C, 0x0D, 0x0E, 0x0F}},
    {"document_2", document_2, DOCUMENT_2_ROWS, {0x00, 0x04, 0x07, 0x08, 0x0C, 0x0F, 0x4C, 0x7C}},
    {"document_3", document_3, DOCUMENT_3_ROWS, {0x00, 0x04, 0x07, 0x08, 0x0C, 0x0F, 0x4C, 0x7C}},
    {"end",
     end_image,
     END_ROWS,
     {0x02, 0x06, 0x07, 0x0A, 0x0E, 0x0F, 0x2A, 0x6E, 0x76, 0x78, 0x7A, 0x7F}},
};

const Cell& at(ScreenImage image, int row, int column) {  // 1-based
  return image[(row - 1) * IMAGE_COLUMNS + (column - 1)];
}

bool is_blank(const Cell& cell) {
  return cell.character == ' ' && (cell.attribute & 0x70) == 0;
}

// Printable ASCII and the few drawing characters the art uses; 01h and 07h
// only as hidden marks, black on black.
bool allowed_character(const Cell& cell) {
  const int c = cell.character;
  if (c >= 0x20 && c <= 0x7E) return true;
  for (int code : {0xB0, 0xB1, 0xB2, 0xC4, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xF9, 0xFA, 0xFD, 0xFE}) {
    if (c == code) return true;
  }
  return (c == 0x01 || c == 0x07) && cell.attribute == 0x00;
}

TEST(ImageStore, SixImagesBackToBackInShowOrder) {
  EXPECT_EQ(sizeof image_store, 51040u);
  int row = 0;
  for (const Entry& entry : kImages) {
    EXPECT_EQ(entry.image, image_store + row * IMAGE_COLUMNS) << entry.name;
    row += entry.rows;
  }
  EXPECT_EQ(row, 319);
  EXPECT_EQ(row, IMAGE_STORE_ROWS);
}

TEST(ImageStore, EveryCellUsesOnlyItsImagesColoursAndCharacters) {
  for (const Entry& entry : kImages) {
    std::set<int> used;
    for (int i = 0; i < entry.rows * IMAGE_COLUMNS; ++i) {
      const Cell& cell = entry.image[i];
      const int row = i / IMAGE_COLUMNS + 1, column = i % IMAGE_COLUMNS + 1;
      ASSERT_EQ(cell.attribute & 0x80, 0)
          << entry.name << " row " << row << " column " << column << " blinks";
      ASSERT_TRUE(entry.attributes.count(cell.attribute))
          << entry.name << " row " << row << " column " << column << " attribute "
          << int(cell.attribute);
      ASSERT_TRUE(allowed_character(cell)) << entry.name << " row " << row << " column " << column
                                           << " character " << int(cell.character);
      used.insert(cell.attribute);
    }
    // Each palette is chosen for the picture; a colour left unused is a slip.
    EXPECT_EQ(used, entry.attributes) << entry.name;
  }
}

TEST(ImageStore, FooterBarSlotIsWhatTheProgressBarOverwrites) {
  EXPECT_EQ(at(footer_image, 3, 6).character, '(');
  EXPECT_EQ(at(footer_image, 3, 6).attribute, 0x0F);
  for (int column = 7; column <= 31; ++column) {
    EXPECT_EQ(at(footer_image, 3, column).character, '=') << column;
    EXPECT_EQ(at(footer_image, 3, column).attribute, 0x07) << column;
  }
  EXPECT_EQ(at(footer_image, 3, 32).character, ')');
  EXPECT_EQ(at(footer_image, 3, 32).attribute, 0x0F);
}

TEST(ImageStore, DocumentOneLeavesColumnEightyBlank) {
  for (int row = 1; row <= DOCUMENT_1_ROWS; ++row) {
    EXPECT_TRUE(is_blank(at(document_1, row, 80))) << "row " << row;
  }
}

// Column 80 is the screen's last: art that reaches it looks cut off there.
TEST(ImageStore, FooterAndHeadingsLeaveColumnEightyBlank) {
  const struct {
    const char* name;
    ScreenImage image;
    int rows;
  } kBlocks[] = {{"footer", footer_image, FOOTER_ROWS},
                 {"editorial heading", document_2, 9},
                 {"interview heading", document_3, 9}};
  for (const auto& block : kBlocks) {
    for (int row = 1; row <= block.rows; ++row) {
      EXPECT_TRUE(is_blank(at(block.image, row, 80))) << block.name << " row " << row;
    }
  }
}

// The footer's rules (dashes, lines, bullets and their block ornaments, left
// of the logo) are red throughout.
TEST(ImageStore, FooterRulesAreRed) {
  constexpr int LOGO_COLUMN = 58;
  for (int row : {1, 4}) {
    int rule_cells = 0;
    for (int column = 1; column < LOGO_COLUMN; ++column) {
      const Cell& cell = at(footer_image, row, column);
      const int c = cell.character;
      if (!(c == '-' || c == 0xC4 || c == 0xF9 || c == 0xFA || (c >= 0xDB && c <= 0xDF))) continue;
      ++rule_cells;
      EXPECT_EQ(cell.attribute, 0x04) << "row " << row << " column " << column;
    }
    EXPECT_GT(rule_cells, 40) << "row " << row;
  }
}

// The title's letters are lit from above: down every column of the logo, each
// cell on the red body is no brighter than the one above it. Brightness is
// the share of the cell the glyph covers, in the default VGA colours.
double brightness(const Cell& cell) {
  // 0.299 R + 0.587 G + 0.114 B of the 16 text colours, 0-255.
  static const double kLuma[16] = {0,  19.4,  99.8,  119.2, 50.8,  70.2,  100.7, 170,
                                   85, 104.4, 184.8, 204.2, 135.8, 155.2, 235.6, 255};
  const int c = cell.character;
  const double cover = c == ' '    ? 0
                       : c == 0xB0 ? 0.25
                       : c == 0xB1 ? 0.5
                       : c == 0xB2 ? 0.75
                       : c == 0xDB ? 1
                                   : 0.5;  // the half blocks
  return cover * kLuma[cell.attribute & 0x0F] + (1 - cover) * kLuma[(cell.attribute >> 4) & 7];
}

TEST(ImageStore, TitleLettersDarkenFromTopToBottom) {
  const struct { int first, last; } kBands[] = {{2, 11}, {13, 19}};  // "vantrel", then "#3"
  int body_cells = 0;
  for (const auto& band : kBands) {
    for (int column = 1; column <= 80; ++column) {
      double above = 1e9;
      int above_row = 0;
      for (int row = band.first; row <= band.last; ++row) {
        const Cell& cell = at(title_image, row, column);
        if ((cell.attribute & 0x70) != 0x40) continue;  // not on the red body
        ++body_cells;
        const double b = brightness(cell);
        EXPECT_LE(b, above) << "column " << column << ": row " << row << " is brighter than row "
                            << above_row;
        above = b;
        above_row = row;
      }
    }
  }
  EXPECT_GT(body_cells, 300);
}

// The end picture's letters (rows 3-12) are shaded in textured bands. A flat
// green half block stands alone, as one step of a curve or a diagonal; two
// side by side are a flat bar across the shading.
TEST(ImageStore, EndLettersHaveNoFlatGreenBars) {
  const auto flat_green = [](const Cell& cell) {
    return (cell.character == 0xDC || cell.character == 0xDF) &&
           (cell.attribute == 0x02 || cell.attribute == 0x0A);
  };
  int steps = 0;
  for (int row = 3; row <= 12; ++row) {
    for (int column = 1; column <= IMAGE_COLUMNS; ++column) {
      if (!flat_green(at(end_image, row, column))) continue;
      ++steps;
      if (column < IMAGE_COLUMNS) {
        EXPECT_FALSE(flat_green(at(end_image, row, column + 1)))
            << "row " << row << " columns " << column << "-" << column + 1;
      }
    }
  }
  EXPECT_GT(steps, 5);  // the N's diagonal and the D's curve are there to look at
}

// Lettering that touches the screen's first or last column looks cut off.
TEST(ImageStore, EndLetteringKeepsClearOfTheScreenEdges) {
  for (int row = 3; row <= 12; ++row) {
    EXPECT_TRUE(is_blank(at(end_image, row, 1))) << "row " << row;
    EXPECT_TRUE(is_blank(at(end_image, row, IMAGE_COLUMNS))) << "row " << row;
  }
}

TEST(ImageStore, EditorialStaysInsideItsMargins) {
  for (int column = 1; column <= 80; ++column) {
    EXPECT_TRUE(is_blank(at(document_2, 10, column))) << "row 10 column " << column;
  }
  for (int row = 11; row <= DOCUMENT_2_ROWS; ++row) {
    for (int column : {1, 2, 3, 4, 76, 77, 78, 79, 80}) {
      EXPECT_TRUE(is_blank(at(document_2, row, column))) << "row " << row << " column " << column;
    }
  }
  // The signature closes the last row at the right margin.
  EXPECT_FALSE(is_blank(at(document_2, DOCUMENT_2_ROWS, 75)));
}

TEST(ImageStore, InterviewSharesTheEditorialHeadingButItsCaption) {
  for (int row = 1; row <= 9; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (row == 8 && column > 60) continue;
      const Cell& a = at(document_2, row, column);
      const Cell& b = at(document_3, row, column);
      EXPECT_TRUE(a.character == b.character && a.attribute == b.attribute)
          << "row " << row << " column " << column;
    }
  }
  bool caption_differs = false;
  for (int column = 61; column <= 80; ++column) {
    caption_differs |= at(document_2, 8, column).character != at(document_3, 8, column).character;
  }
  EXPECT_TRUE(caption_differs);
}

// Every row of the chat log is blank, a message starting with its speaker's
// tag in column 5, an event starting with a dark grey marker, or a
// continuation indented under the message text.
TEST(ImageStore, InterviewReadsAsAChatLog) {
  int messages = 0;
  bool in_message = false;
  for (int row = 10; row <= DOCUMENT_3_ROWS; ++row) {
    std::string text;
    for (int column = 1; column <= 80; ++column)
      text += char(at(document_3, row, column).character);
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
      in_message = false;
      continue;
    }
    SCOPED_TRACE("row " + std::to_string(row) + ": " + text);
    if (text.compare(4, 6, "<wren>") == 0 || text.compare(4, 6, "<moth>") == 0) {
      const bool interviewer = text[5] == 'w';
      EXPECT_EQ(at(document_3, row, 5).attribute, 0x08);
      EXPECT_EQ(at(document_3, row, 10).attribute, 0x08);
      EXPECT_EQ(at(document_3, row, 6).attribute, interviewer ? 0x0C : 0x04);
      EXPECT_EQ(at(document_3, row, 12).attribute, interviewer ? 0x0F : 0x07);
      ++messages;
      in_message = true;
    } else if (first == 4) {
      EXPECT_EQ(at(document_3, row, 5).attribute, 0x08) << "event marker";
      in_message = false;
    } else {
      EXPECT_TRUE(in_message) << "continuation outside a message";
      EXPECT_EQ(first, 11u) << "continuation not under the message text";
    }
  }
  EXPECT_GT(messages, 30);
}

}  // namespace
