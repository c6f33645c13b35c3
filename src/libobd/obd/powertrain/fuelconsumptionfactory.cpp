/*
 * Picks the consumption parameter that fits an ECU and clears the state that computed parameters
 * share across instances. The choice runs from the directly reported fuel rate to estimates, and
 * the first class whose isValid() accepts the ECU wins.
 */
#include "obd/powertrain/fuelconsumptionfactory.h"

#include "obd/powertrain/boostpressure.h"
#include "obd/powertrain/computedsupport.h"
#include "obd/powertrain/dieselconsumption.h"
#include "obd/powertrain/enginepower.h"
#include "obd/powertrain/fuelconsumption.h"
#include "obd/powertrain/gasconsumptionmaf.h"
#include "obd/powertrain/gasconsumptionmap.h"
#include "obd/powertrain/torque.h"

namespace obd {

std::shared_ptr<PowertrainParameter> FuelConsumptionFactory(const std::shared_ptr<IEcu>& ecu, IgnitionType ignitionType,
                                                            float correctionFactor, int volumetricEfficiency,
                                                            float engineDisplacement)
{
    if (!ecu)
        return nullptr;
    // Tested before the ignition type, so a reported fuel rate wins for diesel and petrol alike
    // and none of the settings are used.
    if (FuelConsumption::isValid(*ecu))
        return std::make_shared<FuelConsumption>(*ecu);
    if (ignitionType == IGNITION_COMPRESSION) {
        if (!DieselConsumption::isValid(*ecu))
            return nullptr;
        auto diesel = std::make_shared<DieselConsumption>(*ecu);
        diesel->setCorrectionFactor(static_cast<double>(correctionFactor));
        return diesel;
    }
    if (ignitionType == IGNITION_SPARK) {
        // Air flow comes before manifold pressure: an ECU that suits both gets the air flow
        // estimate, which needs no volumetric efficiency or displacement.
        if (GasConsumptionMaf::isValid(*ecu)) {
            auto maf = std::make_shared<GasConsumptionMaf>(*ecu);
            maf->setCorrectionFactor(static_cast<double>(correctionFactor));
            return maf;
        }
        if (GasConsumptionMap::isValid(*ecu)) {
            auto map = std::make_shared<GasConsumptionMap>(*ecu);
            map->setCorrectionFactor(static_cast<double>(correctionFactor));
            map->setVolumetricEfficiency(static_cast<double>(static_cast<float>(volumetricEfficiency)));
            map->setEngineDisplacement(static_cast<double>(engineDisplacement));
            return map;
        }
    }
    return nullptr;
}

// FuelConsumption is not in this list because it keeps its results in the instance, not in the
// class.
void ResetComputedParameters()
{
    AllowCombinedRequests();
    BoostPressure::reset();
    EnginePower::reset();
    Torque::reset();
    DieselConsumption::reset();
    GasConsumptionMaf::reset();
    GasConsumptionMap::reset();
}

} // namespace obd
