// The reset of every unit of the core.
#include "core/program/core_reset.h"

#include "core/base/controller_status.h"
#include "core/base/ext_messages.h"
#include "core/base/file_names.h"
#include "core/base/ms_clock.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/session_log.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/base/texts/language_files.h"
#include "core/commands/command_progress.h"
#include "core/commands/command_sequencer.h"
#include "core/commands/param_sync.h"
#include "core/link/controller_caps.h"
#include "core/link/key_queue.h"
#include "core/link/offline_gate.h"
#include "core/link/reply_parser.h"
#include "core/link/serial_link.h"
#include "core/link/signal_assignments.h"
#include "core/params/key_files.h"
#include "core/params/macro_file.h"
#include "core/params/oem_mode.h"
#include "core/params/param_files.h"
#include "core/params/registry_settings.h"
#include "core/params/speed_limits.h"
#include "core/params/units.h"
#include "core/program/dispatcher.h"
#include "core/program/file_hand_over.h"
#include "core/program/program_flags.h"
#include "core/program/program_options.h"
#include "core/program/system_tick.h"
#include "core/seams/job_control.h"
#include "core/seams/main_view.h"
#include "core/seams/mode_control.h"
#include "core/seams/progress_window.h"
#include "core/seams/ui_texts.h"
#include "core/seams/windows.h"

namespace {

void ResetSeams() {
  SetJobControl(nullptr);
  SetModeControl(nullptr);
  SetWindows(nullptr);
  gPositionWindowOpen = 0;
  gFileListShown = 0;
  SetMainView(nullptr);
  RecordingView().Clear();
  SetProgressWindows(nullptr);
  RecordingProgressWindows().Clear();
  SetUiTextSource(nullptr);
}

void ResetCore(bool texts) {
  ResetSeams();
  // base
  ResetMsClock();
  ResetProgramFileNames();
  ResetProtocolTrace();
  ResetSessionLog();
  ResetParamTable();
  ResetExtMessages();
  ResetStateStack();
  ResetStateRequests();
  ResetControllerStatus();
  // The two branches differ only here: with false the language choice is reset, while the text
  // tables keep whatever was loaded into them.
  if (texts) {
    ResetLanguageTexts();
  } else {
    ResetLanguageChoice();
  }
  // link
  ResetSerialLink();
  ResetOfflineGate();
  ResetReplyParser();
  ResetKeyQueue();
  ResetControllerCaps();
  ResetSignalAssignments();
  // params
  ResetParamFiles();
  ResetKeyBindings();
  ResetMacroFile();
  ResetSpeedLimits();
  ResetUnits();
  ResetRegistrySettings();
  ResetOEMMode();
  // commands
  ResetCommandSequencer();
  ResetCommandProgress();
  ResetParamSync();
  // program
  ResetDispatcher();
  ResetSystemTick();
  ResetProgramOptions();
  ResetProgramFlags();
  // With the remembered stamp back at 0, a transfer file that still exists counts as changed and
  // is loaded again by the next active poll.
  ResetFileHandOver();
}

}  // namespace

// Registered state steps are gone afterwards too. A caller that wants a mode to run must register
// its step again, since the dispatcher pops a state that has none.
void ResetCoreState() { ResetCore(true); }

void ResetCoreStateKeepingTexts() { ResetCore(false); }
