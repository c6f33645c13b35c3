#pragma once

#include <memory>

#include "obd/ecus/iecu.h"
#include "obd/framework/powertrainparameter.h"
#include "obd/obdexport.h"

namespace obd {

// The parameter that serves the fuel consumption (id 240) for the ECU: the
// fuel rate on CAN, else by ignition type the diesel estimate, or the petrol
// estimate from air flow or from manifold pressure, with the settings it
// needs; empty when none suits.
OBD_EXPORT std::shared_ptr<PowertrainParameter> FuelConsumptionFactory(const std::shared_ptr<IEcu>& ecu,
                                                                       IgnitionType ignitionType,
                                                                       float correctionFactor, int volumetricEfficiency,
                                                                       float engineDisplacement);

// Empties the class-wide sample sets of every computed parameter; called when
// a connection opens, so no vehicle inherits the previous one's history.
OBD_EXPORT void ResetComputedParameters();

} // namespace obd
