/*
 * Keeps one full-scale air flow per ECU, taken from the first byte of a four-byte answer.
 * fromPayload stores either the scaled byte or the default, and airFlowRateMax falls back to the
 * same default when the ECU has no entry.
 */
#include "obd/powertrain/testequipmentconfiguration2.h"

#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"

namespace obd {

namespace {
const char* const TESTEQUIPMENTCONFIGURATION2_CAPTION = "External Test Equipment Configuration Information #2";
// Not a multiple of 10, so no announced byte can produce this value; it comes only from the
// fallback.
constexpr double DEFAULT_AIR_FLOW_RATE_MAX = 655.35;
} // namespace

TestEquipmentConfiguration2::TestEquipmentConfiguration2(IEcu const& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(std::make_shared<SensorInfo>(Pid2Uid(ParameterIdentifier::PID_TEST_EQUIPMENT_CONFIGURATION2, 0),
                                                TESTEQUIPMENTCONFIGURATION2_CAPTION, false))
{
}

TestEquipmentConfiguration2::~TestEquipmentConfiguration2() = default;

ParameterIdentifier::Id TestEquipmentConfiguration2::pid()
{
    return ParameterIdentifier::PID_TEST_EQUIPMENT_CONFIGURATION2;
}

std::string TestEquipmentConfiguration2::description()
{
    return TESTEQUIPMENTCONFIGURATION2_CAPTION;
}

std::vector<std::shared_ptr<SensorInfo const>> TestEquipmentConfiguration2::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> TestEquipmentConfiguration2::values(IEcu const&, UnitSystem)
{
    return {};
}

double TestEquipmentConfiguration2::airFlowRateMax(IEcu const& ecu) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    return stored == nullptr ? DEFAULT_AIR_FLOW_RATE_MAX : *stored;
}

int TestEquipmentConfiguration2::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // Only byte A is used, but the answer carries four.
    if (payload.size() < 4) {
        return -1;
    }
    // Steps of 10 g/s: byte 0x64 gives 1000 and 0xFF gives 2550. The zero case is chosen before
    // scaling, as a maximum of 0 would be of no use as a full scale.
    m_values[ecu->id()] = payload[0] == 0 ? DEFAULT_AIR_FLOW_RATE_MAX : payload[0] * 10.0;
    return 4;
}

} // namespace obd
