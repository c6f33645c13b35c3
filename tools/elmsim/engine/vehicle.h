#pragma once

// The simulated car: its control units answer OBD requests (services 01 to
// 0A) from the scenario's data. Knows nothing of the adapter or of framing
// beyond how the older buses split a long answer into frames.

#include <cstddef>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "scenario.h"

namespace elmsim {

struct EcuAnswer {
    size_t ecu = 0;              // index into the scenario's ECU list
    std::vector<Bytes> messages; // one message on CAN; frames of at most 7 bytes on the older buses
};

class Vehicle {
public:
    explicit Vehicle(std::vector<EcuModel> ecus);

    // The answers to one request. `can` selects the CAN forms of the
    // answers; `addressed` says which ECUs hear the request.
    std::vector<EcuAnswer> request(const Bytes& request, bool can,
                                   const std::function<bool(const EcuModel&)>& addressed);

    const std::vector<EcuModel>& ecus() const { return m_ecus; }
    std::vector<EcuModel>& ecus() { return m_ecus; }

private:
    // Each returns false when the ECU stays silent.
    bool service01(size_t index, const Bytes& req, bool can, std::vector<Bytes>& out);
    bool service02(size_t index, const Bytes& req, bool can, std::vector<Bytes>& out);
    bool codes(size_t index, uint8_t sid, const std::vector<std::string>& list, bool can, std::vector<Bytes>& out);
    bool service04(size_t index, std::vector<Bytes>& out);
    bool service05(size_t index, const Bytes& req, bool can, std::vector<Bytes>& out);
    bool service06(size_t index, const Bytes& req, bool can, std::vector<Bytes>& out);
    bool service08(size_t index, const Bytes& req, bool can, std::vector<Bytes>& out);
    bool service09(size_t index, const Bytes& req, bool can, std::vector<Bytes>& out);

    // Data bytes of one service 01 PID (bitmaps and PID 01 computed); false when unsupported.
    bool pidData(size_t index, uint8_t pid, Bytes& data);
    std::vector<uint8_t> supportedPids(const EcuModel& ecu) const;

    std::vector<EcuModel> m_ecus;
    std::map<std::tuple<size_t, uint8_t, uint8_t>, uint64_t> m_requestCounts; // (ecu, service, pid) -> times asked
};

// The 4-byte bitmap of the ids block+1 .. block+32 that `ids` holds.
Bytes SupportBitmap(const std::vector<uint8_t>& ids, uint8_t block);

} // namespace elmsim
