// The typed edit field as a Qt line edit.
#include "ui/widgets/var_edit.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <memory>

#include "platform/cp1252.h"
#include "platform/qt_cp1252.h"
#include "ui/widgets/date_eingabe.h"
#include "ui/widgets/num_eingabe.h"
#include "ui/widgets/string_eingabe.h"
#include "ui/widgets/windows_keys.h"

namespace {

// Focus that goes with the whole window (to another window, a menu, an
// on-screen dialog) and comes back with it is no leaving of the field.
bool WindowFocusChange(const QFocusEvent& event) {
  return event.reason() == Qt::ActiveWindowFocusReason || event.reason() == Qt::PopupFocusReason;
}

// Keys the line edit still handles itself: they only move the caret.
bool CaretKey(int32_t key) { return key == vk::Left || key == vk::Right || key == vk::Home || key == vk::End; }

// Return and Escape belong to the window: its default and cancel buttons.
bool WindowKey(int32_t key) { return key == vk::Return || key == vk::Escape; }

// The check mark that the Wingdings font draws for the flag's template character.
constexpr char16_t kCheckMark = u'\u2714';

}  // namespace

TVarEdit::TVarEdit(QWidget* parent) : QLineEdit(parent) {
  setContextMenuPolicy(Qt::NoContextMenu);
  setDragEnabled(false);
  setAcceptDrops(false);
  const uint32_t colour = palette().color(QPalette::Base).rgb() & 0xFFFFFF;
  logic_.SetColor(colour);
  logic_.SetSelColor(colour);
  logic_.SetFontName("MS Sans Serif");
  // An owner that sets the text directly sets the field's text.
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (showing_) return;
    logic_.SetText(platform::Utf8ToCp1252(text.toStdString()));
    Show();
  });
  Show();
}

TVarEdit::TVarEdit(QWidget* parent, const TVariant& initialWert) : TVarEdit(parent) {
  logic_.SetFontName("Courier New");
  OnClick = [](TVarEdit& field) { field.FormClick(); };
  SetInitialWert(initialWert);
}

void TVarEdit::SetTyp(TEditTyp typ) {
  logic_.SetTyp(typ);
  Show();
}

void TVarEdit::SetVorKommaStellen(uint16_t count) {
  logic_.SetVorKommaStellen(count);
  Show();
}

void TVarEdit::SetNachKommaStellen(uint16_t count) {
  logic_.SetNachKommaStellen(count);
  Show();
}

void TVarEdit::SetPasswordChar(char mark) {
  passwordChar_ = mark;
  Show();
}

void TVarEdit::SetColor(uint32_t colour) {
  logic_.SetColor(colour);
  Show();
}

void TVarEdit::SetAutoSize(bool on) {
  autoSize_ = on;
  Show();
}

void TVarEdit::SetFontSize(int32_t points) {
  QFont shown = font();
  shown.setPointSize(std::max(points, 1));
  setFont(shown);
  Show();
}

void TVarEdit::ClearValue(bool zero) {
  logic_.ClearValue(zero);
  Show();
}

void TVarEdit::SetInitialWert(const TVariant& value) {
  logic_.SetInitialWert(value);
  Show();
}

TVariant TVarEdit::GetErgebnis() { return logic_.GetErgebnis(); }

void TVarEdit::SetText(const std::string& text) {
  logic_.SetText(text);
  Show();
}

QString TVarEdit::DisplayText() const {
  const std::string& text = logic_.Text();
  if (passwordChar_ != 0) return QString(static_cast<qsizetype>(text.size()), QChar(passwordChar_));
  QString shown = platform::QStringFromCp1252(text);
  if (logic_.Typ() == typBoolean) shown.replace(QChar(platform::Cp1252CodePoint(0xFC)), QChar(kCheckMark));
  return shown;
}

void TVarEdit::Show() {
  showing_ = true;
  if (text() != DisplayText()) setText(DisplayText());
  showing_ = false;
  const QColor colour = QColor::fromRgb(logic_.Color());
  if (palette().color(QPalette::Base) != colour) {
    QPalette shown = palette();
    shown.setColor(QPalette::Base, colour);
    setPalette(shown);
  }
  const QString family = QString::fromStdString(logic_.FontName());
  if (font().family() != family) {
    QFont shown = font();
    shown.setFamily(family);
    setFont(shown);
  }
  if (autoSize_) resize(logic_.AutoWidth(font().pointSize(), height()), height());
}

void TVarEdit::KeyDown(int32_t& key, const TKeyStroke& stroke) {
  // A read-only field keeps its value: Delete and the sign keys change nothing.
  if (!isReadOnly()) logic_.KeyDown(key);
  if (OnKeyDown) OnKeyDown(*this, key, stroke);
}

void TVarEdit::KeyPress(char key) {
  if (isReadOnly()) {
    if (OnKeyPress) OnKeyPress(*this, key);
    return;
  }
  logic_.KeyPress(key);
}

void TVarEdit::SendKeyDown(int32_t key) {
  KeyDown(key, TKeyStroke{key, kNoCharacter});
  Show();
}

void TVarEdit::SendKeyPress(char key) {
  KeyPress(key);
  Show();
}

void TVarEdit::keyPressEvent(QKeyEvent* event) {
  const TKeyStroke stroke = KeyStrokeOf(*event);
  int32_t key = stroke.virtualKey;
  if (key != 0) KeyDown(key, stroke);
  const bool windowKey = WindowKey(stroke.virtualKey);
  if (stroke.character != kNoCharacter && !windowKey) KeyPress(static_cast<char>(stroke.character));
  Show();
  if (windowKey) {
    event->ignore();
  } else if (stroke.character == kNoCharacter && key != 0 && CaretKey(key)) {
    QLineEdit::keyPressEvent(event);
  } else if (stroke.character == kNoCharacter && key != 0) {
    event->ignore();  // a key the field has no use for: the window's
  } else {
    event->accept();
  }
}

// Characters composed by an input method are typed like any other.
void TVarEdit::inputMethodEvent(QInputMethodEvent* event) {
  for (const QChar character : event->commitString()) {
    const int byte = platform::Cp1252Byte(character.unicode());
    if (byte >= 0x20) KeyPress(static_cast<char>(byte));
  }
  Show();
  event->accept();
}

void TVarEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  deselect();
  if (entered_) return;  // back from another window
  entered_ = true;
  logic_.DoEnter();
  Show();
}

void TVarEdit::focusOutEvent(QFocusEvent* event) {
  const bool leaving = !WindowFocusChange(*event);
  if (leaving) {
    entered_ = false;
    logic_.DoExit();
    Show();
  }
  QLineEdit::focusOutEvent(event);
  if (leaving && OnExit) OnExit(*this);
}

void TVarEdit::mouseReleaseEvent(QMouseEvent* event) {
  QLineEdit::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) OnClick(*this);
}

void TVarEdit::FormClick() {
  if (isReadOnly() || isHidden()) return;
  if (Typ() == typBoolean) {
    SetInitialWert(!VariantToBool(GetErgebnis()));
    return;
  }
  const TVariant value = GetErgebnis();
  std::unique_ptr<TVarEingabe> dialog;
  if (Typ() == typString) {
    dialog = std::make_unique<TStringEingabe>(*this, value);
  } else if (Typ() == typDate) {
    dialog = std::make_unique<TDateEingabe>(*this, value);
  } else {
    dialog = std::make_unique<TNumEingabe>(*this, value);
  }
  dialog->ShowEingabe(this);
  SetInitialWert(dialog->Result());
  dialog.reset();
  logic_.MakeFresh();
}
