/*
 * Draws a horizontal axis whose ticks and labels are placed anew from the widget's current width
 * at each paint. Setters store a value and schedule that paint. paintEvent then takes tick
 * positions from tickX and lets shownLabels pick the labels that fit, measuring the same labelBox
 * rectangles the text is drawn into. Sizes come from the font metrics taken at construction.
 */
#include "ui/plot/plothaxis.h"

#include <QPainter>

#include <algorithm>

namespace torvane {

PlotHAxis::PlotHAxis(QWidget* parent)
    : QWidget(parent)
    , m_metrics(font())
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

PlotHAxis::~PlotHAxis() = default;

// The axis is painted again only when what it shows changes.
void PlotHAxis::setTitle(const QString& title)
{
    if (title == m_title) {
        return;
    }
    m_title = title;
    updateGeometry();
    update();
}

void PlotHAxis::setTitleShown(bool shown)
{
    if (shown == m_titleShown) {
        return;
    }
    m_titleShown = shown;
    updateGeometry();
    update();
}

void PlotHAxis::setLabels(const QStringList& labels)
{
    // The count is compared too because it starts at 2 with no labels: an empty list set first
    // must still bring it to 0.
    if (labels == m_labels && m_tickCount == static_cast<int>(labels.size())) {
        return;
    }
    m_labels = labels;
    m_tickCount = static_cast<int>(labels.size());
    updateGeometry();
    update();
}

void PlotHAxis::setDarkMode(bool dark)
{
    m_darkMode = dark;
    update();
}

int PlotHAxis::textWidth(const QString& text) const
{
    return m_metrics.horizontalAdvance(text) + 1;
}

int PlotHAxis::titledHeight() const
{
    const int fh = m_metrics.height();
    return (fh + 12) + fh / 2 + 5;
}

int PlotHAxis::untitledHeight() const
{
    // The line, the ticks and the labels under them (from 7 pixels down).
    return m_metrics.height() + 8;
}

QSize PlotHAxis::sizeHint() const
{
    if (!m_titleShown) {
        return QSize(10, untitledHeight());
    }
    return QSize(m_metrics.horizontalAdvance(m_title) + 10, titledHeight());
}

// The end ticks move one pixel inward to keep the 2 pixel pen inside the widget: 5 ticks over 400
// pixels fall at 1, 100, 200, 300 and 399.
double PlotHAxis::tickX(int index) const
{
    // Fewer than two ticks have no spacing: the two ends stand for them.
    const int n = m_tickCount < 2 ? 2 : m_tickCount;
    const double spacing = static_cast<double>(width()) / (n - 1);
    double x = index * spacing;
    if (index == 0) {
        x += 1;
    } else if (index == n - 1) {
        x -= 1;
    }
    return x;
}

QRect PlotHAxis::labelBox(int index) const
{
    const int n = m_tickCount < 2 ? 2 : m_tickCount;
    if (index < 0 || index >= m_labels.size()) {
        return QRect();
    }
    const int advance = m_metrics.horizontalAdvance(m_labels.at(index));
    double x = tickX(index);
    // The last label ends at its tick, the first starts at its own and the others are centred. A
    // lone label counts as the first, since n is at least 2.
    if (index == n - 1) {
        x -= advance + 1;
    } else if (index > 0) {
        x -= (advance + 1) / 2;
    }
    return QRect(static_cast<int>(x), 7, advance + 1, m_metrics.height());
}

QList<int> PlotHAxis::shownLabels() const
{
    // A space's width between two labels, at least 4 pixels.
    const int gap = std::max(4, m_metrics.horizontalAdvance(QLatin1Char(' ')));
    QList<int> shown;
    int leftEdge = 0;
    for (int i = static_cast<int>(m_labels.size()) - 1; i >= 0; --i) {
        const QRect box = labelBox(i);
        // A skipped label leaves leftEdge alone, so the next is measured against the last one
        // kept: with the edge at 100 and a gap of 4, a right side of 95 fits and 96 does not.
        if (!shown.isEmpty() && box.right() + gap >= leftEdge)
            continue;
        shown.prepend(i);
        leftEdge = box.left();
    }
    return shown;
}

void PlotHAxis::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    const int fh = m_metrics.height();
    if (m_titleShown && !m_title.isEmpty()) {
        const int x = (width() - m_metrics.horizontalAdvance(m_title)) / 2;
        // The y passed here is the text's baseline; a quarter of a line stays free below it for
        // descenders.
        painter.drawText(x, height() - (fh / 2) / 2, m_title);
    }
    QPen pen = painter.pen();
    pen.setWidth(2);
    painter.setPen(pen);
    painter.drawLine(0, 1, width(), 1);

    const int n = m_tickCount < 2 ? 2 : m_tickCount;
    for (int i = 0; i < n; ++i) {
        const double x = tickX(i);
        painter.drawLine(QPointF(x, 0), QPointF(x, 5));
    }
    for (const int i : shownLabels())
        painter.drawText(labelBox(i), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, m_labels.at(i));
}

} // namespace torvane
