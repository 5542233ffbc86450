// The removal passes over the install log's records.
#include "removal.h"

#include "file_removal.h"
#include "platform/message_box.h"
#include "platform/profile_strings.h"
#include "platform/registry.h"
#include "platform/shell_execute.h"
#include "retrax/uiext.h"
#include "own_strings.h"
#include "utf16_text.h"

namespace retrax {
namespace {

constexpr platform::RegHive kRoots[] = {platform::RegHive::ClassesRoot, platform::RegHive::CurrentUser,
                                        platform::RegHive::LocalMachine, platform::RegHive::Users};

void showLine(UninstallState& state, int item, const UiText& text) {
  // With no text to show, the line keeps what it had.
  if (const std::optional<std::u16string> shown = state.texts.text(text)) state.windows.setProgressLine(item, *shown);
}

void showWarning(const std::u16string& text) {
  platform::ShowMessageBox({"Uninstall", narrowText(text), platform::MbIcon::Warning, platform::MbButtons::Ok, true});
}

// Walks the records from the start; visit returns false to stop the pass.
// False when a record is damaged: the pass ends there, with the warning.
template <typename Visit>
bool forEachRecord(UninstallState& state, Visit visit) {
  InstallLogRecords records(state.log, state.recordsStart);
  InstallLogRecord record;
  for (LogRead read; (read = records.next(record)) != LogRead::End;) {
    if (read == LogRead::Damaged) {
      showWarning(u"Invalid installation log.");
      return false;
    }
    if (!visit(record)) return true;
  }
  return true;
}

// Two outcomes come back separately: false means a damaged log, while failed means a program did
// not succeed. The caller must test both, because a pass that its visitor stops still returns
// true.
bool runCustomUninstalls(UninstallState& state, bool& failed) {
  return forEachRecord(state, [&](const InstallLogRecord& record) {
    if (record.type != RecordCustomRun) return true;
    const std::optional<uint32_t> exitCode = platform::RunProgramAndWait(
        narrowText(record.program), narrowText(record.parameters), state.variables.lookupNarrow("SEL_DESTPATH"));
    // An empty optional does not equal 0u, so a missing exit code counts as a failure just like a
    // nonzero one.
    if (exitCode == 0u) return true;
    // The text of this box always comes from the program's strings.
    showWarning(state.texts.loadStringText(kStringCustomRunFailed));
    failed = true;
    return false;
  });
}

bool isServer(std::u16string_view path) {
  const std::u16string lower = asciiLower(path);
  return lower.find(u".ocx") != std::u16string::npos || lower.find(u".dll") != std::u16string::npos;
}

void removeRegistryValue(const InstallLogRecord& record) {
  // The root is a signed byte taken from the log, so both ends are checked before it indexes
  // kRoots; 2, for example, selects LocalMachine.
  if (record.registryRoot < 0 || record.registryRoot > 3) return;
  const platform::RegHive hive = kRoots[record.registryRoot];
  const std::string key = narrowText(record.keyPath);
  platform::Registry& registry = platform::GetRegistry();
  if (registry.OpenKey(hive, key) != platform::RegResult::Ok) return;
  registry.DeleteValue(hive, key, narrowText(record.valueName));
  platform::RegKeyInfo info;
  // The key goes only when no values or subkeys are left in it, so anything else stored there
  // survives. Parent keys are not looked at.
  if (registry.QueryKeyInfo(hive, key, info) == platform::RegResult::Ok && info.sub_key_count == 0 &&
      info.value_count == 0) {
    registry.DeleteKey(hive, key, false);
  }
}

void removeIniEntry(const UninstallState& state, const InstallLogRecord& record) {
  static constexpr const char* kBaseVariables[] = {"SEL_DESTPATH", "WINDIR", "WINSYSDIR"};
  if (record.iniBase > 3) return;
  // The array follows the order of iniBase: 1 looks up WINDIR. For 3 the base stays empty because
  // iniFile is already a full path.
  const std::string base = record.iniBase < 3 ? state.variables.lookupNarrow(kBaseVariables[record.iniBase]) : "";
  platform::WriteProfileString(base + narrowText(record.iniFile), narrowText(record.iniSection),
                               narrowText(record.iniKey), std::nullopt);
}

void removeFile(UninstallState& state, const InstallLogRecord& record) {
  const bool system = record.type == RecordSystemFile;
  showLine(state, kItemLine1, system ? ui_text::kSystemFile : ui_text::kRemovingFile);
  state.windows.setProgressLine(kItemLine2, record.path);
  // This has to precede the removal, since unregisterServer loads the library from this very file.
  if (isServer(record.path) && state.header.unregistrationAllowed()) unregisterServer(record.path);
  if (system) {
    deleteSystemFile(state, record.path);
  } else {
    deleteOrScheduleFile(state, record.path);
  }
}

bool removeFilesAndEntries(UninstallState& state, uint32_t& handled) {
  return forEachRecord(state, [&](const InstallLogRecord& record) {
    state.windows.setProgressPosition(progressPosition(handled, state.recordCount));
    switch (record.type) {
      case RecordFile:
      case RecordSystemFile:
        removeFile(state, record);
        break;
      case RecordRegistryValue:
        showLine(state, kItemLine1, ui_text::kRegEntry);
        state.windows.setProgressLine(kItemLine2, u"");
        removeRegistryValue(record);
        break;
      case RecordIniEntry:
        showLine(state, kItemLine1, ui_text::kIniEntry);
        state.windows.setProgressLine(kItemLine2, u"");
        removeIniEntry(state, record);
        break;
      default:
        // Returns before the count, so handled covers only the record types worked on in this
        // pass.
        return true;
    }
    ++handled;
    state.windows.setProgressPosition(progressPosition(handled, state.recordCount));
    return true;
  });
}

// Runs as a pass of its own after the files, because a folder can be removed at once only when it
// is empty. Folders are taken in log order, and one that cannot be removed does not stop the pass.
bool removeDirectories(UninstallState& state) {
  return forEachRecord(state, [&](const InstallLogRecord& record) {
    if (record.type != RecordDirectory) return true;
    showLine(state, kItemLine1, ui_text::kDirectory);
    state.windows.setProgressLine(kItemLine2, record.path);
    deleteOrScheduleFile(state, record.path);
    return true;
  });
}

void deleteUninstallKey(UninstallState& state) {
  showLine(state, kItemLine1, ui_text::kUninstallKey);
  // Without a name the path would end at kUninstallKey and its backslash, naming no single
  // application.
  if (state.productName.empty()) return;
  platform::GetRegistry().DeleteKey(platform::RegHive::LocalMachine,
                                    std::string(kUninstallKey) + "\\" + narrowText(state.productName), false);
}

}  // namespace

int progressPosition(uint32_t handled, uint32_t count) {
  // Multiplied in 64 bits, since 100 * handled would overflow 32 bits from 42949673 on. The
  // division rounds down: 3 of 8 gives 37. A count of 0 gives 0 instead of dividing by it.
  return count == 0 ? 0 : static_cast<int>(uint64_t{100} * handled / count);
}

int removeFromLog(UninstallState& state) {
  state.windows.showProgress(true);
  state.extension.enterState(PKRX_STATE_REMOVAL_BEGINS);
  bool customRunFailed = false;
  uint32_t handled = 0;
  // The order matters: custom programs run while the application's files are still in place, and
  // || skips the remaining passes once one fails.
  if (!runCustomUninstalls(state, customRunFailed) || customRunFailed ||
      !removeFilesAndEntries(state, handled) || !removeDirectories(state)) {
    // Leaving here keeps the uninstall key, so the application's entry outlasts a stopped removal.
    state.removalStopped = true;
    return 0;
  }
  deleteUninstallKey(state);
  state.windows.showProgress(false);
  state.extension.enterState(PKRX_STATE_REMOVAL_DONE);
  return 1;
}

}  // namespace retrax
