// Feeds one ECU's answer to the vehicle-information decoders: the VIN, engine
// serial number and EROTAN parser, the calibration identifiers, the
// verification numbers and the ECU name, on CAN or on a legacy bus.
// Input: the first byte picks the decoder (bits 0-2) and the bus (bits 3-4:
// CAN 11-bit, ISO 9141-2, KWP, J1850); the rest is the answer, to which the
// decoder's signature is prefixed when bit 5 is set (and, on a legacy bus, to
// every 7- or 8-byte frame, by bit 6), so that most inputs reach the decoding
// steps. No input may crash or throw, and the decoded texts stay within the
// answer's size.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fakeecu.h"
#include "obd/parameters/ecuname.h"
#include "obd/parameters/vehicleidentification.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Gives the protected decoding step of a query to the fuzzer.
template <typename Query>
class Open : public Query {
public:
    bool feed(const std::shared_ptr<obd::IEcu>& ecu, const Bytes& answer) { return this->setResponseData(ecu, answer); }
};

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    static const obd::TransportProtocol BUSES[] = {obd::TP_CAN_11BIT, obd::TP_ISO_9141, obd::TP_KWP2000, obd::TP_J1850};
    const obd::TransportProtocol bus = BUSES[(control >> 3) & 3];
    static const uint8_t TYPES[] = {0x02, 0x04, 0x06, 0x0D, 0x0F, 0x0A, 0x02, 0x04};
    const unsigned decoder = control & 7;
    const uint8_t type = TYPES[decoder];

    Bytes answer;
    if (control & 0x20) {
        const bool legacy = bus != obd::TP_CAN_11BIT;
        const size_t frame = (control & 0x40) ? 6 : 5; // payload bytes after the signature
        if (legacy) {
            for (size_t i = 1; i < size; i += frame) {
                answer.push_back(0x49);
                answer.push_back(type);
                for (size_t j = i; j < i + frame && j < size; ++j)
                    answer.push_back(data[j]);
            }
        } else {
            answer = {0x49, type};
            answer.insert(answer.end(), data + 1, data + size);
        }
    } else {
        answer.assign(data + 1, data + size);
    }

    auto ecu = std::make_shared<obd::test::FakeEcu>(0x7E8);
    ecu->setTransportProtocol(bus);
    try {
        switch (type) {
        case 0x02: {
            Open<obd::VehicleIdentificationNumber> query;
            query.feed(ecu, answer);
            check(query.vehicleIdentificationNumber(ecu).size() <= 20);
            break;
        }
        case 0x0D: {
            Open<obd::EngineSerialNumber> query;
            query.feed(ecu, answer);
            check(query.engineSerialNumber(ecu).size() <= 20);
            break;
        }
        case 0x0F: {
            Open<obd::Erotan> query;
            query.feed(ecu, answer);
            check(query.erotan(ecu).size() <= 20);
            break;
        }
        case 0x04: {
            Open<obd::CalibrationIds> query;
            query.feed(ecu, answer);
            size_t total = 0;
            for (const std::string& id : query.calibrationIds(ecu)) {
                check(id.size() <= 16);
                total += id.size();
            }
            check(total <= answer.size());
            break;
        }
        case 0x06: {
            Open<obd::CalibrationVerificationNumbers> query;
            const bool decoded = query.feed(ecu, answer);
            if (decoded) {
                for (const std::string& number : query.verificationNumbers(ecu))
                    check(number.size() <= 8);
            }
            break;
        }
        case 0x0A: {
            Open<obd::EcuName> query;
            if (query.feed(ecu, answer)) {
                check(query.ecuAcronym(*ecu).size() <= 4);
                check(query.description(*ecu).size() <= 20);
                query.fullDescription(*ecu);
            }
            break;
        }
        }
    } catch (...) {
        __builtin_trap();
    }
    return 0;
}
