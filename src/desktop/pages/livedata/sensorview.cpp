#include "pages/livedata/sensorview.h"

#include <QDateTime>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "obd/framework/parameteridentifier.h"
#include "pages/livedata/readingwatch.h"
#include "pages/livedata/sensordatalog.h"
#include "pages/livedata/sensorselectionview.h"
#include "pages/livedata/sensorviewmodel.h"
#include "pages/livedata/silentadapternote.h"
#include "platform/platformhooks.h"
#include "services/connectivitymanager.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/style/statuscolors.h"
#include "ui/util/savefile.h"
#include "ui/widgets/button.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/ctreewidgetitem.h"
#include "ui/widgets/exposeditemdelegate.h"
#include "ui/widgets/headerview.h"
#include "ui/widgets/helpwidget.h"
#include "ui/widgets/pageframes.h"

namespace torvane {

namespace {

constexpr int kHighlightMs = 75;
constexpr int kTimerMs = 25;
// A frame when the screen does not tell its rate (60 Hz).
constexpr qreal kFallbackRefreshHz = 60.0;

} // namespace

SensorView::SensorView(IApplicationController* context, PageHeaderView* header, QWidget* parent)
    : StreamingPageView(context, header, parent)
    , m_context(context)
    , m_tree(new CTreeWidget(this))
    , m_silentNote(new SilentAdapterNote(context->connectivityManager(), this))
    , m_exportButton(createButton(torvane::tr(TXT_Export), this))
    , m_startButton(createButton(torvane::tr(TXT_Start), this))
    , m_stopButton(createButton(torvane::tr(TXT_Stop), this))
    , m_selectButton(createButton(torvane::tr(TXT_Select_sensors), this))
    , m_timer(new QTimer(this))
    , m_frameTimer(new QTimer(this))
    , m_highlightBrush(QColor(0, 87, 177, 255), Qt::SolidPattern)
    , m_viewModel(std::make_unique<SensorViewModel>(context->parameterRepository(), context->ecuManager(),
                                                    context->vehicleManager()))
{
    setStreamingButtons(m_startButton, m_stopButton, m_exportButton);
    // Qt 6.4 has no colour-scheme hint: the applied theme decides, once. A
    // fresh value is blue, never a grey dimmer than the text around it.
    if (appliedDarkTheme())
        m_highlightBrush.setColor(QColor(120, 180, 255));

    if (connectivity())
        connect(connectivity().get(), &ConnectivityManager::adapterAnswering, this, &SensorView::setAnswering);
}

SensorView::~SensorView() = default;

void SensorView::createLayout()
{
    m_tree->setColumnCount(ColumnCount);
    m_tree->setHeaderLabels({trPadded(TXT_PID), trPadded(TXT_Description), trPadded(TXT_Value), trPadded(TXT_Min),
                             trPadded(TXT_Avg), trPadded(TXT_Max)});
    m_tree->setRootIsDecorated(false);
    // Every row is one line of the same height: a changed value then costs
    // no measuring of its row before the repaint of its cell.
    m_tree->setUniformRowHeights(true);
    m_tree->setAlternatingRowColors(true);
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setItemDelegate(new ExposedItemDelegate(m_tree));
    auto* tableHeader = new HeaderView(this);
    // The value cells fit their columns themselves: a changed value does not
    // refit and repaint the header besides.
    tableHeader->setRefitOnDataChange(false);
    m_tree->setHeader(tableHeader);
    QHeaderView* header = m_tree->header();
    // Set up on the first turn of the event loop, maybe after the page was
    // shown: a widget moved into a visible parent stays hidden until shown.
    header->show();
    header->setStretchLastSection(false);
    for (int i = 0; i < ColumnCount; ++i)
        header->setSectionResizeMode(i, QHeaderView::Interactive);
    for (int i = 0; i < ColumnCount; ++i)
        header->setSectionResizeMode(i, i == DescriptionColumn ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    m_tree->setFrameShape(QFrame::NoFrame);

    auto* content = new QWidget(this);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(m_silentNote, 0);
    contentLayout->addWidget(m_tree, 1);
    QFrame* tableFrame = createTableFrame(this, torvane::tr(TXT_Sensors), torvane::tr(TXT_Help_sensors), content);

    m_exportButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    setPageLayout(this, tableFrame,
                  createButtonFrame(this, {{m_exportButton}, {m_selectButton}, {m_startButton}, {m_stopButton}}));
}

void SensorView::createConnections()
{
    SensorViewModel* viewModel = m_viewModel.get();
    connect(viewModel, &SensorViewModel::busy, this, &SensorView::setBusy);
    connect(viewModel, &SensorViewModel::updated, this, &SensorView::onParameterUpdated);
    connect(viewModel, &SensorViewModel::readings, this, &SensorView::onReadings);
    connect(m_exportButton, &QPushButton::clicked, this, &SensorView::exportData);
    connect(m_startButton, &QPushButton::clicked, viewModel, &SensorViewModel::start);
    connect(m_stopButton, &QPushButton::clicked, viewModel, &SensorViewModel::stop);
    connect(m_selectButton, &QPushButton::clicked, this, &SensorView::selectSensors);
    connect(viewModel, &SensorViewModel::vehicleChanged, this, &SensorView::vehicleChanged, Qt::QueuedConnection);
    connect(m_timer, &QTimer::timeout, this, [this] { resetHighlights(false); });
    m_frameTimer->setSingleShot(true);
    connect(m_frameTimer, &QTimer::timeout, this, &SensorView::flushValues);
}

void SensorView::load()
{
    m_viewModel->load();
}

void SensorView::stop()
{
    m_viewModel->stop();
}

void SensorView::clearView()
{
    clearTable();
}

bool SensorView::libraryConnected() const
{
    return m_viewModel->isConnected();
}

bool SensorView::exportable(bool connected) const
{
    if (connected)
        return true;
    const auto log = m_viewModel->dataLog();
    return log && log->entryCount() > 0;
}

void SensorView::updateState(bool busy, bool connected)
{
    // An empty table says what to do first: connect, or choose sensors.
    QString hint;
    if (!busy && !connected)
        hint = torvane::tr(TXT_Open_connection_to_get_information);
    else if (!busy && m_tree->topLevelItemCount() == 0)
        hint = torvane::tr(TXT_Select_sensors_to_monitor);
    m_tree->setMessage(hint);
    // Nothing chosen: a start would have nothing to read.
    setButtonState(busy, connected, connected && m_viewModel->hasChosenSensor());
    m_selectButton->setEnabled(!busy && connected);
    if (!busy) {
        // Values that came before the end are shown, without a highlight.
        flushValues();
        m_timer->stop();
        resetHighlights(true);
        return;
    }
    m_timer->start(kTimerMs);
}

QTreeWidgetItem* SensorView::findParameterItem(int id) const
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toInt() == id)
            return item;
    }
    return nullptr;
}

QTreeWidgetItem* SensorView::createParameterItem(const ParameterItemViewModel& parameter)
{
    QTreeWidgetItem* item = createHeaderItem({parameter.identifier, parameter.name}, m_tree);
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    item->setData(0, Qt::UserRole, static_cast<int>(parameter.id));
    return item;
}

QTreeWidgetItem* SensorView::findSensorItem(QTreeWidgetItem* parent, int uid)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        if (parent->child(i)->data(0, Qt::UserRole).toInt() == uid)
            return parent->child(i);
    }
    return nullptr;
}

QTreeWidgetItem* SensorView::createSensorItem(QTreeWidgetItem* parent, const SensorItemViewModel& sensor)
{
    QTreeWidgetItem* item = createHeaderItem({QString(), sensor.name}, nullptr);
    item->setData(0, Qt::UserRole, sensor.uid);
    parent->addChild(item);
    return item;
}

void SensorView::updateSensorItem(QTreeWidgetItem* item, const SensorItemViewModel& sensor)
{
    // Only what changes reaches the screen: each cell repaints alone, and a
    // text that stays the same costs nothing.
    if (!m_highlights.contains(item))
        item->setForeground(2, m_highlightBrush);
    item->setText(2, sensor.value);
    item->setText(3, sensor.minimum);
    item->setText(4, sensor.average);
    item->setText(5, sensor.maximum);
    m_highlights.insert(item, QDateTime::currentMSecsSinceEpoch() + kHighlightMs);
    // The tick that ends highlights runs while there is one to end.
    if (m_busy && !m_timer->isActive())
        m_timer->start(kTimerMs);
}

void SensorView::onParameterUpdated(const std::shared_ptr<ParameterItemViewModel>& parameter)
{
    // Queued before a stop or a disconnection: the table may be cleared already.
    if (!parameter || !m_busy)
        return;
    QTreeWidgetItem* row = findParameterItem(parameter->id);
    if (!row) {
        createParameterItem(*parameter);
        return;
    }
    // The values wait for the next frame of the screen: what comes within
    // one is written, and painted, together.
    const auto queue = [this](QTreeWidgetItem* item, const std::shared_ptr<SensorItemViewModel>& sensor) {
        m_pending.insert(item, sensor);
        // A highlight tick due within the frame takes the value along.
        if (m_timer->isActive() && m_timer->remainingTime() <= frameMs())
            return;
        if (!m_frameTimer->isActive())
            m_frameTimer->start(frameMs());
    };
    if (parameter->sensors.size() == 1 && parameter->sensors.first()->name == parameter->name) {
        queue(row, parameter->sensors.first());
        return;
    }
    for (const auto& sensor : parameter->sensors) {
        if (!sensor)
            continue;
        QTreeWidgetItem* child = findSensorItem(row, sensor->uid);
        if (!child) {
            child = createSensorItem(row, *sensor);
            row->setExpanded(true);
        }
        queue(child, sensor);
    }
}

int SensorView::frameMs() const
{
    const QScreen* shown = screen();
    const qreal hz = shown && shown->refreshRate() > 0 ? shown->refreshRate() : kFallbackRefreshHz;
    return std::max(1, static_cast<int>(1000.0 / hz));
}

void SensorView::flushValues()
{
    // The highlights that are due end in the same repaint as the values, and
    // the tick counts from here: its next repaint is a full interval away,
    // not a moment later. No highlight ends later than one interval after
    // it is due.
    resetHighlights(false);
    if (m_busy && !m_highlights.isEmpty())
        m_timer->start(kTimerMs);
}

void SensorView::writePending()
{
    m_frameTimer->stop();
    const auto pending = std::exchange(m_pending, {});
    for (auto it = pending.begin(); it != pending.end(); ++it)
        updateSensorItem(it.key(), *it.value());
}

void SensorView::resetHighlights(bool force)
{
    // On the tick, the values waiting for their frame are written first: the
    // tick's repaint takes them along instead of one of their own a moment
    // later.
    if (!force)
        writePending();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (auto it = m_highlights.begin(); it != m_highlights.end();) {
        if (force || it.value() <= now) {
            it.key()->setForeground(2, QBrush());
            it = m_highlights.erase(it);
        } else {
            ++it;
        }
    }
    // The tick runs only while a highlight is left to end (a value written
    // starts it again).
    if (m_highlights.isEmpty())
        m_timer->stop();
}

void SensorView::clearTable()
{
    m_frameTimer->stop();
    m_pending.clear();
    m_highlights.clear();
    m_stale.clear();
    m_silentNote->clearSensors();
    m_tree->clear();
}

void SensorView::exportData()
{
    const auto log = m_viewModel->dataLog();
    SaveFileQuestion question;
    question.caption = torvane::tr(TXT_Export);
    question.directory = QDir::homePath();
    question.filter = torvane::tr(TXT_Text_files) + QStringLiteral(" (*.csv)");
    question.suffix = QStringLiteral("csv");
    const QString path = askSaveFileName(this, question);
    if (path.isEmpty())
        return;
    exportStarted();
    saveFileInBackground(
        this, path,
        [log](QIODevice& device) {
            // The CSV text (empty before the first recording) and one more line end.
            if (log && !log->writeCsv(device))
                return false;
            return device.write("\n", 1) == 1;
        },
        [this](bool) { exportFinished(); });
}

void SensorView::selectSensors()
{
    auto* dialog = new SensorSelectionView(m_context, this);
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        clearTable();
        m_viewModel->load();
        dialog->deleteLater();
    });
    dialog->show();
}

QBrush SensorView::staleBrush() const
{
    return QBrush(staleColor(appliedDarkTheme()));
}

void SensorView::setAnswering(bool answering)
{
    // The values shown stay, greyed while they are not current any more (the
    // note above them follows the manager by itself); a row without a value
    // since stays greyed until its next one.
    m_answering = answering;
    flushValues();
    if (!answering)
        resetHighlights(true);
    const QBrush stale = staleBrush();
    const auto paint = [&](QTreeWidgetItem* item) {
        const QBrush brush = answering && !m_stale.contains(item) ? QBrush() : stale;
        for (int c = 2; c < 6; ++c)
            item->setForeground(c, brush);
    };
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_tree->topLevelItem(i);
        paint(row);
        for (int k = 0; k < row->childCount(); ++k)
            paint(row->child(k));
    }
}

void SensorView::onReadings(const ReadingChanges& changes)
{
    // What the read changed follows the values that came before it.
    flushValues();
    m_silentNote->apply(changes);
    for (const int uid : changes.stale) {
        if (QTreeWidgetItem* item = findValueItem(uid))
            setCurrent(item, false);
    }
    for (const int uid : changes.current) {
        if (QTreeWidgetItem* item = findValueItem(uid))
            setCurrent(item, true);
    }
}

QTreeWidgetItem* SensorView::findValueItem(int uid) const
{
    QTreeWidgetItem* row = findParameterItem(static_cast<int>(obd::Uid2Pid(uid)));
    if (!row)
        return nullptr;
    // A parameter whose one value is shown on its own row has no children.
    return row->childCount() == 0 ? row : findSensorItem(row, uid);
}

void SensorView::setCurrent(QTreeWidgetItem* item, bool current)
{
    if (!current) {
        // Greyed as while the adapter is silent: the last value read, not a fresh one.
        m_stale.insert(item);
        m_highlights.remove(item);
        const QBrush stale = staleBrush();
        for (int c = 2; c < 6; ++c)
            item->setForeground(c, stale);
        return;
    }
    m_stale.remove(item);
    if (!m_answering)
        return;
    for (int c = 3; c < 6; ++c)
        item->setForeground(c, QBrush());
    // A value that just came keeps its highlight until it ends.
    if (!m_highlights.contains(item))
        item->setForeground(2, QBrush());
}

void SensorView::onDisconnected()
{
    // Stopped, the controls off (a recording stays exportable) and the table
    // empty, with what to do first.
    StreamingPageView::onDisconnected();
    m_tree->setMessage(torvane::tr(TXT_Open_connection_to_get_information));
}

} // namespace torvane
