/*
 * Declares the service for live sensor data of the current ECU, which keeps a record per sensor so
 * that readings can carry a minimum, maximum and average. The public overrides are guarded shells
 * around the private do... methods, where the work is done and exceptions may be thrown.
 */
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "obd/framework/powertrainparameter.h"
#include "obd/framework/sensordata.h"
#include "obd/framework/sensorinfo.h"
#include "obd/services/baseservice.h"
#include "obd/services/isensorservice.h"

namespace obd {

class SensorService : public BaseService, public ISensorService {
public:
    SensorService(const std::shared_ptr<IObdTorvane>& facade, std::shared_ptr<IConnectionService> connectionService);
    ~SensorService() override;

    // ISensorService
    std::vector<ParameterIdentifier::Id> fetchSupportedPids() override;
    // Null when there is no current ECU or no parameter for the id.
    std::shared_ptr<ParameterDataModel> fetchParameter(ParameterIdentifier::Id id) override;
    // Empty when there is no current ECU, no parameter for the id or the fetch failed.
    std::vector<std::shared_ptr<SensorDataModel>> fetchValues(ParameterIdentifier::Id id) override;
    bool isSupported(ParameterIdentifier::Id id) override;

    // The whole-number display limits of a sensor's range.
    static std::pair<int, int> roundLimits(double minimum, double maximum);

private:
    std::shared_ptr<PowertrainParameter> createParameter(const std::shared_ptr<IEcu>& ecu, ParameterIdentifier::Id id);
    std::shared_ptr<SensorData> sensorData(int uid);
    static std::shared_ptr<SensorDataModel> sensorModel(const SensorInfo& info, UnitSystem unitSystem,
                                                        const std::shared_ptr<SensorValueDataModel>& value);

    std::vector<ParameterIdentifier::Id> doFetchSupportedPids();
    std::shared_ptr<ParameterDataModel> doFetchParameter(ParameterIdentifier::Id id);
    std::vector<std::shared_ptr<SensorDataModel>> doFetchValues(ParameterIdentifier::Id id);
    bool doIsSupported(ParameterIdentifier::Id id);

    // Fetched from the facade once, but its values are read again for each computed parameter.
    std::shared_ptr<ITorvaneSettings> m_settings;
    // Guards the map below, not the records in it, which have their own locks.
    std::mutex m_mutex;
    // Keyed by sensor uid; an entry appears with the sensor's first value.
    std::map<int, std::shared_ptr<SensorData>> m_sensorData;
};

} // namespace obd
