/*
 * Turns one byte into an ignition angle in degrees and keeps the latest one per ECU. fromPayload
 * writes the map, while values and advance read it; only values can show that an ECU has no entry.
 */
#include "obd/powertrain/timingadvance.h"

#include "obd/powertrain/findecuvalue.h"

namespace obd {

namespace {
constexpr const char* TIMING_ADVANCE_CAPTION = "Ignition Timing Advance for #1 Cylinder";
} // namespace

TimingAdvance::TimingAdvance(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(
          std::make_shared<SensorInfo>(Pid2Uid(ParameterIdentifier::PID_TIMING_ADVANCE), TIMING_ADVANCE_CAPTION, true))
{
    // The limits are the results for bytes 0 and 255 in the formula of fromPayload; degrees are
    // used in both unit systems.
    m_sensorInfo->add(UNIT_SYSTEM_METRIC, UNIT_DEGREE, -64, 63.5);
    m_sensorInfo->add(UNIT_SYSTEM_IMPERIAL, UNIT_DEGREE, -64, 63.5);
}

TimingAdvance::~TimingAdvance() = default;

ParameterIdentifier::Id TimingAdvance::pid()
{
    return ParameterIdentifier::PID_TIMING_ADVANCE;
}

std::string TimingAdvance::description()
{
    return TIMING_ADVANCE_CAPTION;
}

std::vector<std::shared_ptr<SensorInfo const>> TimingAdvance::sensorInfo(const IEcu&)
{
    return {m_sensorInfo};
}

int TimingAdvance::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    if (payload.empty())
        return -1;
    // Half a degree per step, offset by 64: byte 0 gives -64, 128 gives 0 and 255 gives 63.5.
    m_values[ecu->id()] = static_cast<double>(payload[0]) * 0.5 - 64.0;
    return 1;
}

std::vector<std::shared_ptr<SensorValue>> TimingAdvance::values(const IEcu& ecu, UnitSystem)
{
    if (FindEcuValue(m_values, ecu) == nullptr)
        return {}; // this ECU did not answer
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(ParameterIdentifier::PID_TIMING_ADVANCE),
                                                             advance(ecu), 1)};
}

// Returns 0 for an ECU without an entry, which is also the valid angle for byte 128; check values
// to tell them apart.
double TimingAdvance::advance(const IEcu& ecu) const
{
    auto it = m_values.find(ecu.id());
    return it == m_values.end() ? 0.0 : it->second;
}

} // namespace obd
