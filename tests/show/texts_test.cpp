// The words a reader meets on the way through the issue: the editorial, the
// interview, the captions and the farewell. A line said twice reads as a slip,
// so no two of them share a run of four words. (The footer under every page
// names the issue by design and is left out.)
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "images/screen_image.h"
#include "show/show.h"

namespace {

constexpr int RUN = 4;

struct Text {
  const char* name;
  std::string words;  // lower case, one space between words
};

// Letters, digits, '#' and the apostrophe make words; everything else, the
// block characters of the art included, separates them.
std::string words_of(const std::string& raw) {
  std::string out;
  bool in_word = false;
  for (unsigned char c : raw) {
    const bool word_char = std::isalnum(c) || c == '#' || c == '\'';
    if (word_char && c < 0x80) {
      if (!in_word && !out.empty()) out += ' ';
      out += char(std::tolower(c));
      in_word = true;
    } else {
      in_word = false;
    }
  }
  return out;
}

Text from_image(const char* name, ScreenImage image, int first_row, int last_row) {
  std::string raw;
  for (int row = first_row; row <= last_row; ++row) {
    for (int column = 1; column <= IMAGE_COLUMNS; ++column)
      raw += char(image[(row - 1) * IMAGE_COLUMNS + column - 1].character);
    raw += ' ';
  }
  return {name, words_of(raw)};
}

std::set<std::string> runs_of(const std::string& words) {
  std::vector<std::string> list;
  size_t start = 0;
  while (start < words.size()) {
    const size_t end = words.find(' ', start);
    list.push_back(words.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::set<std::string> runs;
  for (size_t i = 0; i + RUN <= list.size(); ++i) {
    std::string run = list[i];
    for (int k = 1; k < RUN; ++k) run += ' ' + list[i + k];
    runs.insert(run);
  }
  return runs;
}

TEST(Texts, RunsOfWordsFindARepeatAcrossTexts) {
  const auto a = runs_of(words_of("Goodnight, everyone. Mind the step on your way out."));
  const auto b = runs_of(words_of("thank you, wren. turn off the lights on your way out."));
  EXPECT_TRUE(a.count("on your way out") && b.count("on your way out"));
  EXPECT_EQ(words_of("\xDB\xDBthanks  for\x07reading."), "thanks for reading");
}

TEST(Texts, NoTwoTextsOfTheIssueShareARunOfFourWords) {
  const std::vector<Text> texts = {
      from_image("title caption", title_image, 22, 22),
      from_image("editorial", document_2, 11, DOCUMENT_2_ROWS),
      from_image("interview", document_3, 11, DOCUMENT_3_ROWS),
      from_image("end picture", end_image, 1, END_ROWS),
      {"farewell", words_of(farewell_message)},
  };
  for (const Text& t : texts) ASSERT_FALSE(runs_of(t.words).empty()) << t.name;
  for (size_t i = 0; i < texts.size(); ++i) {
    const auto mine = runs_of(texts[i].words);
    for (size_t j = i + 1; j < texts.size(); ++j) {
      for (const std::string& run : runs_of(texts[j].words)) {
        EXPECT_FALSE(mine.count(run))
            << '"' << run << "\" is in both " << texts[i].name << " and " << texts[j].name;
      }
    }
  }
}

}  // namespace
