/*
 * Turns a one-byte answer into an absolute pressure, scaled by a maximum that the ECU object
 * supplies. fromPayload() stores kPa under the ECU's id, and pressure() and values() look it up
 * there and convert to inHg on request.
 */
#include "obd/powertrain/manifoldpressure.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/imperialfactor.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

namespace {
const char* const MANIFOLDPRESSURE_CAPTION = "Intake Manifold Absolute Pressure";
}

ManifoldPressure::ManifoldPressure(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
}

ManifoldPressure::~ManifoldPressure() = default;

ParameterIdentifier::Id ManifoldPressure::pid()
{
    return ParameterIdentifier::PID_MANIFOLD_PRESSURE;
}

std::string ManifoldPressure::description()
{
    return MANIFOLDPRESSURE_CAPTION;
}

std::vector<std::shared_ptr<SensorInfo const>> ManifoldPressure::sensorInfo(IEcu const& ecu)
{
    // Read anew on each call, so the display range follows the ECU's present maximum.
    const double max = ecu.intakeManifoldAbsolutePressureMax();
    return {MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_MANIFOLD_PRESSURE), MANIFOLDPRESSURE_CAPTION, true,
                           UnitRange{UNIT_KPA, 0, max}, UnitRange{UNIT_INHG, 0, max * ImperialFactor::KPA_TO_INHG})};
}

std::vector<std::shared_ptr<SensorValue>> ManifoldPressure::values(IEcu const& ecu, UnitSystem unitSystem)
{
    // An ECU without a stored answer yields an empty list rather than a sensor reading 0.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), pressure(ecu, unitSystem), 1)};
}

double ManifoldPressure::pressure(IEcu const& ecu, UnitSystem unitSystem) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    if (stored == nullptr) {
        // Looks the same as a measured 0; values() makes the difference visible.
        return 0;
    }
    return unitSystem == UNIT_SYSTEM_IMPERIAL ? *stored * ImperialFactor::KPA_TO_INHG : *stored;
}

int ManifoldPressure::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.empty()) {
        // Rejected before the map is touched, so an earlier reading survives an empty payload.
        return -1;
    }
    // The scale is the one in force when the answer came; later changes do not rescale it.
    const double max = ecu->intakeManifoldAbsolutePressureMax();
    // Byte 255 stands for the full maximum. With a maximum of 255 a raw 100 is 100 kPa, about 29.5
    // inHg; with 510 the same byte is 200 kPa. A new answer replaces the previous one of that ECU.
    m_values[ecu->id()] = (max / 255.0) * payload[0];
    return 1;
}

} // namespace obd
