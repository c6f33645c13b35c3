#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "obd/ecus/iecu.h"
#include "obd/framework/obdparameter.h"

namespace obd {

// Service 04: clears the trouble codes and the freeze-frame data; keeps per
// ECU whether it acknowledged. An ECU that refuses (7F 04 22 while the engine
// runs, for instance) gets no entry.
class ClearTroubleCodes : public ObdParameter {
public:
    ClearTroubleCodes() = default;
    ~ClearTroubleCodes() override = default;

    std::vector<uint8_t> getRequestData() const override;
    // Whether the ECU acknowledged; false, with an error line, when it did not.
    bool isCleared(IEcu const& ecu) const;

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

private:
    std::map<EcuId, bool> mCleared;
};

} // namespace obd
