// The status window.
#include "ui/modes/status_window.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds the status dialog from a table that pairs each fixed caption with an empty value label.
// The table's order sets the grid row, while the TStatusLabel value sets the slot in values_.
// ValueLabel() reads that slot, so the texts can be filled in after construction.
struct TStatusRow {
  TStatusLabel label;
  const char* captionName;
  const char* caption;
  const char* valueName;
};
// The rows in the window's order.
constexpr TStatusRow kRows[] = {
    {TStatusLabel::FirmwareVersion, "Label3", "Firmware Version", "Label6"},
    {TStatusLabel::FirmwareDate, "Label4", "Firmware Datum", "Label7"},
    {TStatusLabel::ControllerNumber, "Label5", "Steuerungsnummer", "Label8"},
    {TStatusLabel::MachineTime, "Label2", "Maschinenlaufzeit", "Label1"},
    {TStatusLabel::SpindleTime, "Label9", "Spindellaufzeit", "Label12"},
    {TStatusLabel::BufferUnderruns, "Label10", "Buffer-Underruns", "Label13"},
    {TStatusLabel::ProgramVersion, "Label15", "Torvik Version", "Label17"},
    {TStatusLabel::ProgramDate, "Label16", "Torvik Datum", "Label18"},
    {TStatusLabel::SoftPlc, "Label19", "Soft-SPS", "Label20"},
    {TStatusLabel::LogSize, "Label21", "Logdatei", "Label22"},
};

}  // namespace

TSteuerung::TSteuerung(bool extendedView) {
  setObjectName("TSteuerung");
  setWindowTitle("Statusinformationen");
  auto* grid = new QGridLayout;
  int row = 0;
  for (const TStatusRow& entry : kRows) {
    auto* caption = new QLabel(entry.caption, this);
    caption->setObjectName(entry.captionName);
    auto* value = new QLabel(this);
    value->setObjectName(entry.valueName);
    // Lets the operator mark a value with the mouse and copy it.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Rows can be reordered without affecting ValueLabel(), but a label without a row would leave
    // a null pointer in its slot.
    values_[static_cast<int32_t>(entry.label)] = value;
    // The row is hidden and not left out, so ValueLabel(BufferUnderruns) gives a usable label in
    // both views.
    if (entry.label == TStatusLabel::BufferUnderruns && !extendedView) {
      caption->hide();
      value->hide();
    }
    grid->addWidget(caption, row, 0);
    grid->addWidget(value, row, 1);
    ++row;
  }
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("BitBtn1");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(ok, 0, Qt::AlignRight);
}
