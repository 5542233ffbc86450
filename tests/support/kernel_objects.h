// The named kernel objects (mutexes, events, semaphores, file mappings,
// process claims) that the suite's programs leave in the system's shared
// memory, /dev/shm, when they end without their closes: killed, crashed or
// ended by the fatal end. Every object of a Windows root's programs bears the
// root's prefix (platform/include/platform/named_objects.h), so a test finds
// and removes those of the roots it made, never another run's.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace torvik_test {

// The prefix the platform gives the objects of the programs whose Windows
// root is that folder: "torvik-<user id>-<16 hex digits of the folder's real
// path>"; empty for a folder that does not exist. A program on the folder
// held by this prefix is pinned by the platform's tests.
std::string ObjectNamespaceOfRoot(const std::filesystem::path& root);
// The names in /dev/shm of the objects with the prefix.
std::vector<std::string> KernelObjectsOf(std::string_view name_space);
// Removes the objects of the prefixes from /dev/shm; what a live process
// holds stays its own until it lets go, only the name is gone.
void RemoveKernelObjectsOf(const std::vector<std::string>& name_spaces);

}  // namespace torvik_test
