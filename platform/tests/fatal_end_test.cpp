// Tests of the fatal end's last writes: made before a process dies of a
// crash or of a request to end it, and by nothing else. Each case runs in a
// child process; a shared page shows what the child wrote before it died.
#include "platform/fatal_end.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "fault_triggers.h"
#include "platform/processor_exceptions.h"

namespace platform {
namespace {

volatile unsigned char* g_page = nullptr;

void WriteMark(void* mark) { g_page[0] = static_cast<unsigned char>(reinterpret_cast<uintptr_t>(mark)); }

struct Ending {
  bool signalled = false;
  int signal_or_code = 0;
  unsigned char mark = 0;
};

// Runs body in a child with the shared page set up; how the child ended.
Ending InChild(const std::function<void()>& body) {
  void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  g_page = static_cast<volatile unsigned char*>(page);
  g_page[0] = 0;
  const pid_t child = fork();
  if (child == 0) {
    alarm(20);
    body();
    _exit(99);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Ending ending{WIFSIGNALED(status), WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status), g_page[0]};
  munmap(page, 4096);
  return ending;
}

void AccessViolation() { fault_triggers::WriteTo(0); }

TEST(FatalEndTest, AProcessThatDiesOfASignalMakesItsLastWritesFirst) {
  const struct {
    const char* end;
    void (*die)();
    int signal_number;
  } cases[] = {
      {"an abort", [] { std::abort(); }, SIGABRT},
      {"a request to end", [] { kill(getpid(), SIGTERM); }, SIGTERM},
      {"an interrupt", [] { kill(getpid(), SIGINT); }, SIGINT},
      {"a hang-up", [] { kill(getpid(), SIGHUP); }, SIGHUP},
      {"an access violation outside every guard", &AccessViolation, SIGSEGV},
  };
  for (const auto& c : cases) {
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer reports a fault itself and ends the process.
    if (c.signal_number == SIGSEGV) continue;
#endif
    const Ending ending = InChild([&c] {
      AddFatalEndWrite(&WriteMark, reinterpret_cast<void*>(0x5A));
      c.die();
      pause();
    });
    EXPECT_TRUE(ending.signalled) << c.end;
    EXPECT_EQ(ending.signal_or_code, c.signal_number) << c.end;
    EXPECT_EQ(ending.mark, 0x5A) << c.end;
  }
}

// A fault a guard catches ends nothing; a write taken back is not made; a
// program that handles a signal itself keeps it.
TEST(FatalEndTest, NoWriteWithoutAFatalEnd) {
  Ending ending = InChild([] {
    AddFatalEndWrite(&WriteMark, reinterpret_cast<void*>(0x5A));
    const bool caught = RunGuarded([] { AccessViolation(); }).has_value();
    _exit(caught ? 0 : 1);
  });
  EXPECT_FALSE(ending.signalled);
  EXPECT_EQ(ending.signal_or_code, 0);
  EXPECT_EQ(ending.mark, 0);

  ending = InChild([] {
    RemoveFatalEndWrite(AddFatalEndWrite(&WriteMark, reinterpret_cast<void*>(0x5A)));
    std::abort();
  });
  EXPECT_EQ(ending.signal_or_code, SIGABRT);
  EXPECT_EQ(ending.mark, 0);

  ending = InChild([] {
    signal(SIGTERM, [](int) { _exit(7); });
    AddFatalEndWrite(&WriteMark, reinterpret_cast<void*>(0x5A));
    kill(getpid(), SIGTERM);
    pause();
  });
  EXPECT_FALSE(ending.signalled);
  EXPECT_EQ(ending.signal_or_code, 7);
  EXPECT_EQ(ending.mark, 0);
}

}  // namespace
}  // namespace platform
