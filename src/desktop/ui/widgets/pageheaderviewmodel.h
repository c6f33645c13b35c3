#pragma once

#include <QObject>

#include <memory>
#include <optional>

#include "common/eventproducer.h"
#include "obd/ecus/iecumanager.h"
#include "ui/widgets/pageheaderitemviewmodel.h"

namespace torvane {

// The ECU list behind a page header. It listens to the ECU manager, whose
// events come on the GUI thread (a user's choice) or on a pool thread (a
// connection opening or closing), so its signals may be emitted off the GUI
// thread; the view connects them automatically and gets them queued, in order.
class PageHeaderViewModel : public QObject, public vantrel::IEventListener<obd::EcuManagerEvent> {
    Q_OBJECT
public:
    // Registers with the manager's events unless the pointer is empty.
    explicit PageHeaderViewModel(std::shared_ptr<obd::IEcuManager> ecuManager);
    ~PageHeaderViewModel() override;

    // Emits updated with the manager's ECUs and the current one; nothing
    // without a manager.
    void load();
    // Asks the manager to make that ECU current; nothing without a manager.
    void selectEcu(obd::EcuId id);

    // 0 reloads the list, 1 reports the current ECU; others are ignored.
    void onEvent(const obd::EcuManagerEvent& event) override;

    // Registers the argument types of the signals (once per process).
    static void registerMetaTypes();

signals:
    // current is empty when there is no current ECU or it is not in the list.
    void updated(torvane::PageHeaderItems items, std::optional<obd::EcuId> current);
    void activated(obd::EcuId id);

private:
    const std::shared_ptr<obd::IEcuManager> m_ecuManager;
};

} // namespace torvane
