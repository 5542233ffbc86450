// Splash and movement window of the command sequences and their display-timer companion.
#include "core/commands/command_progress.h"

#include <cstdint>
#include <string>

#include "core/base/ms_clock.h"
#include "core/base/pictures/bitmap_header.h"
#include "core/seams/progress_window.h"
#include "core/seams/ui_texts.h"
#include "platform/program_files.h"

uint8_t gCommandWindowRequest = 0;
int32_t gSplashShown = 0;
int32_t gSplashStart = 0;

namespace {

bool gWindowMade = false;

// The splash picture is fitted into this box, keeping its proportions.
constexpr int32_t kSplashMaxWidth = 750;
constexpr int32_t kSplashMaxHeight = 550;
// Frame and status bar around the picture.
constexpr int32_t kSplashFrameWidth = 8;
constexpr int32_t kSplashFrameHeight = 46;

}  // namespace

void ShowSplash() {
  const std::string picture = platform::ResolveFileName(platform::ProgramDir() + kSplashPictureFile);
  const std::optional<TPictureSize> size = ReadBitmapFileSize(picture);
  if (!size) {
    gSplashShown = 0;
    gSplashStart = 0;
    return;
  }
  // In 64 bits: a large picture's side times the box would not fit 32.
  int64_t width = size->width;
  int64_t height = size->height;
  if (width > kSplashMaxWidth) {
    height = height * kSplashMaxWidth / width;
    width = kSplashMaxWidth;
  }
  if (height > kSplashMaxHeight) {
    width = width * kSplashMaxHeight / height;
    height = kSplashMaxHeight;
  }
  ProgressWindows().MakeSplash(picture, static_cast<int32_t>(width) + kSplashFrameWidth,
                               static_cast<int32_t>(height) + kSplashFrameHeight, UiText(6, 17));
  gWindowMade = true;
  gSplashShown = 1;
  gSplashStart = gMsClock;
}

void ShortenSplash() {
  if (gSplashShown) gSplashStart = static_cast<int32_t>(static_cast<uint32_t>(gMsClock) - kSplashMinimum_ms);
}

void ShowCommandProgress() {
  if (!gCommandWindowRequest) return;
  gCommandWindowRequest = 0;
  if (gWindowMade) ProgressWindows().ShowModal();
}

void MakeMoveWindow(const char* message) {
  ProgressWindows().MakeMoveMessage(message);
  gWindowMade = true;
}

void SetCommandWindowText(const char* text) {
  if (gWindowMade) ProgressWindows().SetText(text);
}

void CloseCommandWindow() {
  // A window closed before the display timer came round must not be shown
  // afterwards: nothing would close it again.
  gCommandWindowRequest = 0;
  gSplashShown = 0;
  if (!gWindowMade) return;
  ProgressWindows().Close();
  gWindowMade = false;
}

bool CommandWindowMade() { return gWindowMade; }

void ResetCommandProgress() {
  gCommandWindowRequest = 0;
  gSplashShown = 0;
  gSplashStart = 0;
  gWindowMade = false;
}
