// Which command each menu item and button of the main window runs.
#include <QAction>
#include <QToolButton>

#include <functional>

#include "ui/commands/main_commands.h"
#include "ui/dialogs/about_box.h"
#include "ui/main_window.h"
#include "ui/modes/tool_change_window.h"

namespace {

struct TBinding {
  const char* component;
  std::function<void()> command;
};

std::vector<TBinding> Bindings(TTorvik& window) {
  std::vector<TBinding> bindings = {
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
  for (const char* item : {"Koordinaten1", "Sonstige1", "Datenformat1", "Schnittstelle1", "Geschwindigkeiten1",
                           "Makro1", "Maschine1", "Werkzeuge1", "Signale1"}) {
    bindings.push_back({item, [item] { ParamPageClick(item); }});
  }
  for (const char* button : {"zoombtn", "vollbtn", "hochbtn", "abortbtn", "posbtn", "movebtn"}) {
    bindings.push_back({button, [button] { zoombtnClick(button); }});
  }
  for (const char* button : {"ansichtbtn", "acenterbtn", "a90btn", "a100btn", "aundobtn"}) {
    bindings.push_back({button, [button] { ansichtbtnClick(button); }});
  }
  for (const char* item : {"werkwaehlenbtn", "Werkzeugwaehlen1"}) {
    bindings.push_back({item, [&window] {
                          const auto* collet = qobject_cast<QToolButton*>(window.Component("Spannzangebtn"));
                          ShowToolChangeWindow(&window, collet != nullptr && collet->isEnabled());
                        }});
  }
  static const char* const kToolPanels[] = {"werk1", "werk2", "werk3", "werk4", "werk5",
                                            "werk6", "werk7", "werk8", "werk9", "werk10"};
  for (int32_t tool = 1; tool <= 10; ++tool) {
    bindings.push_back({kToolPanels[tool - 1], [tool] { werk1Click(tool); }});
  }
  return bindings;
}

}  // namespace

void TTorvik::ConnectCommands() {
  for (const TBinding& binding : Bindings(*this)) {
    QObject* component = Component(QString::fromLatin1(binding.component));
    if (auto* action = qobject_cast<QAction*>(component)) {
      connect(action, &QAction::triggered, this, binding.command);
    } else if (auto* button = qobject_cast<QToolButton*>(component)) {
      connect(button, &QToolButton::clicked, this, binding.command);
    }
  }
}
