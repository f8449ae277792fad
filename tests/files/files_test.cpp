// What a write does to the process around it: while a temporary file stands
// it takes the signals that would end the program, and afterwards it gives
// back the mask and the handlers as it found them.
#include "files/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

namespace {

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
