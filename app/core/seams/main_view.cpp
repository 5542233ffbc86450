// The view of the main window in use, and the recording view.
#include "core/seams/main_view.h"

#include "core/seams/seam.h"

namespace {

// Gives access to the view in use and answers queries about what the recording view has stored.
// The setters in the header fill its maps, keyed by form and name, and the functions here read
// them without adding entries.
TSeam<TMainView, TRecordingView>& Seam() {
  static TSeam<TMainView, TRecordingView> seam;
  return seam;
}

}  // namespace

std::string TRecordingView::PanelText(int32_t panel) const {
  auto found = panels_.find(panel);
  return found == panels_.end() ? std::string() : found->second;
}

// Three results keep "never set" apart from "set to false": no entry gives -1, a stored false 0, a
// stored true 1. ComponentChecked compares with 1, so an unset box reads as unchecked.
int32_t TRecordingView::Lookup(const std::map<Key, bool>& states, TViewForm form, const std::string& name) {
  auto found = states.find({form, name});
  return found == states.end() ? -1 : (found->second ? 1 : 0);
}

int32_t TRecordingView::Enabled(TViewForm form, const std::string& name) const {
  return Lookup(enabled_, form, name);
}

int32_t TRecordingView::Visible(TViewForm form, const std::string& name) const {
  return Lookup(visible_, form, name);
}

int32_t TRecordingView::Checked(TViewForm form, const std::string& name) const {
  return Lookup(checked_, form, name);
}

std::vector<int32_t> TRecordingView::RemovedComboItems(TViewForm form, const std::string& name) const {
  auto found = removedItems_.find({form, name});
  return found == removedItems_.end() ? std::vector<int32_t>() : found->second;
}

TRecordingView& RecordingView() { return Seam().Fallback(); }
TMainView& MainView() { return Seam().Get(); }
void SetMainView(TMainView* view) { Seam().Install(view); }
