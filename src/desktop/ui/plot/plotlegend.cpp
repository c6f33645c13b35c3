/*
 * Draws a vertical value scale with a title turned to read upwards. A new range first rebuilds the
 * label texts and their common width, on which the size hint and the drawing both rest, and then
 * asks for layout and paint. Painting draws the title in a rotated frame, restores the painter and
 * draws line, ticks and labels upright. Tick positions, label boxes and the choice of labels all
 * use drawnSteps, so their indexes agree with the stored labels.
 */
#include "ui/plot/plotlegend.h"

#include <QPainter>

#include <algorithm>

#include "common/tracelogger.h"

namespace torvane {

PlotLegend::PlotLegend(int side, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_side(side)
    , m_title(title)
    , m_metrics(font())
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    // Gives the default range its labels, so size hint and painting work before the first
    // setRange.
    layOutLabels();
}

PlotLegend::~PlotLegend() = default;

void PlotLegend::setRange(int min, int max, int steps)
{
    if (min == m_min && max == m_max && steps == m_steps) {
        return;
    }
    m_min = min;
    m_max = max;
    m_steps = steps;
    // Must come before updateGeometry: the size hint reads the width worked out here.
    layOutLabels();
    updateGeometry();
    update();
}

void PlotLegend::layOutLabels()
{
    m_labels.clear();
    const int steps = drawnSteps();
    // The cast comes before the subtraction, so a range wider than an int does not overflow. From
    // 0 to 100 in 4 steps the interval is 25, which gives five labels.
    const double interval = (static_cast<double>(m_max) - m_min) / steps;
    int widest = 1;
    for (int i = 0; i <= steps; ++i) {
        m_labels.append(QString::number(m_min + i * interval, 'g', 6));
        widest = std::max(widest, m_metrics.horizontalAdvance(m_labels.back()));
    }
    m_labelWidth = widest + m_metrics.horizontalAdvance(QStringLiteral("X"));
}

void PlotLegend::setColor(const QColor& color)
{
    if (color != m_color) {
        m_color = color;
        update();
    }
}

void PlotLegend::setDarkMode(bool dark)
{
    m_darkMode = dark;
    update();
}

int PlotLegend::maxTickCount() const
{
    // Each interval is allowed a line of text and 10 pixels: at a line height of 16, a height of
    // 200 holds 200 / 26 = 7.
    return height() / (m_metrics.height() + 10);
}

int PlotLegend::drawnSteps() const
{
    // Fewer than one interval has no spacing: it is drawn as one.
    return m_steps < 1 ? 1 : m_steps;
}

QStringList PlotLegend::labels() const
{
    return m_labels;
}

int PlotLegend::labelWidth() const
{
    return m_labelWidth;
}

int PlotLegend::scaleWidth() const
{
    return labelWidth() + 12;
}

int PlotLegend::titleHeight() const
{
    return m_title.isEmpty() ? 0 : m_metrics.height() + 8;
}

QSize PlotLegend::sizeHint() const
{
    // The title is turned, so its line height adds to the width and its length sets the height.
    return QSize(titleHeight() + scaleWidth(), m_metrics.horizontalAdvance(m_title));
}

void PlotLegend::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    if (!m_title.isEmpty()) {
        // The restore undoes the rotation and also the pen set in drawTitle; without it drawScale
        // would take the series colour as its text pen.
        painter.save();
        if (m_side == 0) {
            painter.translate(0, height());
        } else {
            painter.translate(scaleWidth() - 5, height());
        }
        painter.rotate(-90);
        drawTitle(painter);
        painter.restore();
    }
    drawScale(painter);
}

void PlotLegend::drawTitle(QPainter& painter)
{
    const int fh = m_metrics.height();
    const int tw = m_metrics.horizontalAdvance(m_title);
    // Negative when the title is longer than the legend is high: it stays centred and loses both
    // ends.
    const int x = (height() - tw) / 2;
    if (tw > height()) {
        // Once per height: paints come many times a second.
        if (m_reportedHeight != height()) {
            m_reportedHeight = height();
            LOG_ERROR << "Text too long, implement multiline";
        }
    } else {
        // A title that fits clears the mark, so a later return to the same short height is
        // reported again.
        m_reportedHeight = -1;
    }
    painter.drawText(x, fh, m_title);
    painter.setPen(QPen(m_color, 3));
    painter.drawLine(x, fh + 5, x + tw, fh + 5);
}

QRect PlotLegend::labelBox(int index) const
{
    const int steps = drawnSteps();
    if (index < 0 || index > steps) {
        return QRect();
    }
    const int fh = m_metrics.height();
    const double y = tickY(index);
    // The lowest label stands above its tick, the highest below it, the
    // others centred on theirs.
    double top = y;
    if (index == 0) {
        top = y - fh;
    } else if (index < steps) {
        top = y - (fh + 1) / 2;
    }
    const int left = m_side == 0 ? titleHeight() : 10;
    return QRect(left, static_cast<int>(top), m_labelWidth, fh);
}

QList<int> PlotLegend::shownLabels() const
{
    const int steps = drawnSteps();
    // Half a line between two labels, at least 3 pixels.
    const int gap = std::max(3, m_metrics.height() / 2);
    const auto apart = [&](int lower, int upper) { return labelBox(upper).bottom() + gap < labelBox(lower).top(); };
    // Every label from the lowest on, or every second, third...: the first
    // stride whose labels keep apart. Too short for two: the highest alone.
    int stride = 1;
    // With a line height of 16, a height of 100 and 5 steps, neighbours are too close, but stride
    // 2 fits and gives 0, 2 and 4. Label 5 would then crowd label 4, so the top tick stays without
    // text.
    for (; stride <= steps; ++stride) {
        bool fits = true;
        for (int i = stride; i <= steps && fits; i += stride)
            fits = apart(i - stride, i);
        if (fits)
            break;
    }
    if (stride > steps)
        return {steps};
    QList<int> shown;
    for (int i = 0; i <= steps; i += stride)
        shown.append(i);
    // The highest stands at the top when it keeps apart from the one below.
    if (shown.last() != steps && apart(shown.last(), steps))
        shown.append(steps);
    return shown;
}

// y grows downwards, so index 0 lies at the bottom. Both end ticks move one pixel inward to keep
// the 2 pixel pen inside the widget.
double PlotLegend::tickY(int index) const
{
    const int steps = drawnSteps();
    const double step = static_cast<double>(height()) / steps;
    double y = height() - index * step;
    if (index == 0) {
        y -= 1;
    } else if (index == steps) {
        y += 1;
    }
    return y;
}

void PlotLegend::drawScale(QPainter& painter)
{
    const QPen textPen = painter.pen();
    const QPen scalePen(m_color, 2);
    painter.setPen(scalePen);

    const int steps = drawnSteps();
    int tx = 1;
    if (m_side == 0) {
        // On side 0 the order from the left is title, labels, ticks, line: with a title height of
        // 24 and a label width of 50, labels end at 74 and ticks run from 79 to the line at 84.
        tx = titleHeight() + m_labelWidth + 5;
        painter.drawLine(tx + 5, 2, tx + 5, height() - 2);
    } else {
        painter.drawLine(1, 2, 1, height() - 2);
    }
    for (int i = 0; i <= steps; ++i) {
        const double y = tickY(i);
        painter.drawLine(QPointF(tx, y), QPointF(tx + 5, y));
    }
    painter.setPen(textPen);
    const int align = (m_side == 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine;
    for (const int i : shownLabels()) {
        painter.drawText(labelBox(i), align, m_labels.at(i));
    }
}

} // namespace torvane
