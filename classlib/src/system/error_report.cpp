// The last error report of the process.
#include <bvc/error_report.h>

#include <mutex>

namespace BVC {
namespace {

std::mutex g_report_mutex;
ErrorReport g_last_report;

}  // namespace

void reportError(ErrorCode code, const char* text, const char* source, int line) {
  std::lock_guard lock(g_report_mutex);
  g_last_report = {code, text != nullptr ? text : "", source != nullptr ? source : "", line};
}

ErrorReport lastErrorReport() {
  std::lock_guard lock(g_report_mutex);
  return g_last_report;
}

}  // namespace BVC
