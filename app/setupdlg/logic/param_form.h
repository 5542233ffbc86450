// The parameter dialog's controls as its fill, checks and take-back see
// them: by control name, without widgets. The Qt dialog implements it;
// texts are Windows-1252 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TTypedEditField;

class TParamForm {
 public:
  virtual ~TParamForm() = default;

  // A value field's typed edit field; nullptr when the name is none.
  virtual TTypedEditField* Field(std::string_view name) = 0;
  // Shows a number in a value field (SetInitialWert).
  virtual void SetNumber(std::string_view name, double value) = 0;

  virtual bool Checked(std::string_view name) const = 0;
  virtual void SetChecked(std::string_view name, bool checked) = 0;
  // -1 when no item is chosen.
  virtual int32_t ItemIndex(std::string_view name) const = 0;
  virtual void SetItemIndex(std::string_view name, int32_t index) = 0;
  virtual std::string Text(std::string_view name) const = 0;
  virtual void SetText(std::string_view name, const std::string& text) = 0;
  // A colour box's colour (a Windows colour value, 0x00BBGGRR).
  virtual int32_t Colour(std::string_view name) const = 0;
  virtual void SetColour(std::string_view name, int32_t colour) = 0;
  virtual bool Enabled(std::string_view name) const = 0;
  virtual void SetEnabled(std::string_view name, bool enabled) = 0;
  virtual void SetReadOnly(std::string_view name, bool readOnly) = 0;
  // Loads a picture file into a picture; a file that cannot be read leaves
  // the picture as it was.
  virtual void LoadPicture(std::string_view name, const std::string& path) = 0;

  // After a language change: the language loaded (form 0) and this dialog
  // and the open small windows labelled again.
  virtual void ApplyLanguage() = 0;
  // The step port changed: the signal page rebuilds its pin lists.
  virtual void StepPortChanged() = 0;
};
