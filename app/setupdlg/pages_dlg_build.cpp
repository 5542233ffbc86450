// Building the parameter dialog from its control table: one sheet per page,
// each control in its group box's (or its sheet's) grid, the group buttons
// in the sheet's bar, and what each control runs.
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/base/ext_messages.h"
#include "core/base/param_kinds.h"
#include "core/base/param_table.h"
#include "setupdlg/colour_box.h"
#include "setupdlg/dialog_field.h"
#include "setupdlg/pages_dlg.h"
#include "ui/widgets/var_edit.h"

namespace {

// A message picture's size on its sheet.
constexpr int kPictureSize = 24;
// Room for the sign, the point and the frame of a value field, in characters.
constexpr int kFieldExtraChars = 3;

// What BuildSheets needs to know of one sheet while it fills it: grid takes the controls that have
// no group, bar those whose row is kButtonBar, and contentArea goes to MakePageContent. The
// pointers own nothing; the Qt layouts and widgets belong to the sheet.
struct TSheetLayout {
  QGridLayout* grid;
  QHBoxLayout* bar;
  QWidget* contentArea;
};

QString Caption(const TParamControl& control) { return QString::fromUtf8(control.caption); }

// The auto size is off, so the width is fixed from the format: three places before the point and
// two after give 3 + 2 + 3 = 8 characters, that is eight zeros in the field's font plus 8 pixels.
TVarEdit* MakeValueField(const TParamControl& control) {
  auto* edit = new TVarEdit;
  edit->SetTyp(control.format.integer ? typInteger : typReal);
  edit->SetVorKommaStellen(control.format.before);
  edit->SetNachKommaStellen(control.format.after);
  edit->SetVorzeichen(control.format.sign);
  edit->SetAutoSize(false);
  const int chars = control.format.before + control.format.after + kFieldExtraChars;
  edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QString(chars, QChar('0'))) + 8);
  return edit;
}

// Takes up to four hex digits, none included, and shows them in capitals.
QLineEdit* MakeHexField() {
  auto* edit = new QLineEdit;
  edit->setMaxLength(4);
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,4}"), edit));
  // Qt emits textEdited for the user's edits but not for setText, so the handler does not call
  // itself. setText moves the cursor to the end, which is why its position is kept and put back;
  // without that, typing in the middle of the number would jump.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
    const int cursor = edit->cursorPosition();
    edit->setText(text.toUpper());
    edit->setCursorPosition(cursor);
  });
  edit->setFixedWidth(edit->fontMetrics().horizontalAdvance("WWWWW") + 8);
  return edit;
}

// One less than the record's size, which leaves room for the terminating zero. Any kind other than
// ToolName gets the message text's limit.
int MaxTextLength(int32_t param) {
  return ParamKind(param) == TParamKind::ToolName ? kToolNameSize - 1 : kExtMessageTextSize - 1;
}

}  // namespace

// The widget comes back without a parent; the layout BuildSheets adds it to gives it one. A value
// field is also entered in fields_ under its name. A kind without a case ends in nullptr, which
// BuildSheets would dereference, so a new kind needs its case here.
QWidget* TPagesDlg::MakeControl(const TParamControl& control) {
  switch (control.kind) {
    case TControlKind::Group: {
      auto* group = new QGroupBox(Caption(control));
      // Constructing the layout with the group installs it there. BuildSheets relies on this when
      // it casts the group's layout to a QGridLayout.
      new QGridLayout(group);
      return group;
    }
    case TControlKind::Label:
      return new QLabel(Caption(control));
    case TControlKind::Button: {
      auto* button = new QPushButton(Caption(control));
      // Buttons in a dialog are auto-default unless told otherwise; with that left on, Enter could
      // press this button instead of BitBtn1.
      button->setAutoDefault(false);
      return button;
    }
    case TControlKind::ValueField: {
      TVarEdit* edit = MakeValueField(control);
      fields_.emplace(control.name, std::make_unique<TDialogField>(*edit));
      return edit;
    }
    case TControlKind::CheckBox:
      return new QCheckBox(Caption(control));
    case TControlKind::RadioButton:
      return new QRadioButton(Caption(control));
    case TControlKind::ComboBox: {
      auto* combo = new QComboBox;
      // The items keep the table's order, so a box index is also the index into control.items,
      // which BuildFormTexts uses to address an item's text.
      for (const TComboItem& item : control.items) combo->addItem(QString::fromUtf8(item.caption));
      return combo;
    }
    case TControlKind::HexField:
      return MakeHexField();
    case TControlKind::TextField: {
      auto* edit = new QLineEdit;
      edit->setMaxLength(MaxTextLength(control.param));
      return edit;
    }
    case TControlKind::ReadOnlyText: {
      auto* edit = new QLineEdit;
      edit->setReadOnly(true);
      edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(40, QChar('x'))));
      return edit;
    }
    case TControlKind::ColourBox:
      return new TColourBox;
    case TControlKind::Picture: {
      auto* picture = new QLabel;
      picture->setFixedSize(kPictureSize, kPictureSize);
      picture->setScaledContents(true);
      picture->setFrameShape(QFrame::Box);
      return picture;
    }
  }
  return nullptr;
}

// Works in three passes. The first makes every sheet, so that the second can place a control on
// whatever page it names; the third needs the finished grids and bars. A group has to stand before
// its members in the control table, because its box is looked up at the moment a member is placed.
void TPagesDlg::BuildSheets() {
  ParamFenster = new QTabWidget(this);
  ParamFenster->setObjectName("ParamFenster");
  ParamFenster->setUsesScrollButtons(false);
  std::array<TSheetLayout, kParamPageCount> layouts{};
  for (const TParamPageInfo& info : ParamPages()) {
    auto* sheet = new QWidget;
    sheet->setObjectName(info.sheet);
    auto* column = new QVBoxLayout(sheet);
    TSheetLayout& layout = layouts[static_cast<std::size_t>(info.page)];
    layout.grid = new QGridLayout;
    column->addLayout(layout.grid);
    layout.contentArea = new QWidget;
    // With stretch 1 the area takes the sheet's spare height, so the grid stays at the top and the
    // button bar at the bottom.
    column->addWidget(layout.contentArea, 1);
    column->addStretch(0);
    layout.bar = new QHBoxLayout;
    column->addLayout(layout.bar);
    ParamFenster->addTab(sheet, QString::fromUtf8(info.caption));
    ParamFenster->setTabVisible(ParamFenster->indexOf(sheet), info.tabVisibleAtStart);
    sheets_[static_cast<std::size_t>(info.page)] = sheet;
    controls_.insert(QString::fromLatin1(info.sheet), sheet);
  }
  for (const TParamControl& control : ParamControls()) {
    QWidget* widget = MakeControl(control);
    // Every control goes in here, nameless ones too, so the positions match those of
    // ParamControls(). controls_ holds just the named ones.
    widgets_.push_back(widget);
    widget->setObjectName(QString::fromStdString(control.name));
    if (!control.name.empty()) controls_.insert(QString::fromStdString(control.name), widget);
    const TSheetLayout& layout = layouts[static_cast<std::size_t>(control.page)];
    // kButtonBar is a marker in place of a grid row, so it has to be tested before the row is used
    // as one.
    if (control.row == kButtonBar) {
      layout.bar->addWidget(widget);
    } else if (control.parent[0] == '\0') {
      layout.grid->addWidget(widget, control.row, control.column, 1, control.columnSpan);
    } else if (auto* group = qobject_cast<QGroupBox*>(Find(control.parent))) {
      static_cast<QGridLayout*>(group->layout())->addWidget(widget, control.row, control.column, 1,
                                                            control.columnSpan);
    }
    ConnectControl(control, *widget);
  }
  for (const TParamPageInfo& info : ParamPages()) {
    TSheetLayout& layout = layouts[static_cast<std::size_t>(info.page)];
    // columnCount() is one past the last column in use. With controls in columns 0 to 3 the
    // stretch goes to the empty column 4, which takes the spare width and keeps the controls to
    // the left.
    layout.grid->setColumnStretch(layout.grid->columnCount(), 1);
    layout.bar->addStretch(1);
    // The result may be null for a page; ApplyTexts tests for that before it asks for the texts.
    contents_[static_cast<std::size_t>(info.page)] = MakePageContent(info.page, *layout.contentArea);
  }
}

// Puts ParamFenster into the dialog's layout, so BuildSheets has to run first.
void TPagesDlg::BuildButtons() {
  BitBtn1 = new QPushButton("&OK", this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton("&Abbruch", this);
  BitBtn2->setObjectName("BitBtn2");
  BitBtn2->setAutoDefault(false);
  BitBtn4 = new QPushButton("&Sichern", this);
  BitBtn4->setObjectName("BitBtn4");
  BitBtn4->setAutoDefault(false);
  for (QPushButton* button : {BitBtn1, BitBtn2, BitBtn4}) controls_.insert(button->objectName(), button);
  // ParamFormOK runs while the dialog is still open, and only then does done end it. BitBtn2 ends
  // it without that call, and BitBtn4's handler saves without calling done.
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    ParamFormOK();
    done(QDialog::Accepted);
  });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { SaveParam(); });

  // Made once and used again by ChooseToolColour for each tool.
  ColorDialog = new QColorDialog(this);
  ColorDialog->setObjectName("ColorDialog");

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  buttons->addWidget(BitBtn4);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ParamFenster, 1);
  layout->addLayout(buttons);
}

// The handlers keep a reference to the control's table entry, so the entries must stay where they
// are for as long as the dialog lives. The first matching branch wins, and a widget that matches
// none gets no handler.
void TPagesDlg::ConnectControl(const TParamControl& control, QWidget& widget) {
  const std::string& name = control.name;
  if (auto* edit = dynamic_cast<TVarEdit*>(&widget)) {
    edit->OnExit = [this, &control](TVarEdit&) { logic_.CheckParam(control); };
    return;
  }
  if (control.kind == TControlKind::ComboBox || control.kind == TControlKind::HexField) {
    // The dialog's own event filter sees these two kinds first. A combo box then gets its handler
    // below; a hex field passes through and leaves at the button test.
    widget.installEventFilter(this);
  }
  if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
    // activated comes from the user's choice, not from setCurrentIndex, so filling the dialog does
    // not run these checks.
    connect(combo, &QComboBox::activated, this, [this, &control] {
      logic_.CheckParam(control);
      if (control.name == "einheit") logic_.EinheitChange();
      if (control.name == "x4prog") logic_.X4ProgChange();
      // Comes last because it reads the EINH and X4PROG values, which the calls before it may
      // change.
      if (control.name == "einheit" || control.name == "x4prog") SetUnitCaptions();
    });
    return;
  }
  if (auto* box = dynamic_cast<TColourBox*>(&widget)) {
    box->OnClick = [this, &control] { ChooseToolColour(control); };
    return;
  }
  auto* button = qobject_cast<QAbstractButton*>(&widget);
  if (button == nullptr) return;
  if (const TGroupButton* group = FindGroupButton(name)) {
    const TParamPage target = group->target;
    connect(button, &QAbstractButton::clicked, this, [this, target] { ShowGroupSheet(target); });
  } else if (control.page == TParamPage::MaschFunk && control.kind == TControlKind::CheckBox) {
    connect(button, &QAbstractButton::clicked, this, [this, &control] { logic_.MachineFunctionReleased(control.name); });
  } else if (name == "CBTangens") {
    connect(button, &QAbstractButton::clicked, this, [this] { logic_.CBTangensClick(); });
  } else if (name == "paramcc") {
    connect(button, &QAbstractButton::clicked, this, [this] { logic_.ParamCcClick(); });
  } else if (name == "storenow") {
    connect(button, &QAbstractButton::clicked, this, [this] { logic_.StoreNowClick(); });
  } else if (name == "loadnow") {
    connect(button, &QAbstractButton::clicked, this, [this] { logic_.LoadNowClick(); });
  } else if (name == "logfiledelete") {
    connect(button, &QAbstractButton::clicked, this, [] { TParamDialogLogic::DeleteLogFile(); });
  } else if (name == "Button49") {
    connect(button, &QAbstractButton::clicked, this, [this] { ChooseExternalEditor(); });
  } else if (control.page == TParamPage::Meldung && control.kind == TControlKind::Button) {
    // On this page a button's row is also its message number: the button in row 3 changes
    // ExtMessage(3) and the picture "Image3".
    const int32_t message = control.row;
    connect(button, &QAbstractButton::clicked, this, [this, message] { ChooseMessagePicture(message); });
  }
}
