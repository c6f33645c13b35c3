/*
 * Passes the ECU manager's state on to the header as signals. A load takes a fresh snapshot of the
 * list, and manager events either repeat that load or report the current ECU. The model keeps no
 * copy of the list.
 */
#include "ui/widgets/pageheaderviewmodel.h"

#include <utility>

namespace torvane {

PageHeaderViewModel::PageHeaderViewModel(std::shared_ptr<obd::IEcuManager> ecuManager)
    : m_ecuManager(std::move(ecuManager))
{
    registerMetaTypes();
    if (m_ecuManager)
        m_ecuManager->addListener(this);
}

PageHeaderViewModel::~PageHeaderViewModel()
{
    // Waits for a notification that is running on another thread.
    if (m_ecuManager)
        m_ecuManager->removeListener(this);
}

void PageHeaderViewModel::registerMetaTypes()
{
    // The static's initialiser runs once, even with several models built at the same time. Qt must
    // know these types before it can queue signal arguments to another thread.
    static const bool registered = [] {
        qRegisterMetaType<PageHeaderItems>();
        qRegisterMetaType<PageHeaderItems>("std::vector<std::shared_ptr<PageHeaderItemViewModel>>");
        qRegisterMetaType<std::optional<obd::EcuId>>("std::optional<obd::EcuId>");
        qRegisterMetaType<obd::EcuId>("obd::EcuId");
        return true;
    }();
    (void)registered;
}

void PageHeaderViewModel::load()
{
    if (!m_ecuManager)
        return;
    // Read before the list, so the two may differ if the manager changes in between; current then
    // stays empty unless an id matches.
    const std::shared_ptr<obd::IEcu> currentEcu = m_ecuManager->currentEcu();
    PageHeaderItems items;
    std::optional<obd::EcuId> current;
    for (const std::shared_ptr<obd::IEcu>& ecu : m_ecuManager->ecus()) {
        if (!ecu)
            continue;
        items.push_back(buildPageHeaderItemViewModel(ecu));
        if (currentEcu && ecu->id() == currentEcu->id())
            current = ecu->id();
    }
    emit updated(items, current);
}

// Emits nothing itself: the header moves when the manager reports the change to onEvent.
void PageHeaderViewModel::selectEcu(obd::EcuId id)
{
    if (m_ecuManager)
        m_ecuManager->selectEcu(id);
}

void PageHeaderViewModel::onEvent(const obd::EcuManagerEvent& event)
{
    switch (event) {
    case obd::ECU_MANAGER_ECUS_CHANGED:
        load();
        break;
    case obd::ECU_MANAGER_CURRENT_ECU_CHANGED:
        // The manager is not null here, as only a manager registers this listener. When it has no
        // current ECU nothing is emitted, and the header keeps its entry.
        if (const std::shared_ptr<obd::IEcu> ecu = m_ecuManager->currentEcu())
            emit activated(ecu->id());
        break;
    default:
        break;
    }
}

} // namespace torvane
