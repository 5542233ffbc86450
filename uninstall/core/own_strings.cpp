// The program's own English strings.
#include "own_strings.h"

namespace retrax {
namespace {

// Keeps a constant table that pairs ids with English texts, in which ownString looks up an id. The
// texts are views of string literals, which last as long as the program, so a returned view needs
// no copy and no owner. Id 42 yields the same marker constant that language libraries are held to.
struct OwnString {
  uint32_t id;
  std::u16string_view text;
};

// Ids 3 and 5 carry the maker's contact data, which the program never reads.
constexpr OwnString kOwnStrings[] = {
    {kStringLanguageName, u"English(English)"},
    {kStringMarker, kLanguageLibraryMarker},
    {kStringYes, u"&Yes"},
    {kStringNo, u"&No"},
    {10001, u"Strings for Retrax"},
    {kStringConfirm, u"Do you really want to remove the selected application from your computer ?"},
    {kStringAborted, u"Uninstall has been aborted. Only parts of the application could be removed."},
    {kStringCustomRunFailed, u"Custom uninstall run failed. Packrun will stop application removal."},
    {kStringSuccess, u"Uninstall has successfully removed the selected application."},
    {kStringRestartTopic, u"Restart"},
    {kStringRestart1, u"These files could not be removed because currently they are in use:"},
    {kStringRestart2, u"Your system has to be restarted to remove these locked files."},
    {kStringRestart3, u"Do you want to restart now ?"},
    {kStringRemovingApplication, u"Removing application"},
};

}  // namespace

std::optional<std::u16string_view> ownString(uint32_t id) {
  // A plain search in table order; an id without an entry, such as 3 or 5, gives nullopt.
  for (const OwnString& entry : kOwnStrings) {
    if (entry.id == id) return entry.text;
  }
  return std::nullopt;
}

}  // namespace retrax
