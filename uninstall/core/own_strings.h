// The program's own string table (English), which a language library
// replaces: the same ids, looked up by loadStringText.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace retrax {

inline constexpr uint32_t kStringLanguageName = 1;
inline constexpr uint32_t kStringMarker = 42;
inline constexpr uint32_t kStringYes = 95;
inline constexpr uint32_t kStringNo = 96;
inline constexpr uint32_t kStringConfirm = 10002;
inline constexpr uint32_t kStringAborted = 10003;  // not shown by the program
inline constexpr uint32_t kStringCustomRunFailed = 10004;
inline constexpr uint32_t kStringSuccess = 10006;
inline constexpr uint32_t kStringRestartTopic = 10007;
inline constexpr uint32_t kStringRestart1 = 10008;
inline constexpr uint32_t kStringRestart2 = 10009;
inline constexpr uint32_t kStringRestart3 = 10010;
inline constexpr uint32_t kStringRemovingApplication = 10011;

// What string 42 of an accepted language library begins with (case matters).
inline constexpr std::u16string_view kLanguageLibraryMarker = u"PACKRUN LANGUAGE DLL";

// The text of an id in the program's own table.
std::optional<std::u16string_view> ownString(uint32_t id);

}  // namespace retrax
