/*
 * Decodes a one-byte alcohol share of the fuel into percent and reports it per ECU. fromPayload
 * overwrites the ECU's entry in m_values with each non-empty answer, percentage reads it, and
 * values adds the uid and one decimal. The result is the same in both unit systems.
 */
#include "obd/powertrain/alcoholfuelpercentage.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

AlcoholFuelPercentage::AlcoholFuelPercentage(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_ALCOHOL_FUEL_PERCENTAGE), "Alcohol Fuel Percentage",
                                  true, UnitRange{UNIT_PERCENT, 0, 100}))
{
}

AlcoholFuelPercentage::~AlcoholFuelPercentage() = default;

ParameterIdentifier::Id AlcoholFuelPercentage::pid()
{
    return ParameterIdentifier::PID_ALCOHOL_FUEL_PERCENTAGE;
}

std::string AlcoholFuelPercentage::description()
{
    return "Alcohol Fuel Percentage";
}

std::vector<std::shared_ptr<SensorInfo const>> AlcoholFuelPercentage::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> AlcoholFuelPercentage::values(IEcu const& ecu, UnitSystem)
{
    // An ECU without an entry gets an empty list, not the 0 that percentage returns, which would
    // read as alcohol-free fuel.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), percentage(ecu), 1)};
}

double AlcoholFuelPercentage::percentage(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

int AlcoholFuelPercentage::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.size() < 1) {
        return -1;
    }
    // 255 counts make 100 %: 51 gives 5100 / 255.0 = 20 %.
    m_values[ecu->id()] = payload[0] * 100 / 255.0;
    return 1;
}

} // namespace obd
