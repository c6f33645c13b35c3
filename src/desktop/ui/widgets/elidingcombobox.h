#pragma once

#include <QComboBox>

namespace torvane {

// A combo box that shows its current text cut with an ellipsis when the
// field is too narrow for it, and then the whole text as its tool tip
// (plainToolTip: plain, and wrapped within the screen). A long entry (a
// profile named after a long plate) is not simply cut off at the arrow, and
// one with line breaks is shown on one line (singleLine).
class ElidingComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ElidingComboBox(QWidget* parent);
    ~ElidingComboBox() override;

    // The current text as drawn at the present width.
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
