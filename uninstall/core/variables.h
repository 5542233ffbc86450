// The uninstaller's variables: named folder paths that the install log's
// records and the extension library refer to (WINDIR, SEL_DESTPATH, ...).
#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <string_view>

namespace retrax {

inline constexpr std::size_t kMaxVariableName = 29;   // 8-bit characters
inline constexpr std::size_t kMaxVariableValue = 259; // UTF-16 characters

class UninstallVariables {
 public:
  // Sets or replaces a value (names and values longer than the limits are
  // cut); 0 when a pointer is missing, else 1, as the extension sees it.
  int32_t setVariable(const char* name, const char16_t* value);
  void setVariable(std::string_view name, std::u16string_view value);
  // The value of a name (case matters), an empty text when unknown. The
  // pointer stays valid while this object lives; a later set of the same
  // name changes the text it points at.
  const char16_t* lookupVariable(std::string_view name) const;
  // The same value in the 8-bit character set.
  std::string lookupNarrow(std::string_view name) const;

 private:
  struct Node {
    char name[kMaxVariableName + 1] = {};
    char16_t value[kMaxVariableValue + 1] = {};
    char narrow[kMaxVariableValue + 1] = {};
  };
  // The node of a name in either list constness; nullptr when unknown.
  template <typename Nodes>
  static auto* find(Nodes& nodes, std::string_view name);

  mutable std::mutex mutex_;
  std::list<Node> nodes_;  // a new name goes in front
};

// Fills the folder variables from the Windows system: every folder value
// ends with a backslash; a folder that cannot be had gets an empty text;
// MSOFFICEDIR is set only when one of the Office keys names it.
void fillVariables(UninstallVariables& variables);

}  // namespace retrax
