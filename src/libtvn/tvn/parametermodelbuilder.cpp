/*
 * Makes shared parameter records, either by converting an OBD library parameter and its sensors or
 * by wrapping sensor records that already exist.
 */
#include "tvn/parametermodelbuilder.h"

#include "tvn/sensormodelbuilder.h"

namespace tvn::ParameterModelBuilder {

std::shared_ptr<ParameterModel> build(const std::shared_ptr<obd::ParameterDataModel>& data)
{
    std::vector<std::shared_ptr<SensorModel>> sensors;
    sensors.reserve(data->sensors.size());
    for (const auto& sensor : data->sensors)
        sensors.push_back(SensorModelBuilder::build(sensor));
    // The list is moved through the constructor into the field, so no sensor pointer is copied on
    // this path.
    return std::make_shared<ParameterModel>(data->id, data->description, std::move(sensors));
}

std::shared_ptr<ParameterModel> build(obd::ParameterIdentifier::Id pid, const std::string& name,
                                      const std::vector<std::shared_ptr<SensorModel>>& sensors)
{
    return std::make_shared<ParameterModel>(pid, name, sensors);
}

} // namespace tvn::ParameterModelBuilder
