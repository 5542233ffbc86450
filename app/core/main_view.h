// The main window and parameter dialog as the core sees them: status-bar
// panels and components switched on and off by name. The Qt windows implement
// it; without them a recording view keeps the state, which tests read.
#pragma once

#include <cstdint>
#include <map>
#include <string>

enum class TViewForm { MainWindow, ParamDialog };

class TMainView {
 public:
  virtual ~TMainView() = default;
  // Text in Windows-1252 bytes.
  virtual void SetStatusPanelText(int32_t panel, const char* text) = 0;
  virtual void SetComponentEnabled(TViewForm form, const char* name, bool enabled) = 0;
};

// Remembers the last text of each panel and the enabled state of each component.
class TRecordingView final : public TMainView {
 public:
  void SetStatusPanelText(int32_t panel, const char* text) override { panels_[panel] = text; }
  void SetComponentEnabled(TViewForm form, const char* name, bool enabled) override {
    enabled_[{form, name}] = enabled;
  }
  std::string PanelText(int32_t panel) const;
  // -1 never set, else 0 or 1.
  int32_t Enabled(TViewForm form, const std::string& name) const;
  void Clear() { panels_.clear(); enabled_.clear(); }

 private:
  std::map<int32_t, std::string> panels_;
  std::map<std::pair<TViewForm, std::string>, bool> enabled_;
};

// The view in use: the installed one, else a process-wide recording view.
TMainView& MainView();
TRecordingView& RecordingView();
// Installs a view (not owned); nullptr restores the recording view.
void SetMainView(TMainView* view);
