// TVarEdit, the typed edit field of the main program's dialogs: a Qt line
// edit that shows what its TVarEditLogic holds and hands it every key and
// focus change. Owners set Typ, then the digit counts, then Vorzeichen, give
// the value with SetInitialWert and read it with GetErgebnis, as a rule in
// OnExit. A field made with a value opens its on-screen dialog when clicked.
#pragma once

#include <QLineEdit>

#include <cstdint>
#include <functional>
#include <string>

#include "ui/widgets/key_stroke.h"
#include "ui/widgets/var_edit_logic.h"

class TVarEdit : public QLineEdit {
 public:
  // A field of a form: no click handler.
  explicit TVarEdit(QWidget* parent = nullptr);
  // A field that opens its on-screen dialog when clicked, showing the value.
  TVarEdit(QWidget* parent, const TVariant& initialWert);

  TEditTyp Typ() const { return logic_.Typ(); }
  void SetTyp(TEditTyp typ);
  bool Vorzeichen() const { return logic_.Vorzeichen(); }
  void SetVorzeichen(bool on) { logic_.SetVorzeichen(on); }
  uint16_t VorKommaStellen() const { return logic_.VorKommaStellen(); }
  void SetVorKommaStellen(uint16_t count);
  uint16_t NachKommaStellen() const { return logic_.NachKommaStellen(); }
  void SetNachKommaStellen(uint16_t count);
  const TVariant& InitialWert() const { return logic_.InitialWert(); }
  uint32_t SelColor() const { return logic_.SelColor(); }
  void SetSelColor(uint32_t colour) { logic_.SetSelColor(colour); }
  const TEingabeGeometry& Eingabe() const { return logic_.Eingabe(); }
  void SetEingabe(const TEingabeGeometry& geometry) { logic_.SetEingabe(geometry); }
  void SetCharCase(TCharCase charCase) { logic_.SetCharCase(charCase); }
  // Shown in place of every character when not 0 (the text keeps them).
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char mark);
  // The background colour (0xRRGGBB).
  uint32_t Color() const { return logic_.Color(); }
  void SetColor(uint32_t colour);
  // On by default: the width follows the text (TVarEditLogic::AutoWidth).
  void SetAutoSize(bool on);
  void SetFontSize(int32_t points);

  void ClearValue(bool zero);
  void SetInitialWert(const TVariant& value);
  TVariant GetErgebnis();
  // The visible text in Windows-1252.
  const std::string& Text() const { return logic_.Text(); }
  void SetText(const std::string& text);
  const TVarEditLogic& Logic() const { return logic_; }

  // A key as a real key reaches the field, for the on-screen dialogs.
  void SendKeyDown(int32_t key);
  void SendKeyPress(char key);

  // The click handler of a field made with a value: toggles a flag, or
  // opens the keypad, keyboard or date dialog and takes its value.
  virtual void FormClick();

  // The events of the edit control. OnKeyDown sees the key-down code after
  // the field (0 when consumed); OnKeyPress only fires on a read-only field,
  // which keeps its text; OnExit fires when the focus left, after the result
  // was computed.
  std::function<void(TVarEdit&)> OnClick;
  std::function<void(TVarEdit&, int32_t& key, const TKeyStroke& stroke)> OnKeyDown;
  std::function<void(TVarEdit&, char& key)> OnKeyPress;
  std::function<void(TVarEdit&)> OnExit;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void KeyDown(int32_t& key, const TKeyStroke& stroke);
  void KeyPress(char key);
  // Shows the logic's text, colour, font and width.
  void Show();
  QString DisplayText() const;

  TVarEditLogic logic_;
  char passwordChar_ = 0;
  bool autoSize_ = true;
  bool showing_ = false;
  // The focus entered and has not left for another control.
  bool entered_ = false;
};
