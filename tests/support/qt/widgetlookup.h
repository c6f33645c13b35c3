#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace torvane::test {

// The first push button below root whose text is exactly the given one
// (usually a translated text: torvane::tr(TXT_...)); null when there is none.
QPushButton* findButton(const QWidget* root, const QString& text);

} // namespace torvane::test
