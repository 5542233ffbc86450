// The main window and parameter dialog as the core sees them: status-bar
// panels and components switched on and off by name, and the main window's
// own actions.
//
// Seam: called throughout the core and the job code; implemented by the main
// window (ui/main_window.h), which installs itself. Without it a recording
// view keeps the state, which the program reads back (the parameter dialog's
// check boxes until the dialog exists) and tests inspect.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum class TViewForm { MainWindow, ParamDialog };

class TMainView {
 public:
  virtual ~TMainView() = default;
  // Text in Windows-1252 bytes.
  virtual void SetStatusPanelText(int32_t panel, const char* text) = 0;
  virtual void SetComponentEnabled(TViewForm form, const char* name, bool enabled) = 0;
  // Shows or hides a control, a menu item or a dialog page.
  virtual void SetComponentVisible(TViewForm /*form*/, const char* /*name*/, bool /*visible*/) {}
  // Check boxes.
  virtual void SetComponentChecked(TViewForm /*form*/, const char* /*name*/, bool /*checked*/) {}
  virtual bool ComponentChecked(TViewForm /*form*/, const char* /*name*/) { return false; }
  // Removes the item at index (from 0) of a combo box; no such item: nothing.
  virtual void RemoveComboItem(TViewForm /*form*/, const char* /*name*/, int32_t /*index*/) {}

  // Ends the program through the main window's normal close, after the
  // calling tick has returned.
  virtual void CloseMainWindow() {}
  // Puts the product name into the window texts.
  virtual void ApplyProductName() {}
  // The collet button Spannzangebtn follows gToolClamped (down while the
  // collet is open); called by the idle event and by a macro that switches
  // the collet.
  virtual void UpdateClampButton() {}
  // Whether the program is the active application (the file polls and the
  // job file's watch act only then).
  virtual bool IsApplicationActive() { return true; }
};

// Remembers the last text of each panel and the enabled, visible and checked
// state of each component.
class TRecordingView final : public TMainView {
 public:
  void SetStatusPanelText(int32_t panel, const char* text) override { panels_[panel] = text; }
  void SetComponentEnabled(TViewForm form, const char* name, bool enabled) override {
    enabled_[{form, name}] = enabled;
  }
  void SetComponentVisible(TViewForm form, const char* name, bool visible) override {
    visible_[{form, name}] = visible;
  }
  void SetComponentChecked(TViewForm form, const char* name, bool checked) override {
    checked_[{form, name}] = checked;
  }
  bool ComponentChecked(TViewForm form, const char* name) override { return Checked(form, name) == 1; }
  void RemoveComboItem(TViewForm form, const char* name, int32_t index) override {
    removedItems_[{form, name}].push_back(index);
  }
  void CloseMainWindow() override { ++closeRequests_; }
  void ApplyProductName() override { ++productNameApplied_; }
  bool IsApplicationActive() override { return applicationActive; }

  // What the operator does: whether the program is the active application.
  bool applicationActive = true;
  std::string PanelText(int32_t panel) const;
  // -1 never set, else 0 or 1.
  int32_t Enabled(TViewForm form, const std::string& name) const;
  int32_t Visible(TViewForm form, const std::string& name) const;
  int32_t Checked(TViewForm form, const std::string& name) const;
  // Indices removed from a combo box, in order.
  std::vector<int32_t> RemovedComboItems(TViewForm form, const std::string& name) const;
  int32_t CloseRequests() const { return closeRequests_; }
  int32_t ProductNameApplied() const { return productNameApplied_; }
  void Clear() {
    panels_.clear();
    enabled_.clear();
    visible_.clear();
    checked_.clear();
    removedItems_.clear();
    closeRequests_ = 0;
    productNameApplied_ = 0;
    applicationActive = true;
  }

 private:
  using Key = std::pair<TViewForm, std::string>;
  static int32_t Lookup(const std::map<Key, bool>& states, TViewForm form, const std::string& name);

  std::map<int32_t, std::string> panels_;
  std::map<Key, bool> enabled_;
  std::map<Key, bool> visible_;
  std::map<Key, bool> checked_;
  std::map<Key, std::vector<int32_t>> removedItems_;
  int32_t closeRequests_ = 0;
  int32_t productNameApplied_ = 0;
};

// The view in use: the installed one, else a process-wide recording view.
TMainView& MainView();
TRecordingView& RecordingView();
// Installs a view (not owned); nullptr restores the recording view.
void SetMainView(TMainView* view);

// Shorthands for the two forms.
inline void SetDialogEnabled(const char* name, bool enabled) {
  MainView().SetComponentEnabled(TViewForm::ParamDialog, name, enabled);
}
inline void SetDialogVisible(const char* name, bool visible) {
  MainView().SetComponentVisible(TViewForm::ParamDialog, name, visible);
}
inline void SetDialogChecked(const char* name, bool checked) {
  MainView().SetComponentChecked(TViewForm::ParamDialog, name, checked);
}
inline bool DialogChecked(const char* name) { return MainView().ComponentChecked(TViewForm::ParamDialog, name); }
inline void SetMainEnabled(const char* name, bool enabled) {
  MainView().SetComponentEnabled(TViewForm::MainWindow, name, enabled);
}
inline void SetMainVisible(const char* name, bool visible) {
  MainView().SetComponentVisible(TViewForm::MainWindow, name, visible);
}
