// Labelling a form from the text tables: a list of which component gets
// which entry, applied by component name. Each window keeps its list beside
// its class and applies it when ApplyLanguageTexts names its form.
#pragma once

#include <QString>

#include <cstdint>
#include <span>

class QObject;
class QWidget;

// What of a component an entry sets.
enum class TTextTarget {
  Caption,  // the text of a button, label, menu item or menu, the title of a
            // group box, the tab of a page, the window caption of the form
  Hint,     // "short|long": the tool tip and the status-bar text
  Item,     // one item of a combo box or list, or a column title of a table
};

struct TFormText {
  const char* component;  // object name; "" is the form itself
  TTextTarget target;
  int32_t table;
  int32_t entry;
  int32_t item = 0;  // TTextTarget::Item: the item's number, from 0
};

// Sets each listed text, in the order listed, reading each entry now; a
// component the form does not hold is skipped.
void ApplyFormTexts(QWidget& form, std::span<const TFormText> texts);

// One text onto one component, by what the component is.
void SetCaption(QObject& component, const QString& text);
void SetHint(QObject& component, const QString& hint);
void SetItem(QObject& component, int32_t item, const QString& text);
