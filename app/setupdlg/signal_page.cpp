// The signal-to-pin page: every logical input and output with the pin it is
// assigned to, a choice of another pin from the catalogue (marked changed, so
// that the next parameter download sends it) and the pin test.
#include "setupdlg/signal_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <algorithm>
#include <vector>

#include "setupdlg/logic/signal_pins.h"
#include "ui/modes/pin_test_window.h"
#include "ui/qt_text.h"

namespace {

constexpr int32_t kDialogTexts = 4;

// One signal list with its choice box, apply button, table and catalogue.
struct TSignalColumn {
  QTableWidget* list = nullptr;
  QComboBox* choices = nullptr;
  QPushButton* apply = nullptr;
  // Points to gInputSignals or gOutputSignals and owns nothing; SignalCount tells how many entries
  // count.
  TSignalAssignment* table = nullptr;
  bool input = false;
  // Runs parallel to the choices box: entry n of the one is item n of the other, and a signal's
  // choice field holds that same index.
  std::vector<TPinChoice> catalogue;
};

// The constructor makes the controls and the rows, with "n/a" for each pin. Fill and
// StepPortChanged then run LPT1EditExit, which works out the catalogues and the pins shown, so
// pins are not there to choose before the first of these calls.
class TSignalPage final : public TPageContent {
 public:
  explicit TSignalPage(QWidget& area);

  void Fill() override { LPT1EditExit(); }
  void StepPortChanged() override { LPT1EditExit(); }
  std::span<const TFormText> FormTexts() const override { return kTexts; }

 private:
  void CBEinAusAlleClick();
  void LPT1EditExit();
  void ShowSelectedPin(TSignalColumn& column);
  void ApplyChosenPin(TSignalColumn& column);

  static constexpr TFormText kTexts[] = {
      {"Label202", TTextTarget::Caption, kDialogTexts, 261}, {"VLEEingang", TTextTarget::Item, kDialogTexts, 279, 0},
      {"VLEEingang", TTextTarget::Item, kDialogTexts, 281, 1}, {"VLEAusgang", TTextTarget::Item, kDialogTexts, 280, 0},
      {"VLEAusgang", TTextTarget::Item, kDialogTexts, 281, 1}, {"EATestBtn", TTextTarget::Caption, kDialogTexts, 284},
      {"Button45", TTextTarget::Caption, kDialogTexts, 283},   {"Button47", TTextTarget::Caption, kDialogTexts, 283},
  };

  QWidget& area_;
  TSignalColumn inputs_;
  TSignalColumn outputs_;
  QRadioButton* RBCPU = nullptr;
  QRadioButton* RBMQ731905 = nullptr;
};

// Returns the widget it was given, so that making and naming fit in one expression. The names
// matter: the entries of kTexts address the controls by them.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// Takes up two grid columns, gridColumn and the next: the list spans both, with the box and the
// button side by side below it. The inputs use columns 0 and 1, the outputs 2 and 3.
void BuildColumn(TSignalColumn& column, QGridLayout& grid, int gridColumn, const char* list, const char* box, const char* button) {
  column.list = Named(new QTableWidget(0, 2), list);
  column.list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  column.list->setSelectionBehavior(QAbstractItemView::SelectRows);
  column.list->setSelectionMode(QAbstractItemView::SingleSelection);
  column.list->verticalHeader()->hide();
  column.list->horizontalHeader()->setStretchLastSection(true);
  column.choices = Named(new QComboBox, box);
  column.apply = Named(new QPushButton, button);
  column.apply->setAutoDefault(false);
  grid.addWidget(column.list, 1, gridColumn, 1, 2);
  grid.addWidget(column.choices, 2, gridColumn);
  grid.addWidget(column.apply, 2, gridColumn + 1);
}

TSignalPage::TSignalPage(QWidget& area) : area_(area) {
  auto* grid = new QGridLayout(&area);
  grid->addWidget(Named(new QLabel, "Label202"), 0, 0, 1, 4);
  inputs_.table = gInputSignals;
  inputs_.input = true;
  outputs_.table = gOutputSignals;
  BuildColumn(inputs_, *grid, 0, "VLEEingang", "cbeingang", "Button47");
  BuildColumn(outputs_, *grid, 2, "VLEAusgang", "cbausgang", "Button45");
  RBCPU = Named(new QRadioButton("CPU"), "RBCPU");
  RBMQ731905 = Named(new QRadioButton("MQ731905"), "RBMQ731905");
  // Radio buttons with the same parent exclude each other, so checking one of the two clears the
  // other.
  RBCPU->setChecked(true);
  auto* test = Named(new QPushButton, "EATestBtn");
  test->setAutoDefault(false);
  grid->addWidget(RBCPU, 3, 0);
  grid->addWidget(RBMQ731905, 3, 1);
  grid->addWidget(test, 3, 3);
  ApplyFormTexts(area, kTexts);

  // The handlers keep this and pointers to inputs_ and outputs_, so the page must not move in
  // memory; MakeSignalPage makes it on the heap for its whole life.
  for (TSignalColumn* column : {&inputs_, &outputs_}) {
    QObject::connect(column->list, &QTableWidget::cellClicked, column->list, [this, column] { ShowSelectedPin(*column); });
    QObject::connect(column->list, &QTableWidget::cellDoubleClicked, column->list, [this, column] { ShowSelectedPin(*column); });
    QObject::connect(column->apply, &QPushButton::clicked, column->apply, [this, column] { ApplyChosenPin(*column); });
  }
  QObject::connect(test, &QPushButton::clicked, test, [this] { RunPinTest(area_.window(), RBMQ731905->isChecked()); });
  // Needs both lists and their table pointers, hence its place at the end.
  CBEinAusAlleClick();
}

// Rebuilds the signal tables first, since the row counts and names come from them. setItem hands
// each item to the list, which deletes the one it replaces.
void TSignalPage::CBEinAusAlleClick() {
  BuildSignalTables();
  for (TSignalColumn* column : {&inputs_, &outputs_}) {
    const int32_t count = SignalCount(column->table);
    column->list->setRowCount(count);
    for (int32_t row = 0; row < count; ++row) {
      column->list->setItem(row, 0, new QTableWidgetItem(FromCp1252(column->table[row].name)));
      column->list->setItem(row, 1, new QTableWidgetItem("n/a"));
    }
  }
}

// Rebuilds the choice boxes and shows every signal's pin; the card's pins
// are offered once a signal uses them or the card was chosen.
void TSignalPage::LPT1EditExit() {
  // Goes one way: nothing here checks RBCPU again. While a signal uses the card, a user's choice
  // of CPU is overruled at the next rebuild.
  if (SignalsUseIoCard()) RBMQ731905->setChecked(true);
  const bool ioCard = RBMQ731905->isChecked();
  inputs_.catalogue = InputPinChoices(ioCard);
  outputs_.catalogue = OutputPinChoices(ioCard);
  for (TSignalColumn* column : {&inputs_, &outputs_}) {
    column->choices->clear();
    for (const TPinChoice& choice : column->catalogue) column->choices->addItem(QString::fromStdString(choice.text));
    // The rows date from CBEinAusAlleClick. The smaller count keeps the loop to rows that have
    // items, as item() returns null elsewhere: with 12 rows and 14 signals, 12 are filled.
    const int32_t count = std::min(SignalCount(column->table), static_cast<int32_t>(column->list->rowCount()));
    for (int32_t row = 0; row < count; ++row) {
      TSignalAssignment& record = column->table[row];
      // The index is worked out anew because the catalogue has just been replaced and an old index
      // could mean another pin. For an index outside the box itemText gives an empty text.
      record.choice = PinChoiceOf(record, column->catalogue, column->input);
      column->list->item(row, 1)->setText(column->choices->itemText(record.choice));
    }
    // Clearing the box lost its selection, so the selected signal's pin is set again.
    ShowSelectedPin(*column);
  }
  for (const char* name : {"LPT1Edit", "LPT2Edit", "Label235"}) {
    // This page does not make these widgets, so they are searched for in the whole window, and one
    // that is not found is skipped.
    if (auto* widget = area_.window()->findChild<QWidget*>(name)) widget->setEnabled(false);
  }
}

// currentRow is -1 while no cell is current; the box then stays as it is.
void TSignalPage::ShowSelectedPin(TSignalColumn& column) {
  const int row = column.list->currentRow();
  if (row >= 0 && row < SignalCount(column.table)) column.choices->setCurrentIndex(column.table[row].choice);
}

void TSignalPage::ApplyChosenPin(TSignalColumn& column) {
  const int row = column.list->currentRow();
  const int choice = column.choices->currentIndex();
  // Leaves everything unchanged without a current signal or with an empty choice box, whose index
  // is -1.
  if (row < 0 || row >= SignalCount(column.table) || choice < 0) return;
  AssignPin(column.table[row], column.catalogue, choice);
  column.list->item(row, 1)->setText(column.choices->itemText(choice));
}

}  // namespace

std::unique_ptr<TPageContent> MakeSignalPage(QWidget& area) { return std::make_unique<TSignalPage>(area); }
