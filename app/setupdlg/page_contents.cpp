// The units that fill sheets of the parameter dialog. The macro editor
// (TParamPage::Makro) and the signal-to-pin page (TParamPage::EinAus) are
// built here once they exist; until then their sheets hold only their
// parameter fields.
#include "setupdlg/page_contents.h"

std::unique_ptr<TPageContent> MakePageContent(TParamPage /*page*/, QWidget& /*area*/) { return nullptr; }
