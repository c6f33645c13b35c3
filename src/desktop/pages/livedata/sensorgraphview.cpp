#include "pages/livedata/sensorgraphview.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "pages/livedata/graphconfigurationview.h"
#include "pages/livedata/graphexport.h"
#include "pages/livedata/sensorgraphviewmodel.h"
#include "pages/livedata/silentadapternote.h"
#include "platform/platformhooks.h"
#include "services/connectivitymanager.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/plot/plotwidget.h"
#include "ui/util/linkstate.h"
#include "ui/widgets/button.h"
#include "ui/widgets/helpwidget.h"
#include "ui/widgets/pageframes.h"
#include "ui/widgets/pageheaderview.h"

namespace torvane {

namespace {

constexpr int kTimeWindowSeconds = 60;
constexpr int kRedrawMs = 50;

} // namespace

SensorGraphView::SensorGraphView(IApplicationController* context, PageHeaderView* header, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_header(header)
    , m_startButton(createButton(torvane::tr(TXT_Start), this))
    , m_stopButton(createButton(torvane::tr(TXT_Stop), this))
    , m_exportButton(createButton(torvane::tr(TXT_Export), this))
    , m_selectButton(createButton(torvane::tr(TXT_Select_sensors), this))
    , m_plot(new PlotWidget(this))
    , m_timer(new QTimer(this))
    , m_viewModel(
          new SensorGraphViewModel(context->parameterRepository(), context->ecuManager(), context->vehicleManager()))
{
    // Qt 6.4 has no colour-scheme hint: the applied theme decides, once.
    m_plot->setDarkMode(appliedDarkTheme());

    QTimer::singleShot(0, this, [this] {
        initView();
        connectSignals();
        m_ready = true;
        // Shown before the connections existed: that refresh reached nobody.
        if (isVisible())
            m_viewModel->refresh();
    });

    m_manager = context->connectivityManager();
    if (m_manager) {
        connect(m_manager.get(), &ConnectivityManager::connected, this, &SensorGraphView::onConnected);
        connect(m_manager.get(), &ConnectivityManager::disconnected, this, &SensorGraphView::onDisconnected);
    }
}

SensorGraphView::~SensorGraphView()
{
    // Before the plot goes: the view model waits for its streaming task, and
    // what it still sends reaches no half-destroyed page (nor the header,
    // which may be gone already).
    disconnect(m_viewModel, nullptr, this, nullptr);
    delete m_viewModel;
}

void SensorGraphView::initView()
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
    m_hint = new QLabel(torvane::tr(TXT_Open_connection_to_get_information), plotFrame);
    m_hint->setObjectName(QStringLiteral("graphHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setContentsMargins(0, 8, 0, 8);
    m_hint->setVisible(!isLinkUp(m_manager, m_viewModel->isConnected()));
    plotLayout->addWidget(m_hint, 0);
    // While the values are not current, the curves end at the last value read.
    m_note = new SilentAdapterNote(m_manager, plotFrame);
    plotLayout->addWidget(m_note, 0);
    plotLayout->addWidget(m_plot, 1);

    QFrame* tableFrame =
        createTableFrame(this, torvane::tr(TXT_Sensor_Graph), torvane::tr(TXT_Help_oscilloscope), plotFrame);

    m_exportButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    setPageLayout(this, tableFrame,
                  createButtonFrame(this, {{m_exportButton}, {m_selectButton}, {m_startButton}, {m_stopButton}}));
}

void SensorGraphView::connectSignals()
{
    connect(m_viewModel, &SensorGraphViewModel::busy, this,
            [this](bool busy) { updateButtons(busy, isLinkUp(m_manager, m_viewModel->isConnected())); });
    connect(m_viewModel, &SensorGraphViewModel::refreshed, this, &SensorGraphView::onRefreshed);
    connect(m_viewModel, &SensorGraphViewModel::updated, this, &SensorGraphView::onUpdated);
    connect(m_viewModel, &SensorGraphViewModel::readings, m_note, &SilentAdapterNote::apply);
    connect(m_timer, &QTimer::timeout, m_plot, &PlotWidget::refresh);
    connect(m_startButton, &QPushButton::clicked, m_viewModel, &SensorGraphViewModel::start);
    connect(m_stopButton, &QPushButton::clicked, m_viewModel, &SensorGraphViewModel::stop);
    connect(m_selectButton, &QPushButton::clicked, this, &SensorGraphView::selectSensors);
    connect(m_exportButton, &QPushButton::clicked, this, &SensorGraphView::exportImage);
    if (m_header) {
        connect(m_header, &PageHeaderView::ecuChanged, this, [this] {
            if (!isVisible())
                return;
            m_plot->clear();
            m_viewModel->refresh();
        });
    }
    // The profile may become current a moment after the connection (its VIN
    // is read then): its graph at once, not at the next show.
    connect(
        m_viewModel, &SensorGraphViewModel::vehicleChanged, this,
        [this] {
            if (!isVisible())
                return;
            m_viewModel->stop();
            m_plot->clear();
            m_viewModel->refresh();
        },
        Qt::QueuedConnection);
}

void SensorGraphView::updateButtons(bool busy, bool connected)
{
    m_busy = busy;
    // An empty plot says why, and what to do: connect, or choose sensors (a
    // start would have nothing to read).
    const bool graphed = connected && m_viewModel->hasGraphedSensor();
    if (m_hint) {
        m_hint->setText(torvane::tr(connected ? TXT_Add_sensors_to_graph : TXT_Open_connection_to_get_information));
        m_hint->setVisible(!busy && !graphed);
    }
    if (!busy) {
        m_startButton->setEnabled(graphed);
        m_stopButton->setEnabled(false);
        m_selectButton->setEnabled(connected);
        m_exportButton->setEnabled(connected && !m_exporting);
        m_timer->stop();
        if (connected && m_header)
            m_header->enableEcuSelection();
        return;
    }
    m_startButton->setEnabled(false);
    m_stopButton->setEnabled(connected);
    m_selectButton->setEnabled(false);
    m_exportButton->setEnabled(false);
    m_timer->start();
    if (m_header)
        m_header->disableEcuSelection();
}

void SensorGraphView::onRefreshed(const QList<std::shared_ptr<PlotItemViewModel>>& items)
{
    m_plot->clear();
    m_note->clearSensors();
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
    const bool started = exportGraphImage(this, m_plot, [this] {
        m_exporting = false;
        if (!m_busy && isLinkUp(m_manager, m_viewModel->isConnected()))
            m_exportButton->setEnabled(true);
    });
    if (!started)
        return;
    m_exporting = true;
    m_exportButton->setEnabled(false);
}

void SensorGraphView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_header)
        m_header->showEcuSelection();
    if (m_ready)
        m_viewModel->refresh();
}

void SensorGraphView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_viewModel->stop();
    m_plot->clear();
    if (m_note)
        m_note->clearSensors();
}

void SensorGraphView::onConnected()
{
    if (isVisible())
        m_viewModel->refresh();
}

void SensorGraphView::onDisconnected()
{
    m_viewModel->stop();
    updateButtons(false, false);
    if (m_header)
        m_header->disableEcuSelection();
    m_plot->clear();
}

} // namespace torvane
