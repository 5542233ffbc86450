// Texts onto the components of a form, by component kind.
#include "ui/texts/form_texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>

#include "ui/qt_text.h"

namespace {

// The tab widget whose page widget is, else nullptr (a page sits in the tab
// widget's stack).
QTabWidget* TabsOfPage(QWidget& widget) {
  // QTabWidget keeps its pages in an internal stacked widget, so the tab widget is the page's
  // grandparent, not its parent. A widget without a parent gives nullptr, as does one whose
  // grandparent is missing or of another kind.
  QWidget* stack = widget.parentWidget();
  return stack != nullptr ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

}  // namespace

// The casts run from the special kinds to the general one. Menus, buttons, labels and group boxes
// are QWidgets too, so the QWidget branch has to stay last or it would catch them first. A
// component that fits no branch keeps its text.
void SetCaption(QObject& component, const QString& text) {
  if (auto* action = qobject_cast<QAction*>(&component)) {
    action->setText(text);
  } else if (auto* menu = qobject_cast<QMenu*>(&component)) {
    menu->setTitle(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(&component)) {
    button->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(&component)) {
    label->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(&component)) {
    group->setTitle(text);
  } else if (auto* widget = qobject_cast<QWidget*>(&component)) {
    if (widget->isWindow()) {
      widget->setWindowTitle(text);
    } else if (QTabWidget* tabs = TabsOfPage(*widget)) {
      // indexOf gives -1 for a widget that is not itself a page, and setTabText ignores such an
      // index.
      tabs->setTabText(tabs->indexOf(widget), text);
    }
  }
}

// QAction is not a QWidget, so it needs its own branch although both offer the same two setters.
void SetHint(QObject& component, const QString& hint) {
  if (auto* action = qobject_cast<QAction*>(&component)) {
    action->setToolTip(ShortHint(hint));
    action->setStatusTip(LongHint(hint));
  } else if (auto* widget = qobject_cast<QWidget*>(&component)) {
    widget->setToolTip(ShortHint(hint));
    widget->setStatusTip(LongHint(hint));
  }
}

void SetItem(QObject& component, int32_t item, const QString& text) {
  if (item < 0) return;
  if (auto* combo = qobject_cast<QComboBox*>(&component)) {
    if (item < combo->count()) combo->setItemText(item, text);
  } else if (auto* list = qobject_cast<QListWidget*>(&component)) {
    // QListWidget::item returns nullptr past the last row, which does the job of the count check
    // the combo box needs.
    if (QListWidgetItem* row = list->item(item)) row->setText(text);
  } else if (auto* table = qobject_cast<QTableWidget*>(&component)) {
    // The table takes ownership of the new header item and deletes the one it replaces. The column
    // check comes before the allocation because the table does not take an item for a column it
    // lacks.
    if (item < table->columnCount()) table->setHorizontalHeaderItem(item, new QTableWidgetItem(text));
  }
}

void ApplyFormTexts(QWidget& form, std::span<const TFormText> texts) {
  for (const TFormText& text : texts) {
    // findChild searches only the descendants of the form, so the form itself needs the empty
    // name. The first character is read unchecked: component must not be null.
    QObject* component = text.component[0] == '\0' ? &form : form.findChild<QObject*>(text.component);
    if (component == nullptr) continue;
    const QString value = UiQText(text.table, text.entry);
    switch (text.target) {
      case TTextTarget::Caption:
        SetCaption(*component, value);
        break;
      case TTextTarget::Hint:
        SetHint(*component, value);
        break;
      case TTextTarget::Item:
        SetItem(*component, text.item, value);
        break;
    }
  }
}
