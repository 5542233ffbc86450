// Built-in texts of the core and the text source in use.
#include "core/seams/ui_texts.h"

#include <map>
#include <string>
#include <utility>

#include "platform/cp1252.h"
#include "core/seams/seam.h"

// Answers text lookups by table and entry number from the installed source, or from a German table
// compiled into the program while none is installed. A lookup goes from UiText through the seam to
// the source's Text, and the pointer it returns reaches the caller without the characters being
// copied. The seam and its built-in table are one object, created by the first call that needs it,
// so nothing has to be initialised before the first lookup. The language index is only defined
// here: the functions below do not read it, and the built-in texts stay German whatever it holds.
int32_t gLanguageIndex = 0;

namespace {

// The texts are written here in UTF-8 and held as Windows-1252 bytes, the
// encoding of every text table.
class BuiltInTexts final : public TUiTextSource {
 public:
  // Does all the conversion up front, so that Text has only to look up and can hand out pointers
  // into strings that no longer change.
  BuiltInTexts() {
    // Each row is {{table, entry}, text}. Rows are found by key, so their order is free and
    // numbers may be left out: table 2 has no entry 20 or 23, and both read as the empty text.
    // Placeholders such as %s in {2, 7} and %d in {2, 17}, like the characters & and | in other
    // rows, are stored as they stand and reach the caller unfilled.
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
        // The job runner: its dialog, messages and question.
        {{3, 1}, "Stop"},
        {{3, 3}, "Abbruch"},
        {{5, 4}, "Meldung"},
        {{6, 25}, "Bitte Werkzeug wechseln..."},
        {{6, 26}, "Warten auf START..."},
        {{6, 27}, "Fortschritt"},
        {{6, 63}, "Arbeitsprozeß läuft..."},
        {{6, 64}, "Unterbrochenen Arbeitsprozeß fortsetzen ?"},
        {{6, 65}, "Datei überprüfen..."},
        {{6, 70}, "Programmpause, weiter mit OK"},
        {{6, 108}, "Kein Werkzeug aktiviert"},
        {{6, 109}, "Setze Werkzeug 1 aktiv ?"},
        // The main window: menu captions, the question before closing, the hints.
        {{1, 0}, "&Datei"},
        {{1, 1}, "&Fahren"},
        {{1, 2}, "&Parameter"},
        {{1, 3}, "&Sonderfunktionen"},
        {{1, 4}, "&Hilfe"},
        {{1, 5}, "&Öffnen..."},
        {{1, 6}, "&Editor"},
        {{1, 7}, "&Beenden"},
        {{1, 8}, "&Start"},
        {{1, 9}, "&Manuell Fahren"},
        {{1, 10}, "&Referenzfahrt"},
        {{1, 11}, "&Werkzeuge..."},
        {{1, 13}, "&Geschwindigkeiten..."},
        {{1, 14}, "&Koordinaten..."},
        {{1, 15}, "S&onstige..."},
        {{1, 16}, "&Datenformat..."},
        {{1, 17}, "&Maschine..."},
        {{1, 18}, "S&chnittstellen..."},
        {{1, 19}, "&Sichern"},
        {{1, 20}, "&Laden"},
        {{1, 21}, "&Signaltest"},
        {{1, 22}, "&Motortest"},
        {{1, 23}, "S&teuerung"},
        {{1, 24}, "&Index..."},
        {{1, 25}, "&Haftung"},
        {{1, 26}, "&Über Torvik"},
        {{1, 33}, "Sichern &als..."},
        {{1, 47}, "S&ignale..."},
        {{1, 48}, "&Joystick kalibrieren..."},
        {{1, 49}, "&Joystick Fahren"},
        {{1, 50}, "Öffnen &ohne Parameter..."},
        {{1, 51}, "&Werkzeug wählen..."},
        {{1, 52}, "&Position prüfen"},
        {{1, 54}, "M&akro..."},
        {{1, 55}, "Datei-Info"},
        {{1, 56}, "&Auslieferungszustand"},
        {{1, 57}, "&Digitalisieren"},
        {{1, 59}, "T&eachin"},
        {{1, 60}, "Start &ab..."},
        {{1, 61}, "&Nullfahren XY"},
        {{1, 62}, "&Parken"},
        {{5, 0}, "Frage"},
        {{6, 46}, "Geänderte Parameter speichern ?"},
        // The main window's questions and file dialogs.
        {{5, 15}, "Arbeitsdatei laden"},
        {{5, 16}, "Parameterdatei laden"},
        {{6, 20}, "Zuerst Referenzfahrt durchführen..."},
        {{6, 61}, "Spannzange bedienen ?"},
        {{6, 71}, "Werkstück überschreitet Werkstückbereich"},
        {{6, 72}, "Trotzdem starten ?"},
        {{6, 87}, "Werkstück überschreitet Maschinengrenzen"},
        {{6, 88}, "Z-Nullpunkt und Sicherheitsabstand negativ"},
        {{6, 89}, "Z-Achse überschreitet Arbeitsbereich"},
        {{6, 90}, "Z-Achse überschreitet Maschinengrenze"},
        {{7, 0}, "Torvik beenden|Beendet Torvik, stoppt die Motoren und schließt alle Dateien"},
        {{7, 1}, "Datei öffnen|Zeigt das Auswahlfenster und ermöglicht komfortabel die Dateiauswahl"},
        {{7, 2}, "Aktiviert den Editor|Aktiviert den Editor mit der aktuellen Datei"},
        {{7, 3}, "Start|Startet den Arbeitsprozeß@"},
        {{7, 4}, "Manuell fahren|Aktiviert die Funktion Manuell Fahren zur direkten Ansteuerung der Maschine"},
        {{7, 5}, "Referenzfahrt| Führt eine Referenzfahrt aus"},
        {{7, 6}, "Parameter ändern|Parameter ändern"},
        {{7, 7}, "Info über Torvik|Zeigt Informationen über das Programm"},
        {{7, 8}, "Online-Hilfe"},
        {{7, 9}, "Joystick fahren|Aktiviert die Funktion Manuell Fahren mit Joystick"},
        {{7, 10}, "Grafikfunktion abbrechen"},
        {{7, 11}, "Anzeige zoomen"},
        {{7, 12}, "Anzeige verschieben"},
        {{7, 13}, "Vollbildanzeige"},
        {{7, 14}, "Werkzeug aktiv/inaktiv"},
        {{7, 15}, "Spannzange öffnen/schließen|Spannzange öffnen/schließen"},
        {{7, 16}, "Werkzeug wählen|Wählt aktuelles Werkzeug"},
        {{7, 21}, "Position setzen"},
        {{7, 22}, "Drehen um 90 Grad"},
        {{7, 23}, "Ansicht ändern, Werkstück, Arbeitsbereich, Maschinentisch"},
        {{7, 35}, "Maschine an Punkt fahren"},
        {{7, 36}, "Daten im Werkstückbereich zentrieren"},
        {{7, 37}, "Daten zentrieren und skalieren|Daten zentrieren und auf 90% Werkstückbereich skalieren"},
        {{7, 38}, "Daten zentrieren und skalieren|Daten zentrieren und auf 100% Werkstückbereich skalieren"},
        {{7, 39}, "Skalierung und Zentrierung zurücknehmen"},
    };
    // Conversion can shorten a text: the ü of "Steuerung prüfen..." takes two bytes in UTF-8 and
    // the single byte FC in Windows-1252. Because of the assignment through [], a key listed twice
    // would keep the text of its later row.
    for (const auto& [key, utf8] : texts) texts_[key] = platform::Utf8ToCp1252(utf8);
  }

  // Uses find rather than [], which would insert an empty string for each unknown key and so
  // change the map during a lookup. A number outside the tables, negative ones included, simply
  // misses.
  const char* Text(int32_t table, int32_t entry) override {
    auto found = texts_.find({table, entry});
    // Neither result belongs to the caller: one is a literal, the other points into the map and
    // stays valid as long as this object, even after another source is installed.
    return found == texts_.end() ? "" : found->second.c_str();
  }

 private:
  // Filled by the constructor and not changed afterwards; the pointers given out by Text depend on
  // that.
  std::map<std::pair<int32_t, int32_t>, std::string> texts_;
};

TSeam<TUiTextSource, BuiltInTexts>& Seam() {
  // Being local to the function, it is built on first use, so even a lookup made while another
  // file's globals are initialised finds the table filled.
  static TSeam<TUiTextSource, BuiltInTexts> seam;
  return seam;
}

}  // namespace

// Gives the built-in table even while another source is installed, so such a source can fall back
// on it for entries it lacks.
TUiTextSource& BuiltInUiTexts() { return Seam().Fallback(); }

// Asks the seam afresh on each call, so a newly installed source serves from the next lookup on.
const char* UiText(int32_t table, int32_t entry) {
  const char* text = Seam().Get().Text(table, entry);
  // An installed source may return null; turning it into the empty text here lets callers use the
  // result as a C string without a check.
  return text != nullptr ? text : "";
}

// The seam keeps only the pointer, so a source must outlive its installation: install nullptr or
// another source before destroying it.
void SetUiTextSource(TUiTextSource* source) { Seam().Install(source); }
