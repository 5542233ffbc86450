// The library's message boxes, on the platform's message-box service. Texts
// are formatted printf-style into fixed buffers; a longer text is cut to
// the buffer. Each returns the button the user chose (kIdOk, kIdCancel,
// kIdYes, kIdNo).
#pragma once

#include <bvc/error_code.h>
#include <bvc/string.h>

#include <cstdint>

namespace BVC {

// Buttons.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Box types: the Windows MB_ bits the library uses.
inline constexpr std::uint32_t kMbOk = 0x0;
inline constexpr std::uint32_t kMbOkCancel = 0x1;
inline constexpr std::uint32_t kMbYesNo = 0x4;
inline constexpr std::uint32_t kMbIconError = 0x10;
inline constexpr std::uint32_t kMbIconQuestion = 0x20;
inline constexpr std::uint32_t kMbIconWarning = 0x30;
inline constexpr std::uint32_t kMbIconInformation = 0x40;
inline constexpr std::uint32_t kMbTaskModal = 0x2000;

// Text buffers of the two families.
inline constexpr std::size_t kDefaultBoxTextBytes = 4096;
inline constexpr std::size_t kTaskBoxTextBytes = 1024;

// Without a main window: the caption, or the default caption when null.
int defaultMessage(const char* caption, const char* format, ...);   // OK
int defaultQuestion(const char* caption, const char* format, ...);  // question, Yes/No
int defaultWarning(const char* caption, const char* format, ...);   // warning, OK/Cancel

// Task-modal boxes; owner is the window a box belongs to (null: none). The
// common form takes any of the types above.
int messageBox(const char* caption, const char* text, const void* owner, std::uint32_t type);
int showInfoF(const char* caption, const char* format, ...);
int showInfoBox(const String& text, const String& caption, const void* owner = nullptr);
int showErrorF(const char* caption, const char* format, ...);
int showErrorBox(const String& text, const String& caption, const void* owner = nullptr);
int showWarningF(const char* caption, const char* format, ...);
int showWarningBox(const String& text, const String& caption, const void* owner = nullptr);
int askOkCancelF(const char* caption, const char* format, ...);
int askOkCancelBox(const String& text, const String& caption, const void* owner = nullptr);
int askYesNoF(const char* caption, const char* format, ...);
int askYesNo(const String& text, const String& caption, const void* owner = nullptr);

// "<text>.\nERROR = <code>('<error text>')." with a warning icon; this
// library keeps no error texts, so the error text is empty.
int showErrorCode(ErrorCode code, const char* caption, const char* format, ...);

// The application title, empty at start; setting it also makes it the
// default caption, which is "Brenvo Software" until set.
String appTitle();
void setAppTitle(const String& title);
void setDefaultCaption(const char* text);
String defaultCaption();

}  // namespace BVC
