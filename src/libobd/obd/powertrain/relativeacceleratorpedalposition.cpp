/*
 * Keeps the relative accelerator pedal position of each ECU as a percentage. fromPayload() scales
 * the raw byte once, when the answer arrives, and values() and position() read the stored result.
 * Both unit systems get the same number.
 */
#include "obd/powertrain/relativeacceleratorpedalposition.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/link/byteconversion.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

RelativeAcceleratorPedalPosition::RelativeAcceleratorPedalPosition(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_RELATIVE_ACCELERATOR_PEDAL_POSITION),
                                  "Relative Accelerator Pedal Position", true, UnitRange{UNIT_PERCENT, 0, 100}))
{
}

RelativeAcceleratorPedalPosition::~RelativeAcceleratorPedalPosition() = default;

ParameterIdentifier::Id RelativeAcceleratorPedalPosition::pid()
{
    return ParameterIdentifier::PID_RELATIVE_ACCELERATOR_PEDAL_POSITION;
}

std::string RelativeAcceleratorPedalPosition::description()
{
    return "Relative Accelerator Pedal Position";
}

std::vector<std::shared_ptr<SensorInfo const>> RelativeAcceleratorPedalPosition::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> RelativeAcceleratorPedalPosition::values(IEcu const& ecu, UnitSystem)
{
    // Without this test an ECU that has not answered would show as a released pedal, since
    // position() returns 0 for it.
    if (FindEcuValue(m_values, ecu) == nullptr) {
        return {};
    }
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(pid()), position(ecu), 1)};
}

double RelativeAcceleratorPedalPosition::position(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? 0 : *stored;
}

int RelativeAcceleratorPedalPosition::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    if (payload.size() < 1) {
        return -1;
    }
    // The product is an int of at most 25500 and the division is in double, so fractions survive:
    // 128 gives 12800 / 255.0, about 50.2, where an integer divisor would give 50.
    m_values[ecu->id()] = payload[0] * 100 / 255.0;
    return 1;
}

} // namespace obd
