// Build-time tool: the page with the words in it.
//   vantrel_page_text TEMPLATE OUTPUT
// TEMPLATE is the page with a line holding only MARK, where the words go.
#include "frontends/web/page_text.h"

#include <iostream>
#include <string>
#include <utility>

#include "files/files.h"

namespace {

constexpr const char* MARK = "<!-- the issue's words -->";
// The page as it stands is 2 kB: a template past this is not the page.
constexpr size_t LONGEST_TEMPLATE = 1 << 20;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || argv[1][0] == '\0' || argv[2][0] == '\0') {
    std::cerr << "usage: vantrel_page_text TEMPLATE OUTPUT\n";
    return 2;
  }
  const std::string input = argv[1];
  const std::string output = argv[2];
  std::string error;
  auto read = files::read(input, LONGEST_TEMPLATE, "the page's template", error);
  if (!read) {
    std::cerr << "vantrel_page_text: " << error << "\n";
    return 1;
  }
  std::string page = std::move(*read);
  const std::string line = std::string(MARK) + "\n";
  const size_t at = page.find(line);
  if (at == std::string::npos || page.find(line, at + 1) != std::string::npos) {
    std::cerr << files::printable(input) << ": needs one line \"" << MARK << "\"\n";
    return 1;
  }
  page.replace(at, line.size(), web::page_text_html());

  if (const std::string fault = files::write(output, page); !fault.empty()) {
    std::cerr << "vantrel_page_text: " << fault << "\n";
    return 1;
  }
  return 0;
}
