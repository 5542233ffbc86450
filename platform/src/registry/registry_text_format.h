// The text form of a hive file: readable, every byte of names and data kept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "registry/registry_tree.h"

namespace platform::registry_detail {

std::string FormatHive(const RegTreeKey& root, std::string_view hive_name);

// Reads a hive file's text into root (which starts empty). Lines that cannot
// be read are skipped and listed in problems (file left empty); so are the
// values under a key line that cannot be read.
void ParseHive(std::string_view text, RegTreeKey& root, std::vector<RegFileProblem>& problems);

}  // namespace platform::registry_detail
