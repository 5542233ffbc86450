// How the control table is written: one row per control, or per run of ten
// (a tool's or a message's controls, named stem1..stem10, their parameters
// and grid rows counting up), with small builders for each kind.
#pragma once

#include <cstdint>
#include <span>

#include "setupdlg/logic/param_controls.h"

struct TControlEntry : TControlData {
  const char* name = "";  // "" an unnamed label: a caption beside a field
  int8_t count = 1;       // a run: names <name><first>..; an unnamed run counts in its captions
  int8_t first = 1;

  constexpr TControlEntry At(const char* inParent, int r, int c, int span = 1) const {
    TControlEntry s = *this;
    s.parent = inParent;
    s.row = static_cast<int8_t>(r);
    s.column = static_cast<int8_t>(c);
    s.columnSpan = static_cast<int8_t>(span);
    return s;
  }
  constexpr TControlEntry InBar() const { return At("", kButtonBar, 0); }
  // The caption's entry; the caption itself is the entry's built-in text
  // unless Cap gives the form's own.
  constexpr TControlEntry Text(int table, int entry) const {
    TControlEntry s = *this;
    s.text = {static_cast<int16_t>(table), static_cast<int16_t>(entry)};
    return s;
  }
  constexpr TControlEntry Cap(const char* formCaption) const {
    TControlEntry s = *this;
    s.caption = formCaption;
    return s;
  }
  constexpr TControlEntry On(TChangeFlags flags) const {
    TControlEntry s = *this;
    s.onChange = flags;
    return s;
  }
  constexpr TControlEntry Step(TTakeBack step) const {
    TControlEntry s = *this;
    s.takeBack = step;
    return s;
  }
  constexpr TControlEntry For(int32_t shownParam) const {
    TControlEntry s = *this;
    s.param = shownParam;
    return s;
  }
  constexpr TControlEntry Also(int32_t second) const {
    TControlEntry s = *this;
    s.secondParam = second;
    return s;
  }
  constexpr TControlEntry Run(int n, int firstNumber = 1) const {
    TControlEntry s = *this;
    s.count = static_cast<int8_t>(n);
    s.first = static_cast<int8_t>(firstNumber);
    return s;
  }
};

constexpr TControlEntry Ctl(TControlKind kind, const char* name) {
  TControlEntry s;
  s.kind = kind;
  s.name = name;
  return s;
}
constexpr TControlEntry Group(const char* name) { return Ctl(TControlKind::Group, name); }
constexpr TControlEntry Lbl(const char* name) { return Ctl(TControlKind::Label, name); }
constexpr TControlEntry Btn(const char* name) { return Ctl(TControlKind::Button, name); }

constexpr TFieldFormat Real(int before, int after) {
  return {false, static_cast<uint8_t>(before), static_cast<uint8_t>(after), false};
}
constexpr TFieldFormat RealSigned(int before, int after) {
  return {false, static_cast<uint8_t>(before), static_cast<uint8_t>(after), true};
}
constexpr TFieldFormat Int(int before) { return {true, static_cast<uint8_t>(before), 0, false}; }

constexpr TControlEntry Value(const char* name, int32_t param, TFieldFormat format, TShownAs shown,
                             TFieldCheck check) {
  TControlEntry s = Ctl(TControlKind::ValueField, name);
  s.param = param;
  s.format = format;
  s.shown = shown;
  s.check = check;
  return s;
}
constexpr TControlEntry Check(const char* name, int32_t param = kNoParam) {
  TControlEntry s = Ctl(TControlKind::CheckBox, name);
  s.param = param;
  return s;
}
constexpr TControlEntry Radio(const char* name, int32_t param, int choice) {
  TControlEntry s = Ctl(TControlKind::RadioButton, name);
  s.param = param;
  s.choice = static_cast<int8_t>(choice);
  return s;
}
constexpr TControlEntry Combo(const char* name, int32_t param, std::span<const TComboItem> items,
                             bool timesNinety = false) {
  TControlEntry s = Ctl(TControlKind::ComboBox, name);
  s.param = param;
  s.items = items;
  s.shown = timesNinety ? TShownAs::Item90 : TShownAs::Item;
  s.check = timesNinety ? TFieldCheck::Item90 : TFieldCheck::Item;
  return s;
}
constexpr TControlEntry Hex(const char* name, int32_t param, TFieldCheck check) {
  TControlEntry s = Ctl(TControlKind::HexField, name);
  s.param = param;
  s.check = check;
  return s;
}
constexpr TControlEntry Edit(const char* name, int32_t param) {
  TControlEntry s = Ctl(TControlKind::TextField, name);
  s.param = param;
  return s;
}

// The rows of one sheet (param_controls_data.cpp).
std::span<const TControlEntry> PageEntries(TParamPage page);
