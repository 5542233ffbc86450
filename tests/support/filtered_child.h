// A check run in a forked child whose system calls answer as a kernel or a
// file system without some feature would: tests of the fallbacks a program
// takes where the host lacks what the usual path needs.
#pragma once

#include <linux/filter.h>

#include <functional>
#include <initializer_list>

namespace torvik_test {

// Runs check in a forked child under a seccomp filter made of the rules
// given, which see the system call's number loaded; any other architecture
// kills the child. True when the filter was set and the check held there.
bool HoldsUnderSystemCallRules(std::initializer_list<sock_filter> rules,
                               const std::function<bool()> &check);

// The same where no entry can be renamed nor linked (EIO): no file can be
// put in place anew, so every save and replacing write fails and leaves the
// old file, while appends, reads and removals still work. A check written
// with gtest's assertions returns !::testing::Test::HasFailure(); the
// child's failures are printed with the test's output.
bool HoldsWithoutRenames(const std::function<bool()> &check);

} // namespace torvik_test
