// The message boxes on the platform's service: formatting into fixed
// buffers, the box types, the title and the default caption.
#include <bvc/message_boxes.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <mutex>

#include "platform/message_box.h"

namespace BVC {
namespace {

std::mutex g_title_mutex;
struct Titles {
  String app_title;
  String default_caption = "Brenvo Software";
};
// Made on first use and never destroyed: the driver library shows boxes from
// its load, before the initialisers of namespace-scope objects run, and from
// its detach at the process's end, after their destructors.
Titles& titles() {
  static auto* const made = new Titles;
  return *made;
}

platform::MbIcon iconOf(std::uint32_t type) {
  switch (type & 0xF0) {
    case kMbIconError: return platform::MbIcon::Stop;
    case kMbIconQuestion: return platform::MbIcon::Question;
    case kMbIconWarning: return platform::MbIcon::Warning;
    case kMbIconInformation: return platform::MbIcon::Information;
    default: return platform::MbIcon::None;
  }
}

platform::MbButtons buttonsOf(std::uint32_t type) {
  switch (type & 0xF) {
    case kMbOkCancel: return platform::MbButtons::OkCancel;
    case kMbYesNo: return platform::MbButtons::YesNo;
    case 0x3: return platform::MbButtons::YesNoCancel;
    default: return platform::MbButtons::Ok;
  }
}

// MessageBoxA; the box has no owner window to belong to here.
int showBox(const char* text, const char* caption, std::uint32_t type) {
  platform::MessageBoxRequest request;
  request.caption = caption != nullptr ? caption : "";
  request.text = text != nullptr ? text : "";
  request.icon = iconOf(type);
  request.buttons = buttonsOf(type);
  request.taskModal = (type & kMbTaskModal) != 0;
  return static_cast<int>(platform::ShowMessageBox(request));
}

// A text formatted into a buffer of Bytes; what does not fit is cut.
template <std::size_t Bytes>
struct BoxText {
  explicit BoxText(const char* format, va_list args) {
    if (format == nullptr || std::vsnprintf(text, Bytes, format, args) < 0) text[0] = '\0';
  }
  char text[Bytes];
};

int defaultBox(const char* caption, std::uint32_t type, const char* format, va_list args) {
  const BoxText<kDefaultBoxTextBytes> box(format, args);
  if (caption != nullptr) return showBox(box.text, caption, type);
  return showBox(box.text, defaultCaption().text(), type);
}

int taskBox(const char* caption, std::uint32_t type, const char* format, va_list args) {
  const BoxText<kTaskBoxTextBytes> box(format, args);
  return messageBox(caption, box.text, nullptr, type);
}

}  // namespace

#define BVC_FORMATTED_BOX(name, family, type)             \
  int name(const char* caption, const char* format, ...) { \
    va_list args;                                          \
    va_start(args, format);                                \
    const int button = family(caption, type, format, args); \
    va_end(args);                                          \
    return button;                                         \
  }

BVC_FORMATTED_BOX(defaultMessage, defaultBox, kMbOk)
BVC_FORMATTED_BOX(defaultQuestion, defaultBox, kMbIconQuestion | kMbYesNo)
BVC_FORMATTED_BOX(defaultWarning, defaultBox, kMbIconWarning | kMbOkCancel)
BVC_FORMATTED_BOX(showInfoF, taskBox, kMbIconInformation)
BVC_FORMATTED_BOX(showErrorF, taskBox, kMbIconError)
BVC_FORMATTED_BOX(showWarningF, taskBox, kMbIconWarning)
BVC_FORMATTED_BOX(askOkCancelF, taskBox, kMbIconQuestion | kMbOkCancel)
BVC_FORMATTED_BOX(askYesNoF, taskBox, kMbIconQuestion | kMbYesNo)
#undef BVC_FORMATTED_BOX

int messageBox(const char* caption, const char* text, const void*, std::uint32_t type) {
  return showBox(text, caption, type | kMbTaskModal);
}

int showInfoBox(const String& text, const String& caption, const void* owner) {
  return messageBox(caption.text(), text.text(), owner, kMbIconInformation);
}
int showErrorBox(const String& text, const String& caption, const void* owner) {
  return messageBox(caption.text(), text.text(), owner, kMbIconError);
}
int showWarningBox(const String& text, const String& caption, const void* owner) {
  return messageBox(caption.text(), text.text(), owner, kMbIconWarning);
}
int askOkCancelBox(const String& text, const String& caption, const void* owner) {
  return messageBox(caption.text(), text.text(), owner, kMbIconQuestion | kMbOkCancel);
}
int askYesNo(const String& text, const String& caption, const void* owner) {
  return messageBox(caption.text(), text.text(), owner, kMbIconQuestion | kMbYesNo);
}

int showErrorCode(ErrorCode code, const char* caption, const char* format, ...) {
  char message[256];
  // A long text is cut where the code line still fits whole: the code is what
  // the box is there to tell.
  constexpr std::size_t kCodeLineBytes = sizeof ".\nERROR = 00000000 ('')." - 1;
  va_list args;
  va_start(args, format);
  const BoxText<sizeof message - kCodeLineBytes> text(format, args);
  va_end(args);
  std::snprintf(message, sizeof message, "%s.\nERROR = %08x ('%s').", text.text, code, "");
  return showBox(message, caption, kMbIconWarning);
}

String appTitle() {
  std::lock_guard lock(g_title_mutex);
  return titles().app_title.uniqueCopy();
}

void setAppTitle(const String& title) {
  std::lock_guard lock(g_title_mutex);
  titles().app_title = title.uniqueCopy();
  titles().default_caption = title.uniqueCopy();
}

void setDefaultCaption(const char* text) {
  std::lock_guard lock(g_title_mutex);
  titles().default_caption = text != nullptr ? text : "";
}

String defaultCaption() {
  std::lock_guard lock(g_title_mutex);
  return titles().default_caption.uniqueCopy();
}

}  // namespace BVC
