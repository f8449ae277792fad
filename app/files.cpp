/*
 * Reads whole input files up to a limit and writes whole output files, with "-" standing for the
 * standard streams. write first finds out what the path names: an ordinary or new file goes
 * through replace, which fills a temporary file and renames it over the target, while a device or
 * FIFO is opened and written into. The helpers hand back errno values, which write turns into
 * messages. Each value is saved at once, since later calls such as close may change errno.
 */
#include "app/files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/printable.h"

namespace files {
namespace {

// 0, or the errno of the first write that failed.
int write_all(int fd, std::string_view bytes) {
  // A write may take only part of the bytes: if 4 of 10 are accepted, the next call starts at byte
  // 4. A call interrupted by a signal is repeated.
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
  // readlink adds no terminator, so the text is cut to the length it returns. A failure gives an
  // empty text.
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

// Replaces the ordinary file `target` (`old` its state, or null when there is
// none yet); 0 or the errno of the fault.
int replace(const std::string& target, std::string_view bytes, const struct stat* old) {
  // A rename needs rights to the directory only, so without this test a read-only file would be
  // replaced.
  if (old && access(target.c_str(), W_OK) != 0) return errno;
  // The temporary file is in the target's directory because a rename cannot cross file systems.
  // mkstemp overwrites the six X in place, so the string then holds the real name.
  std::string temporary = target + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return errno;
  mode_t mode = 0;
  if (old) {
    mode = old->st_mode & 07777;
    // Only root can give a file away; anyone else keeps the file as theirs.
    if (old->st_uid != geteuid() || old->st_gid != getegid()) {
      // The setuid, setgid and sticky bits are dropped when the owner cannot be kept, or they
      // would act for a different user: 04755 becomes 0755.
      if (fchown(fd, old->st_uid, old->st_gid) != 0) mode &= 0777;
    }
  } else {
    // mkstemp makes the file private; give it the mode any new file gets.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives new
    // files mode 0644.
    umask(mask);
    mode = 0666 & ~mask;
  }
  int fault = write_all(fd, bytes);
  // The mode comes after fchown, which may clear the setuid and setgid bits. fsync comes before
  // the rename, so that the name does not point to data not yet on the disk.
  if (!fault && (fchmod(fd, mode) != 0 || fsync(fd) != 0)) fault = errno;
  if (close(fd) != 0 && !fault) fault = errno;
  if (!fault && std::rename(temporary.c_str(), target.c_str()) != 0) fault = errno;
  // On a fault before or in the rename the old file is untouched, and only the temporary one has
  // to go.
  if (fault) unlink(temporary.c_str());
  return fault;
}

}  // namespace

std::string write(const std::string& path, std::string_view bytes) {
  if (path == "-") {
    if (const int fault = write_all(STDOUT_FILENO, bytes)) {
      return std::string("cannot write standard output: ") + std::strerror(fault);
    }
    return {};
  }
  const auto failed = [&](const std::string& why) {
    return "cannot write " + text::printable(path) + ": " + why;
  };
  struct stat info {};
  // lstat looks at the link itself, so a dangling link is not mistaken for a file that does not
  // exist yet.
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
      return failed("a symbolic link to " + text::printable(link_text(path)) +
                    ", which does not exist");
    }
    // From here on the resolved path is used, as a rename onto the link would replace the link and
    // leave its target as it was.
    target = real;
    std::free(real);
    // info still describes the link, but the tests below and replace need the type, mode and owner
    // of what it names.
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
  const std::string shown = standard_input ? "standard input" : text::printable(path);
  const int fd = standard_input ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::string bytes;
  int fault = fd < 0 ? errno : 0;
  char buffer[1 << 16];
  // Reading goes on while the size is within the limit, so that one byte too many can be noticed.
  // It stops soon after, which also ends the reading of an endless device.
  while (!fault && bytes.size() <= limit) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fault = errno;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  // Standard input was not opened here and stays open.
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
