#pragma once

#include <memory>

#include "obd/framework/sensordatamodel.h"
#include "tvn/sensormodel.h"
#include "tvn/tvnexport.h"

namespace tvn::SensorModelBuilder {

// The display record of a sensor of the OBD library: uid, caption and unit as
// given, limits when the sensor is numeric, and the reading's texts with their
// unit when it carries one. `data` must hold a record.
TVN_EXPORT std::shared_ptr<SensorModel> build(const std::shared_ptr<obd::SensorDataModel>& data);

} // namespace tvn::SensorModelBuilder
