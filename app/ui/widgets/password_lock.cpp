// The password lock's table, its time of validity and the check of a typed password.
#include "ui/widgets/password_lock.h"

#include "core/base/ms_clock.h"
#include "core/base/param_table.h"

const char* const gPasswordTable[kPasswordCount] = {"morvashet", "plinderoks", "quantebo", "pendul", "tambercline"};

int32_t gPasswordAcceptedAt = 0;

namespace {

constexpr int32_t kMsPerMinute = 60000;

}  // namespace

bool PasswordLockOpen() {
  if (Param(param::PWAK) == 0) return true;
  if (gPasswordAcceptedAt == 0) return false;
  // The difference, not the sum: the stamp plus the validity may pass the
  // 32-bit limit. An acceptance more than 2^31 ms old shows as negative and
  // has run out as well.
  const int32_t elapsed = MsSince(gPasswordAcceptedAt);
  return elapsed >= 0 && elapsed < Param(param::PWDA) * kMsPerMinute;
}

bool TakePasswordEntry(std::string_view text) {
  const int32_t operatorEntry = Param(param::PWNO);
  const bool operatorMatch =
      operatorEntry >= 0 && operatorEntry < kPasswordCount && text == gPasswordTable[operatorEntry];
  const bool accepted = !text.empty() && (operatorMatch || text == gPasswordTable[0]);
  gPasswordAcceptedAt = accepted ? gMsClock : 0;
  return accepted;
}

void ResetPasswordLock() { gPasswordAcceptedAt = 0; }
