/*
 * Decodes engine speed answers and keeps the latest whole-number value per ECU id. fromPayload()
 * fills the map, and engineRpm() and values() read from it without starting a query.
 */
#include "obd/powertrain/enginerpm.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

EngineRpm::EngineRpm(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_ENGINE_RPM), "Engine RPM", true,
                                  UnitRange{UNIT_RPM, 0, 16383.75}))
{
}

EngineRpm::~EngineRpm() = default;

ParameterIdentifier::Id EngineRpm::pid()
{
    return ParameterIdentifier::PID_ENGINE_RPM;
}

std::string EngineRpm::description()
{
    return "Engine RPM";
}

std::vector<std::shared_ptr<SensorInfo const>> EngineRpm::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> EngineRpm::values(IEcu const& ecu, UnitSystem)
{
    // engineRpm() gives 0 both for a stopped engine and for an unknown ECU; only this lookup tells
    // them apart.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<unsigned int>::buildObject(Pid2Uid(pid()), engineRpm(ecu), 0)};
}

unsigned int EngineRpm::engineRpm(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

int EngineRpm::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // Rejected before the map is touched, so a short answer leaves the previous reading in place.
    if (payload.size() < 2) {
        return -1;
    }
    // The raw value counts quarter revolutions, and the integer division drops the fraction: 6907
    // becomes 1726, not 1726.75. The largest raw value, 65535, is stored as 16383.
    m_values[ecu->id()] = BytesToUint16(payload) / 4u;
    return 2;
}

} // namespace obd
