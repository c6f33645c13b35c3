#include "pmcontrolareastatus.h"

namespace obd {

namespace {
constexpr ParameterIdentifier::Id PID = ParameterIdentifier::PID_PM_CONTROL_AREA_STATUS;
constexpr const char* CAPTION = "PM NTE Control Area Status";
} // namespace

PmControlAreaStatus::PmControlAreaStatus(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame),
      m_sensorInfo(std::make_shared<SensorInfo>(Pid2Uid(PID), CAPTION, false))
{
}

PmControlAreaStatus::~PmControlAreaStatus() = default;

ParameterIdentifier::Id PmControlAreaStatus::pid()
{
    return PID;
}

std::string PmControlAreaStatus::description()
{
    return CAPTION;
}

std::vector<std::shared_ptr<SensorInfo const>> PmControlAreaStatus::sensorInfo(const IEcu&)
{
    return {m_sensorInfo};
}

int PmControlAreaStatus::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    if (payload.empty())
        return -1;
    // The lowest of bits 0-3 that is set names the area; without any of them
    // the earlier status stays.
    for (int bit = 0; bit < 4; ++bit) {
        if (payload[0] & (1u << bit)) {
            m_status[ecu->id()] = bit + 1;
            break;
        }
    }
    return 1;
}

std::vector<std::shared_ptr<SensorValue>> PmControlAreaStatus::values(const IEcu& ecu, UnitSystem)
{
    return {std::make_shared<TextualSensorValue>(Pid2Uid(PID), statusText(status(ecu)))};
}

int PmControlAreaStatus::status(const IEcu& ecu) const
{
    auto it = m_status.find(ecu.id());
    return it == m_status.end() ? 0 : it->second;
}

std::string PmControlAreaStatus::statusText(int status)
{
    switch (status) {
    case 1:
        return "Inside control area";
    case 2:
        return "Outside control area";
    case 3:
        return "Inside NTE carve-out area";
    case 4:
        return "NTE deficiency";
    default:
        return "NA";
    }
}

} // namespace obd
