// The main window and parameter dialog as the core sees them: status-bar
// panels and components switched on and off by name. The Qt windows implement
// it; without them a recording view keeps the state, which tests read.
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
  std::string PanelText(int32_t panel) const;
  // -1 never set, else 0 or 1.
  int32_t Enabled(TViewForm form, const std::string& name) const;
  int32_t Visible(TViewForm form, const std::string& name) const;
  int32_t Checked(TViewForm form, const std::string& name) const;
  // Indices removed from a combo box, in order.
  std::vector<int32_t> RemovedComboItems(TViewForm form, const std::string& name) const;
  void Clear() {
    panels_.clear();
    enabled_.clear();
    visible_.clear();
    checked_.clear();
    removedItems_.clear();
  }

 private:
  using Key = std::pair<TViewForm, std::string>;
  static int32_t Lookup(const std::map<Key, bool>& states, TViewForm form, const std::string& name);

  std::map<int32_t, std::string> panels_;
  std::map<Key, bool> enabled_;
  std::map<Key, bool> visible_;
  std::map<Key, bool> checked_;
  std::map<Key, std::vector<int32_t>> removedItems_;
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
