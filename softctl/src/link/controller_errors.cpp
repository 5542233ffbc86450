// The controller's error table and the error reply.
#include "link/controller_errors.h"

#include <cstdio>

#include "base/controller_display.h"
#include "base/controller_params.h"
#include "base/rt_module.h"
#include "io/signal_table.h"
#include "link/host_link.h"

namespace tvlink {
namespace {

// Turns an error number into a German log line and a short reply to the host. The number is looked
// up in a fixed table, with separate wording for the real-time module's error, which carries the
// driver's code, and for numbers without a text. Reporting runs in a fixed order: log, reply,
// then, if the set-up asks for it, the signal outputs are cleared.
struct ErrorRow {
  int32_t number;
  const char* text;  // Windows-1252
};

// Numbers 7, 8 and 20 have no text.
constexpr ErrorRow kErrorTable[] = {
    {1, "Kommando f\xFCr diesen Modus ung\xFCltig"},
    {2, "Geschwindigkeitstabelle ung\xFCltig"},
    {3, "Befehlsformat ung\xFCltig"},
    {4, "Geschwindigkeit ung\xFCltig"},
    {5, "Tastaturfehler"},
    {6, "Rampe ung\xFCltig"},
    {9, "Ausgangsnummer ung\xFCltig"},
    {10, "Bremsdifferenz ung\xFCltig"},
    {11, "Ausgangszustand ung\xFCltig"},
    {12, "Achse ung\xFCltig"},
    {13, "Aufl\xF6sungsz\xE4hler ung\xFCltig"},
    {14, "Endstufen nicht bereit"},
    {15, "Aufl\xF6sungsnenner ung\xFCltig"},
    {16, "Flash-Speicher voll"},
    {17, "Umkehrspiel ung\xFCltig"},
    {18, "RT-Modul Fehler, %ld"},
    {19, "Referenzoffset ung\xFCltig"},
    {21, "Parameterkennung ung\xFCltig"},
    {22, "Speicher zu klein"},
    {23, "Parameterfehler in Datei"},
    {24, "Parameter \xFC" "berschreitet Grenzwerte"},
    {25, "Parameterdatei nicht gefunden"},
    {26, "Parameterdatei nicht geschrieben"},
    {27, "Ung\xFCltiger Modus (0/1/2/3/9)"},
    {28, "Modusumschaltung nur im Stillstand m\xF6glich"},
    {29, "Masterkommando unbekannt"},
    {30, "Maschine f\xFChrt bereits"},
    {31, "Kommando ung\xFCltig"},
    {32, "Endschalter EENDM1 angefahren"},
    {33, "Endschalter EENDP1 angefahren"},
    {34, "Endschalter EENDM2 angefahren"},
    {35, "Endschalter EENDP2 angefahren"},
    {36, "Endschalter EENDM3 angefahren"},
    {37, "Endschalter EENDP3 angefahren"},
    {38, "Endschalter EENDM4 angefahren"},
    {39, "Endschalter EENDP4 angefahren"},
    {40, "Stoppsignal erkannt"},
    {41, "Referenzfahrt nicht ausgef\xFChrt"},
    {42, "Drehzahltabelleneintrag ung\xFCltig"},
    {43, "Drehzahl ung\xFCltig"},
    {44, "Baudrate ung\xFCltig (0..9)"},
    {45, "Wartezeit ung\xFCltig"},
    {46, "Signalzust\xE4nde ung\xFCltig"},
    {47, "Checksummenfehler bei Dateiempfang"},
    {48, "Timeout bei Dateiempfang"},
    {49, "Fehler beim Dateianlegen"},
    {50, "Fehler beim Download-Kommando"},
    {51, "Fehler beim Umbenennen"},
    {52, "Fehler beim Datum/Zeit setzen"},
    {53, "Fehler beim Datei l\xF6schen"},
    {54, "Datei nicht gefunden"},
    {55, "Parameterwert ung\xFCltig"},
    {56, "Maschine nicht bereit"},
    {57, "Fehler im Batch-Programm"},
    {58, "Eingang NOBATCH aktiv"},
    {59, "Abblauf TVCORE.CMD nicht gefunden"},
    {60, "Parameterwert zu klein"},
    {61, "Parameterwert zu gro\xDF"},
    {62, "Endschalter angefahren"},
    {63, "Referenzfahrt nicht m\xF6glich"},
    {64, "Fehlende Quittung"},
    {65, "Fehler beim Dateiattribut setzen"},
    {66, "Eingang ung\xFCltig"},
    {67, "Wert ung\xFCltig"},
    {68, "Verbindung nicht aktiv"},
    {69, "SPS-Programm fehlerhaft"},
    {70, "SPS-Datei ung\xFCltig"},
    {71, "frei"},
    {72, "frei"},
    {73, "frei"},
};

// A logged error text keeps at most 99 characters.
constexpr std::size_t kTextSize = 100;

}  // namespace

// Searches by number, not by index, because the numbering has gaps: 9 stands in the seventh row.
// Null for a number without a row, such as 0, 7 or 74, so callers must check. The text is a
// literal and stays valid. The one for 18 still holds its %ld placeholder, so it is not ready to
// show as it stands.
const char* controller_error_text(int32_t n) {
  for (const ErrorRow& row : kErrorTable) {
    if (row.number == n) return row.text;
  }
  return nullptr;
}

// Returns 1 whatever the number, so the result tells a caller nothing about which error was
// reported.
int32_t controller_error(int32_t n) {
  char text[kTextSize];
  // Tested before the table lookup, because this text needs the driver's code filled in and the
  // lookup would yield the bare placeholder.
  if (n == kErrorRtModule) {
    std::snprintf(text, sizeof text, "RT-Modul Fehler, %ld", static_cast<long>(rt_driver_error()));
  } else if (const char* fixed = controller_error_text(n); fixed != nullptr) {
    // The table text goes in as an argument, not as the format, so a percent sign in it would be
    // copied and not interpreted.
    std::snprintf(text, sizeof text, "%s", fixed);
  } else {
    // A number without a row is still logged, 7 as "Fehler 7".
    std::snprintf(text, sizeof text, "Fehler %ld", static_cast<long>(n));
  }
  log_line(text);
  char reply[16];
  // At least three digits with leading zeros, closed by a carriage return: 7 gives *007, 41 gives
  // *041. Sixteen bytes hold even the longest negative int32 with its frame.
  std::snprintf(reply, sizeof reply, "*%03ld\r", static_cast<long>(n));
  reply_puts(reply);
  // Clears outputs 242 to 249 in the output bytes only; the ports follow when those bytes are next
  // handed over.
  if (param(Param::SIGEA) != 0) set_signal_outputs(0);
  return 1;
}

}  // namespace tvlink
