/*
 * Writes the bytes to a temporary file beside the target, then renames it over the target; when
 * either step fails, the temporary is removed.
 */
#include "tools/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace tools {

std::string write_output(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + ".tmp";
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();  // the last of the bytes reach the file only here
  if (!out || std::rename(temporary.c_str(), path.c_str()) != 0) {
    // Saved first, because remove may change errno.
    const int fault = errno;
    std::remove(temporary.c_str());
    return path + ": cannot write: " + std::strerror(fault);
  }
  return {};
}

}  // namespace tools
