/*
 * Builds a vehicle profile record whose texts and tuning values are set once; only the connection
 * time and the three maps change later.
 */
#include "services/vehicles/vehicledescriptor.h"

namespace torvane {

// Values are taken as given, without range checks. The all-zero time means never connected, and
// the maps start empty.
VehicleDescriptor::VehicleDescriptor(const std::string& name, const std::string& licensePlate, const std::string& vin,
                                     const std::string& modelYear, const std::string& avatar, int fuelType,
                                     float fuelCorrectionFactor, int volumetricEfficiency, float engineDisplacement,
                                     int curbWeight)
    : m_name(name)
    , m_licensePlate(licensePlate)
    , m_vin(vin)
    , m_modelYear(modelYear)
    , m_avatar(avatar)
    , m_lastConnected(0, 0, 0, 0, 0, 0)
    , m_fuelType(fuelType)
    , m_fuelCorrectionFactor(fuelCorrectionFactor)
    , m_volumetricEfficiency(volumetricEfficiency)
    , m_engineDisplacement(engineDisplacement)
    , m_curbWeight(curbWeight)
{
}

} // namespace torvane
