// Error messages: texts, boxes, side effects and log lines.
#include <string>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/texts/ui_text_tables.h"
#include "core/link/link_loss.h"
#include "core/seams/main_view.h"
#include "core/seams/ui_texts.h"
#include "testing/core_fixture.h"

namespace {

// Checks what ShowError and ReportLinkBroken leave behind in the box recorder, the protocol trace,
// the log file and the globals. SetUp starts the trace in the folder the base fixture provides, so
// it has to run after CoreTest::SetUp. A test raises an error and then reads those places back.
// Boxes pile up in the recorder until it is cleared, so box counts include the earlier errors of
// the same test.
class ErrorMessagesTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    StartProtocolTrace(programDir_ + "TORVIK.PRO", "v");
  }
  // The note part of the last trace record.
  std::string LastTraceNote() const {
    // The note sits between the last ":   (" and the record's three closing characters. The marker
    // is 5 characters long, so the note starts at open + 5, and the 3 at the end come off its
    // length. A trace without a record gives an empty note.
    const std::string trace = ReadProgramFile("TORVIK.PRO");
    const std::size_t open = trace.rfind(":   (");
    return open == std::string::npos ? "" : trace.substr(open + 5, trace.size() - open - 5 - 3);
  }
};

TEST_F(ErrorMessagesTest, BoxTextAndLogLine) {
  struct Case {
    int32_t error;
    const char* text;  // argument
    std::string box;
    std::string log;
  };
  // Box and log text are separate columns because 228 and 231 show one text and log another.
  // Letters outside ASCII are single bytes written as hex escapes; a literal is split where a hex
  // digit such as c, b or e follows, since the escape would swallow it.
  const Case cases[] = {
      {215, nullptr, "Fehler 215 von Steuerung", "Fehler 215 von Steuerung"},
      {6, nullptr, "Fehler 6 von Steuerung", "Fehler 6 von Steuerung"},
      {8, "PX;Q", "HPGL-Syntaxfehler : PX;Q", "HPGL-Syntaxfehler : PX;Q"},
      {15, nullptr, "DIN-Kreisbogenfehler", "DIN-Kreisbogenfehler"},
      {41, nullptr, "Kann keine Datei anlegen", "Kann keine Datei anlegen"},
      {45, nullptr, "DIN-Syntaxfehler", "DIN-Syntaxfehler"},
      {45, "G1 X#1", "DIN-Syntaxfehler : G1 X#1", "DIN-Syntaxfehler : G1 X#1"},
      {226, nullptr, "Kann keine Datei anlegen", "Kann keine Datei anlegen"},
      {228, nullptr, "Kommunikation gest\xF6rt", "Befehl bei Maschinenbewegung abgewiesen"},
      {231, nullptr, "Kommando von Controller abgewiesen", "Kommunikation gest\xF6rt"},
      {11, nullptr, "Werkst\xFC" "ck \xFC" "berschreitet Maschinenma\xDF" "e",
       "Werkst\xFC" "ck \xFC" "berschreitet Maschinenma\xDF" "e"},
      {239, nullptr, "Endschalter 4 plus angefahren", "Endschalter 4 plus angefahren"},
      {268, nullptr, "Timeout (Nodeguarding)", "Timeout (Nodeguarding)"},
  };
  gParamTable[param::LOG].value = 1;
  for (const Case& c : cases) {
    boxes_.Clear();
    ShowError(c.error, 0, c.text);
    ASSERT_EQ(boxes_.Shown().size(), 1u) << c.error;
    EXPECT_EQ(boxes_.Shown()[0].caption, "Fehler");
    EXPECT_EQ(boxes_.Shown()[0].text, c.box) << c.error;
    EXPECT_TRUE(boxes_.Shown()[0].taskModal);
    // 226 has the same text as 41 yet keeps the stop icon, so the icon goes by the error number
    // and not by the text.
    EXPECT_EQ(boxes_.Shown()[0].icon, c.error == 41 ? platform::MbIcon::None : platform::MbIcon::Stop) << c.error;
    EXPECT_EQ(LastTraceNote(), "*** ERROR *** " + c.log) << c.error;
    const std::string log = ReadProgramFile("TORVIK.LOG");
    // The message is taken from behind the last three spaces in the log, so an expected text must
    // not contain three spaces in a row.
    EXPECT_EQ(log.substr(log.rfind("   ") + 3), "*** ERROR *** " + c.log + "\r\n") << c.error;
  }
}

TEST_F(ErrorMessagesTest, LogOffStillTraces) {
  ShowError(15, 0, nullptr);
  EXPECT_EQ(ReadProgramFile("TORVIK.LOG"), "");
  EXPECT_EQ(LastTraceNote(), "*** ERROR *** DIN-Kreisbogenfehler");
}

// Error 100's box is only a display: a 100 computed or passed on shows its
// text and leaves the link as it is. The report of a broken link takes the
// link offline (with its stop) before the box shows.
TEST_F(ErrorMessagesTest, LinkBrokenIsShownByTheBoxAndTakenOfflineByItsReport) {
  GoOnline();
  const int32_t passedOn = kControllerErrorBase / 2;
  ShowError(passedOn, 0, nullptr);
  EXPECT_FALSE(gOffline);
  EXPECT_EQ(boxes_.Shown().back().text, "Verbindung abgebrochen");
  // While the report's box is open the link is offline already.
  static bool offlineWhileOpen = false;
  // The flag is sampled while the box is open; a look after ReportLinkBroken returns could not
  // tell whether the link went offline before or after the box.
  boxes_.SetWhileOpen([](void*) { offlineWhileOpen = gOffline != 0; }, nullptr);
  ReportLinkBroken();
  boxes_.SetWhileOpen(nullptr, nullptr);
  EXPECT_TRUE(offlineWhileOpen);
  EXPECT_TRUE(gOffline);
  EXPECT_EQ(boxes_.Shown().size(), 2u);
  EXPECT_EQ(boxes_.Shown().back().text, "Verbindung abgebrochen");
  ReportLinkBroken();  // already offline: the box again, still offline
  EXPECT_TRUE(gOffline);
  EXPECT_EQ(boxes_.Shown().size(), 3u);
}

TEST_F(ErrorMessagesTest, MachineErrorsClearReferenced) {
  for (int32_t error : {4, 214}) {
    gMachineReferenced = 1;
    ShowError(error, 0, nullptr);
    EXPECT_FALSE(gMachineReferenced) << error;
  }
  gMachineReferenced = 1;
  ShowError(232, 0, nullptr);
  EXPECT_TRUE(gMachineReferenced);
}

TEST_F(ErrorMessagesTest, OutOfMemoryClosesTheMainWindowAfterTheBox) {
  ShowError(14, 0, nullptr);
  EXPECT_EQ(RecordingView().CloseRequests(), 1);
  EXPECT_EQ(boxes_.Shown().back().text, "Speicher zu klein");
}

// A language file may turn an entry into anything; it is never a printf format.
class HostileTexts final : public TUiTextSource {
 public:
  // Only two entries are replaced; the rest come from the built-in tables, so the captions and
  // other texts stay usable.
  const char* Text(int32_t table, int32_t entry) override {
    if (table == 2 && entry == 17) return "%s%s%n Fehler %d %d";
    if (table == 2 && entry == 7) return long_.c_str();
    return UiTextTables().Text(table, entry);
  }
  // Kept as a member because Text hands out a pointer into it. At 302 characters, its "%s" lies
  // far behind the point where the box text is cut.
  std::string long_ = std::string(300, 'x') + "%s";
};

TEST_F(ErrorMessagesTest, TranslatedTextsAreFilledSafelyAndBounded) {
  HostileTexts texts;
  SetUiTextSource(&texts);
  ShowError(299, 0, nullptr);
  // The first %s takes the number, the second %s and both %d become empty, and %n stays as plain
  // text. The two blanks at the end are the ones that stood before each %d.
  EXPECT_EQ(boxes_.Shown().back().text, "299%n Fehler  ");
  ShowError(8, 0, "abc");
  // The text is cut at 99 characters, so neither the "%s" nor the argument "abc" shows up.
  EXPECT_EQ(boxes_.Shown().back().text, std::string(99, 'x'));
  // The source is a local object, so it has to be taken out before the test returns.
  SetUiTextSource(nullptr);
}

}  // namespace
