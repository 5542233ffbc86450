// The first start (program state psMachineType): the operator chooses the
// language and the machine type once; the machine's set-up file goes to the
// controller line by line, its parameter file is loaded, the language
// applied, the machine list deleted and the connect sequence run again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The selection window TTypwahlForm as the state sees it.
//
// Seam: called by SelectMachineTypeStep; implemented by the Qt window
// (setupdlg/typwahl_form), which installs it at start. The default does
// nothing (the state then waits for a choice); tests install a recording one.
class TMachineTypeWindow {
 public:
  virtual ~TMachineTypeWindow() = default;
  // Makes the window: languages empty hides the language choice, machines
  // empty (no list file) hides the machine choice; machine entry 0 is
  // "Standard". The window's timer shows it when gShowMachineTypeWindow is
  // set and answers with MachineTypeChosen.
  virtual void Create(const std::vector<std::string>& /*languages*/, int32_t /*language*/,
                      const std::vector<std::string>& /*machines*/) {}
  // Frees it once the state has ended.
  virtual void Destroy() {}
};

class TRecordingMachineTypeWindow final : public TMachineTypeWindow {
 public:
  void Create(const std::vector<std::string>& languages, int32_t language, const std::vector<std::string>& machines) override {
    this->languages = languages;
    this->language = language;
    this->machines = machines;
    ++created;
  }
  void Destroy() override { ++destroyed; }

  std::vector<std::string> languages;
  int32_t language = -1;
  std::vector<std::string> machines;
  int32_t created = 0;
  int32_t destroyed = 0;
};

// Installs the window (not owned); nullptr restores the do-nothing one.
void SetMachineTypeWindow(TMachineTypeWindow* window);

extern int32_t gMachineTypeStep;
// Requests to the window's timer: show the selection, show the progress window.
extern bool gShowMachineTypeWindow;
extern bool gShowSetupProgress;

// One tick of psMachineType.
void SelectMachineTypeStep();
// The selection window's answer: OK or not, the chosen language entry (-1:
// none) and machine entry with its text.
void MachineTypeChosen(bool ok, int32_t language, int32_t machine, const std::string& machineText);

// Nothing running (tests and start).
void ResetMachineTypeSetup();
