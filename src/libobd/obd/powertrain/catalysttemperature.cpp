/*
 * Shared decoding and storage for the catalyst temperatures. fromPayload turns a two-byte word
 * into whole degrees Celsius per ECU, and temperature converts them on reading.
 */
#include "obd/powertrain/catalysttemperature.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/imperialfactor.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

// The leaf passes its PID in, because its own pid() cannot be reached while the base is being
// constructed. The upper limit is the largest word: 65535 / 10 - 40 = 6513.5.
CatalystTemperature::CatalystTemperature(IEcu const& ecu, ParameterIdentifier::Id pid, ObdMode mode, uint8_t frame,
                                         std::string const& caption)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(pid, 0), caption, true, UnitRange{UNIT_CELSIUS, -40.0, 6513.5},
                                  UnitRange{UNIT_FAHRENHEIT, -40.0, 6513.5 * 1.8 + 32.0}))
{
}

CatalystTemperature::~CatalystTemperature() = default;

std::vector<std::shared_ptr<SensorInfo const>> CatalystTemperature::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> CatalystTemperature::values(IEcu const& ecu, UnitSystem unitSystem)
{
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<int>::buildObject(Pid2Uid(pid()), temperature(ecu, unitSystem), 0)};
}

int CatalystTemperature::temperature(IEcu const& ecu, UnitSystem unitSystem) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    if (stored == nullptr) {
        return 0;
    }
    // Fahrenheit is worked out from the stored whole degrees: a word of 4567 means 416.7, is kept
    // as 416 and gives 780.
    return unitSystem == UNIT_SYSTEM_IMPERIAL ? ImperialFactor::celsiusToFahrenheit(*stored) : *stored;
}

int CatalystTemperature::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // Both bytes of the word are needed; a shorter answer leaves the stored temperature alone.
    if (payload.size() < 2) {
        return -1;
    }
    // 0.1 degree per step from -40; kept in whole degrees, truncated toward zero.
    m_values[ecu->id()] = static_cast<int>(BytesToUint16(payload) / 10.0 - 40.0);
    return 2;
}

} // namespace obd
