// How soon vantrel3 is up, beside less: `--version` from exec to exit, and
// in a terminal the first frame from exec, each the median of many runs
// (taken in turn with less's, so both see the same load). The terminal is a
// pseudo-terminal of ours that answers the device attributes; less shows a
// file of numbered lines, and its first screen is in when its last line is.
//   build/tests/bench/startup/startup_figures [path/to/vantrel3] [runs]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

int64_t now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

double median_ms(std::vector<int64_t> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2] / 1e6;
}

[[noreturn]] void run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// From fork to exit, output to /dev/null.
int64_t to_exit(const std::vector<std::string>& argv) {
  const int64_t start = now_ns();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    run(argv);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const int64_t end = now_ns();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0].c_str());
    std::exit(1);
  }
  return end - start;
}

// From fork until `done` finds the first screen in the output so far or
// elsewhere, and says when it came (0: not yet).
template <typename Done>
int64_t to_first_screen(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                        Done done) {
  winsize size{30, 100, 0, 0};
  int master = -1;
  const int64_t start = now_ns();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    run(argv);
  }
  std::string out;
  int64_t at = 0;
  const int64_t give_up = start + 5'000'000'000;
  while (at == 0 && now_ns() < give_up) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 1) == 1) {
      char buffer[65536];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      const size_t before = out.size();
      out.append(buffer, static_cast<size_t>(n));
      // Only the device attributes are answered: a plain terminal.
      if (out.find("\x1b[c", before >= 2 ? before - 2 : 0) != std::string::npos) {
        [[maybe_unused]] const ssize_t w = write(master, "\x1b[?62;22c", 9);
      }
    }
    at = done(out);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
  if (at == 0) {
    std::fprintf(stderr, "%s showed no first screen within 5 s\n", argv[0].c_str());
    std::exit(1);
  }
  return at - start;
}

int count_libraries(const std::string& program) {
  FILE* p = popen(("LD_TRACE_LOADED_OBJECTS=1 " + program + " --version").c_str(), "r");
  int lines = 0;
  for (int c; (c = std::fgetc(p)) != EOF;) lines += c == '\n';
  pclose(p);
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string vantrel3 = argc > 1 ? argv[1] : VANTREL3;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 200;
  char dir[] = "/tmp/vantrel_startup_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string text = std::string(dir) + "/lines.txt";
  const std::string log = std::string(dir) + "/frames.log";
  {
    std::ofstream f(text);
    for (int i = 1; i <= 200; ++i) f << "line " << i << " of a file to read\n";
  }
  const std::vector<std::string> env = {"TERM=xterm-256color",
                                        "LESS=", "LESSOPEN=", "VANTREL_PRESENT_LOG=" + log};

  std::vector<int64_t> version, less_version, frame, taken, less_frame;
  for (int i = 0; i < runs; ++i) {
    version.push_back(to_exit({vantrel3, "--version"}));
    less_version.push_back(to_exit({"less", "--version"}));
    // vantrel3's record of its frames says when the first went to the
    // terminal (on the same clock).
    frame.push_back(to_first_screen({vantrel3}, env, [&](const std::string&) -> int64_t {
      std::ifstream f(log);
      std::string heading;
      long long number = 0, host_ns = 0;
      if (std::getline(f, heading) && f >> number >> host_ns) return host_ns;
      return 0;
    }));
    std::remove(log.c_str());
    // Before the first frame: the terminal asked and taken, the PC booted.
    taken.push_back(to_first_screen({vantrel3}, env, [](const std::string& out) -> int64_t {
      return out.find("\n\x1b[H") != std::string::npos ? now_ns() : 0;
    }));
    less_frame.push_back(to_first_screen({"less", text}, env, [](const std::string& out) {
      return out.find("line 29 of a file to read") != std::string::npos ? now_ns() : 0;
    }));
  }
  std::remove(text.c_str());
  rmdir(dir);

  const double v = median_ms(version), lv = median_ms(less_version);
  const double f = median_ms(frame), lf = median_ms(less_frame);
  std::printf("%s: the loader maps %d objects to start it (less: %d)\n", vantrel3.c_str(),
              count_libraries(vantrel3), count_libraries("less"));
  std::printf("--version, exec to exit, median of %d: vantrel3 %.2f ms, less %.2f ms (%.2fx)\n",
              runs, v, lv, v / lv);
  std::printf(
      "first screen in a terminal, from exec, median of %d: vantrel3 %.2f ms, less %.2f ms "
      "(%.2fx)\n",
      runs, f, lf, f / lf);
  std::printf(
      "  of which vantrel3 took %.2f ms to have the terminal ready (its questions answered, "
      "the screen cleared); the rest is the PC's first frame, which starts half over\n",
      median_ms(taken));
  return 0;
}
