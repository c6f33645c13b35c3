#pragma once

#include <memory>
#include <string>
#include <vector>

#include "obd/framework/parameteridentifier.h"
#include "obd/framework/sensordatamodel.h"
#include "obd/obdexport.h"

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
