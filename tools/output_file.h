// How the build's tools write what they make.
#pragma once

#include <string>
#include <string_view>

namespace tools {

// Writes bytes to path aside and renames it into place, so a failed run never
// leaves a half file the build would take as current. Empty, or what failed.
std::string write_output(const std::string& path, std::string_view bytes);

}  // namespace tools
