// Build-time tool: a file made elsewhere put into its place by the file rules
// (files/), for the scripts that make the release.
//   vantrel_put_file FROM TO
// TO is replaced whole or left as it was; a link is followed, a device or a
// FIFO written into, a file's mode kept.
#include <iostream>
#include <string>

#include "files/files.h"

namespace {

// The release's largest file is the 1.44 MB floppy image; one past this is
// not a release file.
constexpr size_t kLongestFile = 16 << 20;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || argv[1][0] == '\0' || argv[2][0] == '\0') {
    std::cerr << "usage: vantrel_put_file FROM TO\n";
    return 2;
  }
  std::string error;
  const auto bytes = files::read(argv[1], kLongestFile, "a release file", error);
  if (!bytes) {
    std::cerr << "vantrel_put_file: " << error << "\n";
    return 1;
  }
  if (const std::string fault = files::write(argv[2], *bytes); !fault.empty()) {
    std::cerr << "vantrel_put_file: " << fault << "\n";
    return 1;
  }
  return 0;
}
