// Finds the window's part beside the program, as it was installed or built,
// and hands it the show.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "frontends/window/window.h"

namespace {

// Where the part is, from the program's own folder (VANTREL_WINDOW_PART: the
// same path in the build tree as where it is installed).
std::string part_path() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return VANTREL_WINDOW_PART;
  std::string dir(self, static_cast<size_t>(n));
  dir.erase(dir.rfind('/') + 1);
  return dir + VANTREL_WINDOW_PART;
}

int cannot(const std::string& why) {
  std::fprintf(stderr, "vantrel3: cannot open a window (%s)\n", why.c_str());
  return 1;
}

}  // namespace

int run_in_window(const std::function<void()>& program) {
  const std::string path = part_path();
  // All its names bound now: a part that does not fit fails here, not midway.
  void* part = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!part) return cannot(std::string("its part does not load: ") + dlerror());
  const auto* build = static_cast<const char*>(dlsym(part, "vantrel3_window_build"));
  auto* run = reinterpret_cast<decltype(&vantrel3_window_run)>(dlsym(part, "vantrel3_window_run"));
  if (!build || !run || std::strcmp(build, VANTREL_WINDOW_BUILD) != 0) {
    return cannot(path + " is from another build of vantrel3");
  }
  return run(&program);
}
