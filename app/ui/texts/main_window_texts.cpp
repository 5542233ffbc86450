// The main window's texts from the text tables: menu captions, the hints of
// its buttons and tool panels, and the program title.
#include <QAction>
#include <QToolButton>

#include "core/base/texts/language_files.h"
#include "core/base/texts/product_name.h"
#include "core/base/texts/ui_text_tables.h"
#include "job/load/job_loader.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"
#include "ui/texts/form_texts.h"

void TTorvik::ApplyTexts() {
  for (const TMenuSpec& entry : MainMenus()) {
    if (QObject* menu = Component(entry.name)) SetCaption(*menu, UiQText(kMenuTextTable, entry.captionEntry));
  }
  for (const TMenuItemSpec& entry : MainMenuItems()) {
    if (QObject* item = Component(entry.name)) SetCaption(*item, UiQText(kMenuTextTable, entry.captionEntry));
  }
  for (const TButtonSpec& entry : MainButtons()) {
    auto* button = qobject_cast<QToolButton*>(Component(entry.name));
    if (button == nullptr) continue;
    const QString hint = UiQText(kHintTextTable, entry.hintEntry);
    SetHint(*button, hint);
    // The tool bar shows the short hint under each icon.
    if (entry.bar == TButtonBar::Main) button->setText(ShortHint(hint));
  }
}

void TTorvik::ShowProgramTitle() {
  setWindowTitle(QString::fromStdString(ProgramTitle().utf8) + FromCp1252(MainCaptionFileName()));
}

void TTorvik::ApplyProductName() {
  ::ApplyProductName();
  ApplyTexts();
}
