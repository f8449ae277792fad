// What a write does to the process around it: while a temporary file stands
// it takes the signals that would end the program, and afterwards it gives
// back the mask and the handlers as it found them. How a name is shown: what
// would not show as itself comes out as an escape.
#include "files/files.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// This process's fsync and rename, which the file rules call, stand in
// front of the C library's and note what they were given (the file, by its
// inode) while a test listens.
namespace {
struct Step {
  char what;  // 's' an fsync, 'r' a rename of the file
  ino_t file;
};
bool g_listening = false;
std::vector<Step> g_steps;
}  // namespace

extern "C" int fsync(int fd) {
  static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  struct stat info {};
  if (g_listening && fstat(fd, &info) == 0) g_steps.push_back({'s', info.st_ino});
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
  static const auto real =
      reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
  struct stat info {};
  if (g_listening && stat(from, &info) == 0) g_steps.push_back({'r', info.st_ino});
  return real(from, to);
}

namespace {

// A file replaced is on the disk before its name is: after a crash the name
// gives the old bytes or the new, never an empty file.
TEST(Files, TheTemporaryReachesTheDiskBeforeItIsRenamed) {
  const std::string path = std::string(TEST_WORK_DIR) + "/synced.out";
  unlink(path.c_str());
  for (const char* bytes : {"new\n", "replaced\n"}) {
    g_steps.clear();
    g_listening = true;
    const std::string fault = files::write(path, bytes);
    g_listening = false;
    ASSERT_EQ(fault, "");
    std::string steps;
    for (const Step& s : g_steps) steps += s.what;
    const size_t renamed = steps.find('r');
    ASSERT_NE(renamed, std::string::npos) << "no rename: " << steps;
    bool synced = false;
    for (size_t i = 0; i < renamed; ++i)
      synced |= g_steps[i].what == 's' && g_steps[i].file == g_steps[renamed].file;
    EXPECT_TRUE(synced) << "renamed before it was synced: " << steps;
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_ino, g_steps[renamed].file);
  }
  unlink(path.c_str());
}

std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | c >> 6);
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | c >> 12);
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | c >> 18);
    s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

std::string escape_of(char32_t c) {
  char hex[16];
  std::snprintf(hex, sizeof hex, c > 0xFFFF ? "\\U%08X" : "\\u%04X", static_cast<unsigned>(c));
  return hex;
}

TEST(Printable, ShowsEveryCharacterThatDrawsNothingOrTurnsTheTextAsAnEscape) {
  struct Range {
    char32_t first, last;
    const char* what;
  };
  const Range invisible[] = {
      {0x00AD, 0x00AD, "soft hyphen"},
      {0x034F, 0x034F, "combining grapheme joiner"},
      {0x0600, 0x0605, "Arabic prepended number signs"},
      {0x061C, 0x061C, "Arabic letter mark"},
      {0x06DD, 0x06DD, "end of ayah"},
      {0x070F, 0x070F, "Syriac abbreviation mark"},
      {0x0890, 0x0891, "Arabic pound and piastre marks above"},
      {0x08E2, 0x08E2, "disputed end of ayah"},
      {0x115F, 0x1160, "Hangul choseong and jungseong fillers"},
      {0x17B4, 0x17B5, "Khmer inherent vowels"},
      {0x180B, 0x180F, "Mongolian variation selectors and vowel separator"},
      {0x200B, 0x200F, "zero-width space, joiners, direction marks"},
      {0x2028, 0x202E, "line and paragraph separators, direction embeddings"},
      {0x2060, 0x206F, "word joiner, invisible operators, direction isolates"},
      {0x2800, 0x2800, "blank braille pattern"},
      {0x3164, 0x3164, "Hangul filler"},
      {0xFE00, 0xFE0F, "variation selectors"},
      {0xFEFF, 0xFEFF, "byte order mark"},
      {0xFFA0, 0xFFA0, "halfwidth Hangul filler"},
      {0xFFF9, 0xFFFB, "interlinear annotation"},
      {0x13430, 0x13438, "Egyptian hieroglyph format controls"},
      {0x1BCA0, 0x1BCA3, "shorthand format controls"},
      {0x1D173, 0x1D17A, "musical beam and phrase controls"},
      {0xE0000, 0xE007F, "tags"},
      {0xE0100, 0xE01EF, "variation selectors 17 to 256"},
  };
  for (const Range& r : invisible) {
    for (char32_t c = r.first; c <= r.last; ++c) {
      EXPECT_EQ(files::printable("a" + utf8(c) + "b"), "a" + escape_of(c) + "b") << r.what;
    }
  }
  // What draws as itself stays as it is.
  const char32_t visible[] = {
      U'A',
      U'~',
      0x00E9 /* é */,
      0x0416 /* Ж */,
      0x05D0 /* Hebrew alef */,
      0x0627 /* Arabic alef */,
      0x1100 /* Hangul choseong kiyeok */,
      0x17B6 /* Khmer vowel sign aa */,
      0x2010 /* hyphen */,
      0x2030 /* per mille */,
      0x2801 /* braille dot 1 */,
      0x3042 /* hiragana a */,
      0x4E2D /* CJK */,
      0xAC00 /* Hangul syllable */,
      0xFB01 /* ligature fi */,
      0x13000 /* hieroglyph */,
      0x1F600 /* emoji */,
      0x20000 /* CJK extension B */,
  };
  for (const char32_t c : visible) {
    EXPECT_EQ(files::printable("a" + utf8(c) + "b"), "a" + utf8(c) + "b") << escape_of(c);
  }
}

// What is not well-formed UTF-8, or is a C1 control, shows byte by byte.
TEST(Printable, ShowsBytesOfNoCharacterAsHex) {
  const struct {
    std::string_view name, shown;
  } cases[] = {
      {"a\xC3\xA9", "a\xC3\xA9"},
      {"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},
      {"tab\there", "tab\\x09here"},
      {"\x7F", "\\x7F"},
      {"\xC2\x85", "\\xC2\\x85"},                  // C1 control, next line
      {"\xC2\x9F\xC2\xA0", "\\xC2\\x9F\xC2\xA0"},  // the last C1, then no-break space
      {"\xC0\x80", "\\xC0\\x80"},                  // overlong
      {"\xE0\x9F\xBF", "\\xE0\\x9F\\xBF"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
      {"\xF5\x80\x80\x80", "\\xF5\\x80\\x80\\x80"},
      {"\xE2\x82", "\\xE2\\x82"},  // cut at the end
      {"\xE2\x82"
       "b",
       "\\xE2\\x82b"},                             // cut by ASCII
      {"\xF0\x9F\xC3\xA9", "\\xF0\\x9F\xC3\xA9"},  // cut by a new lead
      {"\x80\xBF", "\\x80\\xBF"},
      {"\xF8\x88\x80\x80\x80", "\\xF8\\x88\\x80\\x80\\x80"},
      {"\xFF", "\\xFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(files::printable(c.name), c.shown) << c.shown;
  }
}

void handled(int) {}

sighandler_t handler_of(int signal_number) {
  struct sigaction now {};
  sigaction(signal_number, nullptr, &now);
  return now.sa_handler;
}

TEST(Files, AWriteLeavesTheSignalMaskAndHandlersAsItFoundThem) {
  const std::string path = std::string(TEST_WORK_DIR) + "/signals.out";
  sigset_t blocked, before;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR2);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
  signal(SIGUSR1, handled);
  signal(SIGHUP, SIG_IGN);
  signal(SIGINT, SIG_DFL);

  ASSERT_EQ(files::write(path, "bytes\n"), "");  // a new file
  ASSERT_EQ(files::write(path, "again\n"), "");  // one replaced

  sigset_t now;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &now), 0);
  EXPECT_TRUE(sigismember(&now, SIGUSR2)) << "what was blocked stays blocked";
  for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGXFSZ}) {
    EXPECT_FALSE(sigismember(&now, signal_number)) << strsignal(signal_number) << " left blocked";
  }
  EXPECT_EQ(handler_of(SIGUSR1), &handled);
  EXPECT_EQ(handler_of(SIGHUP), SIG_IGN);
  EXPECT_EQ(handler_of(SIGINT), SIG_DFL);
  EXPECT_EQ(handler_of(SIGTERM), SIG_DFL);

  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  signal(SIGUSR1, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
  unlink(path.c_str());
}

}  // namespace
