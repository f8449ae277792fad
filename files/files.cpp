#include "files/files.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "images/utf8.h"

namespace files {
namespace {

// The signals whose default is to end the program. While a temporary file
// stands, each of them that would end it removes the temporary first.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGALRM,
                                  SIGUSR1, SIGUSR2, SIGXFSZ, SIGVTALRM, SIGPROF};
constexpr size_t kEndingCount = std::size(kEndingSignals);

// The temporary file being written, for the handler, which may not allocate.
char g_temporary[PATH_MAX];
volatile sig_atomic_t g_temporary_stands = 0;

extern "C" void remove_temporary_and_end(int signal_number) {
  if (g_temporary_stands) unlink(g_temporary);
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal_number, &plain, nullptr);
  // Delivered, as its default, once this handler returns.
  raise(signal_number);
}

sigset_t ending_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : kEndingSignals) sigaddset(&set, signal_number);
  return set;
}

// While a temporary file stands: the ending signals that were left at their
// default remove it, and what they did before is kept to be put back.
struct TemporaryWatch {
  struct sigaction before[kEndingCount];
  bool taken[kEndingCount];
};

void watch_temporary(TemporaryWatch& watch) {
  struct sigaction handler {};
  handler.sa_handler = remove_temporary_and_end;
  handler.sa_mask = ending_set();
  for (size_t i = 0; i < kEndingCount; ++i) {
    sigaction(kEndingSignals[i], nullptr, &watch.before[i]);
    // An ignored signal stays ignored, and one the program handles is its own.
    watch.taken[i] =
        !(watch.before[i].sa_flags & SA_SIGINFO) && watch.before[i].sa_handler == SIG_DFL;
    if (watch.taken[i]) sigaction(kEndingSignals[i], &handler, nullptr);
  }
  g_temporary_stands = 1;
}

void unwatch_temporary(const TemporaryWatch& watch) {
  g_temporary_stands = 0;
  for (size_t i = 0; i < kEndingCount; ++i) {
    if (watch.taken[i]) sigaction(kEndingSignals[i], &watch.before[i], nullptr);
  }
}

// The temporary's name beside `target`: hidden, and within the file system's
// limit on a name however long the target's own is (its name is cut short).
std::string temporary_for(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  long name_max = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (name_max <= 0) name_max = NAME_MAX;
  constexpr size_t kMarks = sizeof "." - 1 + sizeof ".XXXXXX" - 1;
  const size_t room =
      static_cast<size_t>(name_max) > kMarks ? static_cast<size_t>(name_max) - kMarks : 0;
  return (slash == std::string::npos ? "" : folder) + "." + name.substr(0, room) + ".XXXXXX";
}

// 0, or the errno of the first write that failed.
int write_all(int fd, std::string_view bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// What a symbolic link names, as written in it.
std::string link_text(const std::string& path) {
  std::string text(PATH_MAX, '\0');
  const ssize_t n = readlink(path.c_str(), text.data(), text.size());
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

// Replaces the ordinary file `target` (`old` its state, or null when there is
// none yet); 0 or the errno of the fault. The ending signals are held back
// while the temporary is made and while it is renamed or removed, so that
// one always finds it either standing and known or gone.
int replace(const std::string& target, std::string_view bytes, const struct stat* old) {
  if (old && access(target.c_str(), W_OK) != 0) return errno;
  const std::string temporary = temporary_for(target);
  if (temporary.size() >= sizeof g_temporary) return ENAMETOOLONG;
  const sigset_t ending = ending_set();
  sigset_t outside;
  pthread_sigmask(SIG_BLOCK, &ending, &outside);
  std::memcpy(g_temporary, temporary.c_str(), temporary.size() + 1);
  const int fd = mkstemp(g_temporary);
  if (fd < 0) {
    const int fault = errno;
    pthread_sigmask(SIG_SETMASK, &outside, nullptr);
    return fault;
  }
  TemporaryWatch watch;
  watch_temporary(watch);
  pthread_sigmask(SIG_SETMASK, &outside, nullptr);

  mode_t mode = 0;
  if (old) {
    mode = old->st_mode & 07777;
    // Only root can give a file away; anyone else keeps the file as theirs.
    if (old->st_uid != geteuid() || old->st_gid != getegid()) {
      if (fchown(fd, old->st_uid, old->st_gid) != 0) mode &= 0777;
    }
  } else {
    // mkstemp makes the file private; give it the mode any new file gets.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  int fault = write_all(fd, bytes);
  if (!fault && (fchmod(fd, mode) != 0 || fsync(fd) != 0)) fault = errno;
  if (close(fd) != 0 && !fault) fault = errno;

  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  if (!fault && std::rename(g_temporary, target.c_str()) != 0) fault = errno;
  if (fault) unlink(g_temporary);
  unwatch_temporary(watch);
  // A signal that came meanwhile ends the program now, with nothing left.
  pthread_sigmask(SIG_SETMASK, &outside, nullptr);
  return fault;
}

// A character that shows nothing, or turns the text around it: a message
// that repeats one could read as something it is not. The ranges come from
// the Unicode data (invisible_table.cmake), in order.
struct CodeRange {
  uint32_t first, last;
};
constexpr CodeRange kInvisible[] = {
#include "invisible_table.inc"
};

bool invisible(uint32_t code) {
  const auto after = std::upper_bound(std::begin(kInvisible), std::end(kInvisible), code,
                                      [](uint32_t c, const CodeRange& r) { return c < r.first; });
  return after != std::begin(kInvisible) && code <= std::prev(after)->last;
}

}  // namespace

std::string printable(std::string_view text, size_t limit) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  size_t characters = 0;
  for (size_t i = 0; i < text.size();) {
    if (characters == limit) return out + "...";
    ++characters;
    const auto byte = static_cast<uint8_t>(text[i]);
    // The length of a well-formed UTF-8 sequence here that is not a control,
    // C1 (U+0080 to U+009F, which some terminals obey) included; 0 for none.
    const utf8::Decoded d = utf8::decode(text, i);
    const auto code = static_cast<uint32_t>(d.code);
    const bool shown = byte < 0x80 ? byte >= 0x20 && byte < 0x7F : d.code > 0x9F;
    const size_t length = shown ? d.length : 0;
    if (length == 0) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
      ++i;
    } else if (invisible(code)) {
      out += code > 0xFFFF ? "\\U" : "\\u";
      for (int shift = code > 0xFFFF ? 28 : 12; shift >= 0; shift -= 4)
        out += kHex[code >> shift & 15];
      i += length;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string write(const std::string& path, std::string_view bytes) {
  if (path == "-") {
    if (const int fault = write_all(STDOUT_FILENO, bytes)) {
      return std::string("cannot write standard output: ") + std::strerror(fault);
    }
    return {};
  }
  const auto failed = [&](const std::string& why) {
    return "cannot write " + printable(path) + ": " + why;
  };
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) return failed(std::strerror(errno));
    const int fault = replace(path, bytes, nullptr);
    return fault ? failed(std::strerror(fault)) : std::string();
  }
  std::string target = path;
  if (S_ISLNK(info.st_mode)) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) {
      if (errno != ENOENT) return failed(std::strerror(errno));
      return failed("a symbolic link to " + printable(link_text(path)) + ", which does not exist");
    }
    target = real;
    std::free(real);
    if (stat(target.c_str(), &info) != 0) return failed(std::strerror(errno));
  }
  if (S_ISREG(info.st_mode)) {
    const int fault = replace(target, bytes, &info);
    return fault ? failed(std::strerror(fault)) : std::string();
  }
  if (S_ISDIR(info.st_mode)) return failed(std::strerror(EISDIR));
  if (!S_ISCHR(info.st_mode) && !S_ISBLK(info.st_mode) && !S_ISFIFO(info.st_mode)) {
    return failed("not a file, a device or a FIFO");
  }
  // A device or a FIFO is not ours to replace: the bytes go into it.
  const int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return failed(std::strerror(errno));
  int fault = write_all(fd, bytes);
  if (close(fd) != 0 && !fault) fault = errno;
  return fault ? failed(std::strerror(fault)) : std::string();
}

std::optional<std::string> read(const std::string& path, size_t limit, std::string_view what,
                                std::string& error) {
  const bool standard_input = path == "-";
  const std::string shown = standard_input ? "standard input" : printable(path);
  const int fd = standard_input ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::string bytes;
  int fault = fd < 0 ? errno : 0;
  char buffer[1 << 16];
  while (!fault && bytes.size() <= limit) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fault = errno;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  if (!standard_input && fd >= 0) close(fd);
  if (fault) {
    error = "cannot read " + shown + ": " + std::strerror(fault) + " (" + std::string(what) + ")";
    return std::nullopt;
  }
  if (bytes.size() > limit) {
    error = "cannot read " + shown + ": longer than " + std::to_string(limit) +
            " bytes, the limit of " + std::string(what);
    return std::nullopt;
  }
  return bytes;
}

}  // namespace files
