#pragma once

#include <memory>
#include <set>
#include <vector>

#include "obd/ecus/iecu.h"

namespace obd {

// A live-data parameter that also remembers which ECUs' answers it decoded,
// so that "the ECU did not answer" can be told from a decoded "nothing".
template <typename P>
class AnswerProbe : public P {
public:
    using P::P;

    bool answered(const IEcu& ecu) const { return m_answered.count(ecu.id()) > 0; }

protected:
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override
    {
        m_answered.erase(ecu->id());
        const bool decoded = P::fromBytes(ecu, answer);
        if (decoded) {
            m_answered.insert(ecu->id());
        }
        return decoded;
    }

private:
    std::set<EcuId> m_answered;
};

} // namespace obd
