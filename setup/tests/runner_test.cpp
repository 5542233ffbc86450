// The install runner: the ranked action queue, the reports of the installer
// primitives, the log and the return file, and the actions' own rules.
#include <velinst/cabinet.h>
#include <velinst/inf_installer.h>
#include <velinst/installer_actions.h>
#include <velinst/return_file.h>

#include <bvc/reg_key.h>
#include <bvc/reg_value.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host_file_bytes.h"
#include "platform/file_in_use.h"
#include "platform/message_box.h"
#include "platform/special_folders.h"
#include "platform/windows_path.h"
#include "platform/tests/windows_system_for_test.h"
#include "support/filtered_child.h"

namespace {

using velinst::ErrorCode;
using velinst::InfInstaller;
using velinst::InstallerAction;

// A platform layer whose every primitive returns the result set last.
class ScriptedImp final : public velinst::InstallerImp {
 public:
  // Only the reference is kept, so a test may set the result after the runner has taken over this
  // object, and the next primitive returns it. The variable must outlive the runner; RunnerTest
  // passes its own member result_.
  explicit ScriptedImp(ErrorCode& result) : result_(result) {}
  // Fixed, not scripted: the cases about missing administrator rights come from the primitives
  // returning 0x10160000, not from this answer.
  bool isAdministrator() override { return true; }
  ErrorCode startService(const BVC::String&) override { return result_; }
  ErrorCode stopService(const BVC::String&) override { return result_; }
  ErrorCode createService(const BVC::String&, const BVC::String&, const BVC::String&, std::uint32_t, bool,
                          const BVC::_Vector<BVC::String>&) override {
    return result_;
  }
  ErrorCode deleteService(const BVC::String&, bool) override { return result_; }
  ErrorCode createCab(const BVC::String&, BVC::_Vector<BVC::String>&) override { return result_; }
  ErrorCode extractCab(const BVC::String&, const BVC::String&) override { return result_; }
  ErrorCode copyFile(const BVC::String&, const BVC::String&, bool) override { return result_; }
  ErrorCode deleteFile(const BVC::String&) override { return result_; }
  ErrorCode renameFile(const BVC::String&, const BVC::String&) override { return result_; }
  ErrorCode clearDirectory(const BVC::String&, bool) override { return result_; }
  ErrorCode deleteRegEntry(std::uint32_t, const BVC::String&, const BVC::String&) override { return result_; }
  ErrorCode clearRegKey(std::uint32_t, const BVC::String&, bool) override { return result_; }
  ErrorCode addRegValue(std::uint32_t, const BVC::String&, const BVC::String&, const BVC::String&) override {
    return result_;
  }
  ErrorCode createLink(const BVC::String&, const BVC::String&, const BVC::String&, const BVC::String&) override {
    return result_;
  }
  ErrorCode moveAfterReboot(const BVC::String&, const BVC::String&) override { return result_; }
  ErrorCode deleteAfterReboot(const BVC::String&) override { return result_; }
  // Counted rather than flagged, so that a test expecting exactly one call also fails when the
  // runner finishes its platform layer twice.
  void finish() override { ++finishes_; }

  int finishes() const { return finishes_; }

 private:
  ErrorCode& result_;
  int finishes_ = 0;
};

// Records its name when it runs; queues itself again once when asked to.
class RecordingAction final : public InstallerAction {
 public:
  // The rank given here is the action's own; a second argument to enqueue can put the action at
  // another one. The order vector is shared by all actions of a test and must outlive the runner
  // that runs them.
  RecordingAction(InfInstaller& runner, std::vector<std::string>& order, std::string name, std::uint32_t rank,
                  std::uint32_t weight = 1, bool again = false)
      : InstallerAction(runner), order_(order), name_(std::move(name)), rank_(rank), weight_(weight),
        again_(again) {}
  bool execute() override {
    // Notes currentRank(), the rank the action was queued at, and not rank(): an action with its
    // own rank 99 that was queued at 60 is recorded as "d@60".
    order_.push_back(name_ + "@" + std::to_string(currentRank()));
    // An action that is done answers true. The false below goes with the action having put itself
    // back in the queue, where the same object is still to run a second time.
    if (!again_) return true;
    // Must be cleared before the second run, or the action would queue itself at 70 on each run
    // and the queue would not become empty.
    again_ = false;
    runner().enqueue(this, 70);
    return false;
  }
  std::uint32_t rank() const override { return rank_; }
  std::uint32_t weight() const override { return weight_; }

 private:
  // Shared with the test, which may let others write to it too: in the weight test an observer
  // adds its lines between those of the actions, so that one vector shows the order of both.
  std::vector<std::string>& order_;
  std::string name_;
  std::uint32_t rank_;
  std::uint32_t weight_;
  bool again_;
};

// Gives each test a fresh Windows root with the standard folders, and message boxes that are
// recorded instead of shown. Tests either take a runner from scriptedRunner(), whose primitives do
// nothing but return result_, or make an InfInstaller of their own that works on the files and
// registry of that root. They then compare the log, the return file and the folders. The members
// are built before the constructor's body runs, so the root exists when the layout is made in it.
// ParseTest builds on this fixture.
class RunnerTest : public ::testing::Test {
 protected:
  RunnerTest() {
    // EXPECT and not ASSERT, as a fatal assertion cannot be used in a constructor. A failed layout
    // is reported, and the test body still runs.
    EXPECT_TRUE(platform::CreateStandardWindowsLayout());
    platform::SetMessageBoxService(&boxes_);
  }
  // The body of a destructor runs before the members are destroyed, so the platform gives up its
  // pointer to boxes_ while the object still exists.
  ~RunnerTest() override { platform::SetMessageBoxService(nullptr); }

  // The runner writes its return file at the latest when it is destroyed. A test that wants the
  // final ret.txt must therefore end the runner's scope, or reset the pointer, before it reads the
  // file.
  std::unique_ptr<InfInstaller> scriptedRunner() {
    auto runner = std::make_unique<InfInstaller>(std::make_unique<ScriptedImp>(result_));
    runner->setLogFile("C:\\setup.log");
    runner->setReturnFile("C:\\ret.txt");
    return runner;
  }
  // The log without its banner.
  std::string logLines() const {
    // The banner is cut off only where it starts the log: rfind with position 0 looks nowhere
    // else. A log with another beginning comes back whole, so that a wrong or missing banner shows
    // up in the comparison; an empty log stays empty.
    const std::string log = system_.contents("setup.log");
    const std::string banner = "\r\nBrenvo Setup () - Version 8.10\r\n";
    return log.rfind(banner, 0) == 0 ? log.substr(banner.size()) : log;
  }

  platform::WindowsSystemForTest system_;
  platform::ScriptedMessageBoxes boxes_;
  // What every primitive of a ScriptedImp returns from now on, also for runners made earlier. Zero
  // is success.
  ErrorCode result_ = 0;
};

// Covers both ways to give a rank. "d" has its own rank 99 but is queued at 60, and runs after
// "c", which was queued at 60 before it. "own" is queued with 0, which stands for no rank given,
// so its own 50 counts.
TEST_F(RunnerTest, RunsTheLowestRankFirstAndEachRankInQueueingOrder) {
  std::vector<std::string> order;
  auto runner = scriptedRunner();
  runner->enqueue(new RecordingAction(*runner, order, "a", 100));
  runner->enqueue(new RecordingAction(*runner, order, "b", 40));
  runner->enqueue(new RecordingAction(*runner, order, "c", 60));
  runner->enqueue(new RecordingAction(*runner, order, "d", 99), 60);
  runner->enqueue(new RecordingAction(*runner, order, "own", 50), 0);
  runner->runActions();
  EXPECT_EQ(order, (std::vector<std::string>{"b@40", "own@50", "c@60", "d@60", "a@100"}));
}

// The fuzz target of the INF files runs only the parse actions; what the
// filter refuses is dropped unrun, also when a running action queues it.
TEST_F(RunnerTest, AnActionFilterRunsOnlyWhatItAccepts) {
  std::vector<std::string> order;
  auto runner = scriptedRunner();
  // Refused: c at 60, and "again" where it queued itself, at 70.
  runner->setActionFilter(
      [](const InstallerAction& action) { return action.currentRank() < 60 || action.currentRank() > 70; });
  // The accepted ranks are those below 60 and above 70. The two refused ones, 60 and 70, are the
  // ends of the refused range, so a comparison that is off by one changes the recorded order.
  runner->enqueue(new RecordingAction(*runner, order, "a", 100));
  runner->enqueue(new RecordingAction(*runner, order, "b", 40));
  runner->enqueue(new RecordingAction(*runner, order, "c", 60));
  // The same object is accepted at 50 and refused at 70, so the filter has to be asked for each
  // queueing and not once for each action. The "again@70" it would record is missing from the
  // expected order.
  runner->enqueue(new RecordingAction(*runner, order, "again", 50, 1, true));
  runner->runActions();
  EXPECT_EQ(order, (std::vector<std::string>{"b@40", "again@50", "a@100"}));
}

// The weights add up as 3 for "again", 1 for "between" and 3 once more for "again" at rank 70,
// which gives 7. The total has to grow when a running action queues itself, or the taken weight
// would end above it.
TEST_F(RunnerTest, AnActionQueuedAgainCountsItsWeightEachTime) {
  // Records the weight taken so far each time it is notified, into the run's order.
  struct TakenWeights final : BVC::Observer {
    // Null until the test sets it, and onNotify uses it unchecked: it has to be set before the
    // first action runs.
    std::vector<std::string>* order = nullptr;
    int onNotify(BVC::Notifier& notifier) override {
      // The cast is not checked at run time. It holds because this observer is attached to
      // takenWeightNotifier() alone; attached to a notifier of another type it would be undefined
      // behaviour.
      order->push_back("taken " + std::to_string(static_cast<BVC::_Style<std::uint32_t>&>(notifier).get()));
      return BVC::Notifier::kContinue;
    }
  };
  std::vector<std::string> order;
  auto runner = scriptedRunner();
  TakenWeights taken;
  taken.order = &order;
  runner->takenWeightNotifier().attach(taken);
  runner->enqueue(new RecordingAction(*runner, order, "again", 30, 3, true));
  runner->enqueue(new RecordingAction(*runner, order, "between", 50));
  runner->runActions();
  // Each "taken" line stands before its action: the weight is counted and notified when an action
  // is taken from the queue, before it executes. An observer that shows progress is thus one
  // action ahead of the finished work.
  EXPECT_EQ(order, (std::vector<std::string>{"taken 3", "again@30", "taken 4", "between@50", "taken 7", "again@70"}));
  EXPECT_EQ(runner->totalWeight(), 7u);
  // Equal to the total once the queue is empty, so a progress figure made from the two ends at its
  // full value.
  EXPECT_EQ(runner->takenWeight(), 7u);
  EXPECT_TRUE(runner->queueEmpty());
}

// Runs one primitive per case against a scripted platform result and checks the four things a
// caller can see: the returned code, the current message, the error flag and the log. There are
// three outcomes. A message changes only the current text and logs nothing. A notice is logged
// indented, without a code. An error is logged as "Error", the code in hexadecimal and the text,
// and sets the error flag.
TEST_F(RunnerTest, ReportsEachPrimitiveAsMessageNoticeOrError) {
  // The platform's result and the returned code are separate fields because deleteService turns
  // two results, for a missing service and for one that is not running, into 0x100b0000. In the
  // other cases the code passes through unchanged.
  struct Case {
    const char* name;
    ErrorCode platformResult;
    // A plain function pointer: the lambdas of the table capture nothing and get the runner as
    // their argument.
    ErrorCode (*call)(InfInstaller&);
    ErrorCode returned;
    const char* logged;  // "" when only the current message changes
    const char* message;
    bool error;
  };
  // The same code is reported differently by different calls, so a new case must be placed by call
  // and code together. 0x101e0000 is a notice when a file to delete is gone, but an error when a
  // file to rename is. 0x10130000 from clearRegKey is a notice when the last argument is false and
  // an error when it is true.
  const Case cases[] = {
      {"older copy refused", 0x10070000, [](InfInstaller& r) { return r.copyFile("C:\\x\\a.dll", "C:\\s\\a.dll", true); },
       0x10070000, "    Destination file 'C:\\x\\a.dll' already exists with newer version.\r\n",
       "Destination file 'C:\\x\\a.dll' already exists with newer version.", false},
      {"copy source missing", 0x101e0001, [](InfInstaller& r) { return r.copyFile("C:\\x\\a.txt", "C:\\s\\a.txt", false); },
       0x101e0001, "    Error 101e0001: File 'C:\\s\\a.txt' not found.\r\n", "File 'C:\\s\\a.txt' not found.", true},
      {"service missing", 0x10152424, [](InfInstaller& r) { return r.deleteService("bvdrv", false); }, 0x100b0000,
       "    Kernel 'bvdrv' does not exist yet.\r\n", "Kernel 'bvdrv' does not exist yet.", false},
      // Stopping a service that is not running fails with 1062: nothing to stop, as when it is missing.
      {"service not running", 0x10153426, [](InfInstaller& r) { return r.deleteService("bvdrv", false); }, 0x100b0000,
       "    Kernel 'bvdrv' does not exist yet.\r\n", "Kernel 'bvdrv' does not exist yet.", false},
      {"service stops after reboot", 0x1015341c, [](InfInstaller& r) { return r.deleteService("bvdrv", false); },
       0x1015341c, "    Kernel 'bvdrv' will be stopped after reboot.\r\n",
       "Kernel 'bvdrv' will be stopped after reboot.", false},
      {"service cannot stop", 0x10155005, [](InfInstaller& r) { return r.deleteService("bvdrv", false); },
       0x10155005, "    Error 10155005: Cannot stop kernel 'bvdrv'.\r\n", "Cannot stop kernel 'bvdrv'.", true},
      {"service after reboot", 0x10240000,
       [](InfInstaller& r) { return r.createService("bvdrv", "d", "C:\\b.sys", 0, false, {}); }, 0x10240000, "",
       "Starting kernel: bvdrv (PC reboot)", false},
      {"protected file", 0x10190000, [](InfInstaller& r) { return r.deleteFile("C:\\x\\a.dll"); }, 0x10190000, "",
       "File 'C:\\x\\a.dll' is used.", false},
      {"registry value", 0, [](InfInstaller& r) { return r.addRegValue(0x40, "SOFTWARE\\Kit", "Path", "x"); }, 0, "",
       "Creating registry entry: HKLM\\SOFTWARE\\Kit\\Path", false},
      {"key not cleared", 0x10130000, [](InfInstaller& r) { return r.clearRegKey(0x40, "SOFTWARE\\Kit", false); },
       0x10130000, "    Cannot clear registry entry 'HKLM\\SOFTWARE\\Kit'.\r\n",
       "Cannot clear registry entry 'HKLM\\SOFTWARE\\Kit'.", false},
      {"key not erased", 0x10130000, [](InfInstaller& r) { return r.clearRegKey(0x40, "SOFTWARE\\Kit", true); },
       0x10130000, "    Error 10130000: Cannot clear registry entry 'HKLM\\SOFTWARE\\Kit'.\r\n",
       "Cannot clear registry entry 'HKLM\\SOFTWARE\\Kit'.", true},
      {"link", 0, [](InfInstaller& r) { return r.createLink("C:\\t.exe", "Tool", "C:\\l.lnk", ""); }, 0, "",
       "Creating link 'Tool' to file 'C:\\t.exe'", false},
      {"link refused", 0x10180000, [](InfInstaller& r) { return r.createLink("C:\\t.exe", "Tool", "C:\\l.lnk", ""); },
       0x10180000, "    Error 10180000: Cannot create link 'Tool' to file 'C:\\t.exe'.\r\n",
       "Cannot create link 'Tool' to file 'C:\\t.exe'.", true},
      {"link without description", 0, [](InfInstaller& r) { return r.createLink("C:\\t.exe", "", "C:\\l.lnk", ""); },
       0, "", "Creating link 'C:\\l.lnk' to file 'C:\\t.exe'", false},
      {"link without description refused", 0x10210000,
       [](InfInstaller& r) { return r.createLink("C:\\t.exe", "", "C:\\l.lnk", ""); }, 0x10210000,
       "    Error 10210000: Cannot create link 'C:\\l.lnk' to file 'C:\\t.exe'.\r\n",
       "Cannot create link 'C:\\l.lnk' to file 'C:\\t.exe'.", true},
      {"kernel started", 0, [](InfInstaller& r) { return r.createService("bvdrv", "d", "C:\\b.sys", 0, false, {}); }, 0,
       "", "Starting kernel: bvdrv", false},
      {"kernel cannot start", 0x10145002,
       [](InfInstaller& r) { return r.createService("bvdrv", "d", "C:\\b.sys", 0, false, {}); }, 0x10145002,
       "    Error 10145002: Cannot start kernel 'bvdrv'.\r\n", "Cannot start kernel 'bvdrv'.", true},
      {"kernel needs rights", 0x10160000,
       [](InfInstaller& r) { return r.createService("bvdrv", "d", "C:\\b.sys", 0, false, {}); }, 0x10160000,
       "    Error 10160000: Need administrator rights to start kernel 'bvdrv'.\r\n",
       "Need administrator rights to start kernel 'bvdrv'.", true},
      {"kernel stopped", 0, [](InfInstaller& r) { return r.deleteService("bvdrv", false); }, 0, "",
       "Stopping kernel: bvdrv", false},
      {"kernel stop needs rights", 0x10160000, [](InfInstaller& r) { return r.deleteService("bvdrv", false); },
       0x10160000, "    Error 10160000: Need administrator rights to stop kernel 'bvdrv'.\r\n",
       "Need administrator rights to stop kernel 'bvdrv'.", true},
      {"cabinet made", 0, [](InfInstaller& r) {
         // The list can stay empty: the scripted platform layer does not look at it and answers
         // with the set result.
         BVC::_Vector<BVC::String> files;
         return r.createCab("C:\\k.cab", files);
       }, 0, "", "Creating CAB file: C:\\k.cab", false},
      {"cabinet not made", 0x10210000, [](InfInstaller& r) {
         BVC::_Vector<BVC::String> files;
         return r.createCab("C:\\k.cab", files);
       }, 0x10210000, "    Error 10210000: Cannot create CAB file 'C:\\k.cab'.\r\n", "Cannot create CAB file 'C:\\k.cab'.", true},
      {"cabinet extracted", 0, [](InfInstaller& r) { return r.extractCab("C:\\k.cab", "C:\\t"); }, 0, "",
       "Extracting CAB file: C:\\k.cab", false},
      {"cabinet missing", 0x101e0000, [](InfInstaller& r) { return r.extractCab("C:\\k.cab", "C:\\t"); }, 0x101e0000,
       "    Error 101e0000: Cannot find CAB file 'C:\\k.cab'.\r\n", "Cannot find CAB file 'C:\\k.cab'.", true},
      {"cabinet damaged", 0x10210000, [](InfInstaller& r) { return r.extractCab("C:\\k.cab", "C:\\t"); }, 0x10210000,
       "    Error 10210000: Cannot extract CAB file 'C:\\k.cab'.\r\n", "Cannot extract CAB file 'C:\\k.cab'.", true},
      {"file copied", 0, [](InfInstaller& r) { return r.copyFile("C:\\x\\a.txt", "C:\\s\\a.txt", false); }, 0, "",
       "Creating file: C:\\x\\a.txt", false},
      {"file not copied", 0x10212000,
       [](InfInstaller& r) { return r.copyFile("C:\\x\\a.txt", "C:\\s\\a.txt", false); }, 0x10212000,
       "    Error 10212000: Cannot install file 'C:\\x\\a.txt'.\r\n", "Cannot install file 'C:\\x\\a.txt'.", true},
      {"file deleted", 0, [](InfInstaller& r) { return r.deleteFile("C:\\x\\a.dll"); }, 0, "",
       "Deleting file: C:\\x\\a.dll", false},
      {"file not deleted", 0x10180000, [](InfInstaller& r) { return r.deleteFile("C:\\x\\a.dll"); }, 0x10180000,
       "    Error 10180000: Cannot delete file 'C:\\x\\a.dll'.\r\n", "Cannot delete file 'C:\\x\\a.dll'.", true},
      {"file to delete gone", 0x101e0000, [](InfInstaller& r) { return r.deleteFile("C:\\x\\a.dll"); }, 0x101e0000,
       "    File 'C:\\x\\a.dll' not found.\r\n", "File 'C:\\x\\a.dll' not found.", false},
      {"file renamed", 0, [](InfInstaller& r) { return r.renameFile("C:\\x\\a", "b"); }, 0, "",
       "Renaming file: C:\\x\\a", false},
      {"file not renamed", 0x10180000, [](InfInstaller& r) { return r.renameFile("C:\\x\\a", "b"); }, 0x10180000,
       "    Error 10180000: Cannot rename file 'C:\\x\\a'.\r\n", "Cannot rename file 'C:\\x\\a'.", true},
      {"file to rename gone", 0x101e0000, [](InfInstaller& r) { return r.renameFile("C:\\x\\a", "b"); }, 0x101e0000,
       "    Error 101e0000: File 'C:\\x\\a' not found.\r\n", "File 'C:\\x\\a' not found.", true},
      {"directory removed", 0, [](InfInstaller& r) { return r.clearDirectory("C:\\d", true); }, 0, "",
       "Deleting directory: C:\\d", false},
      {"directory not empty", 0x10180000, [](InfInstaller& r) { return r.clearDirectory("C:\\d", false); }, 0x10180000,
       "    Directory 'C:\\d' is not empty.\r\n", "Directory 'C:\\d' is not empty.", false},
      // Deleting a kit's last file takes its emptied folder along: the kit's own erase finds it gone.
      {"directory already gone", 0x101e0000, [](InfInstaller& r) { return r.clearDirectory("C:\\d", true); },
       0x101e0000, "    Directory 'C:\\d' not found.\r\n", "Directory 'C:\\d' not found.", false},
      {"directory not erased", 0x10210000, [](InfInstaller& r) { return r.clearDirectory("C:\\d", true); }, 0x10210000,
       "    Error 10210000: Cannot clear directory 'C:\\d'.\r\n", "Cannot clear directory 'C:\\d'.", true},
      {"registry value refused", 0x10130000,
       [](InfInstaller& r) { return r.addRegValue(0x40, "SOFTWARE\\Kit", "Path", "x"); }, 0x10130000,
       "    Error 10130000: Cannot create registry entry 'HKLM\\SOFTWARE\\Kit\\Path'.\r\n",
       "Cannot create registry entry 'HKLM\\SOFTWARE\\Kit\\Path'.", true},
      {"registry key deleted", 0, [](InfInstaller& r) { return r.deleteRegEntry(0x40, "SOFTWARE\\Kit", ""); }, 0, "",
       "Deleting registry entry: HKLM\\SOFTWARE\\Kit", false},
      {"registry value not deleted", 0x10130000,
       [](InfInstaller& r) { return r.deleteRegEntry(0x40, "SOFTWARE\\Kit", "Path"); }, 0x10130000,
       "    Error 10130000: Cannot delete registry entry 'HKLM\\SOFTWARE\\Kit\\Path'.\r\n",
       "Cannot delete registry entry 'HKLM\\SOFTWARE\\Kit\\Path'.", true},
      {"registry key protected", 0x10190000,
       [](InfInstaller& r) { return r.deleteRegEntry(0x40, "SOFTWARE\\Kit", ""); }, 0x10190000, "",
       "Registry entry 'HKLM\\SOFTWARE\\Kit' is used.", false},
      {"registry key cleared", 0, [](InfInstaller& r) { return r.clearRegKey(0x40, "SOFTWARE\\Kit", false); }, 0, "",
       "Clearing registry entry: HKLM\\SOFTWARE\\Kit", false},
      {"registry key not empty", 0x10180000,
       [](InfInstaller& r) { return r.clearRegKey(0x40, "SOFTWARE\\Kit", false); }, 0x10180000,
       "    Registry entry HKLM\\SOFTWARE\\Kit is not empty.\r\n", "Registry entry HKLM\\SOFTWARE\\Kit is not empty.",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases log to the same C:\setup.log. It is emptied first, so that a case is compared with
    // its own lines alone.
    system_.put("setup.log", "");
    auto runner = scriptedRunner();
    // Set after the runner was made; the platform layer reads it through its reference when the
    // call below reaches it.
    result_ = c.platformResult;
    EXPECT_EQ(c.call(*runner), c.returned);
    EXPECT_EQ(std::string(runner->currentMessage().text()), c.message);
    EXPECT_EQ(runner->errorReported(), c.error);
    // Logs an empty text, which adds no characters: the cases that only change the current message
    // still expect an empty log after it.
    runner->log("");
    EXPECT_EQ(logLines(), c.logged);
  }
}

// The runner lives in an inner scope, because a run that reports nothing gets its "Ok." at the
// runner's end. Each case uses the same ret.txt, so each also shows that the file of the case
// before is replaced.
TEST_F(RunnerTest, TheReturnFileKeepsTheLastErrorOrSaysOk) {
  struct Case {
    const char* name;
    // Reports made on a runner that executes no actions: the return file depends on the reports
    // alone, not on the queue.
    void (*reports)(InfInstaller&);
    const char* file;
  };
  // Code 0 makes a report a notice: it leaves the result at "Ok." and its text does not reach the
  // final file. An error puts its code there in hexadecimal and its formatted text in quotes.
  const Case cases[] = {
      {"no report", [](InfInstaller&) {}, "[ReturnValues]\r\nError=0x00000000\r\nMessage=\"Ok.\"\r\n\r\n"},
      {"a notice", [](InfInstaller& r) { r.reportError(0, "just so"); },
       "[ReturnValues]\r\nError=0x00000000\r\nMessage=\"Ok.\"\r\n\r\n"},
      {"an error", [](InfInstaller& r) { r.reportError(0x10180000, "Cannot delete file '%s'.", "C:\\a"); },
       "[ReturnValues]\r\nError=0x10180000\r\nMessage=\"Cannot delete file 'C:\\a'.\"\r\n\r\n"},
      // A later notice must not turn the failed run into a success.
      {"an error, then a notice",
       [](InfInstaller& r) {
         r.reportError(0x10180000, "first");
         r.reportError(0, "File '%s' not found.", "C:\\b");
       },
       "[ReturnValues]\r\nError=0x10180000\r\nMessage=\"first\"\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      auto runner = scriptedRunner();
      c.reports(*runner);
    }
    // Read only after the runner is gone, when nothing more can write to the file.
    EXPECT_EQ(system_.contents("ret.txt"), c.file);
  }
}

// A run marked unfinished (before it changes anything) says so in its
// return file until its end: a notice keeps that code with its own text, an
// error writes its own code; the end writes "Ok." or keeps the last error.
TEST_F(RunnerTest, TheReturnFileSaysNotFinishedUntilTheRunsEnd) {
  // The text is taken from the shared constant, so it may be reworded there, while the code
  // 0x10220000 is spelled out here because callers read it.
  const std::string notFinished = "[ReturnValues]\r\nError=0x10220000\r\nMessage=\"" +
                                  std::string(velinst::kRunNotFinishedText) + "\"\r\n\r\n";
  // The file starts with the success of an earlier run. If markRunUnfinished() did not replace it
  // at once, a run killed later would leave that "Ok." for its caller.
  system_.put("ret.txt", "[ReturnValues]\r\nError=0x00000000\r\nMessage=\"Ok.\"\r\n\r\n");
  {
    auto runner = scriptedRunner();
    runner->markRunUnfinished();
    EXPECT_EQ(system_.contents("ret.txt"), notFinished);
    // The notice has code 0, but the file must not show 0 before the run has ended: only the
    // message changes, and 0x10220000 stays.
    runner->reportError(0, "File '%s' not found.", "C:\\b");
    EXPECT_EQ(system_.contents("ret.txt"),
              "[ReturnValues]\r\nError=0x10220000\r\nMessage=\"File 'C:\\b' not found.\"\r\n\r\n");
    // The run is over and no error was reported, so both the unfinished code and the text of the
    // notice give way to "Ok.".
    runner->writeFinalReturnFile();
    EXPECT_EQ(system_.contents("ret.txt"), "[ReturnValues]\r\nError=0x00000000\r\nMessage=\"Ok.\"\r\n\r\n");
  }
  {
    // The second runner is given no explicit final write. Its error reaches the file at once,
    // before the runner's end, and is compared a second time after the scope to show that the
    // destructor does not replace it by "Ok.".
    auto runner = scriptedRunner();
    runner->markRunUnfinished();
    runner->reportError(0x10180000, "Cannot delete file '%s'.", "C:\\a");
    EXPECT_EQ(system_.contents("ret.txt"),
              "[ReturnValues]\r\nError=0x10180000\r\nMessage=\"Cannot delete file 'C:\\a'.\"\r\n\r\n");
  }
  EXPECT_EQ(system_.contents("ret.txt"),
            "[ReturnValues]\r\nError=0x10180000\r\nMessage=\"Cannot delete file 'C:\\a'.\"\r\n\r\n");
}

// A return file that cannot be written anew never keeps an earlier code
// for the caller: where it can be removed it goes; where another program
// holds it, it stays and the runner names the code the run must end with
// (the return file could not be written); a folder in its place holds no
// code. Each time the log says so.
TEST_F(RunnerTest, AReturnFileThatCannotBeWrittenIsRemovedOrNamedStale) {
  // An earlier success is the worst content to leave behind, as the caller would take the failed
  // run for a good one.
  const std::string earlier = "[ReturnValues]\r\nError=0x00000000\r\nMessage=\"Ok.\"\r\n\r\n";
  system_.put("ret.txt", earlier);
  EXPECT_TRUE(torvik_test::HoldsWithoutRenames([&] {
    // The checks are joined into the one bool that the lambda has to return. They are evaluated
    // while the runner still exists. The stale code is 0 here because the file is gone, so no old
    // result can mislead the caller.
    auto runner = scriptedRunner();
    runner->reportError(0x101e0000, "File '%s' not found.", "a.txt");
    return runner->returnFileStaleCode() == 0 && !std::filesystem::exists(system_.host("ret.txt")) &&
           logLines().find("Cannot write return file 'C:\\ret.txt' (error ") != std::string::npos;
  }));

  // Put back, as the part above ended with the file removed.
  system_.put("ret.txt", earlier);
  {
    // Declared before the runner and so released after it: the file is still held while the
    // runner's destructor runs, which is why the earlier content is intact after this block.
    const platform::WindowsFileHold hold("C:\\ret.txt");
    ASSERT_TRUE(hold.held());
    auto runner = scriptedRunner();
    runner->reportError(0x101e0000, "File '%s' not found.", "a.txt");
    // The last two hexadecimal digits carry the system's error: 0x20 is 32, the number the log
    // line below names.
    EXPECT_EQ(runner->returnFileStaleCode(), 0x10180020u);
    // A second attempt fails in the same way. The stale code must survive it, since the file still
    // holds the earlier "Ok.".
    runner->writeFinalReturnFile();
    EXPECT_EQ(runner->returnFileStaleCode(), 0x10180020u);
    EXPECT_NE(logLines().find("Cannot write return file 'C:\\ret.txt' (error 32), nor remove it"), std::string::npos);
  }
  EXPECT_EQ(system_.contents("ret.txt"), earlier);

  std::filesystem::remove(system_.host("ret.txt"));
  // With a folder under the file's name neither writing nor reading a result is possible. The
  // caller finds no old code there, so the stale code stays 0 and only the log tells of the
  // failure.
  std::filesystem::create_directories(system_.host("ret.txt"));
  {
    auto runner = scriptedRunner();
    runner->writeFinalReturnFile();
    EXPECT_EQ(runner->returnFileStaleCode(), 0u);
    EXPECT_NE(logLines().find("Cannot write return file 'C:\\ret.txt' (error 5): it holds no earlier code."),
              std::string::npos);
  }
  // Written again, the runner no longer names a stale file.
  std::filesystem::remove(system_.host("ret.txt"));
  system_.put("ret.txt", earlier);
  {
    auto runner = scriptedRunner();
    {
      // The hold ends with this inner scope while the runner lives on, so the first report fails
      // to write and the second one succeeds.
      const platform::WindowsFileHold hold("C:\\ret.txt");
      runner->reportError(0x101e0000, "first");
      EXPECT_NE(runner->returnFileStaleCode(), 0u);
    }
    runner->reportError(0x101e0000, "second");
    // A successful write clears the stale code. Were it kept, the run would end with the write
    // failure although the file holds the right result.
    EXPECT_EQ(runner->returnFileStaleCode(), 0u);
  }
  // The file carries the report that could be written, and the runner's end has left it alone.
  EXPECT_EQ(system_.contents("ret.txt"), "[ReturnValues]\r\nError=0x101e0000\r\nMessage=\"second\"\r\n\r\n");
}

// Quiet suppresses the box with the result, which an unattended run has nobody to close, while an
// alert is still shown and also counts as the error of the run.
TEST_F(RunnerTest, QuietHidesTheResultButNotAnAlert) {
  auto runner = scriptedRunner();
  runner->setQuiet(true);
  runner->showResult("The software has been successfully %sinstalled!", "");
  EXPECT_TRUE(boxes_.Shown().empty());
  runner->reportAlert(0x10080000, "Cannot find necessary program CABARC.EXE!");
  // Fatal on purpose: the next two lines index the first box, which must exist.
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].caption, "Brenvo Setup");
  EXPECT_EQ(boxes_.Shown()[0].text, "Error 10080000: Cannot find necessary program CABARC.EXE!");
  // An unattended caller finds the alert in the return file; no "Ok." follows.
  runner.reset();
  EXPECT_EQ(system_.contents("ret.txt"),
            "[ReturnValues]\r\nError=0x10080000\r\nMessage=\"Cannot find necessary program CABARC.EXE!\"\r\n\r\n");
}

// Both switches are on at first, and quiet wins. Turning quiet off is enough to bring verbose
// back, as the one setting does not erase the other. Standard output is captured anew for each
// text, because reading the captured text ends the capture.
TEST_F(RunnerTest, VerboseWritesTheLogToStandardOutputUnlessQuiet) {
  auto runner = scriptedRunner();
  runner->setVerbose(true);
  runner->setQuiet(true);
  ::testing::internal::CaptureStdout();
  runner->log("quiet\n");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  runner->setQuiet(false);
  ::testing::internal::CaptureStdout();
  runner->log("verbose\n");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "verbose\n");
  // The log file gets both texts whatever the switches say, and its lines end in CR LF, while
  // standard output got the plain line feed.
  EXPECT_EQ(logLines(), "quiet\r\nverbose\r\n");
}

// The buffer holds kMaxReportText characters with the closing NUL, so kMaxReportText - 1 of them
// are left of a longer text. It is cut without an error, in the log and in the current message
// alike.
TEST_F(RunnerTest, CutsTextsLongerThanTheBuffer) {
  auto runner = scriptedRunner();
  // Must stay longer than velinst::kMaxReportText, or nothing is cut and the comparisons below no
  // longer fit.
  const std::string longText(3000, 'x');
  runner->log("%s", longText.c_str());
  EXPECT_EQ(logLines(), std::string(velinst::kMaxReportText - 1, 'x'));
  runner->reportError(0x10180000, "%s", longText.c_str());
  EXPECT_EQ(runner->currentMessage().length(), velinst::kMaxReportText - 1);
}

// The directory action does not walk the tree in one go. It queues the folders below it to run
// first, so the log names C:\d\a\b, then C:\d\a, then C:\d, each under its own heading. The files
// f.txt and g.txt go with the folders that hold them.
TEST_F(RunnerTest, ErasesADirectoryBottomUpOneRankPerLevel) {
  system_.put("d/a/b/f.txt", "x");
  system_.put("d/g.txt", "x");
  // Made without a platform layer of its own, the runner uses the real one, which works on the
  // files of the test's Windows root.
  InfInstaller real;
  real.setLogFile("C:\\setup.log");
  real.enqueue(new velinst::CleanDirAction(real, "C:\\d", true));
  real.runActions();
  EXPECT_EQ(logLines(),
            "\r\nCleaning directory 'C:\\d\\a\\b': ERASE.\r\n"
            "\r\nCleaning directory 'C:\\d\\a': ERASE.\r\n"
            "\r\nCleaning directory 'C:\\d': ERASE.\r\n");
  EXPECT_FALSE(std::filesystem::exists(system_.host("d")));
}

// Each level down needs a rank lower than its parent's. C:\d is queued at 2, so C:\d\a gets 1 and
// nothing is left for C:\d\a\b: 0 is no rank, as enqueue takes it for "use the action's own". The
// folder b therefore goes together with a, and the log has two headings instead of three.
TEST_F(RunnerTest, AtTheLowestRankTheRestOfTheTreeGoesInOneStep) {
  system_.put("d/a/b/f.txt", "x");
  InfInstaller real;
  real.setLogFile("C:\\setup.log");
  real.enqueue(new velinst::CleanDirAction(real, "C:\\d", true), 2);
  real.runActions();
  EXPECT_EQ(logLines(),
            "\r\nCleaning directory 'C:\\d\\a': ERASE.\r\n"
            "\r\nCleaning directory 'C:\\d': ERASE.\r\n");
  EXPECT_FALSE(std::filesystem::exists(system_.host("d")));
}

// A run of registry actions is written once, and before the next other
// action runs: a program started after it finds every value.
TEST_F(RunnerTest, ARunOfRegistryActionsIsWrittenOnceBeforeTheNextActionRuns) {
  // The test looks at the files behind the registry and not through the registry's own calls,
  // which could also answer from values not yet written.
  const std::filesystem::path hive = system_.folder() / "HKEY_LOCAL_MACHINE.txt";
  const std::filesystem::path lock = system_.folder() / "HKEY_LOCAL_MACHINE.lock";
  // Reads the first eight bytes of the lock file as a number in the machine's byte order, and
  // counts on it growing by one with each write of the hive. Where the file does not exist yet the
  // number stays 0.
  const auto writes = [&] {
    std::uint64_t generation = 0;
    std::ifstream(lock, std::ios::binary).read(reinterpret_cast<char*>(&generation), sizeof generation);
    return generation;
  };
  // Only the difference counts, as preparing the root may already have written the hive.
  const std::uint64_t writtenBefore = writes();
  std::string seenByTheNextAction;
  // Stands for a program started after the registry actions. It is queued after them, so its rank
  // of 170 must not be below that of AddRegAction, or it would run first and find no values.
  class ReadingAction final : public InstallerAction {
   public:
    ReadingAction(InfInstaller& runner, std::function<void()> read) : InstallerAction(runner), read_(std::move(read)) {}
    bool execute() override {
      read_();
      return true;
    }
    std::uint32_t rank() const override { return 170; }

   private:
    std::function<void()> read_;
  };
  {
    // The runner is destroyed before the writes are counted, so that a late write at its end would
    // be counted too and make the test fail.
    InfInstaller runner;
    runner.setLogFile("C:\\setup.log");
    for (int i = 0; i < 40; ++i) {
      runner.enqueue(new velinst::AddRegAction(runner, BVC::RegKey::kLocalMachine, "Software\\Brenvo\\Kit",
                                               BVC::formatString("Value%d", i), BVC::formatString("%d", i)));
    }
    runner.enqueue(new ReadingAction(runner, [&] {
      std::ifstream file(hive, std::ios::binary);
      seenByTheNextAction.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }));
    runner.runActions();
  }
  // Forty values and a single write: the actions next to each other in the queue share it. Writing
  // after each action would raise the number by up to 40.
  EXPECT_EQ(writes() - writtenBefore, 1u);
  // The last value queued is number 39, which is 0x27 and stands in the hive as dword:00000027.
  // Finding it shows that the write came after the whole group and not after a part of it.
  EXPECT_NE(seenByTheNextAction.find("\"Value39\"=dword:00000027"), std::string::npos) << seenByTheNextAction;
}

// The rule looks for ".dll", ".sys", ".vxd" or ".exe" anywhere in the path, in either case, and
// not only at its end. So "tool.exe.bak" is checked, and so is a text file in a folder named
// "lib.dll". The dot belongs to the pattern: "adll" does not match.
TEST(InstallerActionRules, VersionCheck) {
  EXPECT_FALSE(velinst::needsVersionCheck("C:\\x\\Readme.txt"));
  EXPECT_TRUE(velinst::needsVersionCheck("C:\\x\\tool.exe.bak"));
  EXPECT_TRUE(velinst::needsVersionCheck("C:\\X\\DRIVER.SYS"));
  EXPECT_TRUE(velinst::needsVersionCheck("C:\\lib.dll\\notes.txt"));
  // Each kind of image, in either case; near misses are not images.
  for (const char* image : {"a.dll", "a.sys", "a.vxd", "a.exe", "A.DLL", "A.SYS", "A.VXD", "A.EXE"}) {
    EXPECT_TRUE(velinst::needsVersionCheck(BVC::String("C:\\x\\") + image)) << image;
  }
  for (const char* other : {"a.dl", "a.sy", "a.vx", "a.ex", "a.vdx", "adll", "a.inf"}) {
    EXPECT_FALSE(velinst::needsVersionCheck(BVC::String("C:\\x\\") + other)) << other;
  }
}

}  // namespace

namespace {

// Runs the section of an INF file of C:\kit through a runner with the real platform layer.
class ParseTest : public RunnerTest {
 protected:
  // Writes the INF file and a one-letter a.sys to C:\kit, runs the given section and returns the
  // log without its banner. Each call replaces both files, so a test cannot bring its own
  // kit/a.sys. The log is not emptied between calls: a test that installs twice should look for
  // texts that only the second run can write.
  std::string install(const std::string& inf, const char* section = "Install", const char* language = "en") {
    system_.put("kit/kit.inf", inf);
    system_.put("kit/a.sys", "a");
    platform::SetCurrentWindowsDirectory("C:\\kit");
    {
      // The runner ends with this scope, so whatever it still does in its destructor is done
      // before the log is read and the current directory changes.
      InfInstaller runner;
      runner.setLogFile("C:\\setup.log");
      runner.setLanguage(language);
      runner.searchPath() = BVC::SearchPath(BVC::_Vector<BVC::String>{"C:\\kit"});
      velinst::InfProfile profile;
      runner.run(profile, "kit.inf", section);
      // Kept in the fixture because the runner is gone when the test looks at the result.
      errors_ = runner.errorReported();
    }
    // The current directory belongs to the whole process, not to the runner, so it is set back
    // after each run.
    platform::SetCurrentWindowsDirectory("C:\\");
    return logLines();
  }
  // Counts overlapping matches too, as the search goes on one character after the last match: "aa"
  // is found twice in "aaa".
  static std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  bool errors_ = false;
};

// Shared by the two language tests. Of the two files only a.sys exists in the kit; b.sys is named
// to be counted. The plain link section is joined by one for "ge" and one for "en", and the link
// of the latter points at missing.exe, which no copy entry makes.
constexpr const char* kFilesAndLinks =
    "[Version]\nBvVersion=8\n"
    "[DestinationDirs]\nDefaultDestDir=10\n"
    "[Install]\nCopyFiles=Files\nAddLink=Links\nUserExec=120,no such tool.exe\n"
    "[Files]\na.sys\nb.sys\n"
    "[Links]\na.sys,10,,,English,\n"
    "[Links.ge]\na.sys,10,,,Deutsch,\n"
    "[Links.en]\nmissing.exe,10,,,Nowhere,\n";

TEST_F(ParseTest, QueuesTheEntriesByRankAndSummarisesThem) {
  const std::string log = install(kFilesAndLinks);
  EXPECT_NE(log.find("\r\n  2 cpy, 1 lnk, 1 exe\r\n"), std::string::npos) << log;
  // The user program of rank 120 runs between the copies (110) and the links (130).
  const auto copies = log.find("Copying file(s) to destination:");
  const auto program = log.find("Executing user program 'no such tool.exe':");
  const auto links = log.find("Creating link(s) to file(s):");
  EXPECT_LT(copies, program);
  EXPECT_LT(program, links);
  EXPECT_NE(log.find("'English.lnk' to:"), std::string::npos);
  EXPECT_EQ(log.find("Deutsch"), std::string::npos);
}

// A language section adds to the plain one and does not replace it: with "ge" both the link
// Deutsch and the link English are made.
TEST_F(ParseTest, TakesTheLinksOfTheUsersLanguage) {
  const std::string log = install(kFilesAndLinks, "Install", "ge");
  EXPECT_NE(log.find("'Deutsch.lnk' to:"), std::string::npos) << log;
  EXPECT_NE(log.find("'English.lnk' to:"), std::string::npos);
  EXPECT_EQ(log.find("Nowhere"), std::string::npos);
}

// The disks 1 and 2 name the same cabinet, and each of them supplies one file. The cabinet must be
// queued once, which the summary shows as "1 cab", and its contents must serve both disks.
TEST_F(ParseTest, ACabinetNamedByTwoDisksIsExtractedOnceForBoth) {
  system_.put("kit/data.cab", velinst::StoredCabinetBytes({{"a.sys", "from the cabinet"}, {"b.sys", "b"}}));
  const std::string log = install(
      "[Version]\nBvVersion=8\n[DestinationDirs]\nDefaultDestDir=10\n[Install]\nCopyFiles=Files\n"
      "[SourceDisksNames]\n1=one,data.cab,\n2=two,data.cab,\n[SourceDisksFiles]\na.sys=1\nb.sys=2\n"
      "[Files]\na.sys\nb.sys\n");
  EXPECT_NE(log.find("\r\n  1 cab, 2 cpy\r\n"), std::string::npos) << log;
  EXPECT_EQ(count(log, "Extracting file(s) from CAB file 'C:\\kit\\data.cab'"), 1u);
  // install() also puts an a.sys with the content "a" into the kit folder, so these bytes show
  // that the copy came from the cabinet and not from the loose file.
  EXPECT_EQ(velinst_test::hostFileBytes(platform::HostPathOf("C:\\WINDOWS\\a.sys")), "from the cabinet");
  EXPECT_EQ(velinst_test::hostFileBytes(platform::HostPathOf("C:\\WINDOWS\\b.sys")), "b");
  EXPECT_FALSE(errors_);
}

// The second parse is the included one, and its own Include line is not followed again. Without
// that limit the run would go on parsing without end.
TEST_F(ParseTest, AnInfThatIncludesItselfIsParsedTwice) {
  const std::string log = install("[Version]\nBvVersion=8\n[Install]\nInclude=kit.inf\n");
  EXPECT_EQ(count(log, "Parsing INF file"), 2u) << log;
}

// A missing included file is an error of a run that goes on and ends normally.
TEST_F(ParseTest, AMissingIncludedFileIsAnErrorOfTheRun) {
  system_.put("kit/kit.inf", "[Version]\nBvVersion=8\n[DestinationDirs]\nDefaultDestDir=10\n"
                             "[Install]\nInclude=gone.inf\nCopyFiles=Files\n[Files]\na.sys\n");
  // Written by hand, as install() does not pass on what run() returns, and that value is the point
  // of this test.
  system_.put("kit/a.sys", "a");
  InfInstaller runner;
  runner.setLogFile("C:\\setup.log");
  runner.searchPath() = BVC::SearchPath(BVC::_Vector<BVC::String>{"C:\\kit"});
  velinst::InfProfile profile;
  // The result is 0 although an error was reported: a missing include does not stop the run. Only
  // errorReported() tells the two apart, so a caller has to ask for both.
  EXPECT_EQ(runner.run(profile, "kit.inf", "Install"), 0u);
  EXPECT_TRUE(runner.errorReported());
  EXPECT_NE(logLines().find("Error 101e0000: Cannot find INF file gone.inf."), std::string::npos) << logLines();
  EXPECT_TRUE(std::filesystem::exists(system_.host("WINDOWS/a.sys")));
}

// The numbers 16 and -1 lie beyond the two ends of the array. Each is reported, and its file is
// dropped from the queue, while a.sys, which names no disk, is still copied: one copy is left of
// three files.
TEST_F(ParseTest, RefusesDiskNumbersBeyondTheDiskArray) {
  const std::string log = install(
      "[Version]\nBvVersion=8\n[DestinationDirs]\nDefaultDestDir=10\n[Install]\nCopyFiles=Files\n"
      "[SourceDisksFiles]\nb.sys=16\nc.sys=-1\n[Files]\na.sys\nb.sys\nc.sys\n");
  EXPECT_EQ(count(log, "Error 10060000"), 2u) << log;
  EXPECT_NE(log.find("  1 cpy\r\n"), std::string::npos);
  EXPECT_TRUE(errors_);
}

// The products under the maker's key list their files, and those of a product other than the INF
// file's own StringProd are protected. All files listed by Other are logged as protected, also
// b.dll, which this INF file does not name. Skipping the deletion is the intended outcome and not
// an error of the run.
TEST_F(ParseTest, KeepsWhatAnotherInstalledProductStillUses) {
  {
    // The key lives in a block of its own, so it is closed before the run reads the products.
    BVC::RegKey other(&BVC::RegKey::root(BVC::RegKey::kMakerKey), "Products\\Other");
    ASSERT_TRUE(other.open(true));
    BVC::RegValue(other, "Files").setString("a.dll,b.dll");
    BVC::RegValue(other, "Version").setString("2.1");
  }
  system_.put("WINDOWS/a.dll", "a");
  const std::string log = install(
      "[Version]\nBvVersion=8\n[Strings]\nStringProd=\"Kit\"\n[DestinationDirs]\nDefaultDestDir=10\n"
      "[Install]\nDelFiles=Files\n[Files]\na.dll\n");
  EXPECT_NE(log.find("\r\n  Other - Version 2.1\r\n  Protected file: 'a.dll'\r\n  Protected file: 'b.dll'\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("(File protected, used by other installation!)"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(system_.host("WINDOWS/a.dll")));
  EXPECT_FALSE(errors_);
}

// The registry nodes of the modules and drivers another product lists are
// kept; the INF file's own product protects nothing of its own.
TEST_F(ParseTest, KeepsTheRegistryNodesAnotherProductStillUsesButNotItsOwn) {
  // The lambda returns nothing, which is what lets it use ASSERT_TRUE. A failure there leaves only
  // the lambda, and the test itself goes on.
  const auto product = [](const char* name, const char* files, const char* modules, const char* drivers) {
    BVC::RegKey key(&BVC::RegKey::root(BVC::RegKey::kMakerKey), BVC::String("Products\\") + name);
    ASSERT_TRUE(key.open(true));
    BVC::RegValue(key, "Files").setString(files);
    BVC::RegValue(key, "Modules").setString(modules);
    BVC::RegValue(key, "Drivers").setString(drivers);
  };
  product("Other", "x.dll", "ModA", "DrvB");
  // Named like StringProd below, so its entries protect nothing: a.dll and the node ModK must both
  // be deleted although they are listed here.
  product("Kit", "a.dll", "ModK", "DrvK");
  // The nodes are created so that keeping and deleting can be told apart afterwards; a node that
  // was missing from the start would pass for a deleted one.
  for (const char* node : {"Modules\\ModA", "Drivers\\DrvB", "Modules\\ModK"}) {
    BVC::RegKey key(&BVC::RegKey::root(BVC::RegKey::kMakerKey), node);
    ASSERT_TRUE(key.open(true));
  }
  system_.put("WINDOWS/a.dll", "a");
  const std::string log = install(
      "[Version]\nBvVersion=8\n[Strings]\nStringProd=\"Kit\"\n[DestinationDirs]\nDefaultDestDir=10\n"
      "[Install]\nDelFiles=Files\nDelReg=Nodes\n[Files]\na.dll\n"
      "[Nodes]\nHKLM,SOFTWARE\\Brenvo\\Modules\\ModA\nHKLM,SOFTWARE\\Brenvo\\Drivers\\DrvB\n"
      "HKLM,SOFTWARE\\Brenvo\\Modules\\ModK\n");
  EXPECT_NE(log.find("  Protected file: 'x.dll'\r\n"
                     "  Protected node: 'SOFTWARE\\Brenvo\\Modules\\ModA'\r\n"
                     "  Protected node: 'SOFTWARE\\Brenvo\\Drivers\\DrvB'\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Protected file: 'a.dll'"), std::string::npos);
  // With the closing quote the search matches the way the protected nodes are printed above. The
  // bare name could also turn up where the log tells of the deletion.
  EXPECT_EQ(log.find("ModK'"), std::string::npos);
  EXPECT_EQ(count(log, "(Key protected, used by other installation!)"), 2u);
  // Looks up a node below the maker's key by its path. The INF file names the same nodes in full,
  // as HKLM,SOFTWARE\Brenvo and the path.
  const auto exists = [](const char* node) {
    return BVC::RegKey(&BVC::RegKey::root(BVC::RegKey::kMakerKey), node).exists();
  };
  EXPECT_TRUE(exists("Modules\\ModA"));
  EXPECT_TRUE(exists("Drivers\\DrvB"));
  EXPECT_FALSE(exists("Modules\\ModK"));
  EXPECT_FALSE(std::filesystem::exists(system_.host("WINDOWS/a.dll")));
}

// The ".nt" variant of the start section replaces it; the start section's
// services are deleted from both its ".services" and ".nt.services".
TEST_F(ParseTest, TheNtVariantOfTheStartSectionAndItsServices) {
  // Only a.sys from [Nt] is copied. The name b.sys must not appear in the log at all, so [Install]
  // is not read next to its ".nt" variant, unlike the link sections, where the plain one and the
  // language's are both used.
  const std::string nt = install(
      "[Version]\nBvVersion=8\n[DestinationDirs]\nDefaultDestDir=10\n"
      "[Install]\nCopyFiles=Plain\n[Install.nt]\nCopyFiles=Nt\n[Plain]\nb.sys\n[Nt]\na.sys\n");
  EXPECT_NE(nt.find("  1 cpy\r\n"), std::string::npos) << nt;
  EXPECT_NE(nt.find("  C:\\WINDOWS\\a.sys\r\n"), std::string::npos);
  EXPECT_EQ(nt.find("b.sys"), std::string::npos);

  // Here [Install] has no ".nt" variant itself, only its service sections have one. The copy list
  // "None" names a section the INF file does not contain, so nothing is counted but the two
  // services.
  const std::string services = install(
      "[Version]\nBvVersion=8\n[Install]\nCopyFiles=None\n"
      "[Install.services]\nDelService=svcplain\n[Install.nt.services]\nDelService=svcnt\n");
  EXPECT_NE(services.find("  2 svc-\r\n"), std::string::npos) << services;
  EXPECT_NE(services.find("\r\nDeleting service(s):\r\n  \"svcplain\"\r\n"), std::string::npos) << services;
  EXPECT_NE(services.find("  \"svcnt\"\r\n"), std::string::npos);
}

// A link points at the copied file in its destination folder and is named
// after its link name; a link whose target no copy makes is left out.
TEST_F(ParseTest, ALinkPointsAtItsCopiedFile) {
  // The destination "10,Tools" is the folder Tools below C:\WINDOWS, and the link must point there
  // and not at the kit's copy. The link file is put together from three fields of its line: the
  // folder C:\Menu, the subfolder Kit and the name "Kit tool".
  const std::string log = install(
      "[Version]\nBvVersion=8\n[DestinationDirs]\nFiles=10,Tools\n"
      "[Install]\nCopyFiles=Files\nAddLink=Links\n[Files]\na.sys\n"
      "[Links]\na.sys,C:\\Menu,Kit,-x,Kit tool,The kit tool\nmissing.exe,C:\\Menu,,,Nowhere,\n");
  EXPECT_NE(log.find("\r\nCreating link(s) to file(s):\r\n  'Kit tool.lnk' to:\r\n    C:\\WINDOWS\\Tools\\a.sys\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("  1 cpy, 1 lnk\r\n"), std::string::npos) << log;
  EXPECT_TRUE(std::filesystem::exists(system_.host("Menu/Kit/Kit tool.lnk")));
  EXPECT_FALSE(std::filesystem::exists(system_.host("Menu/Nowhere.lnk")));
}

// A run in a folder its caller keeps takes that folder as its own: what lies
// there is found, the folder stays, and TEMP is left as it was.
TEST_F(ParseTest, ARunInTheCallersFolderFindsWhatLiesThereAndLeavesTempAsItWas) {
  system_.put("kit/kit.inf", "[Version]\nBvVersion=8\n[Install]\nInclude=extra.inf\n");
  // Lies only in the caller's folder and not in C:\kit, the one folder of the search path, so
  // finding it proves that the run looks in its own folder as well.
  system_.put("keep/extra.inf", "[Version]\nBvVersion=8\n[Install]\n");
  const auto temp = std::filesystem::path(platform::HostPathOf(platform::TempPath()));
  // Listing a folder that does not exist would throw, so TEMP is created before its entries are
  // first read.
  std::filesystem::create_directories(temp);
  const auto entries = [&temp] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp)) names.push_back(entry.path().filename());
    return names;
  };
  const std::vector<std::string> before = entries();
  platform::SetCurrentWindowsDirectory("C:\\kit");
  {
    // The runner is destroyed before the folders are looked at: both the kept folder and the
    // unchanged TEMP must hold after its clean-up, too.
    InfInstaller runner;
    runner.setLogFile("C:\\setup.log");
    runner.searchPath() = BVC::SearchPath(BVC::_Vector<BVC::String>{"C:\\kit"});
    velinst::InfProfile profile;
    EXPECT_EQ(runner.runIn("C:\\keep", profile, "kit.inf", "Install"), 0u);
    EXPECT_FALSE(runner.errorReported()) << logLines();
  }
  platform::SetCurrentWindowsDirectory("C:\\");
  EXPECT_NE(logLines().find("Parsing INF file 'C:\\keep\\extra.inf'"), std::string::npos) << logLines();
  EXPECT_TRUE(std::filesystem::is_directory(system_.host("keep")));
  EXPECT_EQ(entries(), before);
}

// The platform layer learns whether the run installs or uninstalls, by the
// start section in any case, and is finished once the run is done.
TEST_F(ParseTest, ARunTellsItsPlatformLayerTheModeAndFinishesIt) {
  system_.put("kit/kit.inf",
              "[Version]\nBvVersion=8\n[Install]\nx=1\n[UninstallDriver]\nx=1\n[DefaultUNINSTALL]\nx=1\n");
  // The word is found at the beginning and at the end of a section's name, and in capitals, so the
  // mode depends neither on its place nor on its case.
  const struct {
    const char* section;
    std::uint32_t mode;
  } cases[] = {{"Install", velinst::kInstallModeInstall},
               {"UninstallDriver", velinst::kInstallModeUninstall},
               {"DefaultUNINSTALL", velinst::kInstallModeUninstall}};
  for (const auto& c : cases) {
    auto runner = scriptedRunner();
    runner->searchPath() = BVC::SearchPath(BVC::_Vector<BVC::String>{"C:\\kit"});
    velinst::InfProfile profile;
    EXPECT_EQ(runner->run(profile, "kit.inf", c.section), 0u) << c.section << logLines();
    // The cast is to a reference and throws if the runner holds another platform layer. The object
    // belongs to the runner, so it is looked at while the runner exists.
    const auto& imp = dynamic_cast<const ScriptedImp&>(runner->imp());
    EXPECT_EQ(imp.installMode(), c.mode) << c.section;
    EXPECT_EQ(imp.finishes(), 1) << c.section;
  }
}

TEST_F(ParseTest, AMissingInfWhoseCabinetIsMissingTooIsReportedOnce) {
  {
    // The runner gets no search path, and neither gone.inf nor gone.cab is created. Unlike a
    // missing include, which leaves the result at 0, a missing start file becomes the result of
    // run().
    InfInstaller runner;
    runner.setLogFile("C:\\setup.log");
    velinst::InfProfile profile;
    // Without its start file the run did nothing: that is its result.
    EXPECT_EQ(runner.run(profile, "gone.inf", "Install"), 0x101e0000u);
    EXPECT_TRUE(runner.errorReported());
  }
  const std::string missing = logLines();
  EXPECT_NE(missing.find("Cannot find CAB file"), std::string::npos) << missing;
  // Looked for in the run's own folder, as no kit folder holds it.
  EXPECT_NE(missing.find("Cannot find CAB file 'C:\\WINDOWS\\TEMP\\BV_"), std::string::npos) << missing;
  // The name of the run's own folder goes on after "BV_" in a way the test does not fix, so the
  // beginning and the end of the path are checked separately. The cabinet looked for has the INF
  // file's name with the ending ".cab".
  EXPECT_NE(missing.find("\\gone.cab'."), std::string::npos) << missing;
  EXPECT_NE(missing.find("Error 101e0000: Cannot find INF file gone.inf."), std::string::npos) << missing;
}

}  // namespace
