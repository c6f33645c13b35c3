/*
 * Decodes two-state transmission and lamp signals and a recommended gear from one answer, and
 * reports them as text. Five slots, numbered 0 to 4, tie the code together: the same index picks
 * the caption, the uid, the record field and the text. fromPayload fills m_records through
 * multivalue::decodePayload, the status methods read single slots, and values turns the slots into
 * sensor values. An ECU without a record gets an empty list.
 */
#include "obd/powertrain/auxiliaryio.h"

#include "obd/link/byteconversion.h"

namespace obd {

namespace {
constexpr std::size_t AUXILIARY_IO_PAYLOAD_LENGTH = 2;
constexpr std::size_t GEAR = 4;

// States other than 1 and 2 end as "Not supported", so a missing signal need not pass for a clear
// one.
std::string twoStateText(int state, const char* clear, const char* set)
{
    switch (state) {
    case 1:
        return clear;
    case 2:
        return set;
    default:
        return "Not supported";
    }
}
} // namespace

AuxiliaryIo::AuxiliaryIo(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    // The order fixes the slot numbers: the first four match bits 0 to 3 of the second payload
    // byte, and the fifth has to stay at GEAR.
    const char* captions[] = {"Power Take Off", "Automatic Transmission", "Manual Transmission", "Glow Plug Lamp",
                              "Recommended transmission gear"};
    for (int i = 0; i < 5; ++i)
        m_sensors.push_back(multivalue::textInfo(Pid2Uid(ParameterIdentifier::PID_AUXILIARY_IO, i), captions[i]));
}

AuxiliaryIo::~AuxiliaryIo() = default;

ParameterIdentifier::Id AuxiliaryIo::pid()
{
    return ParameterIdentifier::PID_AUXILIARY_IO;
}

std::string AuxiliaryIo::description()
{
    return "Auxiliary Inputs / Outputs";
}

std::vector<std::shared_ptr<SensorInfo const>> AuxiliaryIo::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int AuxiliaryIo::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    // Bits 0-3 of B are switches (state 1 clear, 2 set); bits 4-7 the gear.
    return multivalue::decodePayload(m_records, *ecu, payload, AUXILIARY_IO_PAYLOAD_LENGTH,
                                     [&](std::size_t i) -> int32_t {
                                         // For example, 0x35 gives states 2, 1, 2, 1 for slots 0
                                         // to 3 and 0x35 >> 4 = 3 for the gear.
                                         const uint8_t b = payload[1];
                                         if (i == GEAR)
                                             return b >> 4;
                                         return (b & (1u << i)) ? 2 : 1;
                                     });
}

std::vector<std::shared_ptr<SensorValue>> AuxiliaryIo::values(const IEcu& ecu, UnitSystem)
{
    std::vector<std::shared_ptr<SensorValue>> result;
    const Record* record = m_records.find(ecu);
    if (record == nullptr)
        return result;
    // Must follow the order of the captions, as texts[i] is picked by slot number below.
    const std::string texts[] = {onOffText(powerTakeOffStatus(ecu)),
                                 automaticTransmissionText(automaticTransmissionStatus(ecu)),
                                 manualTransmissionText(manualTransmissionStatus(ecu)),
                                 onOffText(glowPlugLampStatus(ecu)), gearText(recommendedGear(ecu))};
    multivalue::appendSupported(result, *record, [&](int i) {
        return std::make_shared<TextualSensorValue>(Pid2Uid(ParameterIdentifier::PID_AUXILIARY_IO, i), texts[i]);
    });
    return result;
}

int AuxiliaryIo::powerTakeOffStatus(const IEcu& ecu) const
{
    // find gives null for an ECU without a record, and that null is passed straight on to flagged.
    return multivalue::flagged(m_records.find(ecu), 0);
}

int AuxiliaryIo::automaticTransmissionStatus(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 1);
}

int AuxiliaryIo::manualTransmissionStatus(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 2);
}

int AuxiliaryIo::glowPlugLampStatus(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 3);
}

int AuxiliaryIo::recommendedGear(const IEcu& ecu) const
{
    const Record* record = m_records.find(ecu);
    // -1 marks a missing gear because 0 is a valid one, Neutral; gearText turns -1 into "Not
    // supported". The null test has to come before the record is read.
    if (record == nullptr || !(*record)[GEAR].supported)
        return -1;
    return (*record)[GEAR].value;
}

std::string AuxiliaryIo::onOffText(int state)
{
    return twoStateText(state, "Off", "On");
}

std::string AuxiliaryIo::automaticTransmissionText(int state)
{
    return twoStateText(state, "Park/Neutral", "Gear/Drive");
}

std::string AuxiliaryIo::manualTransmissionText(int state)
{
    return twoStateText(state, "Clutch/Neutral", "Gear");
}

std::string AuxiliaryIo::gearText(int gear)
{
    if (gear == 0)
        return "Neutral";
    if (gear >= 1 && gear <= 15)
        return "Gear " + NumberToString(gear);
    return "Not supported";
}

} // namespace obd
