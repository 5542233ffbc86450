// Which command each menu item and tool button of the main window runs.
#include "ui/commands/main_command_table.h"

#include <cstdint>
#include <cstring>

#include "core/base/state_stack.h"
#include "ui/commands/main_commands.h"
#include "ui/dialogs/about_box.h"

namespace {

// The commands that start nothing and change no set-up, and the exit.
constexpr const char* kAnyStateCommands[] = {
    "Beenden1", "ExitBtn",  "DateiInfo", "UeberTorvik1", "InfoBtn", "HelpBtn",    "Index1", "Haftung1",
    "zoombtn",  "vollbtn",  "hochbtn",   "abortbtn",     "posbtn",  "movebtn",    "ansichtbtn",
};

// The match is by exact text, case included. A component missing from the list or spelled
// differently gets the at-rest check, so a new entry is held back unless it is listed.
bool WorksWhateverRuns(const char* component) {
  for (const char* name : kAnyStateCommands) {
    if (std::strcmp(name, component) == 0) return true;
  }
  return false;
}

}  // namespace

std::vector<TMainCommand> MainCommandTable(const std::function<void()>& toolChangeWindow) {
  std::vector<TMainCommand> commands = {
      {"Oeffnen1", Oeffnen1Click},
      {"FileOpenBtn", Oeffnen1Click},
      {"Oeffnen2", Oeffnen2Click},
      {"DateiInfo", DateiInfoClick},
      {"Editor1", Editor1Click},
      {"EditBtn", Editor1Click},
      {"Beenden1", Beenden1Click},
      {"ExitBtn", Beenden1Click},
      {"ParamSichern", [] { ParamSichernClick(); }},
      {"ParamSichernals", ParamSichernalsClick},
      {"Laden1", Laden1Click},
      {"ParameterBtn", ParameterBtnClick},
      {"Referenz1", Referenz1Click},
      {"RefBtn", Referenz1Click},
      {"rehoming", rehomingClick},
      {"Manuell1", Manuell1Click},
      {"ManuellBtn", Manuell1Click},
      {"joystickbtn", joystickbtnClick},
      {"JoystickFahren1", joystickbtnClick},
      {"Start1", Start1Click},
      {"StartBtn", Start1Click},
      {"Startab1", Startab1Click},
      {"NullpunktXY1", NullpunktXY1Click},
      {"Parken1", Parken1Click},
      {"flaeche", flaecheClick},
      {"teachin", teachinClick},
      {"SIGNALTEST1", SIGNALTEST1Click},
      {"Motortest1", Motortest1Click},
      {"Steuerung1", Steuerung1Click},
      {"joycal1", joycal1Click},
      {"paramreset", paramresetClick},
      {"Spannzangebtn", SpannzangebtnClick},
      {"UeberTorvik1", ShowAboutBox},
      {"InfoBtn", ShowAboutBox},
      {"HelpBtn", [] { HelpClick("bedienung"); }},
      {"Index1", [] { HelpClick("verzeichnis"); }},
      {"Haftung1", [] { HelpClick("haftung"); }},
      {"drehbtn", drehbtnClick},
  };
  // Each lambda copies the pointer, not the loop variable, which is gone when the command runs;
  // the string literal it points to lasts as long as the program.
  for (const char* item : {"Koordinaten1", "Sonstige1", "Datenformat1", "Schnittstelle1", "Geschwindigkeiten1",
                           "Makro1", "Maschine1", "Werkzeuge1", "Signale1"}) {
    commands.push_back({item, [item] { ParamPageClick(item); }});
  }
  for (const char* button : {"zoombtn", "vollbtn", "hochbtn", "abortbtn", "posbtn", "movebtn"}) {
    commands.push_back({button, [button] { zoombtnClick(button); }});
  }
  // Only "ansichtbtn" is on the any-state list. The other four fit the job to the table or undo a
  // fit, so the last loop makes them wait for rest.
  for (const char* button : {"ansichtbtn", "acenterbtn", "a90btn", "a100btn", "aundobtn"}) {
    commands.push_back({button, [button] { ansichtbtnClick(button); }});
  }
  static const char* const kToolPanels[] = {"werk1", "werk2", "werk3", "werk4", "werk5",
                                            "werk6", "werk7", "werk8", "werk9", "werk10"};
  // Tools count from 1 and the array from 0: tool 1 takes "werk1" at index 0, tool 10 takes
  // "werk10" at index 9.
  for (int32_t tool = 1; tool <= 10; ++tool) {
    commands.push_back({kToolPanels[tool - 1], [tool] { werk1Click(tool); }});
  }
  if (toolChangeWindow) {
    for (const char* item : {"werkwaehlenbtn", "Werkzeugwaehlen1"}) commands.push_back({item, toolChangeWindow});
  }
  // This pass comes after the last push_back so that it covers the entries of the loops too; one
  // added below it would run in every state.
  for (TMainCommand& entry : commands) {
    if (WorksWhateverRuns(entry.component)) continue;
    // The old function is moved into the new closure before the assignment replaces it. Captured
    // by reference, the entry would call itself without end.
    entry.command = [command = std::move(entry.command)] {
      // The state is read at each click, not when the table is built: "StartBtn" does nothing
      // during a job and works again once the program is at rest.
      if (ProgramAtRest()) command();
    };
  }
  return commands;
}
