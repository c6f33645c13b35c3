/*
 * Runs a page view's life cycle and decides when the derived view loads. Wiring, showing, an ECU
 * choice and a new link can each start a load, but only once the view is wired and visible. Two
 * flags steer this: m_ready holds loads back until the wiring is done, and m_loadedWithLink stops
 * a new link from repeating a load that already had it.
 */
#include "ui/widgets/pageview.h"

#include <QShowEvent>
#include <QTimer>

#include "services/connectivitymanager.h"
#include "services/iapplicationcontroller.h"
#include "ui/util/linkstate.h"
#include "ui/widgets/pageheaderview.h"

namespace torvane {

PageView::PageView(IApplicationController* controller, PageHeaderView* header, QWidget* parent, EcuChoice ecuChoice)
    : QWidget(parent)
    , m_header(header)
    , m_manager(controller ? controller->connectivityManager() : nullptr)
    , m_ecuChoice(ecuChoice)
{
    // wire() calls pure virtual methods, which the derived class can answer only after this
    // constructor has returned.
    QTimer::singleShot(0, this, [this] { wire(); });
    if (m_manager) {
        connect(m_manager.get(), &ConnectivityManager::connected, this, [this] { onConnected(); });
        connect(m_manager.get(), &ConnectivityManager::disconnected, this, [this] {
            // Cleared before the derived view hears of the loss, so that the next link can load
            // again.
            m_loadedWithLink = false;
            onDisconnected();
        });
    }
}

PageView::~PageView() = default;

void PageView::wire()
{
    createLayout();
    createConnections();
    if (m_header && m_ecuChoice == EcuChoice::Offered) {
        connect(m_header, &PageHeaderView::ecuChanged, this, [this] {
            // Runs for a hidden view too, which can drop what it kept for the former ECU; its load
            // waits for the next showing.
            ecuChosen();
            if (isVisible()) {
                noteLoad();
                ecuChanged();
            }
        });
    }
    // Set before the load, so that load() already finds isReady() true.
    m_ready = true;
    if (isVisible()) {
        noteLoad();
        load();
    }
}

void PageView::noteLoad()
{
    // Without a manager the load counts as made without a link.
    m_loadedWithLink = m_manager && m_manager->isConnected();
}

void PageView::onConnected()
{
    // A view without the ECU choice does not read the car's ECU.
    if (m_ecuChoice != EcuChoice::Offered || !m_ready || !isVisible() || m_loadedWithLink)
        return;
    // Noted first, so a second connected signal with no disconnect in between does not load again.
    noteLoad();
    load();
}

void PageView::ecuChanged()
{
    load();
}

bool PageView::linkUp(bool libraryConnected) const
{
    return isLinkUp(m_manager, libraryConnected);
}

void PageView::setEcuChoiceEnabled(bool enabled)
{
    if (!m_header || m_ecuChoice != EcuChoice::Offered)
        return;
    if (enabled)
        m_header->enableEcuSelection();
    else
        m_header->disableEcuSelection();
}

void PageView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_header && m_ecuChoice == EcuChoice::Offered)
        m_header->showEcuSelection();
    else if (m_header && m_ecuChoice == EcuChoice::Hidden)
        m_header->hideEcuSelection();
    // A showing before the wiring leaves the load to wire(), which checks the visibility itself.
    if (m_ready) {
        noteLoad();
        load();
    }
}

} // namespace torvane
