// Built-in texts of the core and the forwarding to the installed UI.
#include "ui_services.h"

#include <map>
#include <string>
#include <utility>

#include "platform/cp1252.h"

// Looks up texts by table and entry number and passes display updates on to a UI, if one is
// installed. Without one the core still runs: UiText falls back to the built-in German texts and
// window updates are dropped. The installed objects are held as plain pointers and not owned, so
// they must stay alive until they are replaced or removed with nullptr.
int32_t gLanguageIndex = 0;
uint8_t gPositionWindowOpen = 0;
uint8_t gFileListShown = 0;

namespace {

// The texts are written here in UTF-8 and held as Windows-1252 bytes, the
// encoding of every text table.
class BuiltInTexts final : public TUiTextSource {
 public:
  // Fills the map once. Numbers without a text, such as entry 20 of table 2, are simply left out,
  // and of two rows with the same key the later one would win.
  BuiltInTexts() {
    const std::pair<std::pair<int32_t, int32_t>, const char*> texts[] = {
        {{0, 1}, "17.07.2008"},
        {{0, 2}, "2.00/57"},
        {{2, 0}, "Fehler"},
        {{2, 1}, "Fehler 1..."},
        {{2, 2}, "Zustandstack leer"},
        {{2, 3}, "Zustandstack voll"},
        {{2, 4}, "Maschine nicht angeschalten"},
        {{2, 5}, "Fehler 1..."},
        {{2, 6}, "Parameter fehlerhaft"},
        {{2, 7}, "HPGL-Syntaxfehler : %s"},
        {{2, 8}, "Verbindung abgebrochen"},
        {{2, 9}, "Endschalter X minus angefahren"},
        {{2, 10}, "Endschalter X plus angefahren"},
        {{2, 11}, "Endschalter Y minus angefahren"},
        {{2, 12}, "Endschalter Y plus angefahren"},
        {{2, 13}, "Endschalter Z minus angefahren"},
        {{2, 14}, "Endschalter Z plus angefahren"},
        {{2, 15}, "Stoppsignal erkannt"},
        {{2, 16}, "Referenzfahrt noch nicht ausgeführt"},
        {{2, 17}, "Fehler %d von Steuerung"},
        {{2, 18}, "Endschalter angefahren"},
        {{2, 19}, "Maschine steht auf Endschalter"},
        {{2, 21}, "Kommando von Controller abgewiesen"},
        {{2, 22}, "Maschine nicht bereit"},
        {{2, 24}, "Daten nicht darstellbar"},
        {{2, 25}, "Keypad Fehler"},
        {{2, 26}, "Kommunikation gestört"},
        {{2, 27}, "Timeout (Nodeguarding)"},
        {{2, 28}, "Schutzhaube nicht geschlossen"},
        {{2, 29}, "Befehl bei Maschinenbewegung abgewiesen"},
        {{2, 30}, "Endschalter 4 minus angefahren"},
        {{2, 31}, "Endschalter 4 plus angefahren"},
        {{2, 32}, "Werkstück überschreitet Maschinenmaße"},
        {{2, 33}, "Werkzeugmagazin belegt"},
        {{2, 34}, "Werkzeugmagazin leer"},
        {{2, 35}, "Messtaster nicht frei"},
        {{2, 36}, "Maschine steht auf Referenzschalter"},
        {{2, 41}, "Kann keine Datei anlegen"},
        {{2, 42}, "Speicher zu klein"},
        {{2, 45}, "DIN-Syntaxfehler"},
        {{2, 46}, "DIN-Kreisbogenfehler"},
        {{4, 17}, "Steuerung prüfen..."},
        {{4, 18}, "Parameter auslesen..."},
        {{4, 19}, "Parameter abgleichen..."},
        {{4, 68}, "Auslieferungszustand wiederherstellen ?"},
        {{4, 69}, "Sind Sie sicher ?"},
        {{5, 12}, "Torvik"},
        {{6, 21}, "online"},
        {{6, 22}, "offline"},
        {{6, 28}, "steht"},
        {{6, 29}, "läuft"},
    };
    // Converting shortens umlauts: the two UTF-8 bytes of "ü" become the single byte 0xFC.
    for (const auto& [key, utf8] : texts) texts_[key] = platform::Utf8ToCp1252(utf8);
  }

  // The returned pointer stays valid because the map is not changed after construction. An unknown
  // key gives an empty string, not null.
  const char* Text(int32_t table, int32_t entry) override {
    auto found = texts_.find({table, entry});
    return found == texts_.end() ? "" : found->second.c_str();
  }

 private:
  std::map<std::pair<int32_t, int32_t>, std::string> texts_;
};

// Null means that nothing is installed, which is the state at program start.
TUiTextSource* gTextSource = nullptr;
TUiWindows* gWindows = nullptr;

}  // namespace

TUiTextSource& BuiltInUiTexts() {
  // Built on the first call, so a text can be requested even while other globals are still being
  // initialised.
  static BuiltInTexts builtIn;
  return builtIn;
}

const char* UiText(int32_t table, int32_t entry) {
  // The source is chosen anew on each call, so installing another takes effect at once. An
  // installed source replaces the built-in one completely: an entry it lacks is not looked up
  // here.
  TUiTextSource& source = gTextSource != nullptr ? *gTextSource : BuiltInUiTexts();
  const char* text = source.Text(table, entry);
  // Callers can use the result as a string without a null check.
  return text != nullptr ? text : "";
}

// nullptr brings the built-in texts back.
void SetUiTextSource(TUiTextSource* source) { gTextSource = source; }
void SetUiWindows(TUiWindows* windows) { gWindows = windows; }

void HighlightFileListLine(int32_t element) {
  if (gWindows != nullptr) gWindows->HighlightFileListLine(element);
}

void UpdatePositionWindow(int32_t axis, int32_t value) {
  // Values that arrive while the window is closed are dropped, not kept for its next opening.
  if (gWindows != nullptr && gPositionWindowOpen) gWindows->UpdatePositionWindow(axis, value);
}
