/*
 * Links four plot cells to the view model that reads and polls the sensors. A pick in a cell goes
 * out as load or apply; lists and plot items come back as signals with the cell's index, samples
 * with a sensor uid that m_cellsByUid turns into cells. Samples are only added to a cell on
 * arrival, and a timer that runs while busy draws them. Buttons, hint, selection and timer follow
 * busy and link state in updateState. createLayout has to run before createConnections, which
 * takes the adapter note from m_notes.
 */
#include "pages/livedata/graphgridview.h"

#include <QFrame>
#include <QGridLayout>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "common/tracelogger.h"
#include "pages/livedata/graphexport.h"
#include "pages/livedata/graphgridviewmodel.h"
#include "pages/livedata/graphnotes.h"
#include "pages/livedata/gridplotwidget.h"
#include "pages/livedata/silentadapternote.h"
#include "platform/platformhooks.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/widgets/button.h"
#include "ui/widgets/pageframes.h"

namespace torvane {

namespace {

constexpr int kTimeWindowSeconds = 30;

vantrel::NullDebugStream s_debug;

} // namespace

GraphGridView::GraphGridView(IApplicationController* context, PageHeaderView* header, QWidget* parent)
    : StreamingPageView(context, header, parent)
    , m_startButton(createButton(torvane::tr(TXT_Start), this))
    , m_stopButton(createButton(torvane::tr(TXT_Stop), this))
    , m_exportButton(createButton(torvane::tr(TXT_Export), this))
    , m_timer(new QTimer(this))
    , m_grid(new QWidget(this))
    , m_viewModel(std::make_unique<GraphGridViewModel>(context->parameterRepository(), context->ecuManager(),
                                                       context->vehicleManager()))
{
    setStreamingButtons(m_startButton, m_stopButton, m_exportButton);
    // Qt 6.4 has no colour-scheme hint: the applied theme decides, once.
    const bool dark = appliedDarkTheme();
    for (int index = 0; index < GraphGridViewModel::CELL_COUNT; ++index) {
        // Cells count row by row: 0 and 1 are the upper row, 2 and 3 the lower one, as index / 2
        // in createLayout places them. The two rows get 16 and 4 in opposite order.
        const bool upper = index < 2;
        auto* cell = new GridPlotWidget(kTimeWindowSeconds, upper ? 16 : 4, upper ? 4 : 16, this);
        cell->setDarkMode(dark);
        m_cells.append(cell);
    }
}

GraphGridView::~GraphGridView()
{
    // Before the cells go: the view model waits for its polling run, and what
    // it still sends reaches no half-destroyed page (nor the header, which may
    // be gone already).
    disconnect(m_viewModel.get(), nullptr, this, nullptr);
}

void GraphGridView::createLayout()
{
    m_timer->setInterval(kRedrawMs);

    auto* grid = new QGridLayout(m_grid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    // Index 2, for example, lands in row 1, column 0. Adding a cell also makes it a child of
    // m_grid instead of the page, so rendering m_grid for the export draws it.
    for (int index = 0; index < m_cells.size(); ++index)
        grid->addWidget(m_cells[index], index / 2, index % 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 1);

    auto* gridFrame = new QFrame(this);
    gridFrame->setAutoFillBackground(true);
    gridFrame->setLineWidth(1);
    gridFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    gridFrame->setContentsMargins(0, 0, 0, 0);
    auto* frameLayout = new QVBoxLayout(gridFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    // The notes over the cells keep their room when they go: the cells stay
    // where a click was aimed.
    m_notes = new GraphNotes(connectivity(), gridFrame);
    updateHint(linkUp());
    // With stretch 0 against 1 the spare height goes to the cells. The notes are a sibling of
    // m_grid, not a child, so an exported image leaves them out.
    frameLayout->addWidget(m_notes, 0);
    frameLayout->addWidget(m_grid, 1);

    QFrame* tableFrame =
        createTableFrame(this, torvane::tr(TXT_Sensor_Graph_Grid), torvane::tr(TXT_Graph_grid_help), gridFrame);

    m_exportButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    setPageLayout(this, tableFrame, createButtonFrame(this, {{m_exportButton}, {m_startButton}, {m_stopButton}}));
}

void GraphGridView::createConnections()
{
    GraphGridViewModel* viewModel = m_viewModel.get();
    connect(viewModel, &GraphGridViewModel::busy, this, &GraphGridView::setBusy);
    connect(viewModel, &GraphGridViewModel::refreshed, this, &GraphGridView::onRefreshed);
    connect(viewModel, &GraphGridViewModel::loaded, this, &GraphGridView::onLoaded);
    connect(viewModel, &GraphGridViewModel::applied, this, &GraphGridView::onApplied);
    // The polling run sends updated and readings from a pool thread. The default connection type
    // queues them to the GUI thread; a direct one would touch widgets from the pool.
    connect(viewModel, &GraphGridViewModel::updated, this, &GraphGridView::onUpdated);
    connect(viewModel, &GraphGridViewModel::readings, m_notes->adapterNote(), &SilentAdapterNote::apply);
    for (int index = 0; index < m_cells.size(); ++index) {
        // The cell's signals carry just the picked id, so each lambda adds the index that says
        // which cell it was.
        connect(m_cells[index], &GridPlotWidget::parameterSelectionChanged, this,
                [this, index](int pid) { onParameterSelected(index, pid); });
        connect(m_cells[index], &GridPlotWidget::sensorSelectionChanged, this,
                [this, index](int uid) { onSensorSelected(index, uid); });
    }
    connect(m_timer, &QTimer::timeout, this, [this] {
        for (GridPlotWidget* cell : m_cells)
            cell->refresh();
    });
    connect(m_startButton, &QPushButton::clicked, viewModel, &GraphGridViewModel::start);
    connect(m_stopButton, &QPushButton::clicked, viewModel, &GraphGridViewModel::stop);
    connect(m_exportButton, &QPushButton::clicked, this, &GraphGridView::saveImage);
    connect(viewModel, &GraphGridViewModel::vehicleChanged, this, &GraphGridView::vehicleChanged, Qt::QueuedConnection);
}

void GraphGridView::load()
{
    // Finishes within this call: busy(true), then refreshed with the lists, then busy(false).
    // Without a connection the busy pair comes alone.
    m_viewModel->refresh();
}

void GraphGridView::stop()
{
    m_viewModel->stop();
}

void GraphGridView::clearView()
{
    resetCells();
}

bool GraphGridView::libraryConnected() const
{
    return m_viewModel->isConnected();
}

void GraphGridView::updateHint(bool connected)
{
    // The && keeps the profile and the repository from being asked while the link is down.
    updateHint(connected, connected && m_viewModel->hasChosenSensor());
}

void GraphGridView::updateHint(bool connected, bool chosen)
{
    // m_notes stays null until createLayout has made it.
    if (!m_notes)
        return;
    // A page with nothing plotted says why, and what to do.
    QString hint;
    // A missing connection goes first, as nothing can be picked without one. While busy no pick is
    // asked for, since updateState locks the selection then.
    if (!connected)
        hint = torvane::tr(TXT_Open_connection_to_get_information);
    else if (!m_busy && !chosen)
        hint = torvane::tr(TXT_Pick_a_parameter_above_a_graph);
    m_notes->setHint(hint);
}

void GraphGridView::resetCells()
{
    for (GridPlotWidget* cell : m_cells)
        cell->reset();
    if (m_notes)
        m_notes->adapterNote()->clearSensors();
}

// Brings hint, buttons, cells and redraw timer in line with one pair of states. Stopping with the
// link up keeps the plots and choices on screen; they are cleared only once the page is both idle
// and disconnected.
void GraphGridView::updateState(bool busy, bool connected)
{
    // Asked once: it reads the profile and the repository.
    const bool chosen = connected && m_viewModel->hasChosenSensor();
    updateHint(connected, chosen);
    // Nothing chosen: a start would have nothing to read.
    setButtonState(busy, connected, chosen);
    for (GridPlotWidget* cell : m_cells) {
        cell->setSelectionEnabled(!busy && connected);
        if (!busy && !connected)
            cell->reset();
    }
    if (busy) {
        m_timer->start();
        return;
    }
    m_timer->stop();
    if (connected)
        return;
    for (GridPlotWidget* cell : m_cells)
        cell->clearSelection();
}

void GraphGridView::onRefreshed(const SelectionItems& items, const QList<int>& selectedIds)
{
    // Listed while the link went: the not-connected state follows at once.
    if (!linkUp())
        return;
    // An id list shorter than the cells yields -1, no choice, for the rest.
    for (int index = 0; index < m_cells.size(); ++index)
        m_cells[index]->setParameters(items, selectedIds.value(index, -1));
}

void GraphGridView::onLoaded(int index, const SelectionItems& items, int selectedId)
{
    // The list was read on a pool thread, so the link may have gone since the request. Filling the
    // cell then would undo the cleared, not-connected state.
    if (index < 0 || index >= m_cells.size() || !linkUp())
        return;
    m_cells[index]->setSensors(items, selectedId);
}

// Runs inside the apply() call made by onSensorSelected, on the same thread. A uid without a
// numeric sensor in the repository sends nothing here.
void GraphGridView::onApplied(int index, const std::shared_ptr<PlotItemViewModel>& item)
{
    if (index < 0 || index >= m_cells.size())
        return;
    m_cells[index]->setPlotItem(item);
}

// Polling reads a sensor once even if several cells show it. With uid 5 in cells 0 and 3 the map
// holds 5 to 0 and 5 to 3, and one sample reaches both.
void GraphGridView::onUpdated(int uid, const std::shared_ptr<PlotDataModel>& data)
{
    // Samples queued before a stop still land; they are drawn once more, as
    // the redraw timer runs only while polling.
    for (const int index : m_cellsByUid.values(uid))
        m_cells[index]->addData(data);
    // The flag lets one pending shot serve every sample that lands within kRedrawMs. With the page
    // as context, the shot is dropped if the page goes first.
    if (!m_timer->isActive() && !m_lateRedraw) {
        m_lateRedraw = true;
        QTimer::singleShot(kRedrawMs, this, [this] {
            m_lateRedraw = false;
            for (GridPlotWidget* cell : m_cells)
                cell->refresh();
        });
    }
}

void GraphGridView::onParameterSelected(int index, int pid)
{
    s_debug << "Parameter: " << index << "::" << pid;
    // A real parameter only requests its sensor list, which arrives later in onLoaded. The blank
    // entry, -1, empties the cell at once.
    if (pid != -1) {
        m_viewModel->load(index, pid);
        return;
    }
    m_cells[index]->clearSelection();
    m_cells[index]->reset();
    // Has to come before updateState, which reads the kept choices back from the profile to decide
    // on the hint and the buttons.
    m_viewModel->apply(index, -1);
    updateState(m_busy, linkUp());
}

void GraphGridView::onSensorSelected(int index, int uid)
{
    s_debug << "Sensor: " << index << "::" << uid;
    // The map is keyed by uid, so the cell's former entry is searched by value; left in, it would
    // keep feeding the old sensor's samples to the cell. With 5 to 0 and 7 to 1, picking 7 in cell
    // 0 removes the first entry and adds 7 to 0. erase() already returns the next position, hence
    // the ++ only in the other branch.
    for (auto it = m_cellsByUid.begin(); it != m_cellsByUid.end();) {
        if (it.value() == index)
            it = m_cellsByUid.erase(it);
        else
            ++it;
    }
    m_cellsByUid.insert(uid, index);
    // A -1 here empties the cell but leaves the profile's choice alone; the blank parameter in
    // onParameterSelected is what clears that.
    if (uid != -1)
        m_viewModel->apply(index, uid);
    else
        m_cells[index]->reset();
    updateState(m_busy, linkUp());
}

// exportStarted waits for a true result: after a cancelled dialog no exportFinished would follow
// to end it.
void GraphGridView::saveImage()
{
    // The four cells only, at their size now.
    if (exportGraphImage(this, m_grid, [this] { exportFinished(); }))
        exportStarted();
}

void GraphGridView::onDisconnected()
{
    // The stop's busy(false) already finds the link down: the page shows the
    // not-connected state.
    m_viewModel->stop();
    // With the repository disconnected this lists nothing, but it makes the view model drop sensor
    // lists still being read and sends the busy pair once more.
    if (isVisible())
        m_viewModel->refresh();
}

} // namespace torvane
