/*
 * Decodes three 32-bit run time counters from one answer and keeps them in one record per ECU. The
 * slot number 0, 1 or 2 links everything: it selects the caption, the sensor id, the position in
 * the payload and the accessor. values() lists the supported counters as text, while the named
 * accessors return plain numbers.
 */
#include "obd/powertrain/engineruntime2.h"

#include <limits>

namespace obd {

namespace {
// One leading support byte plus three counters of four bytes: 1 + 3 * 4 = 13.
constexpr std::size_t ENGINE_RUNTIME2_PAYLOAD_LENGTH = 13;
} // namespace

EngineRuntime2::EngineRuntime2(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    // Text values, but with the unit (seconds) so that the caption can show it.
    const char* captions[] = {"Total Engine Run Time", "Total Idle Run Time", "Total Run Time With PTO Active"};
    // The order of the captions must match the order of the counters in the payload, since i
    // serves as both the sensor sub-id and the record slot.
    for (int i = 0; i < 3; ++i) {
        auto info =
            std::make_shared<SensorInfo>(Pid2Uid(ParameterIdentifier::PID_ENGINE_RUNTIME2, i), captions[i], false);
        const double max = std::numeric_limits<uint32_t>::max();
        // Seconds are the same in both unit systems, so both get an identical range.
        info->add(UNIT_SYSTEM_METRIC, UNIT_SECOND, 0, max);
        info->add(UNIT_SYSTEM_IMPERIAL, UNIT_SECOND, 0, max);
        m_sensors.push_back(info);
    }
}

EngineRuntime2::~EngineRuntime2() = default;

ParameterIdentifier::Id EngineRuntime2::pid()
{
    return ParameterIdentifier::PID_ENGINE_RUNTIME2;
}

std::string EngineRuntime2::description()
{
    return "Engine Run Time";
}

std::vector<std::shared_ptr<SensorInfo const>> EngineRuntime2::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int EngineRuntime2::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    // Counter i starts at byte 1 + 4 * i, that is at 1, 5 and 9; the last one ends at byte 12, the
    // final byte of the required 13.
    return multivalue::decodePayload(m_records, *ecu, payload, ENGINE_RUNTIME2_PAYLOAD_LENGTH,
                                     [&](std::size_t i) { return multivalue::dword(payload, 1 + 4 * i); });
}

std::vector<std::shared_ptr<SensorValue>> EngineRuntime2::values(const IEcu& ecu, UnitSystem)
{
    std::vector<std::shared_ptr<SensorValue>> result;
    const Record* record = m_records.find(ecu);
    if (record == nullptr)
        return result;
    multivalue::appendSupported(result, *record, [&](int i) {
        return std::make_shared<TextualSensorValue>(Pid2Uid(ParameterIdentifier::PID_ENGINE_RUNTIME2, i),
                                                    std::to_string(multivalue::flagged(record, i)));
    });
    return result;
}

uint32_t EngineRuntime2::totalRunTime(const IEcu& ecu) const
{
    // An ECU without a record yields 0 here, the same as a counter that really is 0. Use values()
    // where the difference matters, as it leaves out what was not reported.
    return multivalue::flagged(m_records.find(ecu), 0);
}

uint32_t EngineRuntime2::totalIdleRunTime(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 1);
}

uint32_t EngineRuntime2::totalPtoRunTime(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 2);
}

} // namespace obd
