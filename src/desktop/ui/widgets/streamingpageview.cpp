/*
 * Puts stop, clearView, load and updateState in the order that each event of the page needs. Busy
 * reports pass through setBusy and applyState to the page's updateState. The button pointers start
 * null and are used unchecked, so setStreamingButtons must come before setButtonState and the
 * export calls.
 */
#include "ui/widgets/streamingpageview.h"

#include <QHideEvent>
#include <QPushButton>

namespace torvane {

StreamingPageView::StreamingPageView(IApplicationController* controller, PageHeaderView* header, QWidget* parent)
    : PageView(controller, header, parent)
{
}

StreamingPageView::~StreamingPageView() = default;

void StreamingPageView::ecuChanged()
{
    clearView();
    load();
}

void StreamingPageView::onDisconnected()
{
    stop();
    applyState(false, false);
    // setButtonState leaves the ECU choice alone when idle and unconnected, so it has to be closed
    // here.
    setEcuChoiceEnabled(false);
    clearView();
}

void StreamingPageView::hideEvent(QHideEvent* event)
{
    PageView::hideEvent(event);
    stop();
    clearView();
}

void StreamingPageView::vehicleChanged()
{
    // A page that was hidden has already been stopped and emptied by hideEvent.
    if (!isVisible())
        return;
    stop();
    clearView();
    load();
}

void StreamingPageView::setStreamingButtons(QPushButton* start, QPushButton* stop, QPushButton* exportButton)
{
    m_startButton = start;
    m_stopButton = stop;
    m_exportButton = exportButton;
}

void StreamingPageView::setBusy(bool busy)
{
    applyState(busy, linkUp());
}

void StreamingPageView::applyState(bool busy, bool connected)
{
    // Recorded first, so that whatever updateState calls already sees the new value.
    m_busy = busy;
    updateState(busy, connected);
}

void StreamingPageView::setButtonState(bool busy, bool connected, bool startable)
{
    m_startButton->setEnabled(!busy && startable);
    m_stopButton->setEnabled(busy && connected);
    m_exportButton->setEnabled(!busy && !m_exporting && exportable(connected));
    if (busy)
        setEcuChoiceEnabled(false);
    else if (connected)
        setEcuChoiceEnabled(true);
}

void StreamingPageView::exportStarted()
{
    m_exporting = true;
    m_exportButton->setEnabled(false);
}

void StreamingPageView::exportFinished()
{
    m_exporting = false;
    // A stream may have started during the writing; Export then stays off until setButtonState
    // runs for the idle page.
    if (!m_busy && exportable(linkUp()))
        m_exportButton->setEnabled(true);
}

} // namespace torvane
