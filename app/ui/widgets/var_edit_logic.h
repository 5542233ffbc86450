// The typed edit field TVarEdit without its window: the value of one type
// shown in a template of digit positions, typed like a pocket calculator
// (digits shift in from the right, "." goes to the fraction, minus changes
// the sign), read back with GetErgebnis. The Qt field (ui/widgets/var_edit.h)
// hands it every key and focus change and shows its Text().
#pragma once

#include <cstdint>
#include <string>

#include "ui/widgets/var_value.h"

enum TEditTyp : int32_t { typReal = 0, typInteger = 1, typString = 2, typBoolean = 3, typDate = 4 };

// Letter case of what is typed into a text field (the edit control's CharCase).
enum class TCharCase { Normal, Upper, Lower };

// Where the field's on-screen dialog opens (before it is centred) and its size.
struct TEingabeGeometry {
  uint16_t top = 200;
  uint16_t left = 350;
  uint16_t width = 250;
  uint16_t height = 300;
};

// The template character of a true flag: a check mark in the Wingdings font.
inline constexpr char kBooleanTrueMark = '\xFC';

// Colours are 0xRRGGBB.
inline constexpr uint32_t kWindowColour = 0xFFFFFF;

class TVarEditLogic {
 public:
  // A fresh field: typReal, 6 and 2 digits, no sign, the zero template.
  TVarEditLogic();

  TEditTyp Typ() const { return typ_; }
  // Resets the field: sign off, values converted to the type's kind, the
  // dialog geometry of the type, the zero template.
  void SetTyp(TEditTyp typ);
  bool Vorzeichen() const { return vorzeichen_; }
  // The text shows the sign from its next change on.
  void SetVorzeichen(bool on) { vorzeichen_ = on; }
  uint16_t VorKommaStellen() const { return vorKommaStellen_; }
  // At most 10 (a text field's length is not limited); the shown value is lost.
  void SetVorKommaStellen(uint16_t count);
  uint16_t NachKommaStellen() const { return nachKommaStellen_; }
  // At most 10; the shown value is lost.
  void SetNachKommaStellen(uint16_t count);
  const TVariant& InitialWert() const { return initialWert_; }
  const TEingabeGeometry& Eingabe() const { return eingabe_; }
  void SetEingabe(const TEingabeGeometry& geometry) { eingabe_ = geometry; }
  TCharCase CharCase() const { return charCase_; }
  void SetCharCase(TCharCase charCase) { charCase_ = charCase; }

  // The background colour now, and the one while the field has the focus.
  uint32_t Color() const { return color_; }
  void SetColor(uint32_t colour) { color_ = colour; }
  uint32_t SelColor() const { return selColor_; }
  void SetSelColor(uint32_t colour) { selColor_ = colour; }
  // The font the field asks for: set by the Qt field, "Wingdings" for flags.
  const std::string& FontName() const { return fontName_; }
  void SetFontName(std::string name) { fontName_ = std::move(name); }

  // The visible text (Windows-1252); an owner may set it directly.
  const std::string& Text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  // The next key starts a new entry.
  bool Fresh() const { return fresh_; }
  // After an on-screen dialog handed its value back: fresh, positive sign pending.
  void MakeFresh();

  // The empty template, with a 0 in the last integer position when zero.
  void ClearValue(bool zero);
  // Stores the value and shows it in the template.
  void SetInitialWert(const TVariant& value);
  // The visible text read as the field's type; also kept as the result.
  TVariant GetErgebnis();
  const TVariant& Result() const { return result_; }

  // A typed character (Windows-1252); always consumed.
  void KeyPress(char key);
  // A key-down (vk:: code); set to 0 when the field consumed it.
  void KeyDown(int32_t& key);
  // The focus enters or leaves; leaving computes the result for the exit event.
  void DoEnter();
  void DoExit();

  // The width the field takes with its font size (points) and height.
  int32_t AutoWidth(int32_t fontSize, int32_t height) const;

 private:
  bool IsNumber() const { return typ_ == typReal || typ_ == typInteger; }
  std::string NumberTemplate(bool zero) const;
  // The number's text: the template after its sign.
  void ShowNumber();
  void SetNumberTemplate(const std::string& digits);
  void NumberKey(char key);
  void StringKey(char key);
  void BooleanKey(char key);
  void DateKey(char key);

  TEditTyp typ_ = typReal;
  bool vorzeichen_ = false;
  uint16_t vorKommaStellen_ = 6;
  uint16_t nachKommaStellen_ = 2;
  TVariant initialWert_;
  TVariant result_;
  TEingabeGeometry eingabe_;
  TCharCase charCase_ = TCharCase::Normal;
  uint32_t color_ = kWindowColour;
  uint32_t selColor_ = kWindowColour;
  uint32_t savedColor_ = kWindowColour;
  std::string fontName_;

  std::string template_;
  std::string text_;
  bool negative_ = false;
  bool fraction_ = false;
  // Fraction digits typed since the point; a date field's typing position.
  uint16_t fractionCount_ = 0;
  bool fresh_ = true;
  bool pendingNegative_ = false;
};
