/*
 * Scales a two-byte air flow count by the ECU's full-scale value and reports it in g/s or lb/min.
 * fromPayload stores g/s per ECU id, and airFlowRate converts on reading. The full-scale value is
 * asked for at two different times: by fromPayload when an answer arrives and by sensorInfo on
 * each call.
 */
#include "obd/powertrain/airflowrate.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/imperialfactor.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

namespace {
const char* const AIRFLOWRATE_CAPTION = "Air Flow Rate from Mass Flow Sensor";
}

AirFlowRate::AirFlowRate(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
}

AirFlowRate::~AirFlowRate() = default;

ParameterIdentifier::Id AirFlowRate::pid()
{
    return ParameterIdentifier::PID_AIR_FLOW_RATE;
}

std::string AirFlowRate::description()
{
    return AIRFLOWRATE_CAPTION;
}

// Built per call instead of in the constructor, since the range depends on the ECU passed in. A
// figure stored before the full scale was lowered can lie above the range returned here.
std::vector<std::shared_ptr<SensorInfo const>> AirFlowRate::sensorInfo(IEcu const& ecu)
{
    const double max = ecu.airFlowRateMax();
    return {MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_AIR_FLOW_RATE), AIRFLOWRATE_CAPTION, true,
                           UnitRange{UNIT_GRAM_PER_SECOND, 0, max},
                           UnitRange{UNIT_LB_PER_MINUTE, 0, max * ImperialFactor::GPS_TO_LB_PER_MIN})};
}

std::vector<std::shared_ptr<SensorValue>> AirFlowRate::values(IEcu const& ecu, UnitSystem unitSystem)
{
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    const int precision = unitSystem == UNIT_SYSTEM_IMPERIAL ? 1 : 2;
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), airFlowRate(ecu, unitSystem), precision)};
}

double AirFlowRate::airFlowRate(IEcu const& ecu, UnitSystem unitSystem) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    if (stored == nullptr) {
        return 0;
    }
    return unitSystem == UNIT_SYSTEM_IMPERIAL ? *stored * ImperialFactor::GPS_TO_LB_PER_MIN : *stored;
}

// With a full scale of 655.35 g/s, a count of 1000 is stored as 655.35 * 1000 / 65535 = 10 g/s.
int AirFlowRate::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.size() < 2) {
        return -1;
    }
    // The scale is the one in force when the answer came; later changes do not rescale it.
    m_values[ecu->id()] = ecu->airFlowRateMax() * BytesToUint16(payload) / 65535.0;
    return 2;
}

} // namespace obd
