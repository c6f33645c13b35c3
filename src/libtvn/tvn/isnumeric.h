#pragma once

#include <memory>

#include "tvn/parametermodel.h"
#include "tvn/sensormodel.h"
#include "tvn/tvnexport.h"

namespace tvn {

// A sensor is numeric exactly when it has limits. `sensor` must hold a record.
TVN_EXPORT bool IsNumeric(const std::shared_ptr<SensorModel>& sensor);

// A parameter is numeric when one of its sensors is; one without sensors is
// not. `parameter` must hold a record.
TVN_EXPORT bool IsNumeric(const std::shared_ptr<ParameterModel>& parameter);

} // namespace tvn
