// The main window connects each menu item and button to its command.
#include <QAction>
#include <QToolButton>

#include "ui/commands/main_command_table.h"
#include "ui/main_window.h"
#include "ui/modes/tool_change_window.h"

namespace {

// The lambda looks the collet button up when the command runs, so it passes on the enabled state
// of that moment, not the one at start-up.
std::vector<TMainCommand> Bindings(TTorvik& window) {
  return MainCommandTable([&window] {
    const auto* collet = qobject_cast<QToolButton*>(window.Component("Spannzangebtn"));
    ShowToolChangeWindow(&window, collet != nullptr && collet->isEnabled());
  });
}

}  // namespace

void TTorvik::ConnectCommands() {
  for (const TMainCommand& binding : Bindings(*this)) {
    // Needs the components registered, so the constructor calls BuildForm first. A name that
    // yields neither an action nor a tool button is skipped silently.
    QObject* component = Component(QString::fromLatin1(binding.component));
    if (auto* action = qobject_cast<QAction*>(component)) {
      connect(action, &QAction::triggered, this, binding.command);
    } else if (auto* button = qobject_cast<QToolButton*>(component)) {
      connect(button, &QToolButton::clicked, this, binding.command);
    }
  }
}
