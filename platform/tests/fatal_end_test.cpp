// Tests of the fatal end's last writes: made before a process dies of a
// crash or of a request to end it, and by nothing else. Each case runs in a
// child process; a shared page shows what the child wrote before it died.
#include "platform/fatal_end.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "fault_triggers.h"
#include "platform/named_objects.h"
#include "platform/port_write_gate.h"
#include "platform/processor_exceptions.h"
#include "platform/system_thread.h"
#include "platform/threaded_timer.h"
#include "support/default_signals.h"

namespace platform {
namespace {

volatile unsigned char* g_page = nullptr;

void WriteMark(void* mark) { g_page[0] = static_cast<unsigned char>(reinterpret_cast<uintptr_t>(mark)); }

struct Ending {
  bool signalled = false;
  int signal_or_code = 0;
  unsigned char mark = 0;
  unsigned char port = 0;  // the page's second byte: a port's output
  std::string log;         // the writes the page's log kept, in order
};

// Runs body in a child with the shared page set up; how the child ended.
Ending InChild(const std::function<void()>& body) {
  void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  g_page = static_cast<volatile unsigned char*>(page);
  g_page[0] = 0;
  g_page[1] = 0;
  g_page[2] = 0;
  const pid_t child = fork();
  if (child == 0) {
    torvik_test::RestoreIgnoredSignals();
    alarm(20);
    body();
    _exit(99);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Ending ending{WIFSIGNALED(status), WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status), g_page[0],
                g_page[1], std::string(g_page + 3, g_page + 3 + g_page[2])};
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

// A fault's signal that someone sent is no fault of the guarded code: it
// ends the process with the writes first, also inside a guard (the guard
// would have swallowed it, the process going on with its outputs on). Sent
// by the thread itself (raise: SI_TKILL), by the process (kill: SI_USER),
// and by another process (kill: SI_USER, as an operator's `kill -SEGV`).
void SendFromAnotherProcess(int signal_number) {
  int inside[2];
  if (pipe(inside) != 0) _exit(98);
  if (fork() == 0) {
    close(inside[1]);  // so that the child's end, however it comes, ends the wait
    char byte = 0;
    if (read(inside[0], &byte, 1) == 1) kill(getppid(), signal_number);
    _exit(0);
  }
  RunGuarded([&] {
    (void)!write(inside[1], "x", 1);
    for (;;) pause();
  });
}

TEST(FatalEndTest, AFaultsSignalSentToAGuardedThreadEndsTheProcess) {
  const struct {
    const char* sender;
    void (*send)(int);
  } senders[] = {
      {"the thread", [](int signal_number) { RunGuarded([signal_number] { raise(signal_number); }); }},
      {"the process", [](int signal_number) { RunGuarded([signal_number] { kill(getpid(), signal_number); }); }},
      {"another process", &SendFromAnotherProcess},
  };
  for (const auto& sender : senders) {
    for (const int signal_number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
#if defined(__SANITIZE_ADDRESS__)
      if (signal_number != SIGILL) continue;  // the sanitizer reports the others itself
#endif
      const Ending ending = InChild([&sender, signal_number] {
        AddFatalEndWrite(&WriteMark, reinterpret_cast<void*>(0x5A));
        sender.send(signal_number);
        _exit(0);
      });
      EXPECT_TRUE(ending.signalled) << strsignal(signal_number) << " from " << sender.sender;
      EXPECT_EQ(ending.signal_or_code, signal_number) << strsignal(signal_number) << " from " << sender.sender;
      EXPECT_EQ(ending.mark, 0x5A) << strsignal(signal_number) << " from " << sender.sender;
    }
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

// A child of fork keeps its forking thread's guards: the thread's handler
// slot goes with it into the child, under the child's thread id.
TEST(FatalEndTest, AChildOfForkCatchesItsFaultsInItsGuards) {
  RunGuarded([] {});  // the forking thread's slot is taken before the fork
  const Ending ending = InChild([] {
    AddFatalEndWrite(&WriteMark, reinterpret_cast<void*>(0x5A));
    const bool caught = RunGuarded([] { AccessViolation(); }).has_value();
    _exit(caught ? 0 : 1);
  });
  EXPECT_FALSE(ending.signalled);
  EXPECT_EQ(ending.signal_or_code, 0);
  EXPECT_EQ(ending.mark, 0);
}

// A child of fork that dies of a signal makes none of its parent's writes:
// the device is the parent's, which runs on.
TEST(FatalEndTest, AChildOfForkMakesNoneOfItsParentsWrites) {
  for (void (*die)() : {+[] { kill(getpid(), SIGTERM); }, &AccessViolation}) {
#if defined(__SANITIZE_ADDRESS__)
    if (die == &AccessViolation) continue;
#endif
    const Ending ending = InChild([die] {
      AddFatalEndWrite(&WriteMark, reinterpret_cast<void*>(0x5A));
      const pid_t child = fork();
      if (child == 0) {
        die();
        pause();
        _exit(1);
      }
      int status = 0;
      waitpid(child, &status, 0);
      _exit(WIFSIGNALED(status) ? 0 : 1);
    });
    EXPECT_FALSE(ending.signalled);
    EXPECT_EQ(ending.signal_or_code, 0);
    EXPECT_EQ(ending.mark, 0);
  }
}

// Every signal whose default ends the process, as the system itself says
// (a child left with the default dies of it), makes the writes first, the
// real-time ones up to SIGRTMAX among them; a stack that ran over too.
// SIGKILL alone can be caught by nobody; the file-size limit's signal is
// ignored by the programs (the write fails instead).
TEST(FatalEndTest, EverySignalThatEndsAProcessMakesTheWritesFirst) {
  int walked = 0;
  for (int signal_number = 1; signal_number <= SIGRTMAX; ++signal_number) {
    if (signal_number == SIGKILL || signal_number == SIGSTOP || signal_number == SIGTSTP ||
        signal_number == SIGTTIN || signal_number == SIGTTOU || signal_number == SIGXFSZ) {
      continue;
    }
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer reports the faults' signals itself and ends the process.
    if (signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE || signal_number == SIGILL) {
      continue;
    }
#endif
    const Ending by_default = InChild([signal_number] {
      signal(signal_number, SIG_DFL);
      raise(signal_number);
      _exit(0);
    });
    if (!by_default.signalled) continue;
    ++walked;
    const Ending ending = InChild([signal_number] {
      AddFatalEndWrite(&WriteMark, reinterpret_cast<void*>(0x5A));
      raise(signal_number);
      _exit(0);
    });
    EXPECT_TRUE(ending.signalled) << strsignal(signal_number);
    EXPECT_EQ(ending.signal_or_code, signal_number) << strsignal(signal_number);
    EXPECT_EQ(ending.mark, 0x5A) << strsignal(signal_number);
  }
  // The classic ones and every real-time one were walked, not skipped.
  EXPECT_GE(walked, SIGRTMAX - SIGRTMIN + 1 + 14);
}

[[gnu::noipa]] int Recurse(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  // Deep enough for any stack: the recursion ends only in its overflow.
  return depth < (1 << 30) ? Recurse(depth + 1) + frame[0] : frame[0];
}

TEST(FatalEndTest, AStackThatRanOverMakesTheWritesFirst) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reports a stack overflow itself";
#endif
  const Ending ending = InChild([] {
    AddFatalEndWrite(&WriteMark, reinterpret_cast<void*>(0x5A));
    Recurse(0);
  });
  EXPECT_TRUE(ending.signalled);
  EXPECT_EQ(ending.signal_or_code, SIGSEGV);
  EXPECT_EQ(ending.mark, 0x5A);
}

// Every thread the platform starts has a signal stack of its own: a stack
// that runs over on one of them, not the thread that registered the write,
// makes the writes too. (A thread nobody gave a signal stack dies of it
// without a handler.)
TEST(FatalEndTest, AStackThatRanOverOnAThreadOfThePlatformMakesTheWritesFirst) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reports a stack overflow itself";
#endif
  const struct {
    const char* thread;
    void (*overflow)();
  } cases[] = {
      {"a system thread",
       [] {
         auto thread = SystemThread::Create([] { return static_cast<uint32_t>(Recurse(0)); }, false,
                                            kThreadPriorityNormal);
         thread->Wait(kInfiniteWait);
       }},
      {"a threaded timer's thread",
       [] {
         TThreadedTimer timer(nullptr);
         timer.SetInterval(1);
         timer.SetOnTimer([](TThreadedTimer&) { Recurse(0); });
         timer.SetEnabled(true);
         pause();
       }},
  };
  for (const auto& c : cases) {
    const Ending ending = InChild([&c] {
      AddFatalEndWrite(&WriteMark, reinterpret_cast<void*>(0x5A));
      c.overflow();
    });
    EXPECT_TRUE(ending.signalled) << c.thread;
    EXPECT_EQ(ending.signal_or_code, SIGSEGV) << c.thread;
    EXPECT_EQ(ending.mark, 0x5A) << c.thread;
  }
}

// A program that blocks every signal before it starts the platform's
// threads (to take its signals with sigwait) has them still take their own
// processor faults: a fault on one makes the writes before the process dies,
// where a blocked fault would end it at once without any handler.
TEST(FatalEndTest, AFaultOnAThreadOfThePlatformStartedWithEverySignalBlockedMakesTheWritesFirst) {
  static void (*fault)() = nullptr;
  const struct {
    const char* thread;
    void (*start)();
  } threads[] = {
      {"a system thread",
       [] {
         auto thread = SystemThread::Create([] { return fault(), 0u; }, false, kThreadPriorityNormal);
         thread->Wait(kInfiniteWait);
       }},
      {"a threaded timer's thread",
       [] {
         TThreadedTimer timer(nullptr);
         timer.SetInterval(1);
         timer.SetOnTimer([](TThreadedTimer&) { fault(); });
         timer.SetEnabled(true);
         for (;;) pause();
       }},
  };
  const struct {
    void (*fault)();
    int signal_number;
  } faults[] = {
      {&AccessViolation, SIGSEGV},
      {[] { fault_triggers::Divide(1, 0); }, SIGFPE},
      {[] { __builtin_trap(); }, SIGILL},
      {[] {  // a read of a mapped file's page beyond its end
         const int empty = memfd_create("empty", 0);
         (void)*static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, empty, 0));
       },
       SIGBUS},
  };
  for (const auto& t : threads) {
    for (const auto& f : faults) {
#if defined(__SANITIZE_ADDRESS__)
      if (f.signal_number != SIGILL) continue;  // the sanitizer reports the others itself
#endif
      fault = f.fault;
      const Ending ending = InChild([&t] {
        AddFatalEndWrite(&WriteMark, reinterpret_cast<void*>(0x5A));
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        t.start();
      });
      EXPECT_TRUE(ending.signalled) << t.thread << ", " << strsignal(f.signal_number);
      EXPECT_EQ(ending.signal_or_code, f.signal_number) << t.thread << ", " << strsignal(f.signal_number);
      EXPECT_EQ(ending.mark, 0x5A) << t.thread << ", " << strsignal(f.signal_number);
    }
  }
}

// The fatal end shuts the ports' gate before its writes: a writer on
// another thread that writes through the gate without a pause never lands
// after the write that puts the output off.
void WriteOff(void*) { g_page[1] = 0x00; }

TEST(FatalEndTest, NoWriteThroughThePortGateLandsAfterTheWrites) {
  for (int run = 0; run < 8; ++run) {
    const Ending ending = InChild([] {
      AddFatalEndWrite(&WriteOff, nullptr);
      static std::atomic<bool> writing{false};
      std::thread writer([] {
        // The request to end is this thread's to watch, not to handle.
        sigset_t end;
        sigemptyset(&end);
        sigaddset(&end, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &end, nullptr);
        for (;;) {
          const PortAccessPass pass(PortAccessPass::Kind::kWrite);
          if (pass) g_page[1] = 0x10;
          writing = true;
        }
      });
      while (!writing) {
      }
      kill(getpid(), SIGTERM);
      pause();
    });
    EXPECT_EQ(ending.signal_or_code, SIGTERM) << run;
    EXPECT_EQ(ending.port, 0x00) << run;
  }
}

// A write already past the gate's check as the fatal end shuts it is
// waited for: its byte lands before the off bytes, never after them (nor is
// it cut off by the end). The writer holds its write inside its pass until
// it sees the gate shut; the page's log keeps the order of the two writes.
std::atomic<bool> g_inside_pass{false};
void LogWrite(unsigned char port, char what) {
  g_page[1] = port;
  const unsigned char at = g_page[2];
  g_page[2] = static_cast<unsigned char>(at + 1);
  g_page[3 + at] = static_cast<unsigned char>(what);
}
void LogOff(void*) { LogWrite(0x00, 'O'); }

TEST(FatalEndTest, TheShutWaitsForAWriteAlreadyPastTheGatesCheck) {
  for (int run = 0; run < 8; ++run) {
    const Ending ending = InChild([] {
      AddFatalEndWrite(&LogOff, nullptr);
      ASSERT_NE(OpenPortSession(), 0u);
      std::thread writer([] {
        sigset_t end;
        sigemptyset(&end);
        sigaddset(&end, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &end, nullptr);
        const PortAccessPass pass(PortAccessPass::Kind::kWrite);
        if (!pass) return;
        g_inside_pass = true;
        while (PortSessionOpen()) {
        }
        LogWrite(0x10, 'H');
      });
      while (!g_inside_pass) {
      }
      kill(getpid(), SIGTERM);
      pause();
    });
    EXPECT_EQ(ending.signal_or_code, SIGTERM) << run;
    EXPECT_EQ(ending.log, "HO") << run;
    EXPECT_EQ(ending.port, 0x00) << run;
  }
}

// Two threads that die at once, one of a crash and one of a request to
// end: the process ends only once the writes the first began are made.
std::atomic<bool> g_writing{false};
void SlowWrite(void* mark) {
  g_writing = true;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  while (std::chrono::steady_clock::now() < until) {
  }
  WriteMark(mark);
}

TEST(FatalEndTest, ASecondFatalSignalWaitsForTheWritesUnderWay) {
  const Ending ending = InChild([] {
    AddFatalEndWrite(&SlowWrite, reinterpret_cast<void*>(0x5A));
    std::thread second([] {
      while (!g_writing) {
      }
      pthread_kill(pthread_self(), SIGTERM);
      pause();
    });
    std::abort();
  });
  EXPECT_TRUE(ending.signalled);
  EXPECT_EQ(ending.mark, 0x5A);
}

// A request to end that comes to the thread of a crash while it makes the
// writes (the fault handler blocks no other signal) finds them under way on
// its own thread, which will never come back to finish them: it makes them
// once more before the process ends.
TEST(FatalEndTest, ARequestToEndOnTheThreadMakingACrashsWritesMakesThemOnceMore) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reports a fault itself";
#endif
  const Ending ending = InChild([] {
    AddFatalEndWrite(&SlowWrite, reinterpret_cast<void*>(0x5A));
    static pthread_t crashing;
    crashing = pthread_self();
    std::thread([] {
      while (!g_writing) {
      }
      pthread_kill(crashing, SIGTERM);
    }).detach();
    AccessViolation();
  });
  EXPECT_TRUE(ending.signalled);
  EXPECT_EQ(ending.mark, 0x5A);
}

}  // namespace
}  // namespace platform
