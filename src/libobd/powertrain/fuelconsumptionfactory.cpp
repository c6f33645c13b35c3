#include "fuelconsumptionfactory.h"

#include "boostpressure.h"
#include "computedsupport.h"
#include "dieselconsumption.h"
#include "enginepower.h"
#include "fuelconsumption.h"
#include "gasconsumptionmaf.h"
#include "gasconsumptionmap.h"
#include "torque.h"

namespace obd {

std::shared_ptr<PowertrainParameter> FuelConsumptionFactory(const std::shared_ptr<IEcu>& ecu, IgnitionType ignitionType,
                                                            float correctionFactor, int volumetricEfficiency,
                                                            float engineDisplacement)
{
    if (!ecu)
        return nullptr;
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
