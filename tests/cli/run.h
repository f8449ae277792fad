// Runs the built vantrel3 as a person would, without a shell, and keeps what
// it printed; and scratch folders for the files it reads and writes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace cli_test {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void spill(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A fresh folder of its own for each test.
struct Scratch {
  explicit Scratch(const std::string& name) : path(fs::path(TEST_WORK_DIR) / ("scratch-" + name)) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path operator/(const std::string& name) const { return path / name; }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(path)) {
      out.push_back(entry.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path path;
};

struct Outcome {
  int status = -1;  // exit status; -1 when killed by a signal, -2 when it hung
  int signal = 0;   // the signal that killed it
  std::string out;
  std::string err;
  long peak_kb = 0;  // the most memory it held
};

struct Launch {
  std::string input;          // its standard input
  std::string output;         // a file for its standard output; empty: kept in `out`
  long file_size_limit = -1;  // bytes it may write to a file, as on a full disk
  int seconds = 60;           // then it is killed
  bool closed_pipe = false;   // standard output a pipe nobody reads
  bool ignore_sigpipe = false;
  // Called with its process id once it is started, before it is waited for.
  std::function<void(pid_t)> while_running;
};

// vantrel3 with `args`.
inline Outcome run(const std::vector<std::string>& args, const Launch& launch) {
  static int serial = 0;
  const fs::path base = fs::path(TEST_WORK_DIR) /
                        ("run-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
  const std::string in_path = base.string() + ".in", err_path = base.string() + ".err";
  const std::string out_path = launch.output.empty() ? base.string() + ".out" : launch.output;
  spill(in_path, launch.input);
  int pipe_ends[2] = {-1, -1};
  if (launch.closed_pipe) {
    if (pipe(pipe_ends) != 0) throw std::runtime_error("no pipe");
    close(pipe_ends[0]);
  }
  std::vector<std::string> words{VANTREL3};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot start " VANTREL3);
  if (pid == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = launch.closed_pipe ? pipe_ends[1]
                                       : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
      _exit(126);
    }
    if (launch.ignore_sigpipe) signal(SIGPIPE, SIG_IGN);
    if (launch.file_size_limit >= 0) {
      const rlimit limit{static_cast<rlim_t>(launch.file_size_limit),
                         static_cast<rlim_t>(launch.file_size_limit)};
      // Past the limit a write fails with EFBIG, as it does with ENOSPC on a full disk.
      signal(SIGXFSZ, SIG_IGN);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    execve(VANTREL3, argv.data(), environ);
    _exit(127);
  }
  if (launch.closed_pipe) close(pipe_ends[1]);
  if (launch.while_running) launch.while_running(pid);
  int wait_status = 0;
  rusage usage{};
  Outcome result;
  for (int waited_ms = 0;; waited_ms += 10) {
    if (wait4(pid, &wait_status, WNOHANG, &usage) == pid) break;
    if (waited_ms >= launch.seconds * 1000) {
      kill(pid, SIGKILL);
      wait4(pid, &wait_status, 0, &usage);
      result.status = -2;
      break;
    }
    usleep(10'000);
  }
  if (result.status != -2) result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  if (result.status != -2 && WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
  result.peak_kb = usage.ru_maxrss;
  if (launch.output.empty() && !launch.closed_pipe) {
    result.out = slurp(out_path);
    fs::remove(out_path);
  }
  result.err = slurp(err_path);
  if (result.status == -2) result.err += "[killed after " + std::to_string(launch.seconds) + " s]";
  for (const std::string& path : {in_path, err_path}) fs::remove(path);
  return result;
}

inline Outcome run(const std::vector<std::string>& args, const std::string& input = "") {
  Launch launch;
  launch.input = input;
  return run(args, launch);
}

}  // namespace cli_test
