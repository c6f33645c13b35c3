#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakeecu.h"
#include "obd/framework/numericsensorvalue.h"
#include "obd/framework/powertrainparameter.h"

namespace obd::test {

using Bytes = std::vector<uint8_t>;
using Values = std::vector<std::shared_ptr<SensorValue>>;
using MakePid = std::function<std::shared_ptr<PowertrainParameter>(const IEcu&, ObdMode, uint8_t)>;

// Makes a live-data class the way the parameter factory does.
template <typename P>
MakePid Make()
{
    return [](const IEcu& ecu, ObdMode mode, uint8_t frame) { return std::make_shared<P>(ecu, mode, frame); };
}

// Runs the protected payload decoder of any live-data parameter, as the
// request cycle does after stripping the answer's header.
class PayloadDecoder : public PowertrainParameter {
public:
    static int decode(PowertrainParameter& parameter, const std::shared_ptr<IEcu>& ecu, const Bytes& payload)
    {
        return (parameter.*(&PayloadDecoder::fromPayload))(ecu, payload);
    }
};

inline int Decode(PowertrainParameter& parameter, const std::shared_ptr<FakeEcu>& ecu, const Bytes& payload)
{
    return PayloadDecoder::decode(parameter, ecu, payload);
}

// The number of a numeric value; NaN for a textual one.
inline double NumberOf(const std::shared_ptr<SensorValue>& value)
{
    auto numeric = std::dynamic_pointer_cast<NumericSensorValue>(value);
    return numeric ? numeric->numericValue() : std::nan("");
}

inline std::vector<std::string> TextsOf(const Values& values)
{
    std::vector<std::string> texts;
    for (const auto& value : values) {
        texts.push_back(value->textualValue());
    }
    return texts;
}

inline std::vector<int> UidsOf(const Values& values)
{
    std::vector<int> uids;
    for (const auto& value : values) {
        uids.push_back(value->uid());
    }
    return uids;
}

} // namespace obd::test
