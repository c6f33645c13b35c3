#include "ui/plot/plotlegend.h"

#include <QPainter>

#include "common/tracelogger.h"

namespace torvane {

PlotLegend::PlotLegend(int side, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_side(side)
    , m_title(title)
    , m_metrics(font())
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

PlotLegend::~PlotLegend() = default;

void PlotLegend::setRange(int min, int max, int steps)
{
    m_min = min;
    m_max = max;
    m_steps = steps;
    updateGeometry();
    repaint();
}

void PlotLegend::setColor(const QColor& color)
{
    m_color = color;
}

void PlotLegend::setDarkMode(bool dark)
{
    m_darkMode = dark;
    repaint();
}

int PlotLegend::maxTickCount() const
{
    return height() / (m_metrics.height() + 10);
}

int PlotLegend::drawnSteps() const
{
    // Fewer than one interval has no spacing: it is drawn as one.
    return m_steps < 1 ? 1 : m_steps;
}

QStringList PlotLegend::labels() const
{
    QStringList result;
    const int steps = drawnSteps();
    const double interval = (static_cast<double>(m_max) - m_min) / steps;
    for (int i = 0; i <= steps; ++i) {
        result.append(QString::number(m_min + i * interval, 'g', 6));
    }
    return result;
}

int PlotLegend::labelWidth() const
{
    int widest = 1;
    for (const QString& label : labels()) {
        widest = std::max(widest, m_metrics.horizontalAdvance(label));
    }
    return widest + m_metrics.horizontalAdvance(QStringLiteral("X"));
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
    return QSize(titleHeight() + scaleWidth(), m_metrics.horizontalAdvance(m_title));
}

void PlotLegend::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    if (!m_title.isEmpty()) {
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
    const int x = (height() - tw) / 2;
    if (tw > height()) {
        // Once per height: paints come many times a second.
        if (m_reportedHeight != height()) {
            m_reportedHeight = height();
            LOG_ERROR << "Text too long, implement multiline";
        }
    } else {
        m_reportedHeight = -1;
    }
    painter.drawText(x, fh, m_title);
    painter.setPen(QPen(m_color, 3));
    painter.drawLine(x, fh + 5, x + tw, fh + 5);
}

void PlotLegend::drawScale(QPainter& painter)
{
    const QPen textPen = painter.pen();
    const QPen scalePen(m_color, 2);
    painter.setPen(scalePen);

    const int fh = m_metrics.height();
    const int steps = drawnSteps();
    const double step = static_cast<double>(height()) / steps;
    const int lw = labelWidth();
    int tx = 1;
    if (m_side == 0) {
        tx = titleHeight() + lw + 5;
        painter.drawLine(tx + 5, 2, tx + 5, height() - 2);
    } else {
        painter.drawLine(1, 2, 1, height() - 2);
    }
    const QStringList texts = labels();
    for (int i = 0; i <= steps; ++i) {
        painter.setPen(scalePen);
        double y = height() - i * step;
        if (i == 0) {
            y -= 1;
        } else if (i == steps) {
            y += 1;
        }
        painter.drawLine(QPointF(tx, y), QPointF(tx + 5, y));
        double top = y;
        if (i == 0) {
            top = y - fh;
        } else if (i < steps) {
            top = y - (fh + 1) / 2;
        }
        painter.setPen(textPen);
        const int boxTop = static_cast<int>(top);
        if (m_side == 0) {
            painter.drawText(QRect(titleHeight(), boxTop, lw, fh),
                             Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, texts.at(i));
        } else {
            painter.drawText(QRect(10, boxTop, lw, fh), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             texts.at(i));
        }
    }
}

} // namespace torvane
