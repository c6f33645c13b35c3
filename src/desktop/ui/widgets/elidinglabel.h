#pragma once

#include <QLabel>

namespace torvane {

// A one-line plain-text label that asks for the room of its whole text but
// makes do with less: short of room it shows the text cut with an ellipsis,
// and the whole text as its tool tip (plainToolTip: plain, and wrapped within
// the screen). A long value (an adapter's name, a protocol) then cannot make
// the window wider than the user left it. A value with line breaks (a plate
// from a settings file) is shown, and measured, on one line, each break a
// space (singleLine), so it cannot make the window higher either; its tool
// tip keeps the breaks.
class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent);
    ~ElidingLabel() override;

    // Sets the text and its tool tip at once (QLabel::setText works too; the
    // tool tip then follows at the next paint).
    void setFullText(const QString& text);
    // The same, for a text made from a value (a name shown in capitals): the
    // tool tip shows the value as it is, while the label shows this text.
    void setFullText(const QString& text, const QString& value);
    // The whole value the tool tip shows when the text is cut: the value
    // setFullText gave for the text shown, or else the text.
    QString value() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The text as drawn at the present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateToolTip();
    void updateToolTip(const QString& shown);
    // The size of a text as QLabel measures it for its size hints.
    QSize measured(const QString& text) const;

    // The whole text the tool tip shows (empty: none).
    QString m_toolTipValue;
    // The value setFullText gave for the text m_valueOf: the tool tip's
    // while the label still shows that text.
    QString m_value;
    QString m_valueOf;
};

} // namespace torvane
