// The main window as the core's main view: status panels and components by name.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include "ui/main_window.h"
#include "ui/qt_text.h"

// Lets calling code change the main window through component names alone: a name is looked up, and
// qobject_cast then decides which Qt call fits the object found. The lookup tries components_,
// which is filled while the window is built, before it searches the window's Qt children. Requests
// for any other form are passed on to dialogView_ with the same arguments. A name that matches
// nothing, or an object of an unsuitable kind, leaves the setters without effect, and
// ComponentChecked then answers false.
QObject* TTorvik::Component(const QString& name) const {
  if (QObject* registered = components_.value(name)) return registered;
  return findChild<QObject*>(name);
}

// Valid panels are 0 to 6; -1 or 7 gives a null pointer, which SetStatusPanelText takes as "do
// nothing".
QLabel* TTorvik::StatusPanel(int32_t panel) const {
  return panel >= 0 && panel < kStatusPanelCount ? panels_[static_cast<std::size_t>(panel)] : nullptr;
}

void TTorvik::SetStatusPanelText(int32_t panel, const char* text) {
  if (QLabel* label = StatusPanel(panel)) label->setText(FromCp1252(text));
}

void TTorvik::SetComponentEnabled(TViewForm form, const char* name, bool enabled) {
  if (form != TViewForm::MainWindow) {
    dialogView_->SetComponentEnabled(form, name, enabled);
    return;
  }
  QObject* component = Component(QString::fromLatin1(name));
  // Menus are registered by their menuAction, so this branch covers whole menus as well as single
  // items.
  if (auto* action = qobject_cast<QAction*>(component)) {
    action->setEnabled(enabled);
  } else if (auto* widget = qobject_cast<QWidget*>(component)) {
    widget->setEnabled(enabled);
  } else if (auto* timer = qobject_cast<QTimer*>(component)) {
    if (enabled) {
      // Starting a timer that already runs restarts its interval, so enabling it again and again
      // faster than that interval keeps putting off its timeout.
      timer->start();
    } else {
      timer->stop();
    }
  }
}

void TTorvik::SetComponentVisible(TViewForm form, const char* name, bool visible) {
  if (form != TViewForm::MainWindow) {
    dialogView_->SetComponentVisible(form, name, visible);
    return;
  }
  QObject* component = Component(QString::fromLatin1(name));
  if (auto* action = qobject_cast<QAction*>(component)) {
    action->setVisible(visible);
  } else if (auto* widget = qobject_cast<QWidget*>(component)) {
    // A button on the tool bar is shown and hidden through the bar's action for it.
    if (auto* bar = qobject_cast<QToolBar*>(widget->parentWidget())) {
      for (QAction* barAction : bar->actions()) {
        if (bar->widgetForAction(barAction) == widget) {
          // Qt ties the visibility of a tool bar's widget to its action, so setting it on the
          // widget itself would not hold; hence the return.
          barAction->setVisible(visible);
          return;
        }
      }
    }
    widget->setVisible(visible);
  }
}

void TTorvik::SetComponentChecked(TViewForm form, const char* name, bool checked) {
  if (form != TViewForm::MainWindow) {
    dialogView_->SetComponentChecked(form, name, checked);
    return;
  }
  QObject* component = Component(QString::fromLatin1(name));
  if (auto* action = qobject_cast<QAction*>(component)) {
    action->setChecked(checked);
  } else if (auto* button = qobject_cast<QAbstractButton*>(component)) {
    // This emits toggled but not clicked, so handlers of a user's click do not run. A button that
    // is not checkable ignores it.
    button->setChecked(checked);
  }
}

bool TTorvik::ComponentChecked(TViewForm form, const char* name) {
  if (form != TViewForm::MainWindow) return dialogView_->ComponentChecked(form, name);
  QObject* component = Component(QString::fromLatin1(name));
  if (auto* action = qobject_cast<QAction*>(component)) return action->isChecked();
  if (auto* button = qobject_cast<QAbstractButton*>(component)) return button->isChecked();
  return false;
}

void TTorvik::RemoveComboItem(TViewForm form, const char* name, int32_t index) {
  if (form != TViewForm::MainWindow) {
    dialogView_->RemoveComboItem(form, name, index);
    return;
  }
  if (auto* combo = qobject_cast<QComboBox*>(Component(QString::fromLatin1(name)))) {
    // Later entries move down by one: after removing index 2, the former entry 3 is found at 2.
    if (index >= 0 && index < combo->count()) combo->removeItem(index);
  }
}

void TTorvik::CloseMainWindow() {
  // The zero timer defers the close to the event loop, so the caller returns before the window
  // starts closing.
  QTimer::singleShot(0, this, [this] { close(); });
}

bool TTorvik::IsApplicationActive() { return QGuiApplication::applicationState() == Qt::ApplicationActive; }
