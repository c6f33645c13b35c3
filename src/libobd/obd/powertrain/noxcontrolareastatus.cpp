/*
 * Keeps the latest control area status of each ECU and shows it as text. fromPayload derives a
 * code from the first payload byte with ControlAreaStatusOf and stores it under the ECU's id;
 * values fetches it through status and words it through statusText. An ECU gets an entry once a
 * payload has yielded a non-zero code, and until then values is empty for it.
 */
#include "obd/powertrain/noxcontrolareastatus.h"

#include "obd/powertrain/controlareastatus.h"
#include "obd/powertrain/findecuvalue.h"

namespace obd {

namespace {
constexpr const char* NOX_CONTROL_AREA_STATUS_CAPTION = "NOx NTE Control Area Status";
} // namespace

NOxControlAreaStatus::NOxControlAreaStatus(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(std::make_shared<SensorInfo>(Pid2Uid(ParameterIdentifier::PID_NOX_CONTROL_AREA_STATUS),
                                                NOX_CONTROL_AREA_STATUS_CAPTION, false))
{
}

NOxControlAreaStatus::~NOxControlAreaStatus() = default;

ParameterIdentifier::Id NOxControlAreaStatus::pid()
{
    return ParameterIdentifier::PID_NOX_CONTROL_AREA_STATUS;
}

std::string NOxControlAreaStatus::description()
{
    return NOX_CONTROL_AREA_STATUS_CAPTION;
}

std::vector<std::shared_ptr<SensorInfo const>> NOxControlAreaStatus::sensorInfo(const IEcu&)
{
    return {m_sensorInfo};
}

int NOxControlAreaStatus::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    if (payload.empty())
        return -1;
    // Without any of bits 0-3 the earlier status stays.
    if (const int status = ControlAreaStatusOf(payload[0]))
        m_status[ecu->id()] = status;
    // A byte that yields no status still counts as decoded, so -1 is kept for an empty payload.
    return 1;
}

std::vector<std::shared_ptr<SensorValue>> NOxControlAreaStatus::values(const IEcu& ecu, UnitSystem)
{
    if (FindEcuValue(m_status, ecu) == nullptr)
        return {}; // this ECU did not answer
    return {std::make_shared<TextualSensorValue>(Pid2Uid(ParameterIdentifier::PID_NOX_CONTROL_AREA_STATUS),
                                                 statusText(status(ecu)))};
}

int NOxControlAreaStatus::status(const IEcu& ecu) const
{
    const int32_t* status = FindEcuValue(m_status, ecu);
    // 0 can stand for "no status" because fromPayload does not store a code of 0.
    return status == nullptr ? 0 : *status;
}

std::string NOxControlAreaStatus::statusText(int status)
{
    return ControlAreaStatusText(status);
}

} // namespace obd
