// A tool's colour box of the parameter dialog: a read-only edit that shows
// a Windows colour value (0x00BBGGRR; negative: a system colour) as its
// background and runs its click handler when clicked.
#pragma once

#include <QLineEdit>

#include <cstdint>
#include <functional>

class TColourBox final : public QLineEdit {
 public:
  explicit TColourBox(QWidget* parent = nullptr);
  int32_t Colour() const { return colour_; }
  void SetColour(int32_t colour);

  std::function<void()> OnClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int32_t colour_ = 0;
};

// A Windows colour value as a Qt colour and back; a system colour shows as
// the palette's button colour.
QColor QColorOfWindowsColour(int32_t colour);
int32_t WindowsColourOf(const QColor& colour);
