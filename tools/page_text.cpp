// Build-time tool: the page with the words in it.
//   vantrel_page_text TEMPLATE OUTPUT
// TEMPLATE is the page with a line holding only MARK, where the words go.
#include "frontends/web/page_text.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/output_file.h"

namespace {

constexpr const char* MARK = "<!-- the issue's words -->";
// The page as it stands is 2 kB: a template past this is not the page.
constexpr std::streamsize LONGEST_TEMPLATE = 1 << 20;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vantrel_page_text TEMPLATE OUTPUT\n";
    return 2;
  }
  const std::string input = argv[1];
  const std::string output = argv[2];
  std::ifstream in(input, std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  std::string page = read.str();
  if (!in && !in.eof()) {
    std::cerr << input << ": cannot read: " << std::strerror(errno) << "\n";
    return 1;
  }
  if (static_cast<std::streamsize>(page.size()) > LONGEST_TEMPLATE) {
    std::cerr << input << ": longer than " << LONGEST_TEMPLATE << " bytes\n";
    return 1;
  }
  const std::string line = std::string(MARK) + "\n";
  const size_t at = page.find(line);
  if (at == std::string::npos || page.find(line, at + 1) != std::string::npos) {
    std::cerr << input << ": needs one line \"" << MARK << "\"\n";
    return 1;
  }
  page.replace(at, line.size(), web::page_text_html());

  if (const std::string fault = tools::write_output(output, page); !fault.empty()) {
    std::cerr << fault << "\n";
    return 1;
  }
  return 0;
}
