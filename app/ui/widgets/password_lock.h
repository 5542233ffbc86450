// The password lock on the parameter dialog, the editor and the tool
// buttons (parameters PWAK on, PWDA minutes of validity, PWNO the operator's
// password): whether a guarded command may pass without asking, and whether
// a typed password opens the lock. The asking window and CheckPassword are in
// ui/widgets/password_panel.h.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int32_t kPasswordCount = 5;
// The built-in passwords; entry 0 is the master password, always accepted.
extern const char* const gPasswordTable[kPasswordCount];

// gMsClock when a password was last accepted; 0 when none is.
extern int32_t gPasswordAcceptedAt;

// True when a guarded command may go on without asking: the lock is off, or
// a password was accepted less than PWDA minutes ago on the millisecond
// clock (counted across its wrap).
bool PasswordLockOpen();
// The text typed into the password window: accepted when it is exactly the
// operator's password (entry PWNO) or the master password. Accepting stores
// the time; a refusal locks again at once.
bool TakePasswordEntry(std::string_view text);

// No password accepted (program start, tests).
void ResetPasswordLock();
