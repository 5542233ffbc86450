// The signal-to-pin page: the pin catalogue, the signal tables built from
// text table 9, the pins shown and applied on the dialog, and the port
// address keys.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

#include <cstring>
#include <functional>
#include <string>

#include "core/base/texts/ui_text_tables.h"
#include "core/commands/param_sync.h"
#include "core/link/signal_assignments.h"
#include "setupdlg/logic/signal_pins.h"
#include "setupdlg/pages_dlg.h"
#include "ui/tests/ui_fixture.h"

namespace {

// Checks the pin catalogue as plain functions first, then through the dialog page that offers it.
// The fixture stores its texts before it builds the dialog, because the constructor fills
// gInputSignals and gOutputSignals from them. The page tests write to those global records, open
// the page modally and look at the widgets while it is open. Edits travel the other way, from the
// widgets into the records.
struct TChoiceCase {
  bool input;
  int32_t choice;
  TPinChoice pin;
};

TEST(SignalPins, Catalogue) {
  // A pin takes two entries beside the single n/a: 1 + 5 * 2 = 11 inputs and 1 + 4 * 2 = 9
  // outputs. The card adds 16 input and 8 output pins, hence 11 + 32 = 43 and 9 + 16 = 25.
  EXPECT_EQ(InputPinChoices(false).size(), 11u);
  EXPECT_EQ(OutputPinChoices(false).size(), 9u);
  EXPECT_EQ(InputPinChoices(true).size(), 43u);
  EXPECT_EQ(OutputPinChoices(true).size(), 25u);
  // Pins come in pairs, plain then inv. The parallel port inverts pins 1, 11, 14 and 17 in
  // hardware, so for these the plain entry carries inverted 1 and the inv entry 0.
  const TChoiceCase cases[] = {
      {true, 0, {"n/a", 0, 0, 0}},
      {true, 1, {"LPT Pin10", 889, 6, 0}},
      {true, 3, {"LPT Pin11", 889, 7, 1}},
      {true, 4, {"LPT Pin11 inv", 889, 7, 0}},
      {true, 10, {"LPT Pin15 inv", 889, 3, 1}},
      {true, 11, {"EA25 Pin14", 768, 0, 0}},
      {true, 26, {"EA25 Pin21 inv", 768, 7, 1}},
      {true, 35, {"EA25 Pin13", 769, 4, 0}},
      {true, 42, {"EA25 Pin3 inv", 769, 7, 1}},
      {false, 1, {"LPT Pin1", 890, 0, 1}},
      {false, 4, {"LPT Pin14 inv", 890, 1, 0}},
      {false, 5, {"LPT Pin16", 890, 2, 0}},
      {false, 7, {"LPT Pin17", 890, 3, 1}},
      {false, 9, {"EA15 Pin9", 773, 0, 0}},
      {false, 24, {"EA15 Pin8 inv", 773, 7, 1}},
  };
  for (const TChoiceCase& c : cases) {
    const TPinChoice pin = (c.input ? InputPinChoices(true) : OutputPinChoices(true))[static_cast<std::size_t>(c.choice)];
    EXPECT_EQ(pin.text, c.pin.text);
    EXPECT_EQ((std::array{pin.port, pin.bit, pin.inverted}), (std::array{c.pin.port, c.pin.bit, c.pin.inverted})) << pin.text;
  }
}

TEST(SignalPins, AChoiceFollowsTheReportedPinOrStaysWhenNoneMatches) {
  const auto outputs = OutputPinChoices(false);
  TSignalAssignment record{242, 1, 0, 1, 0, "Q242", 0};  // the controller reports the parallel port as 1
  EXPECT_EQ(PinChoiceOf(record, outputs, false), 1);
  // No output entry has bit 6, so the choice kept in the record, 5, comes back unchanged.
  record = {242, 890, 6, 0, 5, "Q242", 0};
  EXPECT_EQ(PinChoiceOf(record, outputs, false), 5);
  // Port 0 means n/a and wins over the kept choice, whatever the bit says.
  record.port = 0;
  EXPECT_EQ(PinChoiceOf(record, outputs, false), 0);
}

class SignalPageTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    UiTextTables().StoreUtf8(9, 0, "I255 Start");
    UiTextTables().StoreUtf8(9, 1, "Q242 Spindel");
    // 5 + 60 = 65 characters, more than the name field takes.
    UiTextTables().StoreUtf8(9, 2, "I236 " + std::string(60, 'x'));
    UiTextTables().StoreUtf8(9, 3, "");
    dialog_ = std::make_unique<TPagesDlg>();  // builds the signal tables
  }
  void TearDown() override {
    dialog_.reset();
    UiTest::TearDown();
  }
  // The page filled as every showing fills it, then the action; cancelled.
  void WhileOpen(const std::function<void()>& action) {
    // The hook holds action by reference, so it is cleared as soon as ShowModal has returned.
    dialogs_.whileOpen = [&action](QDialog& dialog) {
      action();
      dialog.reject();
    };
    dialog_->ShowModal("TSEinAus");
    dialogs_.whileOpen = nullptr;
  }
  // The name must be the object name of a child of exactly this widget kind: the result of
  // findChild is dereferenced directly.
  template <typename Widget>
  Widget& Get(const char* name) {
    return *dialog_->findChild<Widget*>(name);
  }
  // Column 0 holds the signal's name, column 1 the text of its pin.
  std::string Pin(const char* list, int row) { return Get<QTableWidget>(list).item(row, 1)->text().toStdString(); }

  std::unique_ptr<TPagesDlg> dialog_;
};

TEST_F(SignalPageTest, TablesAndRowsComeFromTextTableNine) {
  ASSERT_EQ(SignalCount(gInputSignals), 2);
  ASSERT_EQ(SignalCount(gOutputSignals), 1);
  EXPECT_EQ(gInputSignals[0].number, 255);
  EXPECT_STREQ(gInputSignals[0].name, "I255 Start");
  EXPECT_EQ(gOutputSignals[0].number, 242);
  EXPECT_EQ(gInputSignals[1].number, 236);
  EXPECT_EQ(std::strlen(gInputSignals[1].name), 51u);  // cut to the field
  EXPECT_EQ(Get<QTableWidget>("VLEAusgang").item(0, 0)->text().toStdString(), "Q242 Spindel");
  EXPECT_EQ(Pin("VLEAusgang", 0), "n/a");
}

TEST_F(SignalPageTest, TheCardsPinsAreOfferedOnceASignalUsesThem) {
  gOutputSignals[0].port = 1;  // as reported: the parallel port
  gOutputSignals[0].bit = 0;
  gOutputSignals[0].inverted = 1;
  WhileOpen([&] {
    EXPECT_EQ(Get<QComboBox>("cbeingang").count(), 11);
    EXPECT_EQ(Get<QComboBox>("cbausgang").count(), 9);
    EXPECT_FALSE(Get<QAbstractButton>("RBMQ731905").isChecked());
    EXPECT_EQ(Pin("VLEAusgang", 0), "LPT Pin1");
  });
  // Port 769 belongs to the card. One input on it is enough to extend both lists at the next
  // showing, the outputs' as well.
  gInputSignals[1] = {236, 769, 7, 1, 0, "I236", 0};
  WhileOpen([&] {
    EXPECT_TRUE(Get<QAbstractButton>("RBMQ731905").isChecked());
    EXPECT_EQ(Get<QComboBox>("cbeingang").count(), 43);
    EXPECT_EQ(Get<QComboBox>("cbausgang").count(), 25);
    EXPECT_EQ(Pin("VLEEingang", 1), "EA25 Pin3 inv");
  });
}

TEST_F(SignalPageTest, ApplyingAPinMarksTheSignalChanged) {
  WhileOpen([&] {
    auto& list = Get<QTableWidget>("VLEEingang");
    auto& box = Get<QComboBox>("cbeingang");
    box.setCurrentIndex(3);
    Get<QAbstractButton>("Button47").click();  // no signal chosen: nothing
    EXPECT_EQ(gInputSignals[0].changed, 0);
    list.setCurrentCell(0, 0);
    box.setCurrentIndex(3);
    Get<QAbstractButton>("Button47").click();
    // Entry 3 is the plain LPT Pin11, which carries inverted 1.
    EXPECT_EQ((std::array{gInputSignals[0].port, gInputSignals[0].bit, gInputSignals[0].inverted}), (std::array{889, 7, 1}));
    EXPECT_EQ(gInputSignals[0].changed, 1);
    EXPECT_EQ(gParamsToSync, 1);
    EXPECT_EQ(Pin("VLEEingang", 0), "LPT Pin11");
    // Going back to n/a is an assignment too: it stores zeros and leaves the signal marked as
    // changed.
    box.setCurrentIndex(0);
    Get<QAbstractButton>("Button47").click();
    EXPECT_EQ((std::array{gInputSignals[0].port, gInputSignals[0].bit, gInputSignals[0].inverted}), (std::array{0, 0, 0}));
    EXPECT_EQ(gInputSignals[0].changed, 1);
  });
  EXPECT_EQ(gInputSignals[0].changed, 1);  // cancel keeps applied assignments
}

TEST_F(SignalPageTest, PortAddressEditsTakeOnlyHexDigits) {
  auto& edit = Get<QLineEdit>("stepport");
  edit.clear();
  // QLineEdit inserts the event's text, so key code 0 will do. g and - are dropped and a becomes
  // A, which leaves A1F.
  for (const char* key : {"g", "-", "a", "1", "F"}) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
    QApplication::sendEvent(&edit, &press);
  }
  EXPECT_EQ(edit.text().toStdString(), "A1F");
}

}  // namespace
