// What the walks of every entry point of the program share: an entry (its
// name and what it does) and a UI test whose modes are installed afresh.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/link/controller_caps.h"
#include "core/link/key_queue.h"
#include "modes/modes_install.h"
#include "modes/modes_reset.h"
#include "ui/commands/main_commands.h"
#include "ui/tests/preview_on_canvas.h"
#include "ui/tests/ui_fixture.h"

struct TEntry {
  std::string name;
  std::function<void()> run;
};

class EntryPointsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ResetModesState();
    InstallModes();
  }
  void TearDown() override {
    ResetModesState();
    UiTest::TearDown();
  }
};

// Every key of the main window.
inline void AppendMainWindowKeys(std::vector<TEntry>& entries) {
  for (int32_t key = 0; key < 256; ++key) {
    entries.push_back({"key " + std::to_string(key), [key] { FormKeyPress(static_cast<char>(key)); }});
  }
}

// A click into the preview in each of its mouse modes (the move to the
// clicked point among them).
inline void AppendPreviewClicks(std::vector<TEntry>& entries, TPreviewOnCanvas& shown) {
  for (const int32_t mode : {pmZoomRectangle, pmDragView, pmSetZeroPoint, pmMoveToPoint}) {
    entries.push_back({"preview mouse mode " + std::to_string(mode), [&shown, mode] { shown.Click(mode, 120, 200); }});
  }
}

// Every code a key line of the controller carries (the reply parser queues
// 2..819: keypad keys, their releases and the controller's signals), with
// the keypad active and without.
inline void AppendControllerCodes(std::vector<TEntry>& entries) {
  for (int32_t code = 2; code <= 819; ++code) {
    for (const bool keypad : {true, false}) {
      entries.push_back({"code " + std::to_string(code) + (keypad ? "" : " without the keypad"), [code, keypad] {
                           gKeypadActive = keypad ? 1 : 0;
                           QueueKey(code);
                         }});
    }
  }
}
