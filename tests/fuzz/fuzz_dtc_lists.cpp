// Feeds one ECU's answer to the trouble-code list decoders.
// Input: the first byte chooses the bus (bit 0: a legacy bus, else CAN; bits
// 1-2: ISO 9141, KWP or J1850 on legacy) and the list (bits 3-4: services 03,
// 07, 0A); the rest is the answer, to which the list's response byte is put in
// front when bit 5 is set. Whatever the answer holds, the decoder must not
// fail, must keep a list only for an accepted answer, and every record must be
// a well-formed code; a second decode must replace the first.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "obd/ecus/iecu.h"
#include "obd/parameters/dtcparameter.h"

namespace {

class FuzzEcu : public obd::IEcu {
public:
    explicit FuzzEcu(obd::TransportProtocol protocol)
        : m_protocol(protocol)
    {
    }
    unsigned id() const override { return 0x7E8; }
    bool detectFreezeFrameConfiguration(uint8_t) override { return false; }
    void resetFreezeFrameConfiguration() override {}
    std::vector<uint8_t> supportedIds(obd::ObdMode, uint8_t) override { return {}; }
    bool isSupported(obd::OxygenSensorLocation, uint8_t) const override { return false; }
    bool isSupported(obd::ObdMode, uint8_t, uint8_t) const override { return false; }
    std::vector<uint8_t> supportedTids(obd::OxygenSensorLocation) override { return {}; }
    obd::DiagnosticProtocol diagnosticProtocol() override { return obd::DP_OBD; }
    obd::TransportProtocol transportProtocol() override { return m_protocol; }
    std::string transportProtocolDescription() override { return {}; }
    obd::ObdStandard standard() override { return obd::OBD_STANDARD_UNKNOWN; }
    std::string standardDescription() override { return {}; }
    std::string name() override { return {}; }
    std::string description() override { return {}; }
    obd::OxygenSensorBank oxygenSensorBanks() override { return obd::OXYGEN_SENSOR_BANK_NONE; }
    std::vector<obd::OxygenSensorLocation> oxygenSensorLocations(bool* ok = nullptr) override
    {
        if (ok)
            *ok = true;
        return {};
    }
    bool detectOxygenSensorLocations() override { return true; }
    unsigned equivalenceRatioMax() const override { return 2; }
    unsigned oxygenSensorVoltageMax() const override { return 8; }
    unsigned oxygenSensorCurrentMax() const override { return 128; }
    unsigned intakeManifoldAbsolutePressureMax() const override { return 255; }
    double airFlowRateMax() const override { return 655.35; }
    obd::IgnitionType ignitionType() override { return obd::IGNITION_SPARK; }

private:
    obd::TransportProtocol m_protocol;
};

bool wellFormed(const std::string& code)
{
    if (code.size() != 5 || std::string("PCBU").find(code[0]) == std::string::npos || code[1] < '0' || code[1] > '3')
        return false;
    for (std::size_t i = 2; i < 5; ++i)
        if (std::string("0123456789ABCDEF").find(code[i]) == std::string::npos)
            return false;
    return true;
}

std::shared_ptr<obd::DtcParameter> makeList(unsigned which)
{
    switch (which % 3) {
    case 0:
        return std::make_shared<obd::ConfirmedTroubleCodes>();
    case 1:
        return std::make_shared<obd::PendingTroubleCodes>();
    default:
        return std::make_shared<obd::PermanentTroubleCodes>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    static const obd::TransportProtocol LEGACY[4] = {obd::TP_ISO_9141, obd::TP_KWP2000, obd::TP_J1850, obd::TP_KWP2000};
    const obd::TransportProtocol protocol =
        (control & 1) ? LEGACY[(control >> 1) & 3] : ((control & 2) ? obd::TP_CAN_29BIT : obd::TP_CAN_11BIT);
    auto ecu = std::make_shared<FuzzEcu>(protocol);
    auto list = makeList((control >> 3) & 3);

    std::vector<uint8_t> answer;
    if (control & 0x20)
        answer.push_back(list->getRequestData()[0] + 0x40);
    answer.insert(answer.end(), data + 1, data + size);

    const bool accepted = list->setResponseData(ecu, answer);
    const auto records = list->getTroubleCodes(*ecu);
    if (list->hasAnswer(*ecu) != accepted)
        __builtin_trap();
    if (!accepted && !records.empty())
        __builtin_trap();
    for (const auto& record : records)
        if (!record || !wellFormed(record->code))
            __builtin_trap();
    // The same answer again gives the same list, not a longer one.
    list->setResponseData(ecu, answer);
    if (list->getTroubleCodes(*ecu).size() != records.size())
        __builtin_trap();
    return 0;
}
