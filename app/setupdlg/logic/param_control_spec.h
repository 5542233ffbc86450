// How the control table is written: one row per control, or per run of ten
// (a tool's or a message's controls, named stem1..stem10, their parameters
// and grid rows counting up), with small builders for each kind.
#pragma once

#include <cstdint>
#include <span>

#include "setupdlg/logic/param_controls.h"

struct TControlSpec : TControlData {
  const char* name = "";  // "" an unnamed label: a caption beside a field
  int8_t count = 1;       // a run: names <name><first>..; an unnamed run counts in its captions
  int8_t first = 1;

  constexpr TControlSpec At(const char* inParent, int r, int c, int span = 1) const {
    TControlSpec s = *this;
    s.parent = inParent;
    s.row = static_cast<int8_t>(r);
    s.column = static_cast<int8_t>(c);
    s.columnSpan = static_cast<int8_t>(span);
    return s;
  }
  constexpr TControlSpec InBar() const { return At("", kButtonBar, 0); }
  // The caption's entry; the caption itself is the entry's built-in text
  // unless Cap gives the form's own.
  constexpr TControlSpec Text(int table, int entry) const {
    TControlSpec s = *this;
    s.text = {static_cast<int16_t>(table), static_cast<int16_t>(entry)};
    return s;
  }
  constexpr TControlSpec Cap(const char* formCaption) const {
    TControlSpec s = *this;
    s.caption = formCaption;
    return s;
  }
  constexpr TControlSpec On(TChangeFlags flags) const {
    TControlSpec s = *this;
    s.onChange = flags;
    return s;
  }
  constexpr TControlSpec Step(TTakeBack step) const {
    TControlSpec s = *this;
    s.takeBack = step;
    return s;
  }
  constexpr TControlSpec For(int32_t shownParam) const {
    TControlSpec s = *this;
    s.param = shownParam;
    return s;
  }
  constexpr TControlSpec Also(int32_t second) const {
    TControlSpec s = *this;
    s.secondParam = second;
    return s;
  }
  constexpr TControlSpec Run(int n, int firstNumber = 1) const {
    TControlSpec s = *this;
    s.count = static_cast<int8_t>(n);
    s.first = static_cast<int8_t>(firstNumber);
    return s;
  }
};

constexpr TControlSpec Ctl(TControlKind kind, const char* name) {
  TControlSpec s;
  s.kind = kind;
  s.name = name;
  return s;
}
constexpr TControlSpec Group(const char* name) { return Ctl(TControlKind::Group, name); }
constexpr TControlSpec Lbl(const char* name) { return Ctl(TControlKind::Label, name); }
constexpr TControlSpec Btn(const char* name) { return Ctl(TControlKind::Button, name); }

constexpr TFieldFormat Real(int before, int after) {
  return {false, static_cast<uint8_t>(before), static_cast<uint8_t>(after), false};
}
constexpr TFieldFormat RealSigned(int before, int after) {
  return {false, static_cast<uint8_t>(before), static_cast<uint8_t>(after), true};
}
constexpr TFieldFormat Int(int before) { return {true, static_cast<uint8_t>(before), 0, false}; }

constexpr TControlSpec Value(const char* name, int32_t param, TFieldFormat format, TShownAs shown,
                             TFieldCheck check) {
  TControlSpec s = Ctl(TControlKind::ValueField, name);
  s.param = param;
  s.format = format;
  s.shown = shown;
  s.check = check;
  return s;
}
constexpr TControlSpec Check(const char* name, int32_t param = kNoParam) {
  TControlSpec s = Ctl(TControlKind::CheckBox, name);
  s.param = param;
  return s;
}
constexpr TControlSpec Radio(const char* name, int32_t param, int choice) {
  TControlSpec s = Ctl(TControlKind::RadioButton, name);
  s.param = param;
  s.choice = static_cast<int8_t>(choice);
  return s;
}
constexpr TControlSpec Combo(const char* name, int32_t param, std::span<const TComboItem> items,
                             bool timesNinety = false) {
  TControlSpec s = Ctl(TControlKind::ComboBox, name);
  s.param = param;
  s.items = items;
  s.shown = timesNinety ? TShownAs::Item90 : TShownAs::Item;
  s.check = timesNinety ? TFieldCheck::Item90 : TFieldCheck::Item;
  return s;
}
constexpr TControlSpec Hex(const char* name, int32_t param, TFieldCheck check) {
  TControlSpec s = Ctl(TControlKind::HexField, name);
  s.param = param;
  s.check = check;
  return s;
}
constexpr TControlSpec Edit(const char* name, int32_t param) {
  TControlSpec s = Ctl(TControlKind::TextField, name);
  s.param = param;
  return s;
}

// The rows of one sheet (param_controls_data.cpp).
std::span<const TControlSpec> PageSpecs(TParamPage page);
