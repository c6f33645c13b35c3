#pragma once

#include <memory>
#include <string>
#include <vector>

#include "obd/framework/parameteridentifier.h"
#include "tvn/sensormodel.h"
#include "tvn/tvnexport.h"

namespace tvn {

// One live-data parameter with its values, in the OBD library's order. The
// sensor records are shared between copies.
struct TVN_EXPORT ParameterModel {
    ParameterModel(obd::ParameterIdentifier::Id pid, std::string name,
                   std::vector<std::shared_ptr<SensorModel>> sensors);
    ParameterModel(const ParameterModel& other);
    ParameterModel(ParameterModel&& other);
    ~ParameterModel();
    ParameterModel& operator=(const ParameterModel&) = delete;
    ParameterModel& operator=(ParameterModel&&) = delete;

    const obd::ParameterIdentifier::Id pid;
    // The parameter's description as the OBD library gives it.
    const std::string name;
    const std::vector<std::shared_ptr<SensorModel>> sensors;
};

} // namespace tvn
