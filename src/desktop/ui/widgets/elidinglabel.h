#pragma once

#include <QLabel>

namespace torvane {

// A one-line plain-text label that asks for the room of its whole text but
// makes do with less: short of room it shows the text cut with an ellipsis,
// and the whole text as its tool tip (plainToolTip: plain, and wrapped within
// the screen). A long value (an adapter's name, a protocol) then cannot make
// the window wider than the user left it.
class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent);
    ~ElidingLabel() override;

    // Sets the text and its tool tip at once (QLabel::setText works too; the
    // tool tip then follows at the next paint).
    void setFullText(const QString& text);
    QSize minimumSizeHint() const override;
    // The text as drawn at the present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();
    void updateToolTip(const QString& shown);

    // The whole text the tool tip shows (empty: none).
    QString m_toolTipValue;
};

} // namespace torvane
