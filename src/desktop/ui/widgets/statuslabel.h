#pragma once

#include <QLabel>
#include <QWidget>

#include "ui/widgets/elidinglabel.h"

class QColor;

namespace torvane {

// A status-bar item: a bold title, an optional 15 x 10 colour box and a value.
// The value may come from the adapter or the vehicle and is shown as plain text;
// short of room it is cut with an ellipsis (whole in its tool tip) rather than
// widening the window.
class StatusLabel : public QWidget {
    Q_OBJECT
public:
    explicit StatusLabel(QWidget* parent);
    ~StatusLabel() override;

    void setTitle(const QString& title);
    void setText(const QString& text);
    // The colour box's background, in every colour group.
    void setColor(const QColor& color);
    // Back to the default palette's background colour.
    void resetColor();
    // The box starts hidden.
    void setColorVisible(bool visible);

private:
    QLabel m_title;
    QLabel m_colorBox;
    ElidingLabel m_text;
};

} // namespace torvane
