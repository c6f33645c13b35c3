/*
 * Stacks a selection widget over a plot and forwards calls to one or the other. The selection's
 * two change signals are re-emitted as the cell's own, so an owner connects only to the cell. The
 * uid ties the plot calls together: setPlotItem sets it, addData files samples under it, and -1
 * means no series.
 */
#include "pages/livedata/gridplotwidget.h"

#include <QPalette>
#include <QVBoxLayout>

#include "ui/plot/plotwidget.h"
#include "ui/widgets/selectionwidget.h"

namespace torvane {

GridPlotWidget::GridPlotWidget(int timeWindow, int topMargin, int bottomMargin, QWidget* parent)
    : QWidget(parent)
    , m_selection(new SelectionWidget(this))
    , m_plot(new PlotWidget(this))
{
    m_selection->setSelectionEnabled(false);
    m_selection->setContentsMargins(8, 8, 8, 0);
    m_plot->setTimeWindow(timeWindow);
    // Four plots share the page and the cells' margins keep them apart: the
    // plot keeps less room of its own above and below its view.
    m_plot->setMargins(QMargins(16, 4, 16, 0));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, topMargin, 16, bottomMargin);
    layout->setSpacing(0);
    layout->addWidget(m_selection, 0);
    layout->addWidget(m_plot, 0);
    // Without this, the background brush set in setDarkMode would not be painted.
    setAutoFillBackground(true);

    connect(m_selection, &SelectionWidget::parameterSelectionChanged, this, &GridPlotWidget::parameterSelectionChanged);
    connect(m_selection, &SelectionWidget::sensorSelectionChanged, this, &GridPlotWidget::sensorSelectionChanged);
}

GridPlotWidget::~GridPlotWidget() = default;

void GridPlotWidget::setDarkMode(bool dark)
{
    if (!dark) {
        QPalette palette = this->palette();
        palette.setBrush(QPalette::All, backgroundRole(), QBrush(Qt::white));
        setPalette(palette);
    }
    m_plot->setDarkMode(dark);
}

void GridPlotWidget::clearSelection()
{
    m_selection->clear();
}

void GridPlotWidget::setSelectionEnabled(bool enabled)
{
    m_selection->setSelectionEnabled(enabled);
}

void GridPlotWidget::reset()
{
    m_plot->clear();
    m_uid = -1;
}

void GridPlotWidget::setParameters(const SelectionItems& items, int selectedPid)
{
    // This empties the sensor list too, so setSensors has to come after setParameters.
    m_selection->clear();
    m_selection->setParameters(items, selectedPid);
}

void GridPlotWidget::setSensors(const SelectionItems& items, int selectedUid)
{
    m_selection->setSensors(items, selectedUid);
}

void GridPlotWidget::setPlotItem(const std::shared_ptr<PlotItemViewModel>& item)
{
    // Cleared first, so a new item replaces the old series and a null item leaves an empty plot.
    m_plot->clear();
    if (!item) {
        m_uid = -1;
        return;
    }
    m_plot->addSeries(item);
    m_uid = item->uid;
}

void GridPlotWidget::addData(const std::shared_ptr<PlotDataModel>& data)
{
    // The sample's own sensor is not compared with the uid here: the caller must pass only samples
    // meant for the current series.
    if (m_uid == -1 || !data)
        return;
    m_plot->addSample(m_uid, data);
}

void GridPlotWidget::refresh()
{
    m_plot->refresh();
}

} // namespace torvane
