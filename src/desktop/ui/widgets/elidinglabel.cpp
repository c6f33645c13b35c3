#include "ui/widgets/elidinglabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QTextDocument>
#include <QtMath>

#include "ui/util/singleline.h"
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
    setFullText(text, text);
}

void ElidingLabel::setFullText(const QString& text, const QString& value)
{
    m_value = value;
    m_valueOf = text;
    setText(text);
    updateToolTip();
}

QString ElidingLabel::value() const
{
    const QString whole = text();
    return whole == m_valueOf ? m_value : whole;
}

QSize ElidingLabel::sizeHint() const
{
    const QSize hint = QLabel::sizeHint();
    const QString whole = text();
    const QString line = singleLine(whole);
    if (line == whole)
        return hint;
    // QLabel measured the text's lines: the one line takes their place.
    return hint - measured(whole) + measured(line);
}

QSize ElidingLabel::minimumSizeHint() const
{
    // Room for a letter and an ellipsis, whatever the text: what is left of
    // any text, and a least width that no value can raise; the height of
    // its one line.
    const int least = fontMetrics().horizontalAdvance(QStringLiteral("W\u2026")) + contentsMargins().left() +
                      contentsMargins().right() + 2 * margin();
    return {least, qMin(QLabel::minimumSizeHint().height(), sizeHint().height())};
}

QString ElidingLabel::shownText() const
{
    return fontMetrics().elidedText(singleLine(text()), Qt::ElideRight, contentsRect().width() - 2 * margin());
}

void ElidingLabel::paintEvent(QPaintEvent* event)
{
    const QString shown = shownText();
    // A text set through QLabel::setText is only seen here.
    updateToolTip(shown);
    if (shown == text()) {
        // Whole and on one line: the label draws it, with a selection where
        // it allows one.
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
    updatePlainToolTip(*this, m_toolTipValue, shown == singleLine(text()) ? QString() : value());
}

QSize ElidingLabel::measured(const QString& text) const
{
    if (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)) {
        // A selectable label lays its text out as a document.
        QTextDocument document;
        document.setDefaultFont(font());
        document.setDocumentMargin(0);
        document.setPlainText(text);
        const QSizeF size = document.size();
        return {qCeil(size.width()), qCeil(size.height())};
    }
    const int flags = static_cast<int>(alignment()) & ~(Qt::AlignVCenter | Qt::AlignHCenter);
    return fontMetrics().boundingRect(0, 0, 2000, 2000, flags, text).size();
}

} // namespace torvane
