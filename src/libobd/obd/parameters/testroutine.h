#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "obd/ecus/iecu.h"
#include "obd/framework/obdparameter.h"
#include "obd/link/datalinkprotocol.h"
#include "obd/obdexport.h"

namespace obd {

// One service 08 request: asks the ECUs to run or enable the on-board test
// routine of one test id and keeps each ECU's outcome.
class OBD_EXPORT TestRoutine : public ObdParameter {
public:
    enum Result : int { ACKNOWLEDGED = 0, FAILED = 1, UNKNOWN = 2 };

    TestRoutine(uint8_t testId, TransportProtocol protocol);

    std::vector<uint8_t> getRequestData() const override;
    // The ECU's outcome; failed when no outcome is stored but an ECU refused
    // the request, unknown (logged) otherwise.
    Result result(const IEcu& ecu) const;
    // The first data byte of a legacy answer that reported a refusal; 0 when
    // no such answer was seen.
    uint8_t refusalCode(const IEcu& ecu) const;

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

private:
    bool parseFromCanBus(unsigned id, const std::vector<uint8_t>& answer);
    bool parseFromNonCanBus(unsigned id, const std::vector<uint8_t>& answer);

    uint8_t m_testId;
    TransportProtocol m_protocol;
    std::map<unsigned, int> m_results;
    std::map<unsigned, uint8_t> m_refusals;
};

} // namespace obd
