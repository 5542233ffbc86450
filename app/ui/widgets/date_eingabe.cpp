// The on-screen date dialog.
#include "ui/widgets/date_eingabe.h"

#include <QDateEdit>
#include <QToolButton>

#include "platform/clock.h"
#include "ui/widgets/var_edit.h"

namespace {

constexpr int32_t kPickerFontSize = 20;
// Day 0 and day 73391 of the date count.
const QDate kEarliestDate(1899, 12, 30);
// The picker is held to this range, so EnteredValue stays within 0 to 73391.
const QDate kLatestDate(2100, 12, 7);

}  // namespace

TDateEingabe::TDateEingabe(TVarEdit& field, const TVariant& value)
    : TVarEingabe(field, value), openingValue_(VariantToDate(value)) {
  setObjectName("TDateEingabe");
  previewKeys_ = false;
  result_ = openingValue_;
  DateTimePicker = new QDateEdit(this);
  DateTimePicker->setObjectName("DateTimePicker");
  DateTimePicker->setGeometry(250, 20, 300, 80);
  DateTimePicker->setCalendarPopup(true);
  DateTimePicker->setDisplayFormat("dd.MM.yyyy");
  DateTimePicker->setDateRange(kEarliestDate, kLatestDate);
  QFont shown = DateTimePicker->font();
  shown.setPointSize(kPickerFontSize);
  DateTimePicker->setFont(shown);
  const platform::LocalDateTime now = platform::GetClock().LocalNow();
  // The picker opens on today's date, not on the field's value. That value lives on in
  // openingValue_, and result_ starts out equal to it.
  DateTimePicker->setDate(QDate(now.year, now.month, now.day));
  // The places are fixed pixels and do not scale with the dialog: Abort spans 360 to 440
  // vertically, and Enter starts 5 below it.
  AddButton({"BAbort", "Abort", {550, 360, 95, 80}, TKeyAction::Abort, 0}, kPickerFontSize);
  AddButton({"BExit", "Enter", {550, 445, 95, 80}, TKeyAction::Enter, 0}, kPickerFontSize);
  DateTimePicker->setFocus();
}

// A date is stored as its distance in days from kEarliestDate, so 1 January 1900 gives 2.
TVariant TDateEingabe::EnteredValue() {
  return TDate{static_cast<int32_t>(kEarliestDate.daysTo(DateTimePicker->date()))};
}

TVariant TDateEingabe::OpeningValue() { return openingValue_; }
