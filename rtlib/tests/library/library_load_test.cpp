// Tests of libvemrel.so as programs load it: the rundll32 host's result
// boxes for the kernel's start and stop, and the entry's attach and detach
// when the driver object cannot be made. Each case runs in a process of its
// own, in a Windows system of its own, with the boxes on standard error.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/named_objects.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "platform/windows_root.h"
#include "support/process_ids.h"
#include "support/temp_folder.h"
#include "vemrel/sim_kernel_controls.h"
#include "vemrel/vemrel.h"

namespace {

struct Outcome {
  int exit_code = -1;
  std::string output;  // standard output and error together
};

class LibraryLoadTest : public ::testing::Test {
 protected:
  // Runs `body` in a forked process whose Windows root is this test's, with
  // `windows_version` configured when given.
  // A child that has not ended after 30 s is killed and reported as hung
  // (exit code -2).
  Outcome inChild(const char* windows_version, const std::function<int()>& body) const {
    const std::string output = (root_.path() / "output.txt").string();
    const pid_t child = fork();
    if (child == 0) {
      setenv("TORVIK_WINDOWS_ROOT", root_.path().c_str(), 1);
      if (windows_version != nullptr) setenv("TORVIK_WINDOWS_VERSION", windows_version, 1);
      const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(file, STDOUT_FILENO);
      dup2(file, STDERR_FILENO);
      _exit(body());
    }
    int status = 0;
    bool hung = true;
    for (int waited_ms = 0; waited_ms < 30000; waited_ms += 10) {
      if (waitpid(child, &status, WNOHANG) == child) {
        hung = false;
        break;
      }
      usleep(10000);
    }
    if (hung) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    Outcome outcome;
    outcome.exit_code = hung ? -2 : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ostringstream text;
    text << std::ifstream(output).rdbuf();
    outcome.output = text.str();
    return outcome;
  }

  // Runs a program of the tests with the given arguments.
  Outcome run(const char* program, const char* argument = nullptr) const {
    return inChild(nullptr, [&] {
      execl(program, program, argument, static_cast<char*>(nullptr));
      return 127;
    });
  }

  std::string file(const char* name) const { return (root_.path() / name).string(); }
  const std::filesystem::path& root() const { return root_.path(); }

  Outcome rundll32(const char* function) const {
    const std::string argument = std::string("vemrel.dll,") + function;
    return inChild(nullptr, [&] {
      execl(RUNDLL32_PROGRAM, "rundll32.exe", argument.c_str(), static_cast<char*>(nullptr));
      return 127;
    });
  }

 private:
  torvik_test::TempFolder root_{"vemrel-windows"};
};

TEST_F(LibraryLoadTest, TheRundllHostShowsTheKernelsStartAndStop) {
  struct Step {
    const char* function;
    int exit_code;
    const char* box;
  };
  const Step steps[] = {
      {"BV_stopKernel", 1, "Brenvo Software: BV_stopKernel failed: Cannot stop driver(ERROR=0x100d0000).\n"},
      {"BV_startKernel", 0, "Brenvo Software: BV_startKernel successful.\n"},
      {"BV_startKernel", 1, "Brenvo Software: BV_startKernel failed: Cannot start driver(ERROR=0x10142420).\n"},
      {"BV_stopKernel", 0, "Brenvo Software: BV_stopKernel successful.\n"},
  };
  for (const Step& step : steps) {
    const Outcome outcome = rundll32(step.function);
    EXPECT_EQ(outcome.exit_code, step.exit_code) << step.function << "\n" << outcome.output;
    EXPECT_NE(outcome.output.find(step.box), std::string::npos) << step.function << "\n" << outcome.output;
  }
}

TEST_F(LibraryLoadTest, WithoutADriverObjectTheExportsAnswerItsFailureAndTheDetachMakesNone) {
  const Outcome outcome = inChild("6.1", [] {
    void* library = dlopen(VEMREL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return 10;
    auto* open_driver = reinterpret_cast<decltype(&BV_openDriver)>(dlsym(library, "BV_openDriver"));
    if (open_driver == nullptr) return 11;
    if (open_driver(nullptr) != 0x10070000) return 12;
    return dlclose(library) == 0 ? 0 : 13;
  });
  EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
  const std::string attach_box =
      "Brenvo Software: Error in PROCESS ATTACH (Unknown operating system)!(ERROR=0x10070000).\n";
  EXPECT_NE(outcome.output.find(attach_box), std::string::npos) << outcome.output;
  EXPECT_EQ(outcome.output.find("PROCESS DETACH"), std::string::npos) << outcome.output;
  EXPECT_EQ(outcome.output.find("Brenvo Software:", outcome.output.find(attach_box) + 1), std::string::npos)
      << outcome.output;
}

// Another process holds the machine hive's lock (a velinst stopped in its
// registry batch, another user's program) while a program loads the
// library: the load's read of the driver's configuration gives the lock up
// after the wait's limit and the library loads. The first open then
// answers, whatever it answers, and once the holder has let go the next
// open opens. A load that left the driver object's lock taken kept every
// open waiting for good.
TEST_F(LibraryLoadTest, AHiveLockHeldAcrossTheLoadLeavesTheOpensAnswering) {
  const std::string lock = file("HKEY_LOCAL_MACHINE.lock");
  const Outcome outcome = inChild(nullptr, [&lock] {
    int ready[2];
    int go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return 10;
    const pid_t holder = fork();
    if (holder == 0) {
      close(go[1]);
      const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(ready[1], "x", 1) != 1) _exit(2);
      char byte = 0;
      (void)!read(go[0], &byte, 1);  // until the caller lets it go
      _exit(0);
    }
    close(go[0]);
    char byte = 0;
    if (read(ready[0], &byte, 1) != 1) return 11;
    void* library = dlopen(VEMREL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return 12;
    auto* open_driver = reinterpret_cast<decltype(&BV_openDriver)>(dlsym(library, "BV_openDriver"));
    auto* close_driver = reinterpret_cast<decltype(&BV_closeDriver)>(dlsym(library, "BV_closeDriver"));
    if (open_driver == nullptr || close_driver == nullptr) return 13;
    const std::uint32_t first = open_driver(nullptr);
    std::fprintf(stderr, "the open under the held lock: 0x%08x\n", first);
    if (first == 0 && close_driver() != 0) return 14;
    close(go[1]);
    if (waitpid(holder, nullptr, 0) != holder) return 15;
    if (const std::uint32_t next = open_driver(nullptr); next != 0) {
      std::fprintf(stderr, "the open after the holder: 0x%08x\n", next);
      return 16;
    }
    return close_driver() == 0 ? 0 : 17;
  });
  EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
  EXPECT_NE(outcome.output.find(lock + ": held by pid"), std::string::npos) << outcome.output;
}

// A processor fault inside the load (in the hive's lock, as the driver's
// configuration is read) leaves no lock the load held taken: the opens that
// follow answer and open (load_fault_caller.cpp).
TEST_F(LibraryLoadTest, AFaultInsideTheLoadLeavesNoLockTaken) {
  const Outcome outcome = run(LOAD_FAULT_CALLER_PROGRAM);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("0 failures"), std::string::npos) << outcome.output;
}

// A program's test reaches the simulated machine of the library it loaded
// through the library's own exports: steps written to the port move the
// axis that the test then reads.
TEST_F(LibraryLoadTest, ATestReadsTheMachineThroughTheLoadedLibrary) {
  const Outcome outcome = inChild(nullptr, [] {
    void* library = dlopen(VEMREL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return 10;
    const auto find = [library](const char* name) { return dlsym(library, name); };
    auto* open_driver = reinterpret_cast<decltype(&BV_openDriver)>(find("BV_openDriver"));
    auto* outpb = reinterpret_cast<decltype(&BV_outpb)>(find("BV_outpb"));
    auto* get_config = reinterpret_cast<decltype(&BV_getDriverConfig)>(find("BV_getDriverConfig"));
    if (open_driver == nullptr || outpb == nullptr || get_config == nullptr) return 11;
    if (open_driver(nullptr) != 0) return 12;
    for (int i = 0; i < 3; ++i) {
      outpb(0x378, 0x01);  // X plus, step line low
      outpb(0x378, 0x03);  // and up: one step
    }
    SimMachineState state{};
    if (get_config(SIM_KERNEL_SVC, kSimMachineState, &state) != 0) return 13;
    return state.position[0] == 2003 && state.steps[0] == 3 ? 0 : 14;
  });
  EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
}

// Every number of the ordinal table binds the function of its name, and
// libbz2's interface comes from the library itself.
TEST_F(LibraryLoadTest, EveryOrdinalBindsItsFunctionAndTheCompressionInterfaceWorks) {
  const Outcome outcome = run(EXPORT_CALLER_PROGRAM, file("packed.bz2").c_str());
  EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("0 failures"), std::string::npos) << outcome.output;
}

TEST_F(LibraryLoadTest, ACProgramReachesTheInterruptAndPortFunctionsByName) {
  const Outcome outcome = run(C_CALLER_PROGRAM);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("0 failures"), std::string::npos) << outcome.output;
}

// A routine that loops on the port's direct path takes the port's lock
// without an export's frame: stopped, it is stopped only outside it, so the
// close's write of the off state never waits on it; one that blocks every
// signal is stopped at the port's gate, and one the close abandoned writes
// nothing to the port after the close either, also not over the next
// session's writes (close_caller.cpp). Where a stop lands is chance: twenty
// runs of the first.
TEST_F(LibraryLoadTest, ARoutineOnThePortsDirectPathNeitherHangsTheCloseNorWritesAfterIt) {
  for (int run = 0; run < 22; ++run) {
    const char* routine = run < 20 ? "direct" : run == 20 ? "blocked-writer" : "abandoned-writer";
    const Outcome outcome = inChild(nullptr, [routine] {
      execl(CLOSE_CALLER_PROGRAM, CLOSE_CALLER_PROGRAM, routine, static_cast<char*>(nullptr));
      return 127;
    });
    EXPECT_EQ(outcome.exit_code, 0) << routine << " " << run << "\n" << outcome.output;
    EXPECT_NE(outcome.output.find("0 failures"), std::string::npos) << routine << "\n" << outcome.output;
  }
}

// A user-mode routine that never returns: the close comes back whatever the
// routine does, says what became of it, and the caller's process lives on
// (close_caller.cpp). With one allocator arena a routine stopped inside the
// allocator would leave its lock taken, and the close's own frees (and
// every later one) would wait on it for good.
TEST_F(LibraryLoadTest, ClosingTheDriverUnderARoutineThatNeverReturnsComesBack) {
  // Where a stop lands is chance: the allocating and the calling routine run thrice.
  for (const char* routine : {"spin", "malloc", "malloc", "malloc", "exports", "exports", "exports", "blocked"}) {
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer runs a signal's handler only as the thread
    // leaves one of its interceptors, for this routine always the
    // allocator's: inside the system's code, where no routine is stopped.
    if (std::string_view(routine) == "malloc") continue;
#elif defined(__SANITIZE_ADDRESS__)
    // The address sanitizer brings its own allocator, in its runtime
    // library (the system's code, where no routine is stopped): the routine
    // spends nearly all its time there, and its few instructions of its own
    // between are seldom where the stop lands, so it is abandoned. Nor is
    // the lock of the system's one arena this case is about taken there.
    if (std::string_view(routine) == "malloc") continue;
#endif
    const Outcome outcome = inChild(nullptr, [routine] {
      setenv("MALLOC_ARENA_MAX", "1", 1);
      execl(CLOSE_CALLER_PROGRAM, CLOSE_CALLER_PROGRAM, routine, static_cast<char*>(nullptr));
      return 127;
    });
    EXPECT_EQ(outcome.exit_code, 0) << routine << "\n" << outcome.output;
    EXPECT_NE(outcome.output.find("0 failures"), std::string::npos) << routine << "\n" << outcome.output;
  }
}

// A program that forks while its driver is open: the child holds none of
// the driver, refused every call, and closes nothing of the parent's at its
// end, however it ends (fork_caller.cpp).
TEST_F(LibraryLoadTest, AChildOfForkHoldsNoneOfItsParentsDriver) {
  const Outcome outcome = run(FORK_CALLER_PROGRAM);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("0 failures"), std::string::npos) << outcome.output;
}

// Two programs of one Windows system, one machine: the first one's claim
// keeps the second off the machine, which learns who holds it; a claim of a
// program that died holds nobody off. Programs of another Windows system
// have a machine of their own.
TEST_F(LibraryLoadTest, TheMachineIsClaimedByOneProgramAtATime) {
  const std::string output = file("holder.txt");
  const std::string root = file("");
  const pid_t holder = fork();
  if (holder == 0) {
    setenv("TORVIK_WINDOWS_ROOT", root.c_str(), 1);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    execl(CLOSE_CALLER_PROGRAM, CLOSE_CALLER_PROGRAM, "claim", "hold", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string said;
  for (int i = 0; i < 30000 && said.find("claimed") == std::string::npos; ++i) {
    usleep(1000);
    std::ostringstream text;
    text << std::ifstream(output).rdbuf();
    said = text.str();
  }
  ASSERT_NE(said.find("claimed"), std::string::npos) << said;
  const std::string holder_pid = std::to_string(holder);
  const auto claim = [this](const char* argument) {
    return inChild(nullptr, [argument] {
      execl(CLOSE_CALLER_PROGRAM, CLOSE_CALLER_PROGRAM, "claim", argument, static_cast<char*>(nullptr));
      return 127;
    });
  };
  Outcome refused = claim(holder_pid.c_str());
  EXPECT_EQ(refused.exit_code, 0) << refused.output;
  const torvik_test::TempFolder other_root{"vemrel-other-windows"};
  const Outcome elsewhere = inChild(nullptr, [&other_root] {
    setenv("TORVIK_WINDOWS_ROOT", other_root.path().c_str(), 1);
    execl(CLOSE_CALLER_PROGRAM, CLOSE_CALLER_PROGRAM, "claim", static_cast<char*>(nullptr));
    return 127;
  });
  EXPECT_EQ(elsewhere.exit_code, 0) << elsewhere.output;
  kill(holder, SIGKILL);  // dies with the claim held
  waitpid(holder, nullptr, 0);
  const Outcome free = claim("");
  EXPECT_EQ(free.exit_code, 0) << free.output;
}

// What the driver's service of a Windows root stores, seen as this
// process sees it with that root.
class RootServices {
 public:
  explicit RootServices(const std::filesystem::path& root) : registry_(root.string()) {
    platform::SetWindowsRootDir(root.string());
    platform::SetRegistry(&registry_);
  }
  ~RootServices() {
    platform::SetRegistry(nullptr);
    platform::SetWindowsRootDir("");
  }
  RootServices(const RootServices&) = delete;
  RootServices& operator=(const RootServices&) = delete;

  // The stored path of the service's file; empty without a service.
  static std::string storedKernelFile() {
    platform::ServiceConfig config;
    const auto manager = platform::ServiceControlManager::Open(platform::kScManagerAllAccess);
    const auto service = manager->OpenService("Brenvo-Vemrel", platform::kServiceAllAccess);
    return service != nullptr && service->QueryConfig(config) ? config.binary_path : std::string();
  }
  // The service as an earlier start may have left it: registered, stopped,
  // its file stored as binary_path.
  static void registerWith(const std::string& binary_path) {
    platform::ServiceConfig config;
    config.type = platform::kServiceKernelDriver;
    config.start_type = platform::kServiceSystemStart;
    config.error_control = platform::kServiceErrorNormal;
    config.binary_path = binary_path;
    const auto manager = platform::ServiceControlManager::Open(platform::kScManagerAllAccess);
    ASSERT_TRUE(manager->Create("Brenvo-Vemrel", platform::kServiceAllAccess, config));
  }

 private:
  platform::RegistryStore registry_;
};

std::string libraryFolder() {
  char resolved[PATH_MAX];
  return std::filesystem::path(realpath(VEMREL_LIBRARY, resolved)).parent_path().string();
}

// Opens and closes the driver of the library loaded by that name from that
// folder: 0 when both succeed.
int openFrom(const char* folder, const char* library_name) {
  if (chdir(folder) != 0) return 20;
  void* library = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return 21;
  auto* open_driver = reinterpret_cast<decltype(&BV_openDriver)>(dlsym(library, "BV_openDriver"));
  auto* close_driver = reinterpret_cast<decltype(&BV_closeDriver)>(dlsym(library, "BV_closeDriver"));
  if (open_driver == nullptr || close_driver == nullptr) return 22;
  if (const std::uint32_t status = open_driver(nullptr); status != 0) {
    std::fprintf(stderr, "BV_openDriver: 0x%08x\n", status);
    return 23;
  }
  return close_driver() == 0 ? 0 : 24;
}

// A first start that loads the library by a relative name (a caller's
// dlopen("./libvemrel.so"), a program started with LD_LIBRARY_PATH=. from
// its folder) stores the kernel file's whole path: the next start, by any
// path from any folder, finds the file and opens.
TEST_F(LibraryLoadTest, AFirstStartByARelativeNameStoresTheKernelFilesWholePath) {
  const std::string folder = libraryFolder();
  const std::string kernel_file = folder + "/libvemrel.sys";
  for (const char* first_start : {"dlopen", "LD_LIBRARY_PATH"}) {
    const torvik_test::TempFolder fresh{"vemrel-first-start"};
    const auto inFreshRoot = [&](const std::function<int()>& body) {
      return inChild(nullptr, [&] {
        setenv("TORVIK_WINDOWS_ROOT", fresh.path().c_str(), 1);
        return body();
      });
    };
    const Outcome first = inFreshRoot([&] {
      if (std::string_view(first_start) == "dlopen") return openFrom(folder.c_str(), "./libvemrel.so");
      if (chdir(folder.c_str()) != 0) return 20;
      setenv("LD_LIBRARY_PATH", ".", 1);
      execl(SHARED_BLOCK_CALLER_PROGRAM, SHARED_BLOCK_CALLER_PROGRAM, "fresh", "64", static_cast<char*>(nullptr));
      return 127;
    });
    ASSERT_EQ(first.exit_code, 0) << first_start << "\n" << first.output;
    {
      const RootServices services(fresh.path());
      EXPECT_EQ(RootServices::storedKernelFile(), kernel_file) << first_start;
    }
    const Outcome next = inFreshRoot([] { return openFrom("/", VEMREL_LIBRARY); });
    EXPECT_EQ(next.exit_code, 0) << first_start << "\n" << next.output;
  }
}

// A root an earlier start left with a stored file that names nothing (a
// relative path, a folder since moved) is mended by the next start: the
// service is registered again to the file beside the library, and standard
// error says what was stored. Where no kernel file is to be found, the open
// is refused with the stored path named, and the failed open leaves no
// object of the driver's behind.
TEST_F(LibraryLoadTest, AStoredKernelFileThatNamesNothingIsRegisteredAgainOrNamedInTheRefusal) {
  const std::string kernel_file = libraryFolder() + "/libvemrel.sys";
  for (const std::string stored : {"./libvemrel.sys", "/gone/since/libvemrel.sys"}) {
    const torvik_test::TempFolder poisoned{"vemrel-poisoned"};
    {
      const RootServices services(poisoned.path());
      RootServices::registerWith(stored);
    }
    const Outcome mended = inChild(nullptr, [&] {
      setenv("TORVIK_WINDOWS_ROOT", poisoned.path().c_str(), 1);
      return openFrom("/", VEMREL_LIBRARY);
    });
    EXPECT_EQ(mended.exit_code, 0) << stored << "\n" << mended.output;
    EXPECT_NE(mended.output.find(stored), std::string::npos) << mended.output;
    const RootServices services(poisoned.path());
    EXPECT_EQ(RootServices::storedKernelFile(), kernel_file) << stored;
  }

  // A copy of the library alone, in a folder without the kernel file.
  const torvik_test::TempFolder bare{"vemrel-bare"};
  std::filesystem::copy_file(VEMREL_LIBRARY, bare.path() / "libvemrel.so");
  {
    const RootServices services(root());
    RootServices::registerWith("./libvemrel.sys");
  }
  const std::string library = (bare.path() / "libvemrel.so").string();
  const Outcome refused = inChild(nullptr, [&] { return openFrom("/", library.c_str()); });
  EXPECT_EQ(refused.exit_code, 23) << refused.output;
  EXPECT_NE(refused.output.find("./libvemrel.sys"), std::string::npos) << refused.output;
  const RootServices services(root());
  const std::string open_mutex = "/dev/shm/" + platform::ObjectNamespace() + ".mutex.NuvixOpenEvent_Vemrel";
  EXPECT_FALSE(std::filesystem::exists(open_mutex)) << open_mutex;
}

// The names in /dev/shm of a Windows root's objects.
std::vector<std::string> objectsOf(const std::filesystem::path& root) {
  platform::SetWindowsRootDir(root.string());
  const std::string prefix = platform::ObjectNamespace() + ".";
  platform::SetWindowsRootDir("");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

// A caller killed while it holds blocks asked without a name leaves them
// (nothing of it runs), but the next caller meets none of their bytes: a
// block it asks without a name is zero-filled, of whatever size, also when
// it got the killed one's process id (where ids can be steered); and its
// clean end leaves none of the killed one's objects, nor its own.
TEST_F(LibraryLoadTest, AKilledCallersBlocksAreNoneOfTheNextCallersAndGoAtItsEnd) {
  for (const bool same_id : {false, true}) {
    const std::string said = file(same_id ? "filled-again.txt" : "filled.txt");
    const pid_t filled = fork();
    if (filled == 0) {
      setenv("TORVIK_WINDOWS_ROOT", root().c_str(), 1);
      const int out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      execl(SHARED_BLOCK_CALLER_PROGRAM, SHARED_BLOCK_CALLER_PROGRAM, "fill", "4096", static_cast<char*>(nullptr));
      _exit(127);
    }
    std::string text;
    for (int waited_ms = 0; waited_ms < 30000 && text.find("ready") == std::string::npos; ++waited_ms) {
      usleep(1000);
      std::ostringstream read;
      read << std::ifstream(said).rdbuf();
      text = read.str();
    }
    ASSERT_NE(text.find("ready"), std::string::npos) << text;
    kill(filled, SIGKILL);
    waitpid(filled, nullptr, 0);
    EXPECT_FALSE(objectsOf(root()).empty());  // nothing of the killed one ran

    const auto fresh = [this] {
      setenv("TORVIK_WINDOWS_ROOT", root().c_str(), 1);
      const std::string output = file("fresh.txt");
      const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      execl(SHARED_BLOCK_CALLER_PROGRAM, SHARED_BLOCK_CALLER_PROGRAM, "fresh", "4096", "65536",
            static_cast<char*>(nullptr));
      _exit(127);
    };
    pid_t next = 0;
    if (same_id) {
      next = torvik_test::ForkWithId(filled);
      if (next == 0) fresh();
      if (next < 0) {
        std::printf("no child got the killed caller's id here: the other id's run holds the rest\n");
        continue;
      }
    } else {
      next = fork();
      if (next == 0) fresh();
    }
    int status = 0;
    waitpid(next, &status, 0);
    std::ostringstream output;
    output << std::ifstream(file("fresh.txt")).rdbuf();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << same_id << "\n" << output.str();
    const std::vector<std::string> left = objectsOf(root());
    EXPECT_TRUE(left.empty()) << same_id << ": " << (left.empty() ? "" : left.front());
  }
}

}  // namespace
