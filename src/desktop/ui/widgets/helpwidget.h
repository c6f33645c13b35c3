#pragma once

#include <QLabel>

namespace torvane {

// A question-mark icon whose tool tip explains the field beside it.
class HelpWidget : public QLabel {
    Q_OBJECT
public:
    HelpWidget(const QString& helpText, QWidget* parent);
    ~HelpWidget() override;
};

} // namespace torvane
