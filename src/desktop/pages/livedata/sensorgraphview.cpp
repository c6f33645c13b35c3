#include "pages/livedata/sensorgraphview.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "pages/livedata/graphconfigurationview.h"
#include "pages/livedata/graphexport.h"
#include "pages/livedata/graphnotes.h"
#include "pages/livedata/sensorgraphviewmodel.h"
#include "pages/livedata/silentadapternote.h"
#include "platform/platformhooks.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/plot/plotwidget.h"
#include "ui/widgets/button.h"
#include "ui/widgets/helpwidget.h"
#include "ui/widgets/pageframes.h"

namespace torvane {

namespace {

constexpr int kTimeWindowSeconds = 60;

} // namespace

SensorGraphView::SensorGraphView(IApplicationController* context, PageHeaderView* header, QWidget* parent)
    : StreamingPageView(context, header, parent)
    , m_context(context)
    , m_startButton(createButton(torvane::tr(TXT_Start), this))
    , m_stopButton(createButton(torvane::tr(TXT_Stop), this))
    , m_exportButton(createButton(torvane::tr(TXT_Export), this))
    , m_selectButton(createButton(torvane::tr(TXT_Select_sensors), this))
    , m_plot(new PlotWidget(this))
    , m_timer(new QTimer(this))
    , m_viewModel(std::make_unique<SensorGraphViewModel>(context->parameterRepository(), context->ecuManager(),
                                                         context->vehicleManager()))
{
    setStreamingButtons(m_startButton, m_stopButton, m_exportButton);
    // Qt 6.4 has no colour-scheme hint: the applied theme decides, once.
    m_plot->setDarkMode(appliedDarkTheme());
}

SensorGraphView::~SensorGraphView()
{
    // Before the plot goes: the view model waits for its streaming task, and
    // what it still sends reaches no half-destroyed page (nor the header,
    // which may be gone already).
    disconnect(m_viewModel.get(), nullptr, this, nullptr);
}

void SensorGraphView::createLayout()
{
    m_plot->setTimeWindow(kTimeWindowSeconds);
    m_timer->setInterval(kRedrawMs);

    auto* plotFrame = new QFrame(this);
    plotFrame->setAutoFillBackground(true);
    plotFrame->setLineWidth(1);
    plotFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    plotFrame->setContentsMargins(0, 0, 0, 0);
    auto* plotLayout = new QVBoxLayout(plotFrame);
    plotLayout->setContentsMargins(0, 0, 0, 0);
    plotLayout->setSpacing(0);
    // The notes over the plot keep their room when they go (Start hides the
    // hint): the plot stays where it stood.
    m_notes = new GraphNotes(connectivity(), plotFrame);
    m_notes->setHint(linkUp() ? QString() : torvane::tr(TXT_Open_connection_to_get_information));
    plotLayout->addWidget(m_notes, 0);
    plotLayout->addWidget(m_plot, 1);

    QFrame* tableFrame =
        createTableFrame(this, torvane::tr(TXT_Sensor_Graph), torvane::tr(TXT_Help_oscilloscope), plotFrame);

    m_exportButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    setPageLayout(this, tableFrame,
                  createButtonFrame(this, {{m_exportButton}, {m_selectButton}, {m_startButton}, {m_stopButton}}));
}

void SensorGraphView::createConnections()
{
    SensorGraphViewModel* viewModel = m_viewModel.get();
    connect(viewModel, &SensorGraphViewModel::busy, this, &SensorGraphView::setBusy);
    connect(viewModel, &SensorGraphViewModel::refreshed, this, &SensorGraphView::onRefreshed);
    connect(viewModel, &SensorGraphViewModel::updated, this, &SensorGraphView::onUpdated);
    connect(viewModel, &SensorGraphViewModel::readings, m_notes->adapterNote(), &SilentAdapterNote::apply);
    connect(m_timer, &QTimer::timeout, m_plot, &PlotWidget::refresh);
    connect(m_startButton, &QPushButton::clicked, viewModel, &SensorGraphViewModel::start);
    connect(m_stopButton, &QPushButton::clicked, viewModel, &SensorGraphViewModel::stop);
    connect(m_selectButton, &QPushButton::clicked, this, &SensorGraphView::selectSensors);
    connect(m_exportButton, &QPushButton::clicked, this, &SensorGraphView::exportImage);
    connect(viewModel, &SensorGraphViewModel::vehicleChanged, this, &SensorGraphView::vehicleChanged,
            Qt::QueuedConnection);
}

void SensorGraphView::load()
{
    m_viewModel->refresh();
}

void SensorGraphView::stop()
{
    m_viewModel->stop();
}

void SensorGraphView::clearView()
{
    m_plot->clear();
}

bool SensorGraphView::libraryConnected() const
{
    return m_viewModel->isConnected();
}

void SensorGraphView::updateState(bool busy, bool connected)
{
    // An empty plot says why, and what to do: connect, or choose sensors (a
    // start would have nothing to read).
    const bool graphed = connected && m_viewModel->hasGraphedSensor();
    if (m_notes) {
        m_notes->setHint(busy || graphed ? QString()
                                         : torvane::tr(connected ? TXT_Add_sensors_to_graph
                                                                 : TXT_Open_connection_to_get_information));
    }
    setButtonState(busy, connected, graphed);
    m_selectButton->setEnabled(!busy && connected);
    if (busy)
        m_timer->start();
    else
        m_timer->stop();
}

void SensorGraphView::onRefreshed(const QList<std::shared_ptr<PlotItemViewModel>>& items)
{
    m_plot->clear();
    m_notes->adapterNote()->clearSensors();
    for (const auto& item : items)
        m_plot->addSeries(item);
}

void SensorGraphView::onUpdated(int uid, const std::shared_ptr<PlotDataModel>& data)
{
    // Queued before a stop: the curves stay as they were when it was pressed.
    if (!m_busy || !data)
        return;
    m_plot->addSample(uid, data);
}

void SensorGraphView::selectSensors()
{
    auto* dialog = new GraphConfigurationView(m_context, this);
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        m_plot->clear();
        m_viewModel->refresh();
        dialog->deleteLater();
    });
    dialog->show();
}

void SensorGraphView::exportImage()
{
    // Only the plot, at its size now.
    if (exportGraphImage(this, m_plot, [this] { exportFinished(); }))
        exportStarted();
}

void SensorGraphView::hideEvent(QHideEvent* event)
{
    StreamingPageView::hideEvent(event);
    // Only a hidden page forgets which sensors went quiet: after an ECU or
    // vehicle change the new list (onRefreshed) does.
    if (m_notes)
        m_notes->adapterNote()->clearSensors();
}

} // namespace torvane
