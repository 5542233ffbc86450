// The buttons of the modes' windows: named as their components, and never
// the default button, so that Enter does not press one by chance.
#pragma once

#include <QString>

class QPushButton;
class QWidget;

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text);
