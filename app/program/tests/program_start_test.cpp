// The built program started as the operator starts it: headless, in a
// program folder of its own, with a simulated controller on a pty as COM1.
// It writes its trace, calibrates its clock, takes a file from a second
// instance, and keeps its window placement when it ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "platform/serial_port.h"
#include "sim/controller_sim.h"
#include "sim/pty_controller.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A program run as a child process in a folder, with an environment of its own.
class ChildProcess {
 public:
  // output: a file that takes the program's standard output (empty: the test's).
  ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
               const std::vector<std::string>& environment, const std::string& output = "") {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(folder.c_str()) != 0) _exit(126);
      if (!output.empty()) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || dup2(fd, 1) < 0) _exit(126);
      }
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
  }
  ~ChildProcess() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void Signal(int number) const { kill(pid_, number); }
  // The exit code once the process ended within the limit.
  std::optional<int> Wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!status_ && std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else {
        std::this_thread::sleep_for(10ms);
      }
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// The texts of the trace's records: what follows "%5d : % 8d : ", without the
// CR LF. Sent lines stand there directly, replies and notes are indented.
std::vector<std::string> TraceTexts(const std::string& trace) {
  std::vector<std::string> texts;
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t first = line.find(" : ");
    const std::size_t second = first == std::string::npos ? first : line.find(" : ", first + 3);
    if (second == std::string::npos) continue;
    std::string text = line.substr(second + 3);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    texts.push_back(text);
  }
  return texts;
}

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

// The controller answers on its own thread, ticking every millisecond.
class ControllerOnPty {
 public:
  // setUp: what the controller is beyond the simulator's defaults.
  explicit ControllerOnPty(bool referenced = false, const std::function<void(ControllerSim&)>& setUp = {})
      : pty_(1, TPtyReader::AnotherProcess) {
    sim_.referenced = referenced;
    if (setUp) setUp(sim_);
    sim_.AttachToPty(pty_);
    thread_ = std::thread([this] {
      while (!stop_) {
        sim_.Tick();
        std::this_thread::sleep_for(1ms);
      }
    });
  }
  ~ControllerOnPty() { Stop(); }
  // Ends the controller's thread; what it received can be read afterwards.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  const std::vector<std::string>& Lines() const { return sim_.Lines(); }
  ControllerOnPty(const ControllerOnPty&) = delete;
  ControllerOnPty& operator=(const ControllerOnPty&) = delete;

  std::string Device() const { return platform::ComDevicePath(1); }

 private:
  PtyController pty_;
  ControllerSim sim_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class ProgramStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.emplace("torvik-program");
    root_ = folder_->path();
    programDir_ = root_ / "prog";
    fs::create_directories(programDir_);
    fs::copy_file(TORVIK_PROGRAM, programDir_ / "torvik");
    // For a sanitizer build of the program: what happens inside Qt's own
    // threads and font caches is not the program's.
    std::ofstream(root_ / "tsan.supp") << "race:libQt6Core.so\nrace:libQt6Gui.so\n";
    std::ofstream(root_ / "lsan.supp") << "leak:libfontconfig.so\n";
  }
  void TearDown() override { folder_.reset(); }

  std::vector<std::string> Environment(const std::string& comDevice) const {
    return {"QT_QPA_PLATFORM=offscreen",
            "TORVIK_WINDOWS_ROOT=" + (root_ / "windows").string(),
            "TORVIK_COM1=" + comDevice,
            "TORVIK_CALIBRATION_MS=100",
            "LD_LIBRARY_PATH=" TORVIK_LIBRARY_DIR,
            "HOME=" + root_.string(),
            "XDG_RUNTIME_DIR=" + root_.string(),
            "TSAN_OPTIONS=suppressions=" + (root_ / "tsan.supp").string(),
            "LSAN_OPTIONS=suppressions=" + (root_ / "lsan.supp").string()};
  }
  std::string Trace() const { return ReadFile(programDir_ / "TORVIK.PRO"); }
  // The program's parameter file: the longest reply time-out the parameter
  // allows, then the given lines (CR LF each). On a loaded machine the
  // simulated controller can stall for hundreds of milliseconds; with the
  // default time-out the program drops the connection ("Verbindung
  // abgebrochen") and connects again and again.
  void WriteParameters(const std::string& lines = "") const {
    std::ofstream(programDir_ / "TORVIK.TPI", std::ios::binary) << "TOP=5000\r\n" << lines;
  }
  // Runs the program with the UI script against the controller, traced,
  // until it ends (at most limit), then stops the controller; the exit code.
  std::optional<int> RunScript(const std::string& script, ControllerOnPty& controller,
                               std::chrono::milliseconds limit = 60000ms) {
    std::ofstream(root_ / "script.txt") << script;
    std::vector<std::string> environment = Environment(controller.Device());
    environment.push_back("TORVIK_UI_SCRIPT=" + (root_ / "script.txt").string());
    ChildProcess program((programDir_ / "torvik").string(), {"pro"}, programDir_.string(), environment);
    const std::optional<int> code = program.Wait(limit);
    controller.Stop();
    return code;
  }
  // Waits until the trace holds text. The limits are generous: the connect
  // reads all 427 parameters at one line per tick, and a loaded machine is slow.
  bool TraceShows(const std::string& text, std::chrono::milliseconds limit = 60000ms) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Trace().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  std::optional<std::string> Setting(const std::string& name) const {
    platform::RegistryStore store((root_ / "windows").string());
    platform::RegValueData data;
    if (store.QueryValue(platform::RegHive::CurrentUser, "Software\\Vantra\\Torvik", name, data) !=
        platform::RegResult::Ok) {
      return std::nullopt;
    }
    if (auto text = data.AsString()) return text;
    if (auto number = data.AsDword()) return std::to_string(static_cast<int32_t>(*number));
    return std::nullopt;
  }

  std::optional<torvik_test::TempFolder> folder_;
  fs::path root_;
  fs::path programDir_;
};

TEST_F(ProgramStartTest, RunsTracesCalibratesTakesAHandedOverFileAndKeepsItsPlacement) {
  WriteParameters();
  std::ofstream(programDir_ / "job.plt") << "IN;PU0,0;PD1000,0;PU;\n";
  std::ofstream(programDir_ / "b.plt") << "IN;PU0,0;PD0,1000;PU;\n";
  ControllerOnPty controller;
  const std::vector<std::string> environment = Environment(controller.Device());
  const std::string program = (programDir_ / "torvik").string();

  ChildProcess first(program, {"pro", "-x", "job.plt"}, programDir_.string(), environment);
  ASSERT_TRUE(TraceShows("(Timer calibrated, interval ")) << Trace();
  ASSERT_TRUE(TraceShows("   @C100")) << Trace();  // the connect sequence reached its end

  ChildProcess second(program, {"b.plt"}, programDir_.string(), environment);
  EXPECT_EQ(second.Wait(30000ms), 0);
  EXPECT_TRUE(TraceShows("(" + (programDir_ / "b.plt").string() + ")")) << Trace();

  first.Signal(SIGTERM);
  EXPECT_EQ(first.Wait(30000ms), 0);

  const std::string trace = Trace();
  EXPECT_EQ(trace.rfind("--- 2.00/57 ---\r\n", 0), 0u) << trace;
  for (const char* note : {"(CommandNoQuit)", "(Load CNC file)", "(job.plt)", "(InitCOMPort ok)", "(b.plt)",
                           "(SavePositionMainWindow ok)", "(CloseMainform ok)"}) {
    EXPECT_NE(trace.find(note), std::string::npos) << note;
  }
  const std::vector<std::string> texts = TraceTexts(trace);
  EXPECT_TRUE(Contains(texts, "@M "));     // sent, its CR written as a blank
  EXPECT_TRUE(Contains(texts, "  @M00"));  // the controller's reply
  const std::string calibrated = "(Timer calibrated, interval ";
  const std::size_t at = trace.find(calibrated);
  ASSERT_NE(at, std::string::npos);
  std::size_t digits = 0;
  const int32_t msPerTick = std::stoi(trace.substr(at + calibrated.size()), &digits);
  EXPECT_GE(msPerTick, 5);
  EXPECT_EQ(trace.substr(at + calibrated.size() + digits, 6), " (5))\r");

  for (const char* name : {"MainState", "MainWidth", "MainLeft", "MainHeight", "MainTop", "Viewport"}) {
    EXPECT_TRUE(Setting(name).has_value()) << name;
  }
  EXPECT_NE(Setting("MainWidth"), "0");
  EXPECT_EQ(Setting("NewFile"), "nul");
  EXPECT_EQ(Setting("EXEPath"), (programDir_ / "TORVIK").string());
}

// As a new user would: the file opened through File > Open, Start pressed,
// the progress dialog shown while the job runs to its end on the controller.
TEST_F(ProgramStartTest, OpensAJobFromTheMenuAndRunsItBehindTheProgressDialog) {
  const fs::path job = programDir_ / "square.plt";
  std::ofstream(job) << "IN;SP1;PU0,0;PD4000,0,4000,3000,0,3000,0,0;PU;SP0;\n";
  WriteParameters();
  const std::string script = "wait online\n"
                             "file " + job.string() + "\n"
                             "click Oeffnen1\n"
                             "wait loaded\n"
                             "answer TFrage 1\n"
                             "click StartBtn\n"
                             "wait job\n"
                             "wait jobend\n"
                             "quit\n";
  ControllerOnPty controller(true);
  ASSERT_EQ(RunScript(script, controller), 0) << Trace();

  const std::string trace = Trace();
  for (const char* note : {"(Load CNC file)", "(square.plt)", "(Plot dialog)", "(Plot dialog end)"}) {
    EXPECT_NE(trace.find(note), std::string::npos) << note;
  }
  EXPECT_LT(trace.find("(Plot dialog)"), trace.find("(Plot dialog end)"));
  // The job mode, the four sides of the square and the return to the command mode.
  const std::vector<std::string>& lines = controller.Lines();
  const auto jobMode = std::find(lines.begin(), lines.end(), "@M2");
  ASSERT_NE(jobMode, lines.end());
  std::string received;
  for (auto line = jobMode; line != lines.end(); ++line) received += *line + "\n";
  const std::string square = "V21,X100000,Y0\nE\nX100000,Y75000\nE\nX0,Y75000\nE\nX0,Y0\nE\n";
  EXPECT_NE(received.find(square), std::string::npos) << received;
  EXPECT_LT(received.find(square), received.rfind("A40\n")) << received;
  EXPECT_EQ(Setting("LastDir"), job.string());
}

// As a new user would: the machine homed from the menu and parked; then
// jogged X+ with the manual move panel, the zero point set where it stopped,
// the panel closed. The controller has reference switches and moves.
TEST_F(ProgramStartTest, HomesParksAndJogsWithTheManualPanel) {
  WriteParameters("PX=40000\r\nPY=30000\r\n");
  const std::string script = "wait online\n"
                             "click Referenz1\n"
                             "wait online\n"
                             "click Parken1\n"
                             "wait online\n"
                             "click Manuell1\n"
                             "wait manual\n"
                             "press BtnXPlusSlow\n"
                             "sleep 1500\n"
                             "release BtnXPlusSlow\n"
                             "wait manual\n"
                             "click SpeichernButton\n"
                             "click Nullpunkt1\n"
                             "wait manual\n"
                             "click BitBtn1\n"
                             "wait online\n"
                             "answer TFrage 1\n"  // save the changed parameters
                             "quit\n";
  ControllerOnPty controller(false, [](ControllerSim& sim) {
    sim.AssignReferenceSwitches();
    sim.moveUnitsPerTick = 20;  // 20 mm/s
  });
  ASSERT_EQ(RunScript(script, controller, 120000ms), 0) << Trace();

  const std::vector<std::string>& lines = controller.Lines();
  std::string received;
  for (const std::string& line : lines) received += line + "\n";
  const auto at = [&received](const std::string& line) { return received.find("\n" + line + "\n"); };
  // Homed, then parked at PX, PY.
  ASSERT_NE(at("$HZXY"), std::string::npos) << received;
  ASSERT_NE(at("$E1,x40000,y30000"), std::string::npos) << received;
  EXPECT_LT(at("$HZXY"), at("$E1,x40000,y30000"));
  // Jogged: one unit, the long move to the table's end after EZ, stopped on release.
  const std::size_t firstUnit = at("$L84,x1");
  ASSERT_NE(firstUnit, std::string::npos) << received;
  EXPECT_GT(firstUnit, at("$E1,x40000,y30000"));
  EXPECT_LT(firstUnit, at("$E84,X19999999"));
  EXPECT_LT(at("$E84,X19999999"), received.find("\n@B\n", firstUnit));
  // The zero point where the jog stopped, then the lift above it.
  const std::string trace = Trace();
  for (const char* note : {"(Reference move)", "(Position move)", "(Manual move dialog)", "(SetZeropointXYZ)",
                           "(Manual move dialog end)"}) {
    EXPECT_NE(trace.find(note), std::string::npos) << note;
  }
  const std::size_t zeroX = trace.find("Nullpunkt X");
  ASSERT_NE(zeroX, std::string::npos) << trace;
  const int32_t x = std::stoi(trace.substr(zeroX + 24));
  EXPECT_GT(x, 40000);
  EXPECT_NE(at("$E82,z-10000"), std::string::npos) << received;
  EXPECT_NE(ReadFile(programDir_ / "TORVIK.TPI").find("UX=" + std::to_string(x) + "\r\n"), std::string::npos);
}

// The parameter dialog as a user reaches it: Parameter > Tools, the tool
// lengths page by its group button, a length typed and confirmed, OK.
TEST_F(ProgramStartTest, TheParameterDialogFromTheMenuTakesATypedLength) {
  const std::string script = "wait online\n"
                             "click Werkzeuge1\n"
                             "click Button17\n"
                             "type wlenx 123.45\n"
                             "click BitBtn1\n"
                             "wait online\n"
                             "answer TFrage 1\n"
                             "quit\n";
  WriteParameters();
  ControllerOnPty controller(false, [](ControllerSim& sim) { sim.AddLengthSensor(); });
  ASSERT_EQ(RunScript(script, controller), 0) << Trace();

  const std::string trace = Trace();
  const std::size_t opened = trace.find("(Parameters dialog)");
  ASSERT_NE(opened, std::string::npos) << trace;
  const std::size_t changed = trace.find("Param 284 ", opened);
  ASSERT_NE(changed, std::string::npos) << trace;
  EXPECT_NE(trace.find("123450 (", changed), std::string::npos) << trace;
  EXPECT_LT(changed, trace.find("(Parameters dialog end)", opened));
}

// Whatever else lies where the single-instance lock belongs (a link that
// leads nowhere, a folder, a FIFO) is never taken for "no other instance":
// a start ends at once with status 1, runs no session (no trace is
// written) and says why in a window, also where it was laid under a first
// instance that runs.
TEST_F(ProgramStartTest, SomethingElseAtTheInstanceLockLetsNoSessionRun) {
  WriteParameters();
  const fs::path lock = root_ / "windows" / "torvik.lock";
  const std::string program = (programDir_ / "torvik").string();
  std::ofstream(root_ / "script.txt") << "quit\n";
  std::vector<std::string> scripted = Environment("/dev/null");
  scripted.push_back("TORVIK_UI_SCRIPT=" + (root_ / "script.txt").string());
  const struct {
    const char* what;
    std::function<void()> lay;
    const char* said;
  } cases[] = {
      {"a dangling link", [&] { fs::create_symlink(root_ / "gone.lock", lock); }, "eine symbolische Verkn"},
      {"a folder", [&] { fs::create_directory(lock); }, "ein Ordner"},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); }, "eine benannte Pipe (FIFO)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(lock.parent_path());
    c.lay();
    ChildProcess start(program, {"pro"}, programDir_.string(), scripted, (root_ / "out.txt").string());
    EXPECT_EQ(start.Wait(30000ms), 1);
    EXPECT_FALSE(fs::exists(programDir_ / "TORVIK.PRO"));
    const std::string out = ReadFile(root_ / "out.txt");
    EXPECT_NE(out.find("box Die Sperrdatei " + lock.string() + " ist unbrauchbar: an ihrer Stelle liegt " + c.said),
              std::string::npos)
        << out;
    fs::remove_all(lock);
  }

  ControllerOnPty controller;
  const std::vector<std::string> environment = Environment(controller.Device());
  ChildProcess first(program, {"pro"}, programDir_.string(), environment);
  ASSERT_TRUE(TraceShows("   @C100")) << Trace();
  fs::remove(lock);
  fs::create_symlink(root_ / "gone.lock", lock);
  scripted = environment;
  scripted.push_back("TORVIK_UI_SCRIPT=" + (root_ / "script.txt").string());
  ChildProcess second(program, {"pro"}, programDir_.string(), scripted, (root_ / "out.txt").string());
  EXPECT_EQ(second.Wait(30000ms), 1);
  EXPECT_NE(ReadFile(root_ / "out.txt").find("box Die Sperrdatei"), std::string::npos);
  // A second session would have started the trace afresh.
  EXPECT_NE(Trace().find("   @C100"), std::string::npos) << Trace();
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Wait(30000ms), 0);
}

// What lies at a file the program reads at its start and is no file of its
// own (a link out to a private file, a link that leads nowhere, a FIFO, a
// folder) stops the start before anything is read: status 1, a window
// that names the file and what lies there, no session (the controller
// hears nothing), and the entry left as it lies. A link at the saves'
// temporary goes, and the session runs: nothing of the private file is
// read or written.
TEST_F(ProgramStartTest, SomethingElseAtAFileTheStartReadsStopsItWithAWindow) {
  const fs::path secret = root_ / "private" / "secret.txt";
  fs::create_directories(secret.parent_path());
  std::ofstream(secret, std::ios::binary) << "TOP=5000\r\nWW=987\r\nP1\r\n1,987\r\n0\r\n";
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  const std::string before = ReadFile(secret);
  const struct {
    const char* name;
    std::function<void(const fs::path&)> lay;
    const char* said;
  } cases[] = {
      {"TORVIK.MAC", [&](const fs::path& at) { fs::create_symlink(secret, at); }, "eine symbolische Verkn"},
      {"TORVIK.KEYS", [&](const fs::path& at) { fs::create_symlink(root_ / "gone.txt", at); },
       "eine symbolische Verkn"},
      {"TORVIK.TPI", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }, "eine benannte Pipe (FIFO)"},
      {"TORVIK.TPW", [](const fs::path& at) { fs::create_directory(at); }, "ein Ordner"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(programDir_ / "TORVIK.TPI");
    if (std::string(c.name) != "TORVIK.TPI") WriteParameters();
    const fs::path at = programDir_ / c.name;
    c.lay(at);
    ControllerOnPty controller;
    std::ofstream(root_ / "script.txt") << "wait online\nquit\n";
    std::vector<std::string> environment = Environment(controller.Device());
    environment.push_back("TORVIK_UI_SCRIPT=" + (root_ / "script.txt").string());
    ChildProcess start((programDir_ / "torvik").string(), {"pro"}, programDir_.string(), environment,
                       (root_ / "out.txt").string());
    EXPECT_EQ(start.Wait(60000ms), 1);
    controller.Stop();
    const std::string out = ReadFile(root_ / "out.txt");
    EXPECT_NE(out.find("box Die Datei " + at.string() + " kann nicht gelesen werden: an ihrer Stelle liegt " + c.said),
              std::string::npos)
        << out;
    EXPECT_NE(Trace().find("(Program file refused)"), std::string::npos) << Trace();
    EXPECT_TRUE(controller.Lines().empty());
    EXPECT_TRUE(fs::exists(fs::symlink_status(at)));
    fs::remove_all(at);
    fs::remove(programDir_ / "TORVIK.PRO");
  }
  EXPECT_EQ(ReadFile(secret), before);
  EXPECT_EQ(fs::hard_link_count(secret), 1u);

  WriteParameters();
  fs::create_symlink(secret, programDir_ / "TORVIK.$$$");
  ControllerOnPty controller;
  ASSERT_EQ(RunScript("wait online\nclick ParamSichern\nquit\n", controller), 0) << Trace();
  EXPECT_EQ(ReadFile(secret), before);
  for (const auto& entry : fs::directory_iterator(programDir_)) {
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_FALSE(entry.is_symlink());
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(ReadFile(entry.path()).find("=987"), std::string::npos);
  }
}

// A program folder backed up beside it with hard links (cp -al): every
// file the program reads has a second name. The next start runs on the
// files as they stand (the work area of the parameter file, not the
// defaults), a parameter save replaces the live files by a rename, and the
// backup's files keep their bytes.
TEST_F(ProgramStartTest, AFolderBackedUpWithHardLinksRunsOnItsValuesAndKeepsTheBackup) {
  WriteParameters("MX=300000\r\nMY=200000\r\n");
  std::ofstream(programDir_ / "TORVIK.TPW", std::ios::binary) << "WT1=4000\r\n";
  const fs::path backup = root_ / "prog.bak";
  fs::create_directories(backup);
  std::map<std::string, std::string> before;
  for (const char* name : {"TORVIK.TPI", "TORVIK.TPW"}) {
    fs::create_hard_link(programDir_ / name, backup / name);
    before[name] = ReadFile(backup / name);
  }
  ControllerOnPty controller;
  ASSERT_EQ(RunScript("wait online\nclick ParamSichern\nquit\n", controller), 0) << Trace();

  EXPECT_EQ(Trace().find("TORVIK.TPI not found"), std::string::npos) << Trace();
  const std::string saved = ReadFile(programDir_ / "TORVIK.TPI");
  EXPECT_NE(saved.find("MX=300000\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("MY=200000\r\n"), std::string::npos) << saved;
  EXPECT_NE(ReadFile(programDir_ / "TORVIK.TPW").find("WT1=4000\r\n"), std::string::npos);
  for (const auto& [name, bytes] : before) {
    EXPECT_EQ(ReadFile(backup / name), bytes) << name;
    EXPECT_EQ(fs::hard_link_count(backup / name), 1u) << name;  // the save replaced the live name
  }
}

// A FIFO where the session log belongs, with the log on: the program never
// opens it (which would wait for a reader for good), runs its session and
// ends on SIGTERM; the FIFO stays.
TEST_F(ProgramStartTest, AFifoAtTheSessionLogNeitherHoldsTheProgramNorItsEnd) {
  WriteParameters("LOG=1\r\n");
  ASSERT_EQ(mkfifo((programDir_ / "TORVIK.LOG").c_str(), 0600), 0);
  ControllerOnPty controller;
  ChildProcess program((programDir_ / "torvik").string(), {"pro"}, programDir_.string(),
                       Environment(controller.Device()));
  ASSERT_TRUE(TraceShows("   @C100")) << Trace();
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(30000ms), 0);
  EXPECT_TRUE(fs::is_fifo(programDir_ / "TORVIK.LOG"));
}

// The settings' hive held by another process for good (another user's
// program, a stopped one): the start waits no longer than the lock wait's
// limit, then ends with status 1 and a window that names the lock and its
// holder; no session runs.
TEST_F(ProgramStartTest, ASettingsLockHeldForGoodEndsTheStartWithAWindowThatNamesIt) {
  WriteParameters();
  const fs::path lock = root_ / "windows" / "HKEY_CURRENT_USER.lock";
  fs::create_directories(lock.parent_path());
  const int holder = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  std::ofstream(root_ / "script.txt") << "wait online\nquit\n";
  ControllerOnPty controller;
  std::vector<std::string> environment = Environment(controller.Device());
  environment.push_back("TORVIK_UI_SCRIPT=" + (root_ / "script.txt").string());
  const auto started = std::chrono::steady_clock::now();
  ChildProcess start((programDir_ / "torvik").string(), {"pro"}, programDir_.string(), environment,
                     (root_ / "out.txt").string());
  EXPECT_EQ(start.Wait(60000ms), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30000ms);
  close(holder);
  controller.Stop();
  const std::string out = ReadFile(root_ / "out.txt");
  EXPECT_NE(out.find("box Die Sperre " + lock.string() + " der Registrierung wird von pid " + std::to_string(getpid())),
            std::string::npos)
      << out;
  EXPECT_TRUE(controller.Lines().empty());
}

}  // namespace
