// A Windows system of a fuzz target's own, made once per process: a root
// under TMPDIR, removed at exit, with drive C in the standard layout and
// message boxes that are answered at once; a registry store in the root for
// the targets whose runs read or write the hives. Where any of it cannot be
// made the target aborts: a run on a half-made system finds nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace fuzz_support {

enum class Registry { kNone, kInTheRoot };

// Makes the root <TMPDIR>/<prefix>XXXXXX and the system in it; the current
// folder is then C:\.
void StartWindowsSystem(const std::string& prefix, Registry registry);
// The root's host folder.
const std::filesystem::path& WindowsSystemRoot();
// The message boxes of the system, to be cleared between two inputs.
platform::ScriptedMessageBoxes& WindowsSystemBoxes();

// The bytes as a program's words after its name, separated by NUL bytes as
// the system hands them over; no bytes, no words after the name.
std::vector<std::string> CommandWords(const std::string& program, const std::uint8_t* data, std::size_t size);
// The words as the argv a program's entry takes; valid while the words are.
std::vector<const char*> ArgvOf(const std::vector<std::string>& words);

}  // namespace fuzz_support
