#include "ui/plot/plotwidget.h"

#include <QEvent>
#include <QGridLayout>
#include <QResizeEvent>

#include <algorithm>

#include "services/text/textlookup.h"
#include "ui/plot/plot.h"
#include "ui/plot/plotcalc.h"
#include "ui/plot/plotcurve.h"
#include "ui/plot/plothaxis.h"
#include "ui/plot/plotlegend.h"
#include "ui/plot/plotview.h"

namespace torvane {

namespace {

constexpr int kMargin = 16;
constexpr double kScaleMargin = 1.5;
// The value scale's label slots a view keeps before the time axis' title.
constexpr int kSlotsBeforeAxisTitle = 4;

} // namespace

PlotWidget::PlotWidget(QWidget* parent)
    : QWidget(parent)
    , m_view(new PlotView(&m_scene, this))
    , m_axis(new PlotHAxis(this))
    , m_layout(nullptr)
    , m_margins(kMargin, kMargin, kMargin, kMargin)
{
    // Curves change on every refresh: an index of the scene would be rebuilt each time.
    m_scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    m_axis->setTitle(torvane::tr(443) + QStringLiteral(" [sec]"));
    layOut();
    setAutoFillBackground(true);
    // The curves fit the view's size, not this widget's: a legend that comes,
    // goes or widens beside the view takes room from it alone.
    connect(m_view, &PlotView::resized, this, &PlotWidget::followView);
}

PlotWidget::~PlotWidget()
{
    // The series first: their curves leave the scene while it still exists.
    m_plots.clear();
}

void PlotWidget::layOut()
{
    // A fresh grid each time: a grid layout never gives up a column, and
    // replaced or cleared series would leave theirs behind.
    delete m_layout;
    m_layout = new QGridLayout();
    m_layout->setContentsMargins(m_margins);
    int column = 0;
    for (qsizetype i = m_leftLegends.size() - 1; i >= 0; --i) {
        m_layout->addWidget(m_leftLegends.at(i), 0, column++);
    }
    m_layout->addWidget(m_view, 0, column);
    m_layout->addWidget(m_axis, 1, column);
    ++column;
    for (PlotLegend* legend : std::as_const(m_rightLegends)) {
        m_layout->addWidget(legend, 0, column++);
    }
    setLayout(m_layout);
}

void PlotWidget::addSeries(const std::shared_ptr<PlotItemViewModel>& item)
{
    if (!item) {
        return;
    }
    const int side = static_cast<int>(m_plots.size() % 2);
    auto* scale = new vantrel::PlotCalc(item->minimum, item->maximum, kScaleMargin);
    auto* curve = new PlotCurve(&m_scene);
    auto* legend = new PlotLegend(side, item->label, this);
    legend->setDarkMode(m_darkMode);

    auto plot = std::make_shared<Plot>(scale, curve, legend, m_view);
    plot->setColor(m_view->seriesColor(item->color));
    plot->setTimeWindow(m_timeWindow);

    if (const auto old = m_plots.value(item->uid)) {
        m_leftLegends.removeOne(old->legend());
        m_rightLegends.removeOne(old->legend());
    }
    (side == 0 ? m_leftLegends : m_rightLegends).append(legend);
    // A legend gets its height from the layout, after the series came.
    legend->installEventFilter(this);
    m_plots.insert(item->uid, plot); // destroys a replaced series
    m_colors.insert(item->uid, item->color);
    layOut();
    legend->show();

    m_view->setHorizontalGridVisible(m_plots.size() == 1);
}

void PlotWidget::addSample(int uid, const std::shared_ptr<PlotDataModel>& sample)
{
    const auto found = m_plots.constFind(uid);
    if (found == m_plots.cend()) {
        return;
    }
    found.value()->setSize(m_view->height(), m_view->width());
    found.value()->addSample(sample);
}

void PlotWidget::refresh()
{
    for (const auto& plot : std::as_const(m_plots)) {
        plot->rescale();
        plot->draw();
    }
}

void PlotWidget::setTimeWindow(int seconds)
{
    m_timeWindow = seconds;
    for (const auto& plot : std::as_const(m_plots)) {
        plot->setTimeWindow(seconds);
    }
    updateTimeAxis();
}

void PlotWidget::setDarkMode(bool dark)
{
    m_darkMode = dark;
    QPalette colours = palette();
    if (dark) {
        // Back to the scheme's own background after a light period.
        colours.setBrush(QPalette::All, backgroundRole(), QPalette().brush(QPalette::Active, backgroundRole()));
    } else {
        colours.setBrush(QPalette::All, backgroundRole(), QBrush(Qt::white, Qt::SolidPattern));
    }
    setPalette(colours);
    m_view->setDarkMode(dark);
    m_axis->setDarkMode(dark);
    for (auto plot = m_plots.cbegin(); plot != m_plots.cend(); ++plot) {
        plot.value()->legend()->setDarkMode(dark);
        plot.value()->setColor(m_view->seriesColor(m_colors.value(plot.key())));
    }
}

void PlotWidget::clear()
{
    m_leftLegends.clear();
    m_rightLegends.clear();
    m_plots.clear();
    m_colors.clear();
    layOut();
}

void PlotWidget::setMargins(const QMargins& margins)
{
    m_margins = margins;
    m_layout->setContentsMargins(margins);
    fitAxisTitle();
}

void PlotWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitAxisTitle();
}

void PlotWidget::fitAxisTitle()
{
    // Decided on this widget's height, which its parent gives: the axis'
    // own height does not feed back into it.
    const int slot = fontMetrics().height() + 10;
    const int titledView = height() - m_margins.top() - m_margins.bottom() - std::max(0, m_layout->verticalSpacing()) -
                           m_axis->titledHeight();
    m_axis->setTitleShown(titledView >= kSlotsBeforeAxisTitle * slot);
}

void PlotWidget::followView()
{
    for (const auto& plot : std::as_const(m_plots)) {
        plot->setSize(m_view->height(), m_view->width());
    }
    updateTimeAxis();
}

bool PlotWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        for (const auto& plot : std::as_const(m_plots)) {
            if (plot->legend() == watched) {
                plot->fitLegend();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

int PlotWidget::timeTickCount(const QString& label) const
{
    const int w = m_timeWindow;
    const int fits = m_view->width() / (m_axis->textWidth(label) + 8);
    if (fits >= w) {
        return w;
    }
    if (fits >= w / 2) {
        return w / 2;
    }
    if (fits >= w / 5) {
        return w / 5;
    }
    return w / 10;
}

void PlotWidget::updateTimeAxis()
{
    const int w = m_timeWindow;
    const int k = timeTickCount(QString::number(-w));
    const int n = std::max(k + 1, 2);
    QStringList labels;
    for (int i = 0; i < n; ++i) {
        labels.append(QString::number(static_cast<long long>(i) * w / (n - 1) - w));
    }
    m_axis->setLabels(labels);
    m_view->setVerticalGridCount(m_axis->tickCount());
}

} // namespace torvane
