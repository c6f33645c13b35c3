#pragma once

#include <memory>
#include <vector>

#include "common/notifier.h"
#include "obd/framework/parameteridentifier.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/isensorservice.h"
#include "tvn/cachedlist.h"
#include "tvn/keyedcache.h"
#include "tvn/parametermodel.h"
#include "tvn/sensormodel.h"
#include "tvn/tvnexport.h"

namespace tvn {

// Live data of the current ECU for the pages: the supported PIDs, the
// description of a parameter and its current readings as display texts.
// Its sensor service is its own, and so are the running statistics in it.
class TVN_EXPORT ParameterRepository : public vantrel::Observer<obd::IConnectionServiceObserver> {
public:
    explicit ParameterRepository(const std::shared_ptr<obd::IObdTorvane>& facade);
    // Over services made elsewhere (tests).
    ParameterRepository(std::shared_ptr<obd::IConnectionService> connectionService,
                        std::shared_ptr<obd::ISensorService> sensorService);
    ~ParameterRepository() override;
    ParameterRepository(const ParameterRepository&) = delete;
    ParameterRepository& operator=(const ParameterRepository&) = delete;

    // The supported PIDs; only a list with PIDs in it is kept.
    std::vector<obd::ParameterIdentifier::Id> getPids();
    // The parameter's sensors without readings; empty when it cannot be described.
    std::shared_ptr<ParameterModel> getParameter(obd::ParameterIdentifier::Id id);
    // One model per value of the PID with its reading; empty when the read failed.
    std::vector<std::shared_ptr<SensorModel>> getValues(obd::ParameterIdentifier::Id id, bool refresh);

    bool isConnected() const;
    void clearCache();

private:
    struct Services {
        std::shared_ptr<obd::IConnectionService> connection;
        std::shared_ptr<obd::ISensorService> sensor;
    };
    static Services build(const std::shared_ptr<obd::IObdTorvane>& facade);
    explicit ParameterRepository(Services services);

    void onConnectionOpened() override;
    void onEcuChanged() override;
    void onConnectionClosed() override;

    std::shared_ptr<obd::IConnectionService> m_connectionService;
    std::shared_ptr<obd::ISensorService> m_sensorService;
    CachedList<obd::ParameterIdentifier::Id> m_pids;
    KeyedCache<obd::ParameterIdentifier::Id, std::shared_ptr<ParameterModel>> m_parameters;
    KeyedCache<obd::ParameterIdentifier::Id, std::vector<std::shared_ptr<SensorModel>>> m_values;
};

} // namespace tvn
