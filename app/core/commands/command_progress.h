// The progress window of a command sequence: the splash window at the connect,
// else the movement window. A chain makes the window and sets the show
// request; the display timer shows it modally outside the tick, and the chain
// closes it when it is done.
#pragma once

#include <cstdint>

// A progress window was made and waits to be shown by ShowCommandProgress.
extern uint8_t gCommandWindowRequest;
// The splash window is the progress window of this sequence.
extern int32_t gSplashShown;
// gMsClock when the splash window was made.
extern int32_t gSplashStart;

// The picture of the splash window, in the program's folder.
inline constexpr const char* kSplashPictureFile = "WINLOGO.BMP";
// The splash window stays up at least this long.
inline constexpr int32_t kSplashMinimum_ms = 5000;

// Makes the splash window when its picture file exists and sets gSplashShown;
// else clears gSplashShown and gSplashStart.
void ShowSplash();
// Lets a shown splash window close at the next chance (a click on it).
void ShortenSplash();
// Display-timer companion: shows a requested window modally.
void ShowCommandProgress();

// Makes the movement window with a message (Windows-1252).
void MakeMoveWindow(const char* message);
// The splash status text or the movement window's message.
void SetCommandWindowText(const char* text);
// Closes the splash or movement window; one not shown yet is never shown.
void CloseCommandWindow();
// A splash or movement window is there.
bool CommandWindowMade();

// No window and no request; for tests and start.
void ResetCommandProgress();
