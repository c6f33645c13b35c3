#include "ui/widgets/elidinglabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>

#include "ui/util/tooltiptext.h"

namespace torvane {

ElidingLabel::ElidingLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

ElidingLabel::~ElidingLabel() = default;

void ElidingLabel::setFullText(const QString& text)
{
    setText(text);
    updateToolTip();
}

QSize ElidingLabel::minimumSizeHint() const
{
    // Room for a letter and an ellipsis, whatever the text: what is left of
    // any text, and a least width that no value can raise.
    const int least = fontMetrics().horizontalAdvance(QStringLiteral("W\u2026")) + contentsMargins().left() +
                      contentsMargins().right() + 2 * margin();
    return {least, QLabel::minimumSizeHint().height()};
}

QString ElidingLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width() - 2 * margin());
}

void ElidingLabel::paintEvent(QPaintEvent* event)
{
    const QString shown = shownText();
    // A text set through QLabel::setText is only seen here.
    updateToolTip(shown);
    if (shown == text()) {
        // Whole: the label draws it, with a selection where it allows one.
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

void ElidingLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    updateToolTip();
}

void ElidingLabel::updateToolTip()
{
    updateToolTip(shownText());
}

void ElidingLabel::updateToolTip(const QString& shown)
{
    // This runs at every paint.
    updatePlainToolTip(*this, m_toolTipValue, shown == text() ? QString() : text());
}

} // namespace torvane
