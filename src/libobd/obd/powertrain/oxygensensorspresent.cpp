/*
 * Turns a bit mask of fitted oxygen sensors into a list of locations per ECU and shows that list
 * as text. A leaf class decodes its payload by calling store() with its own bit layout; values()
 * and locations() then read the list back by ECU. Until store() has run for an ECU, both report
 * that there is nothing.
 */
#include "obd/powertrain/oxygensensorspresent.h"

#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/findecuvalue.h"

#include <iterator>

namespace obd {

namespace {
const char* const OXYGENSENSORSPRESENT_CAPTION = "Location of Oxygen Sensors";
}

std::string OxygenSensorLocationToString(OxygenSensorLocation location)
{
    // Indexed by the enumerator's value, so the order here must match OxygenSensorLocation.
    static const char* const NAMES[] = {"B1S1", "B1S2", "B1S3", "B1S4", "B2S1", "B2S2",
                                        "B2S3", "B2S4", "B3S1", "B3S2", "B4S1", "B4S2"};
    const int index = static_cast<int>(location);
    if (index < 0 || index >= static_cast<int>(std::size(NAMES))) {
        return {};
    }
    return NAMES[index];
}

OxygenSensorsPresent::OxygenSensorsPresent(IEcu const& ecu, ParameterIdentifier::Id pid, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
    , m_sensorInfo(std::make_shared<SensorInfo>(Pid2Uid(pid, 0), OXYGENSENSORSPRESENT_CAPTION, false))
{
}

OxygenSensorsPresent::~OxygenSensorsPresent() = default;

std::string OxygenSensorsPresent::description()
{
    return OXYGENSENSORSPRESENT_CAPTION;
}

std::vector<std::shared_ptr<SensorInfo const>> OxygenSensorsPresent::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> OxygenSensorsPresent::values(IEcu const& ecu, UnitSystem)
{
    const auto* stored = FindEcuValue(m_values, ecu);
    // A missing entry differs from an empty list: an ECU that reported a zero mask still gets one
    // value, with empty text.
    if (stored == nullptr) {
        return {};
    }
    std::string text;
    for (OxygenSensorLocation location : *stored) {
        if (!text.empty()) {
            text += ", ";
        }
        text += OxygenSensorLocationToString(location);
    }
    return {std::make_shared<TextualSensorValue>(Pid2Uid(pid()), text)};
}

bool OxygenSensorsPresent::locations(IEcu const& ecu, std::vector<OxygenSensorLocation>& out) const
{
    const auto* stored = FindEcuValue(m_values, ecu);
    if (stored == nullptr) {
        return false;
    }
    out = *stored;
    return true;
}

void OxygenSensorsPresent::store(IEcu const& ecu, uint8_t sensors, const OxygenSensorLocation (&bitLocations)[8])
{
    std::vector<OxygenSensorLocation> found;
    // Bits are taken from the lowest up, which fixes the order of the text: a mask of 0x05 yields
    // bitLocations[0], then bitLocations[2].
    for (int bit = 0; bit < 8; ++bit) {
        if (sensors & (1u << bit)) {
            found.push_back(bitLocations[bit]);
        }
    }
    m_values[ecu.id()] = std::move(found);
}

} // namespace obd
