#pragma once

#include <memory>
#include <string>
#include <vector>

#include "obdexport.h"
#include "parameteridentifier.h"
#include "sensordatamodel.h"

namespace obd {

// A live-data parameter: its id, caption and sensors in the parameter's order.
struct OBD_EXPORT ParameterDataModel {
    ParameterDataModel(ParameterIdentifier::Id id, const std::string& description,
                       const std::vector<std::shared_ptr<SensorDataModel>>& sensors);
    ParameterDataModel(const ParameterDataModel& other);
    ~ParameterDataModel();

    const ParameterIdentifier::Id id;
    const std::string description;
    const std::vector<std::shared_ptr<SensorDataModel>> sensors;
};

} // namespace obd
