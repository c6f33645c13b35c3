#pragma once

#include <memory>
#include <vector>

#include "obd/framework/parameterdatamodel.h"
#include "obd/framework/parameteridentifier.h"
#include "obd/framework/sensordatamodel.h"
#include "obd/obdexport.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"

namespace obd {

// Live data of the current ECU: its supported PIDs, the description of one
// parameter, and what its sensors read now with running statistics.
class OBD_EXPORT ISensorService {
public:
    ISensorService();
    ISensorService(const ISensorService& other);
    ISensorService& operator=(const ISensorService& other);
    virtual ~ISensorService();

    // The service 01 PIDs that the current ECU reports, without the bitmap
    // PIDs and PIDs 0x01 and 0x02.
    virtual std::vector<ParameterIdentifier::Id> fetchSupportedPids() = 0;
    // The parameter's sensors without readings; sends nothing to the ECU.
    virtual std::shared_ptr<ParameterDataModel> fetchParameter(ParameterIdentifier::Id id) = 0;
    // One request: a model per sensor read, with its reading and statistics.
    virtual std::vector<std::shared_ptr<SensorDataModel>> fetchValues(ParameterIdentifier::Id id) = 0;
    // Whether the current ECU supports the service 01 PID of the id's low 8 bits.
    virtual bool isSupported(ParameterIdentifier::Id id) = 0;
};

namespace SensorServiceBuilder {

// A new service on every call, with statistics of its own.
OBD_EXPORT std::shared_ptr<ISensorService> create(const std::shared_ptr<IObdTorvane>& facade,
                                                  std::shared_ptr<IConnectionService> connectionService);

} // namespace SensorServiceBuilder

} // namespace obd
