/*
 * Keeps the latest PM control area status of each ECU and shows it as text. fromPayload() reduces
 * the first payload byte to a status code and stores it under the ECU's id; values() turns the
 * stored code into words. The meaning of the bits and the wording both come from the shared
 * control area helpers.
 */
#include "obd/powertrain/pmcontrolareastatus.h"

#include "obd/powertrain/controlareastatus.h"
#include "obd/powertrain/findecuvalue.h"

namespace obd {

namespace {
constexpr const char* PM_CONTROL_AREA_STATUS_CAPTION = "PM NTE Control Area Status";
} // namespace

PmControlAreaStatus::PmControlAreaStatus(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(std::make_shared<SensorInfo>(Pid2Uid(ParameterIdentifier::PID_PM_CONTROL_AREA_STATUS),
                                                PM_CONTROL_AREA_STATUS_CAPTION, false))
{
}

PmControlAreaStatus::~PmControlAreaStatus() = default;

ParameterIdentifier::Id PmControlAreaStatus::pid()
{
    return ParameterIdentifier::PID_PM_CONTROL_AREA_STATUS;
}

std::string PmControlAreaStatus::description()
{
    return PM_CONTROL_AREA_STATUS_CAPTION;
}

std::vector<std::shared_ptr<SensorInfo const>> PmControlAreaStatus::sensorInfo(const IEcu&)
{
    return {m_sensorInfo};
}

int PmControlAreaStatus::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    if (payload.empty())
        return -1;
    // Without any of bits 0-3 the earlier status stays.
    if (const int status = ControlAreaStatusOf(payload[0]))
        m_status[ecu->id()] = status;
    // Also reached when no status was stored, so a payload without status bits counts as handled,
    // not as an error.
    return 1;
}

std::vector<std::shared_ptr<SensorValue>> PmControlAreaStatus::values(const IEcu& ecu, UnitSystem)
{
    if (FindEcuValue(m_status, ecu) == nullptr)
        return {}; // this ECU did not answer
    return {std::make_shared<TextualSensorValue>(Pid2Uid(ParameterIdentifier::PID_PM_CONTROL_AREA_STATUS),
                                                 statusText(status(ecu)))};
}

int PmControlAreaStatus::status(const IEcu& ecu) const
{
    const int32_t* status = FindEcuValue(m_status, ecu);
    // fromPayload() does not store a 0, so 0 here means that no status is known for this ECU.
    return status == nullptr ? 0 : *status;
}

std::string PmControlAreaStatus::statusText(int status)
{
    return ControlAreaStatusText(status);
}

} // namespace obd
