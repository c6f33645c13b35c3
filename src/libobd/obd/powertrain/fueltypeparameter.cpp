/*
 * Keeps the fuel type code last reported by each ECU and translates it into a name. fromPayload
 * accepts just the codes that have a name in the table, fuelType returns the stored code, and
 * values passes that code through fuelTypeText.
 */
#include "obd/powertrain/fueltypeparameter.h"

#include <iterator>

#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"

namespace obd {

namespace {

const char* const FUELTYPEPARAMETER_CAPTION = "Fuel type being utilized";

// The position is the code sent by the vehicle: 4 is Diesel and 23 is "Bi-fuel; Diesel". New names
// belong at the end, since inserting or reordering changes the meaning of the codes after them.
const char* const FUEL_TYPE_NAMES[] = {
    "Not available",
    "Gasoline/Petrol",
    "Methanol",
    "Ethanol",
    "Diesel",
    "Liquefied Petroleum Gas",
    "Compressed Natural Gas",
    "Propane",
    "Battery/Electric",
    "Bi-fuel; Gasoline",
    "Bi-fuel; Methanol",
    "Bi-fuel; Ethanol",
    "Bi-fuel; Liquefied Petroleum Gas",
    "Bi-fuel; Compressed Natural Gas",
    "Bi-fuel; Propage",
    "Bi-fuel; Battery",
    "Bi-fuel; Battery and combustion engine",
    "Hybrid; Gasoline engine",
    "Hybrid; Gasoline engine on ethanol",
    "Hybrid; Diesel engine",
    "Hybrid; Battery",
    "Hybrid; Battery and combustion engine",
    "Hybrid; Regeneration mode",
    "Bi-fuel; Diesel",
};

// Taken from the table, so a name added there also widens what fromPayload accepts and
// fuelTypeText translates.
constexpr int FUEL_TYPE_COUNT = static_cast<int>(std::size(FUEL_TYPE_NAMES));

} // namespace

FuelTypeParameter::FuelTypeParameter(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(std::make_shared<SensorInfo>(Pid2Uid(ParameterIdentifier::PID_FUEL_TYPE, 0),
                                                FUELTYPEPARAMETER_CAPTION, false))
{
}

FuelTypeParameter::~FuelTypeParameter() = default;

ParameterIdentifier::Id FuelTypeParameter::pid()
{
    return ParameterIdentifier::PID_FUEL_TYPE;
}

std::string FuelTypeParameter::description()
{
    return FUELTYPEPARAMETER_CAPTION;
}

std::vector<std::shared_ptr<SensorInfo const>> FuelTypeParameter::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> FuelTypeParameter::values(IEcu const& ecu, UnitSystem)
{
    // fuelType returns 0 for an ECU without a stored code, which would read as "Not available";
    // returning no value keeps that apart from a reported 0.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {std::make_shared<TextualSensorValue>(Pid2Uid(pid()), fuelTypeText(fuelType(ecu)))};
}

int FuelTypeParameter::fuelType(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

std::string FuelTypeParameter::fuelTypeText(int fuelType)
{
    // Stored codes are already in range, but this function is public and static, so a caller may
    // pass any int.
    if (fuelType < 0 || fuelType >= FUEL_TYPE_COUNT) {
        return "NA";
    }
    return FUEL_TYPE_NAMES[fuelType];
}

int FuelTypeParameter::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // Codes above the table are reserved: refused, an earlier value stays.
    if (payload.empty() || payload[0] >= FUEL_TYPE_COUNT) {
        return -1;
    }
    m_values[ecu->id()] = payload[0];
    return 1;
}

} // namespace obd
