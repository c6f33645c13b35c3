/*
 * Sorts sampled values into equal bins along a value axis and draws one bar per bin against a
 * count scale. The setters store their state and end in redraw(), which settles the value range,
 * then the bins, then the count scale and last the bars and labels; the order matters because each
 * step reads what the one before left in m_calc, m_binWidth and m_countTop. m_rescale and
 * m_countRescale force both axes to be laid out again even when the numbers stay the same. Scene
 * items are made on first need and then updated in place.
 */
#include "pages/livedata/histogramwidget.h"

#include <QFont>
#include <QFontMetrics>
#include <QGraphicsPathItem>
#include <QGridLayout>
#include <QPainterPath>
#include <QPalette>
#include <QPen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

#include "pages/livedata/histogrambarsitem.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/plot/plotcalc.h"
#include "ui/plot/plothaxis.h"
#include "ui/plot/plotlegend.h"
#include "ui/plot/plotview.h"
#include "ui/style/statuscolors.h"

namespace torvane {

namespace {

// Theme switches derive the drawn shade from this constant, not from the last shade, so repeated
// switches do not add up.
const QColor kBarColor(0, 87, 177, 255);

// Floor or ceiling of a value, held within the int range.
int toBound(double value)
{
    // NaN and infinity become 0. Finite values are clamped before the cast, since casting a double
    // outside the int range is undefined.
    if (!std::isfinite(value))
        return 0;
    constexpr double lowest = static_cast<double>(std::numeric_limits<int>::min());
    constexpr double highest = static_cast<double>(std::numeric_limits<int>::max());
    return static_cast<int>(std::clamp(value, lowest, highest));
}

} // namespace

HistogramWidget::HistogramWidget(QWidget* parent)
    : QWidget(parent)
    , m_view(new PlotView(&m_scene, this))
    , m_axis(new PlotHAxis(this))
    , m_legend(new PlotLegend(0, torvane::tr(TXT_Count), this))
    , m_calc(std::make_shared<vantrel::PlotCalc>(0, 1, 1.0))
    , m_barColor(kBarColor)
{
    m_view->setHorizontalGridVisible(true);
    m_legend->setColor(m_barColor);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_view, 0, 1);
    layout->addWidget(m_axis, 1, 1);
    layout->addWidget(m_legend, 0, 0);
    layout->setContentsMargins(16, 16, 16, 16);
    // The count axis keeps its width; the plot takes the rest.
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(0, 1);
    setAutoFillBackground(true);

    // The bins and bars fit the plot's size, not this widget's: the count
    // scale beside the plot takes more or less room as its labels change.
    connect(m_view, &PlotView::resized, this, [this] {
        m_rescale = true;
        m_countRescale = true;
        redraw();
    });
    // The first layout waits for the event loop; with this widget as the timer's context, the call
    // is dropped if the widget is gone by then.
    QTimer::singleShot(0, this, [this] { redraw(); });
}

HistogramWidget::~HistogramWidget()
{
    // Members are destroyed after this body, so m_scene is still alive for the removals.
    clearItems();
}

void HistogramWidget::setDarkMode(bool dark)
{
    m_dark = dark;
    if (!dark) {
        QPalette palette = this->palette();
        palette.setBrush(QPalette::All, backgroundRole(), QBrush(Qt::white));
        setPalette(palette);
    }
    m_view->setDarkMode(dark);
    m_axis->setDarkMode(dark);
    m_legend->setDarkMode(dark);
    // The bars and their scale in the shade that stands out from the plot.
    m_barColor = m_view->seriesColor(kBarColor);
    m_legend->setColor(m_barColor);
    redraw();
}

void HistogramWidget::setCountLabelsVisible(bool visible)
{
    m_countLabels = visible;
    redraw();
}

void HistogramWidget::reset()
{
    // Redraws only ever double the count scale, so this is the place where it comes back down.
    m_countMax = 100;
    m_binWidth = 1.0;
    if (!m_values.isEmpty())
        m_values.clear();
    setSensor(QString(), 0.0, 1.0);
}

// The range given here frames an empty histogram only: if values are present, the redraw takes the
// range from them. Bounds are widened to whole numbers, so 0.2 to 7.5 becomes 0 to 8.
void HistogramWidget::setSensor(const QString& label, double minimum, double maximum)
{
    m_axis->setTitle(label);
    m_minimum = minimum;
    m_maximum = maximum;
    m_calc = std::make_shared<vantrel::PlotCalc>(toBound(std::floor(minimum)), toBound(std::ceil(maximum)), 1.0);
    m_rescale = true;
    m_countRescale = true;
    redraw();
}

void HistogramWidget::setValues(const QList<qreal>& values)
{
    m_values = values;
    redraw();
}

int HistogramWidget::lower() const
{
    return m_calc->lower();
}

int HistogramWidget::upper() const
{
    return m_calc->upper();
}

int HistogramWidget::binCount() const
{
    // Never fewer than one bin: a plot too narrow for a label still counts.
    return std::max(1, m_calc->tickCount());
}

// The counts add up to the number of values, as outliers land in the end bins. With lower 0, width
// 2.5 and 4 bins, 6.0 gives position 2.4 and bin 2, while 10.0 gives position 4.0 and is held at
// bin 3.
std::vector<int> HistogramWidget::countBins(const QList<qreal>& values, int lower, double binWidth, int bins)
{
    std::vector<int> counts(static_cast<size_t>(std::max(0, bins)), 0);
    if (counts.empty())
        return counts;
    // A zero, negative or non-finite width falls back to 1.0, which keeps the division below
    // defined and the bins ascending.
    const double width = binWidth > 0.0 && std::isfinite(binWidth) ? binWidth : 1.0;
    const double origin = lower;
    const int last = bins - 1;
    int* count = counts.data();
    for (const qreal value : values) {
        const double position = (value - origin) / width;
        // Values below the axis (and NaN) go to the first bin, above it to
        // the last; truncation toward zero within.
        const int index = position >= 0.0 ? (position < last ? static_cast<int>(position) : last) : 0;
        ++count[index];
    }
    return counts;
}

void HistogramWidget::redraw()
{
    // Labels stand at the bin edges, hence one more than the bins: 10 bins have 11 edges.
    if (updateRange(m_values))
        updateValueLabels(binCount() + 1);

    // Read after updateRange(), which may have changed the tick count; the counts, bars and bar
    // width must all use this same number.
    const int bins = binCount();
    const std::vector<int> counts = countBins(m_values, m_calc->lower(), m_binWidth, bins);
    updateCountScale(counts);

    QList<QRectF> bars;
    bars.reserve(bins);
    QPainterPath insideLabels;
    QPainterPath aboveLabels;
    const QFont font;
    const QFontMetrics metrics(font);
    const double width = m_view->width();
    const double height = m_view->height();
    const double barWidth = width / bins;
    // Kept as a double so that count / top is not an integer division, and at least 1 so that it
    // never divides by zero.
    const double top = std::max(1, m_countTop);
    for (int j = 0; j < bins; ++j) {
        const int count = counts[static_cast<size_t>(j)];
        // One pixel is left free on either side of a bar, so neighbours stand two pixels apart.
        const double x = j * barWidth + 1;
        // Scene y grows downward: with top 200 and a height of 400, a count of 50 gives a bar 100
        // tall starting at y 300.
        const double barHeight = count / top * height;
        const double y = height - barHeight;
        bars.append(QRectF(x, y, barWidth - 2, barHeight));
        if (!m_countLabels || count <= 0)
            continue;
        const QString text = QString::number(count);
        const int textWidth = metrics.horizontalAdvance(text);
        const int textHeight = metrics.height();
        const int tx = static_cast<int>((barWidth - textWidth) * 0.5 + x);
        // A label goes inside its bar if its baseline stays above the plot's bottom. With height
        // 400 and text height 15, a bar 20 tall starts at 380 and has its baseline at 395, inside;
        // one 10 tall would have it at 405, so the label goes above the bar.
        const int baseline = static_cast<int>(textHeight + y);
        if (baseline < height)
            insideLabels.addText(tx, baseline, font, text);
        else
            aboveLabels.addText(tx, y - 10, font, text);
    }

    // The items stay from one redraw to the next and take only what
    // changed: a new item (or a path, pen or brush set again) repaints the
    // whole view, and a value comes many times a second.
    const QPen barPen(m_dark ? QColor(Qt::lightGray) : QColor(Qt::black), 1.0, Qt::SolidLine, Qt::SquareCap,
                      Qt::BevelJoin);
    setBars(bars, barPen, QBrush(m_barColor));
    if (m_countLabels) {
        const QColor text = palette().color(QPalette::Text);
        // The dark theme's bars are a light shade: its light text may read
        // worse on them than black does.
        const QColor black(Qt::black);
        const QColor onDarkBars = contrastRatio(text, m_barColor) >= contrastRatio(black, m_barColor) ? text : black;
        const QColor inside = m_dark ? onDarkBars : QColor(Qt::white);
        const QColor above = m_dark ? text : QColor(Qt::black);
        setItem(&m_insideLabelsItem, insideLabels, QPen(inside), QBrush(inside));
        setItem(&m_aboveLabelsItem, aboveLabels, QPen(above), QBrush(above));
    } else {
        // Nulling the pointers lets setItem() make new items when the labels are switched on
        // again.
        for (QGraphicsPathItem** item : {&m_insideLabelsItem, &m_aboveLabelsItem}) {
            if (*item) {
                m_scene.removeItem(*item);
                delete *item;
                *item = nullptr;
            }
        }
    }
}

void HistogramWidget::setItem(QGraphicsPathItem** item, const QPainterPath& path, const QPen& pen, const QBrush& brush)
{
    // The new item is stored through the caller's pointer, so the next redraw finds it and updates
    // it in place.
    if (!*item) {
        *item = m_scene.addPath(path, pen, brush);
        return;
    }
    // Each setter repaints the item even when nothing changed.
    if ((*item)->pen() != pen)
        (*item)->setPen(pen);
    if ((*item)->brush() != brush)
        (*item)->setBrush(brush);
    if ((*item)->path() != path)
        (*item)->setPath(path);
}

void HistogramWidget::setBars(const QList<QRectF>& bars, const QPen& pen, const QBrush& brush)
{
    if (!m_barsItem) {
        m_barsItem = new HistogramBarsItem();
        m_scene.addItem(m_barsItem);
    }
    m_barsItem->setLook(pen, brush);
    m_barsItem->setBars(bars);
}

void HistogramWidget::clearItems()
{
    if (m_barsItem) {
        // removeItem() hands ownership back from the scene, so the delete below is the only one.
        m_scene.removeItem(m_barsItem);
        delete m_barsItem;
        m_barsItem = nullptr;
    }
    for (QGraphicsPathItem** item : {&m_insideLabelsItem, &m_aboveLabelsItem}) {
        if (*item) {
            m_scene.removeItem(*item);
            delete *item;
            *item = nullptr;
        }
    }
}

// Returns whether the value labels must be written again. The first pass fits whole-number labels;
// if the bins come out narrower than 1, a second pass fits the wider labels that decimals need,
// which may leave fewer bins.
bool HistogramWidget::updateRange(const QList<qreal>& values)
{
    // Evaluated before the early return even when a rescale is pending, because updateMinMax()
    // also stores the range that applyRange() reads.
    const bool dataChanged = !values.isEmpty() && updateMinMax(values);
    if (!dataChanged && !m_rescale)
        return false;
    const bool rescale = m_rescale;
    m_rescale = false;
    bool changed = applyRange(0);
    // In both branches applyRange() stands left of the ||, so the second pass runs even if the
    // first already reported a change.
    if (m_binWidth < 0.1)
        changed = applyRange(2) || changed;
    else if (m_binWidth < 1.0)
        changed = applyRange(1) || changed;
    return changed || rescale;
}

// The range starts from 0 to 1 and only widens from there: 3 and 7 give 0 to 7, -2 and 0.5 give -2
// to 1. It is taken from the whole list each time, so it shrinks again when extreme values leave.
bool HistogramWidget::updateMinMax(const QList<qreal>& values)
{
    double hi = 1.0;
    double lo = 0.0;
    for (const qreal value : values) {
        // A value above hi is above 1 and so cannot also be below lo, which is 0 at most.
        if (value > hi)
            hi = value;
        else
            lo = std::min(value, lo);
    }
    bool changed = false;
    if (hi != m_maximum) {
        m_maximum = hi;
        changed = true;
    }
    if (lo != m_minimum) {
        m_minimum = lo;
        changed = true;
    }
    return changed;
}

int HistogramWidget::fittingTickCount(int decimals) const
{
    const double widest = std::max(std::fabs(m_minimum), std::fabs(m_maximum));
    // Each label gets 20 pixels of spacing: a plot 600 wide with labels 30 wide fits 600 / 50 = 12
    // ticks.
    const int textWidth = m_axis->textWidth(QString::number(widest, 'f', decimals));
    // At least one bin, however narrow the plot.
    return std::max(1, m_view->width() / (textWidth + 20));
}

bool HistogramWidget::applyRange(int decimals)
{
    const int ticks = fittingTickCount(decimals);
    const bool changed = m_calc->setRange(toBound(std::floor(m_minimum)), toBound(std::ceil(m_maximum)), ticks);
    // Subtracted as long long, since the bounds may lie at both ends of the int range.
    const long long span = static_cast<long long>(m_calc->upper()) - m_calc->lower();
    // The width comes from the bounds and tick count the calc settled on, not from those asked
    // for: 0 to 100 in 8 bins gives 12.5.
    const double width = static_cast<double>(span) / binCount();
    m_binWidth = width > 0.0 ? width : 1.0;
    return changed;
}

// The thresholds must match those in updateRange(), which reserved room for these decimals. A
// width of 0.5 from 0 prints 0.0, 0.5, 1.0; a width of 12.5 prints 0, 12.5, 25.
void HistogramWidget::updateValueLabels(int count)
{
    QStringList labels;
    labels.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double value = i * m_binWidth + m_calc->lower();
        if (m_binWidth < 0.1)
            labels << QString::number(value, 'f', 2);
        else if (m_binWidth < 1.0)
            labels << QString::number(value, 'f', 1);
        else
            labels << QString::number(value, 'g', 6);
    }
    m_axis->setLabels(labels);
    m_view->setVerticalGridCount(m_axis->tickCount());
}

// Stores nothing in the widget, so updateCountScale() can try one scale after another. countMax
// must be at least 1, or the clamp of the ticks would get an upper limit below its lower one.
void HistogramWidget::countAxisFor(int countMax, int* top, int* ticks) const
{
    // With a font height of 15, a plot 400 high has room for 400 / 25 = 16 rows.
    const int rows = std::max(1, m_view->height() / (fontMetrics().height() + 10));
    vantrel::PlotCalc calc(0, countMax, 0.0);
    calc.setRange(0, countMax, rows);
    *top = calc.upper() > 0 ? calc.upper() : countMax;
    *ticks = std::clamp(calc.tickCount(), 1, *top);
}

void HistogramWidget::updateCountScale(const std::vector<int>& bins)
{
    const int largest = bins.empty() ? 0 : *std::max_element(bins.begin(), bins.end());
    int top = 0;
    int ticks = 0;
    countAxisFor(m_countMax, &top, &ticks);
    // The bars and the axis share one top: the scale doubles until the
    // tallest bar stays below it, however far the counts ran ahead.
    while (largest >= top && m_countMax <= std::numeric_limits<int>::max() / 2) {
        // Cannot overflow, as the loop stops above half the int range. If the axis top equals the
        // scale, a tallest bar of 250 takes it from 100 through 200 to 400.
        m_countMax *= 2;
        countAxisFor(m_countMax, &top, &ticks);
    }
    if (!m_countRescale && top == m_countTop && ticks == m_countTicks)
        return;
    // Cleared before the legend changes: a legend of another width resizes the plot, and the flag
    // set by that resize must survive.
    m_countRescale = false;
    m_countTop = top;
    m_countTicks = ticks;
    m_legend->setRange(0, top, ticks);
    m_view->setHorizontalGridCount(ticks);
}

} // namespace torvane
