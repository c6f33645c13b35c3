/*
 * Owns the connection notifier, connection manager, ECU manager and settings and hands them out as
 * shared interface pointers. The ECU manager is built with a raw pointer to the notifier, so the
 * destructor releases it first.
 */
#pragma once

#include <memory>

#include "obd/ecus/ecumanager.h"
#include "obd/services/connectionmanager.h"
#include "obd/services/connectionnotifier.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/torvanesettings.h"

namespace obd {

class ObdTorvane : public IObdTorvane {
public:
    explicit ObdTorvane(const std::shared_ptr<ISettings>& settings);
    ~ObdTorvane() override;
    // A copy would share the connection manager, and destroying either object would close the
    // connection for both.
    ObdTorvane(const ObdTorvane&) = delete;
    ObdTorvane& operator=(const ObdTorvane&) = delete;

    std::shared_ptr<IConnectionManager> connectionManager() override;
    std::shared_ptr<IEcuManager> ecuManager() override;
    std::shared_ptr<ITorvaneSettings> settings() override;
    std::shared_ptr<IConnectionNotifier> connectionNotifier() override;

private:
    std::shared_ptr<ConnectionNotifier> m_connectionNotifier;
    std::shared_ptr<ConnectionManager> m_connectionManager;
    std::shared_ptr<EcuManager> m_ecuManager;
    std::shared_ptr<TorvaneSettings> m_settings;
};

} // namespace obd
