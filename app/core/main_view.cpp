// The view of the main window in use, and the recording view.
#include "main_view.h"

namespace {
// Routes the core's window calls to the installed view, or to the recording view while this is
// null. A view must be uninstalled before it is destroyed.
TMainView* gView = nullptr;
}

std::string TRecordingView::PanelText(int32_t panel) const {
  auto found = panels_.find(panel);
  return found == panels_.end() ? std::string() : found->second;
}

int32_t TRecordingView::Enabled(TViewForm form, const std::string& name) const {
  auto found = enabled_.find({form, name});
  return found == enabled_.end() ? -1 : (found->second ? 1 : 0);
}

TRecordingView& RecordingView() {
  // Built on first use and then shared, so its recorded state outlasts an installed view.
  static TRecordingView view;
  return view;
}

TMainView& MainView() { return gView != nullptr ? *gView : RecordingView(); }
void SetMainView(TMainView* view) { gView = view; }
