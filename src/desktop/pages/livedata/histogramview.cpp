#include "pages/livedata/histogramview.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "pages/livedata/graphexport.h"
#include "pages/livedata/histogramviewmodel.h"
#include "pages/livedata/histogramwidget.h"
#include "pages/livedata/silentadapternote.h"
#include "platform/platformhooks.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/util/notconnected.h"
#include "ui/util/qcombobox-ext.h"
#include "ui/widgets/button.h"
#include "ui/widgets/frameseparator.h"
#include "ui/widgets/pageframes.h"

namespace torvane {

HistogramView::HistogramView(IApplicationController* context, PageHeaderView* header, QWidget* parent)
    : StreamingPageView(context, header, parent)
    , m_parameterBox(new QComboBox(this))
    , m_sensorBox(new QComboBox(this))
    , m_histogram(new HistogramWidget(this))
    , m_notConnected(new QLabel(notConnectedMessage(), this))
    , m_startButton(createButton(torvane::tr(TXT_Start), this))
    , m_stopButton(createButton(torvane::tr(TXT_Stop), this))
    , m_exportButton(createButton(torvane::tr(TXT_Export), this))
    , m_viewModel(std::make_unique<HistogramViewModel>(context->parameterRepository()))
    , m_redrawPace(new QTimer(this))
    // Qt 6.4 has no colour-scheme hint: the applied theme decides, once.
    , m_dark(appliedDarkTheme())
{
    setStreamingButtons(m_startButton, m_stopButton, m_exportButton);
    m_histogram->setDarkMode(m_dark);
}

HistogramView::~HistogramView()
{
    // Before the widgets go: the view model waits for its sampling run, and
    // what it still sends reaches no half-destroyed page.
    disconnect(m_viewModel.get(), nullptr, this, nullptr);
}

void HistogramView::resetHistogram()
{
    m_redrawPace->stop();
    m_waiting.reset();
    m_histogram->reset();
    if (m_note)
        m_note->clearSensors();
}

void HistogramView::createLayout()
{
    const bool dark = m_dark;
    m_sensorBox->hide();

    auto* selectionFrame = new QFrame(this);
    selectionFrame->setAutoFillBackground(true);
    selectionFrame->setLineWidth(0);
    selectionFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    selectionFrame->setContentsMargins(0, 0, 0, 0);
    QPalette palette = selectionFrame->palette();
    palette.setBrush(QPalette::All, backgroundRole(), QBrush(dark ? QColor(1, 1, 1, 12) : QColor(Qt::white)));
    selectionFrame->setPalette(palette);
    auto* selectionLayout = new QVBoxLayout(selectionFrame);
    selectionLayout->setContentsMargins(12, 12, 12, 12);
    selectionLayout->setSpacing(12);
    selectionLayout->addWidget(m_parameterBox);
    selectionLayout->addWidget(m_sensorBox);
    QFrame* selectionSection =
        createTitledFrame(this, torvane::tr(TXT_Sensors), {new FrameSeparator(this), selectionFrame});

    auto* plotFrame = new QFrame(this);
    plotFrame->setAutoFillBackground(true);
    plotFrame->setLineWidth(1);
    plotFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    plotFrame->setContentsMargins(0, 0, 0, 0);
    auto* plotLayout = new QVBoxLayout(plotFrame);
    plotLayout->setContentsMargins(0, 0, 0, 0);
    // While the values are not current, the bars hold the values read before.
    m_note = new SilentAdapterNote(connectivity(), plotFrame);
    plotLayout->addWidget(m_note, 0);
    plotLayout->addWidget(m_histogram, 1);
    m_notConnected->setObjectName(QStringLiteral("notConnected"));
    m_notConnected->setAlignment(Qt::AlignCenter);
    m_notConnected->setWordWrap(true);
    plotLayout->addWidget(m_notConnected);
    showConnectionState(linkUp());
    QFrame* histogramSection =
        createTableFrame(this, torvane::tr(TXT_Histogram), torvane::tr(TXT_Help_histogram), plotFrame);

    m_exportButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    QFrame* buttonFrame = createButtonFrame(this, {{m_exportButton}, {m_startButton}, {m_stopButton}});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(selectionSection, 0);
    layout->addWidget(histogramSection, 1);
    layout->addWidget(buttonFrame, 0);
}

void HistogramView::createConnections()
{
    HistogramViewModel* viewModel = m_viewModel.get();
    connect(viewModel, &HistogramViewModel::busy, this, &HistogramView::setBusy);
    connect(viewModel, &HistogramViewModel::refreshed, this, &HistogramView::onRefreshed);
    connect(viewModel, &HistogramViewModel::loaded, this, &HistogramView::onLoaded);
    connect(viewModel, &HistogramViewModel::updated, this, &HistogramView::onUpdated);
    connect(viewModel, &HistogramViewModel::readings, m_note, &SilentAdapterNote::apply);
    connect(m_parameterBox, &QComboBox::currentIndexChanged, this, &HistogramView::onParameterChanged);
    // Only the user's choice: entries set in code do not count.
    connect(m_sensorBox, &QComboBox::activated, this, &HistogramView::onSensorActivated);
    connect(m_startButton, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const int uid = m_sensorBox->currentData(UidRole).toInt(&ok);
        if (ok)
            m_viewModel->start(uid);
    });
    connect(m_stopButton, &QPushButton::clicked, viewModel, &HistogramViewModel::stop);
    connect(m_exportButton, &QPushButton::clicked, this, &HistogramView::saveGraph);
    m_redrawPace->setSingleShot(true);
    m_redrawPace->setInterval(kRedrawMs);
    connect(m_redrawPace, &QTimer::timeout, this, &HistogramView::drawWaiting);
}

void HistogramView::load()
{
    m_viewModel->loadParameters();
}

void HistogramView::stop()
{
    m_viewModel->stop();
}

void HistogramView::clearView()
{
    resetHistogram();
}

void HistogramView::ecuChanged()
{
    m_parameterBox->clear();
    m_sensorBox->clear();
    load();
}

bool HistogramView::libraryConnected() const
{
    return m_viewModel->isConnected();
}

void HistogramView::updateState(bool busy, bool connected)
{
    const bool ready = !busy && connected;
    m_parameterBox->setEnabled(ready);
    m_sensorBox->setEnabled(ready);
    setButtonState(busy, connected, connected);
    // The run's last values are on the bars before their counts show.
    if (!busy)
        drawWaiting();
    m_histogram->setCountLabelsVisible(!busy);
    showConnectionState(connected);
}

void HistogramView::showConnectionState(bool connected)
{
    // An empty plot of nothing tells a user nothing: without an adapter the
    // room says what is the matter and what to do.
    m_histogram->setVisible(connected);
    m_notConnected->setVisible(!connected);
}

void HistogramView::onRefreshed(const QList<std::shared_ptr<HistogramParameterItemViewModel>>& parameters)
{
    // Filling the empty box makes its first entry current, which fetches its
    // sensors; the later entries leave the choice alone.
    m_parameterBox->clear();
    for (const auto& parameter : parameters) {
        if (parameter)
            m_parameterBox->addItem(parameter->name, static_cast<int>(parameter->pid));
    }
    selectNearestEnabledItem(m_parameterBox, 0);
}

void HistogramView::onLoaded(const QList<std::shared_ptr<HistogramSensorItemViewModel>>& sensors)
{
    resetHistogram();
    if (sensors.isEmpty()) {
        // Nothing to sample: the parameter goes, and the next one is fetched.
        m_parameterBox->removeItem(m_parameterBox->currentIndex());
        return;
    }
    if (sensors.size() < 2)
        m_sensorBox->hide();
    m_sensorBox->clear();
    for (const auto& sensor : sensors) {
        m_sensorBox->addItem(sensor->name, sensor->uid);
        const int row = m_sensorBox->count() - 1;
        m_sensorBox->setItemData(row, sensor->label, LabelRole);
        m_sensorBox->setItemData(row, sensor->minimum, MinimumRole);
        m_sensorBox->setItemData(row, sensor->maximum, MaximumRole);
    }
    if (sensors.size() > 1)
        m_sensorBox->show();
    const auto& first = sensors.front();
    m_histogram->setSensor(first->label, first->minimum, first->maximum);
}

void HistogramView::onSensorActivated(int index)
{
    resetHistogram();
    if (index < 0 || index >= m_sensorBox->count())
        return;
    m_histogram->setSensor(m_sensorBox->itemData(index, LabelRole).toString(),
                           m_sensorBox->itemData(index, MinimumRole).toDouble(),
                           m_sensorBox->itemData(index, MaximumRole).toDouble());
}

void HistogramView::onUpdated(const QList<qreal>& values)
{
    // A hidden or disconnected page was reset: a late list must not bring
    // bars back.
    if (!isVisible() || !linkUp())
        return;
    // Each list holds every value of the run so far: only the newest counts.
    // The first is drawn at once, the next at the end of the redraw interval
    // (a sample every 30 ms would otherwise redraw the bars each time).
    m_waiting = values;
    if (!m_redrawPace->isActive())
        drawWaiting();
}

void HistogramView::drawWaiting()
{
    if (!m_waiting)
        return;
    m_histogram->setValues(*m_waiting);
    m_waiting.reset();
    m_redrawPace->start();
}

void HistogramView::onParameterChanged(int index)
{
    bool ok = false;
    const int pid = m_parameterBox->itemData(index, Qt::UserRole).toInt(&ok);
    if (ok)
        m_viewModel->loadSensors(pid);
}

void HistogramView::saveGraph()
{
    if (exportGraphImage(this, m_histogram, [this] { exportFinished(); }))
        exportStarted();
}

void HistogramView::onDisconnected()
{
    // Stopped, every control off, the histogram empty and the note that says
    // why; the lists go too (the next connection lists them again).
    StreamingPageView::onDisconnected();
    m_parameterBox->clear();
    m_sensorBox->hide();
    m_sensorBox->clear();
}

} // namespace torvane
