#pragma once

#include <memory>
#include <string>
#include <vector>

#include "obd/framework/parameterdatamodel.h"
#include "tvn/parametermodel.h"
#include "tvn/tvnexport.h"

namespace tvn::ParameterModelBuilder {

// The display record of a parameter of the OBD library, with one sensor record
// for each of its sensors, in order. `data` must hold a record.
TVN_EXPORT std::shared_ptr<ParameterModel> build(const std::shared_ptr<obd::ParameterDataModel>& data);

// A parameter around sensor records the caller already holds (shared, not
// copied).
TVN_EXPORT std::shared_ptr<ParameterModel> build(obd::ParameterIdentifier::Id pid, const std::string& name,
                                                 const std::vector<std::shared_ptr<SensorModel>>& sensors);

} // namespace tvn::ParameterModelBuilder
