// The units that fill sheets of the parameter dialog: the macro editor
// (TParamPage::Makro) and the signal-to-pin page (TParamPage::EinAus).
#include "setupdlg/page_contents.h"

#include "setupdlg/macro_page.h"
#include "setupdlg/signal_page.h"

std::unique_ptr<TPageContent> MakePageContent(TParamPage page, QWidget& area) {
  switch (page) {
    case TParamPage::Makro: return MakeMacroPage(area);
    case TParamPage::EinAus: return MakeSignalPage(area);
    default: return nullptr;
  }
}
