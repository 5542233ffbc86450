// The question window TFrage: a question in Label1, a second line in Label2,
// and the buttons No (BitBtn1, modal result 7), OK (BitBtn2, 1) and
// "Abbruch" (BitBtn3, 2). While a question is open the keypad can answer it.
#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QPushButton;

inline constexpr int32_t kAnswerOk = 1;
inline constexpr int32_t kAnswerCancel = 2;
inline constexpr int32_t kAnswerNo = 7;

class TFrage final : public QDialog {
 public:
  TFrage();
  QLabel* Label1;
  QLabel* Label2;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QPushButton* BitBtn3;
};

// One question: the texts (Windows-1252), and how the No button is offered.
struct TQuestion {
  const char* label1 = "";
  const char* label2 = "";
  bool noEnabled = true;
  bool noVisible = true;
  // psQuestion is pushed while the window is open, so that the dispatcher
  // runs no step and the key timer may answer.
  bool pushQuestionState = false;
};

// Asks the question modally and returns the modal result: 1, 2 or 7.
int32_t AskFrage(const TQuestion& question);
// Closes the open question with the answer; false when none is open.
bool AnswerOpenQuestion(int32_t answer);
