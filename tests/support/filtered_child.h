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

} // namespace torvik_test
