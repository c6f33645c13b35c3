/*
 * Builds a SensorModel from one library record, dereferencing the pointer unchecked;
 * TroubleCodeRepository::getSensor tests for null first.
 */
#include "tvn/sensormodelbuilder.h"

#include "tvn/valuetext.h"

namespace tvn::SensorModelBuilder {

std::shared_ptr<SensorModel> build(const std::shared_ptr<obd::SensorDataModel>& data)
{
    return std::make_shared<SensorModel>(data->uid, data->description, data->unit, BuildSensorLimits(*data),
                                         BuildSensorValue(*data));
}

} // namespace tvn::SensorModelBuilder
