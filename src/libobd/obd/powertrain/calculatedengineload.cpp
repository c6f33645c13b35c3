/*
 * Decodes the one-byte engine load answer into a percentage and keeps the latest one per ECU. The
 * scaling happens once in fromPayload; load and values then read the stored number, with no regard
 * to the unit system.
 */
#include "obd/powertrain/calculatedengineload.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

CalculatedEngineLoad::CalculatedEngineLoad(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_CALCULATED_ENGINE_LOAD), "Calculated engine load",
                                  true, UnitRange{UNIT_PERCENT, 0, 100.0}))
{
}

CalculatedEngineLoad::~CalculatedEngineLoad() = default;

ParameterIdentifier::Id CalculatedEngineLoad::pid()
{
    return ParameterIdentifier::PID_CALCULATED_ENGINE_LOAD;
}

std::string CalculatedEngineLoad::description()
{
    return "Calculated engine load";
}

std::vector<std::shared_ptr<SensorInfo const>> CalculatedEngineLoad::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> CalculatedEngineLoad::values(IEcu const& ecu, UnitSystem)
{
    // Keeps an ECU that has not answered apart from one that reports a load of 0, which load alone
    // cannot do.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), load(ecu), 1)};
}

double CalculatedEngineLoad::load(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

int CalculatedEngineLoad::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // An empty payload is refused before the first byte is read, and the earlier load stays
    // stored.
    if (payload.size() < 1) {
        return -1;
    }
    // Byte 255 is full load, 100 percent; byte 51 gives 20 percent.
    m_values[ecu->id()] = payload[0] * 100.0 / 255.0;
    return 1;
}

} // namespace obd
