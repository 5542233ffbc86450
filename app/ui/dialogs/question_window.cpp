// The question window and the question asked with it.
#include "ui/dialogs/question_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/base/state_stack.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/qt_text.h"

namespace {

// Asks a question in a modal window and reduces each way of closing it to OK, No or cancel.
// AskFrage fills a TFrage on the stack and runs it through Dialogs(). Meanwhile gOpenQuestion
// points to it, so that AnswerOpenQuestion can close it from elsewhere with done(), just as the
// buttons do.
constexpr int32_t kCaptionTable = 5;
constexpr int32_t kMessageCaption = 4;

QPointer<TFrage> gOpenQuestion;

// The window is the button's parent and the connection's context, so both end with it.
QPushButton* AnswerButton(TFrage* window, const char* name, const QString& text, int32_t result) {
  auto* button = new QPushButton(text, window);
  button->setObjectName(name);
  QObject::connect(button, &QPushButton::clicked, window, [window, result] { window->done(result); });
  return button;
}

}  // namespace

TFrage::TFrage() {
  setObjectName("TFrage");
  setWindowTitle(UiQText(kCaptionTable, kMessageCaption));
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label2 = new QLabel(this);
  Label2->setObjectName("Label2");
  BitBtn1 = AnswerButton(this, "BitBtn1", QString::fromUtf8("&Nein"), kAnswerNo);
  BitBtn2 = AnswerButton(this, "BitBtn2", "&OK", kAnswerOk);
  BitBtn3 = AnswerButton(this, "BitBtn3", "Abbruch", kAnswerCancel);
  BitBtn2->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Label2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  // Shown in the order OK, No, Abbruch, which is not the order of the names.
  for (QPushButton* button : {BitBtn2, BitBtn1, BitBtn3}) buttons->addWidget(button);
  layout->addLayout(buttons);
}

int32_t AskFrage(const TQuestion& question) {
  TFrage window;
  ApplyLanguageTexts(question.form, window);
  window.Label1->setText(FromCp1252(question.label1));
  window.Label2->setText(FromCp1252(question.label2));
  // A null or empty second line is hidden, so it takes no room in the layout.
  window.Label2->setVisible(question.label2 != nullptr && question.label2[0] != '\0');
  window.BitBtn1->setEnabled(question.noEnabled);
  window.BitBtn1->setVisible(question.noVisible);
  // Closing by the frame or Esc is the cancel answer.
  window.setResult(kAnswerCancel);
  // Remembers whether the push was both wanted and successful; only then may a state be popped
  // below.
  const bool pushed = question.pushQuestionState && PushState(psQuestion);
  // A question can open while another one runs its loop. The outer one is put back afterwards, so
  // the keypad answers the innermost first.
  const QPointer<TFrage> outer = gOpenQuestion;
  gOpenQuestion = &window;
  int32_t answer = Dialogs().Exec(window);
  gOpenQuestion = outer;
  if (pushed) StateStackOp(soPop);
  // Esc ends the dialog with 0, and a scripted service without answers returns 0 too; both become
  // 2.
  if (answer != kAnswerOk && answer != kAnswerNo) answer = kAnswerCancel;
  return answer;
}

bool AnswerOpenQuestion(int32_t answer) {
  if (gOpenQuestion == nullptr) return false;
  // Ends the Exec in AskFrage, which then returns the answer; a value other than 1 or 7 comes back
  // as 2.
  gOpenQuestion->done(answer);
  return true;
}
