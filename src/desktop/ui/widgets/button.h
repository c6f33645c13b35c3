#pragma once

class QPushButton;
class QString;
class QWidget;

namespace torvane {

// The program's standard push button: at least 26 pixels high, in buttonFont().
QPushButton* createButton(const QString& text, QWidget* parent);

} // namespace torvane
