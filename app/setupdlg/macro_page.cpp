// The macro editor page: shows the macro of the chosen event, prepares a
// command in the editor and inserts, replaces or deletes commands of the
// program's macro lists directly (no working copy; gMacrosChanged marks the
// file for the next parameter save).
#include "setupdlg/macro_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <array>
#include <vector>

#include "core/base/file_names.h"
#include "core/seams/ui_texts.h"
#include "setupdlg/logic/macro_editor.h"
#include "ui/widgets/var_edit.h"
#include "ui/widgets/var_value.h"

namespace {

// The first three constants are text groups, and a text is named by its group and an entry number
// in it.
constexpr int32_t kMacroTexts = 4;
constexpr int32_t kButtonTexts = 3;
constexpr int32_t kHintTexts = 7;
constexpr int32_t kNoMacroEntry = 135;
constexpr int32_t kRealDecimals = 3;

// The entries of the events list: macro n is entry n - 1.
std::vector<int32_t> EventEntries() {
  // The row in this vector decides the macro number, so the order must not change. Rows 0 to 13
  // hold entries 121 to 134 (macros 1 to 14), then 171 is macro 15, 172 is macro 16, and 207 to
  // 216 are macros 17 to 26.
  std::vector<int32_t> entries;
  for (int32_t entry = 121; entry <= 134; ++entry) entries.push_back(entry);
  entries.push_back(171);
  entries.push_back(172);
  for (int32_t entry = 207; entry <= 216; ++entry) entries.push_back(entry);
  return entries;
}

std::vector<TFormText> BuildTexts() {
  using enum TTextTarget;
  std::vector<TFormText> texts = {{"Label120", Caption, kMacroTexts, 117}, {"Label121", Caption, kMacroTexts, 118},
                                  {"Label122", Caption, kMacroTexts, 120}, {"Label123", Caption, kMacroTexts, 119},
                                  {"Label124", Caption, kMacroTexts, 136}, {"NeuladenBtn", Caption, kButtonTexts, 13},
                                  {"NeuladenBtn", Hint, kHintTexts, 20},   {"LoeschBtn", Caption, kButtonTexts, 14},
                                  {"EinfuegBtn", Caption, kButtonTexts, 15}, {"ErsetzBtn", Caption, kButtonTexts, 16}};
  // The item numbers count up in the order in which the constructor adds the rows; a different
  // order here would label an event or a kind with another one's text.
  int32_t item = 0;
  for (int32_t entry : EventEntries()) texts.push_back({"ListBox1", Item, kMacroTexts, entry, item++});
  item = 0;
  for (const TMacroKind& kind : MacroKinds()) texts.push_back({"ListBox3", Item, kMacroTexts, kind.word, item++});
  return texts;
}

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

class TMacroPage final : public TPageContent {
 public:
  explicit TMacroPage(QWidget& area);

  void SheetShown() override {
    // Setting the row from code does not emit itemClicked, so the handler is called directly to
    // fill the command list.
    ListBox1->setCurrentRow(0);
    ListBox1Click();
  }
  std::span<const TFormText> FormTexts() const override { return texts_; }

 private:
  void ListBox1Click();
  void ListBox2DblClick();
  void ListBox3DblClick();
  void SetupMacroCommandEditor(int32_t word);
  void EinfuegBtnClick();
  void ErsetzBtnClick();
  void LoeschBtnClick();
  void NeuladenBtnClick();

  // Without a selected event currentRow() is -1 and this gives 0, which ShowCommands tests against
  // kFirstMacro before it reads a list.
  int32_t Macro() const { return ListBox1->currentRow() + 1; }
  // Rebuilds the command list and selects the line (-1: none).
  void ShowCommands(int32_t line);
  // The command of the editor with the values of its visible fields.
  TMacroNode BuiltCommand();
  void EnableEditing();

  // Initialised before the constructor body, which already applies these texts. FormTexts()
  // returns a view into this vector, so it must not be changed while a caller holds that view.
  std::vector<TFormText> texts_ = BuildTexts();
  QListWidget* ListBox1 = nullptr;
  QListWidget* ListBox2 = nullptr;
  QListWidget* ListBox3 = nullptr;
  QLineEdit* BefehlPanel = nullptr;
  // Value field and letter label share the index, which is also the field number within a
  // TMacroKind.
  std::array<TVarEdit*, 3> values_{};
  std::array<QLabel*, 3> letters_{};
  QPushButton* LoeschBtn = nullptr;
  QPushButton* EinfuegBtn = nullptr;
  QPushButton* ErsetzBtn = nullptr;
  QPushButton* NeuladenBtn = nullptr;
  // Opcode and number of the command being prepared. The values stay in the edit fields until
  // BuiltCommand collects them.
  TMacroEditCommand gMacroEditCommand;
};

template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// The layout on the area makes the controls children of the area, which therefore owns them; the
// pointers in this class are plain references. The connected lambdas capture this, so the page has
// to exist as long as its controls can be operated.
TMacroPage::TMacroPage(QWidget& area) {
  auto* grid = new QGridLayout(&area);
  ListBox1 = Named(new QListWidget, "ListBox1");
  for (int32_t entry : EventEntries()) ListBox1->addItem(Utf8(UiTextUtf8(kMacroTexts, entry)));
  ListBox2 = Named(new QListWidget, "ListBox2");
  ListBox3 = Named(new QListWidget, "ListBox3");
  for (const TMacroKind& kind : MacroKinds()) ListBox3->addItem(Utf8(UiTextUtf8(kMacroTexts, kind.word)));
  BefehlPanel = Named(new QLineEdit, "BefehlPanel");
  BefehlPanel->setReadOnly(true);
  const char* const labelNames[] = {"Label120", "Label121", "Label122", "Label123", "Label124"};
  std::array<QLabel*, 5> captions{};
  for (std::size_t i = 0; i < captions.size(); ++i) captions[i] = Named(new QLabel, labelNames[i]);
  grid->addWidget(captions[4], 0, 0, 1, 4);
  grid->addWidget(captions[0], 1, 0);
  grid->addWidget(captions[1], 1, 1);
  grid->addWidget(captions[2], 1, 2);
  grid->addWidget(ListBox1, 2, 0, 6, 1);
  grid->addWidget(ListBox2, 2, 1, 6, 1);
  grid->addWidget(ListBox3, 2, 2, 6, 1);
  grid->addWidget(captions[3], 1, 3, 1, 2);
  grid->addWidget(BefehlPanel, 2, 3, 1, 2);
  const char* const valueNames[] = {"Wert1", "Wert2", "Wert3"};
  const char* const letterNames[] = {"Label125", "Label126", "Label127"};
  for (std::size_t i = 0; i < values_.size(); ++i) {
    letters_[i] = Named(new QLabel, letterNames[i]);
    values_[i] = Named(new TVarEdit, valueNames[i]);
    // The value fields stay hidden until a kind is chosen. Their letter labels have no text yet
    // and so show nothing.
    values_[i]->hide();
    grid->addWidget(letters_[i], 3 + static_cast<int>(i), 3);
    grid->addWidget(values_[i], 3 + static_cast<int>(i), 4);
  }
  LoeschBtn = Named(new QPushButton, "LoeschBtn");
  EinfuegBtn = Named(new QPushButton, "EinfuegBtn");
  ErsetzBtn = Named(new QPushButton, "ErsetzBtn");
  NeuladenBtn = Named(new QPushButton, "NeuladenBtn");
  // There is no command to insert or replace yet; EnableEditing unlocks both buttons once the
  // editor has been used.
  EinfuegBtn->setEnabled(false);
  ErsetzBtn->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {LoeschBtn, EinfuegBtn, ErsetzBtn, NeuladenBtn}) {
    // Push buttons in a QDialog are auto-default, so Return could otherwise press one of these and
    // change the macro.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  grid->addLayout(buttons, 8, 0, 1, 5);
  ApplyFormTexts(area, texts_);

  QObject::connect(ListBox1, &QListWidget::itemClicked, ListBox1, [this] { ListBox1Click(); });
  // One click on a command just allows deleting it; loading it into the editor takes a double
  // click, so the prepared command is not overwritten by selecting a line.
  QObject::connect(ListBox2, &QListWidget::itemClicked, ListBox2, [this] { LoeschBtn->setEnabled(true); });
  QObject::connect(ListBox2, &QListWidget::itemDoubleClicked, ListBox2, [this] { ListBox2DblClick(); });
  // A double click also counts as a click, so the handler may run more than once; it starts from
  // zeroed fields each time and ends in the same state.
  QObject::connect(ListBox3, &QListWidget::itemClicked, ListBox3, [this] { ListBox3DblClick(); });
  QObject::connect(ListBox3, &QListWidget::itemDoubleClicked, ListBox3, [this] { ListBox3DblClick(); });
  QObject::connect(EinfuegBtn, &QPushButton::clicked, EinfuegBtn, [this] { EinfuegBtnClick(); });
  QObject::connect(ErsetzBtn, &QPushButton::clicked, ErsetzBtn, [this] { ErsetzBtnClick(); });
  QObject::connect(LoeschBtn, &QPushButton::clicked, LoeschBtn, [this] { LoeschBtnClick(); });
  QObject::connect(NeuladenBtn, &QPushButton::clicked, NeuladenBtn, [this] { NeuladenBtnClick(); });
  ListBox1->setCurrentRow(0);
}

void TMacroPage::ShowCommands(int32_t line) {
  ListBox2->clear();
  // A null list head means the macro has no commands. The list then gets one placeholder row, so a
  // row number alone does not prove that a command exists.
  const TMacroNode* node = Macro() >= kFirstMacro ? gMacroLists[Macro()] : nullptr;
  if (node == nullptr) ListBox2->addItem(Utf8(UiTextUtf8(kMacroTexts, kNoMacroEntry)));
  for (; node != nullptr; node = node->next) ListBox2->addItem(Utf8(MacroCommandLine(*node)));
  ListBox2->setCurrentRow(line < ListBox2->count() ? line : -1);
}

void TMacroPage::ListBox1Click() { ShowCommands(0); }

void TMacroPage::EnableEditing() {
  EinfuegBtn->setEnabled(true);
  ErsetzBtn->setEnabled(true);
}

// Prepares the editor for a kind: stores its opcode and number and formats as many fields as it
// uses. An unknown word changes nothing, which is why the callers clear gMacroEditCommand
// beforehand.
void TMacroPage::SetupMacroCommandEditor(int32_t word) {
  const TMacroKind* kind = FindMacroKind(word);
  if (kind == nullptr) return;
  BefehlPanel->setText(Utf8(UiTextUtf8(kMacroTexts, word)));
  gMacroEditCommand = {kind->opcode, kind->number};
  for (int32_t field = 0; field < 3; ++field) {
    TVarEdit& edit = *values_[static_cast<std::size_t>(field)];
    QLabel& letter = *letters_[static_cast<std::size_t>(field)];
    // With fieldCount 2, fields 0 and 1 are shown and formatted while field 2 is hidden and keeps
    // its former format and value.
    const bool used = field < kind->fieldCount;
    edit.setVisible(used);
    letter.setVisible(used);
    if (!used) continue;
    edit.SetTyp(kind->real ? typReal : typInteger);
    edit.SetVorKommaStellen(static_cast<uint16_t>(kind->digits));
    edit.SetNachKommaStellen(kind->real ? kRealDecimals : 0);
    edit.SetVorzeichen(kind->sign);
    // The value is set after type and digits, and its variant type matches the field: a double for
    // real kinds, an integer for the others.
    edit.SetInitialWert(kind->real ? TVariant(0.0) : TVariant(int32_t{0}));
    letter.setText(kind->letters[static_cast<std::size_t>(field)]);
  }
}

// The list holds the kinds in table order, so the row names the kind.
void TMacroPage::ListBox3DblClick() {
  gMacroEditCommand = {};
  const int row = ListBox3->currentRow();
  if (row >= 0 && row < static_cast<int>(MacroKinds().size())) {
    SetupMacroCommandEditor(MacroKinds()[static_cast<std::size_t>(row)].word);
  }
  EnableEditing();
}

void TMacroPage::ListBox2DblClick() {
  gMacroEditCommand = {};
  const TMacroNode* node = gMacroLists[Macro()];
  // Steps along the linked list to the selected row: row 2 takes two steps from the head. It stops
  // at the last node if the row lies beyond it.
  for (int32_t line = 0; node != nullptr && line < ListBox2->currentRow() && node->next != nullptr; ++line) {
    node = node->next;
  }
  // Reached when the placeholder row of an empty macro is double-clicked.
  if (node == nullptr) return;
  const TLoadedCommand loaded = LoadMacroCommand(*node);
  // The setup zeroes the fields, so it has to run before the loop below writes the loaded values.
  SetupMacroCommandEditor(loaded.word);
  const TMacroKind* kind = FindMacroKind(loaded.word);
  for (int32_t field = 0; kind != nullptr && field < kind->fieldCount; ++field) {
    const double value = loaded.values[static_cast<std::size_t>(field)];
    // For integer kinds the cast cuts off the fraction, so 2.9 would become 2.
    values_[static_cast<std::size_t>(field)]->SetInitialWert(kind->real ? TVariant(value) : TVariant(static_cast<int32_t>(value)));
  }
  EnableEditing();
}

TMacroNode TMacroPage::BuiltCommand() {
  std::array<double, 3> values{};
  // Hidden fields are read too; opcode and number tell BuildMacroCommand which kind the three
  // values belong to.
  for (std::size_t field = 0; field < values_.size(); ++field) values[field] = VariantToDouble(values_[field]->GetErgebnis());
  const TMacroNode command = BuildMacroCommand(gMacroEditCommand, values);
  // A clamped value goes back into its field.
  if (VariantToDouble(values_[0]->GetErgebnis()) != values[0]) values_[0]->SetInitialWert(TVariant(values[0]));
  return command;
}

void TMacroPage::EinfuegBtnClick() {
  const TMacroNode command = BuiltCommand();
  if (gMacroLists[Macro()] == nullptr) {
    const int32_t kept = ListBox2->currentRow();
    InsertMacroCommand(Macro(), 0, command);
    ShowCommands(kept);
    return;
  }
  const int32_t line = ListBox2->currentRow() < 0 ? 0 : ListBox2->currentRow();
  InsertMacroCommand(Macro(), line, command);
  ShowCommands(line + 1);
}

void TMacroPage::ErsetzBtnClick() {
  const TMacroNode command = BuiltCommand();
  // No selection counts as the first line.
  const int32_t line = ListBox2->currentRow() < 0 ? 0 : ListBox2->currentRow();
  ReplaceMacroCommand(Macro(), line, command);
  ShowCommands(line);
}

void TMacroPage::LoeschBtnClick() {
  const int32_t line = ListBox2->currentRow();
  // The row is passed on unchecked, -1 included; when nothing was deleted the display stays as it
  // is.
  if (!DeleteMacroCommand(Macro(), line)) return;
  // The same row number now selects the command that followed the deleted one.
  ShowCommands(line);
}

void TMacroPage::NeuladenBtnClick() {
  // Edits go straight into the macro lists, so there is no copy to return to and the macros are
  // read from the job file again.
  ReadMacroFile(gJobFile);
  ShowCommands(0);
}

}  // namespace

// The caller owns the returned page, while the controls belong to the area.
std::unique_ptr<TPageContent> MakeMacroPage(QWidget& area) { return std::make_unique<TMacroPage>(area); }
