#pragma once

// Pieces shared by the computed parameters: a timed sample, the decoder
// access for member PIDs, the combined request on CAN and the fuel-consumption
// description and unit conversion.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "obd/framework/powertrainparameter.h"
#include "obd/link/transactionresult.h"
#include "obd/scheduling/iobdproxy.h"

namespace obd {

// One input value stamped with the tick at which it arrived.
struct TimedSample {
    uint32_t time = 0;
    double value = 0.0;
};

// Linear interpolation (or extrapolation) of two samples to tick t; all time
// differences are unsigned 32-bit, so a wrapped tick counts correctly.
double InterpolateSample(const TimedSample& newest, const TimedSample& older, uint32_t t);

// Makes the newest sample of an input the older one and stores {time, value}
// as the newest.
void ShiftSample(TimedSample& newest, TimedSample& older, uint32_t time, double value);

// The lambda of a consumption estimate at tick t: interpolated from its two
// samples when their ticks differ, else 1.0 (no lambda source, or too few
// samples yet).
double LambdaAt(const TimedSample& newest, const TimedSample& older, uint32_t t);

// The vehicle speed of a consumption estimate at tick t: a newest speed below
// 2 km/h says the vehicle stands and is taken as it is, rather than a value
// interpolated from before it stopped (a tiny divisor, a huge consumption);
// otherwise interpolated.
double SpeedAt(const TimedSample& newest, const TimedSample& older, uint32_t t);

// Appends a computed consumption to the history (a negative one as 0), then
// drops the oldest value when the history holds more than `limit`.
void AddToHistory(std::vector<double>& history, double value, std::size_t limit);

// Drops the oldest samples while the newest tick `time` lies more than
// `windowMs` after them (unsigned 32-bit differences).
template <typename Sample>
void DropSamplesBefore(std::vector<std::shared_ptr<Sample>>& samples, uint32_t time, uint32_t windowMs)
{
    while (!samples.empty() && time - samples.front()->time > windowMs)
        samples.erase(samples.begin());
}

// Arithmetic mean of one field of the samples; 0 when there are none.
template <typename Sample>
double MeanOf(const std::vector<std::shared_ptr<Sample>>& samples, double Sample::*field)
{
    if (samples.empty())
        return 0.0;
    double sum = 0.0;
    for (const auto& sample : samples)
        sum += (*sample).*field;
    return sum / static_cast<double>(samples.size());
}

// Calls the decoder of another parameter, which the base keeps protected.
class PayloadAccess : public PowertrainParameter {
public:
    static int decode(PowertrainParameter& parameter, const std::shared_ptr<IEcu>& ecu,
                      const std::vector<uint8_t>& payload)
    {
        return (parameter.*&PayloadAccess::fromPayload)(ecu, payload);
    }
};

// Sends the parameter's own request with the given time-out and feeds every
// answer through its checks, as ObdParameter::update does; success when at
// least one ECU's answer was accepted.
TransactionResult RunCombinedRequest(ObdParameter& parameter, const std::shared_ptr<IObdProxy>& proxy,
                                     unsigned timeoutMs);

// Whether this connection's requests for several PIDs at once are answered
// in full. Many adapters (ELM327 clones) answer them "NO DATA", some ECUs
// answer only the first PID: once the PIDs, asked one by one, were answered
// where the combined request was not, every computed parameter asks them one
// by one until the next connection (ResetComputedParameters allows them again).
bool CombinedRequestsTaken();
void RefuseCombinedRequests();
void AllowCombinedRequests();

// The combined request of a computed parameter on CAN, with its fall-back:
// when it fails or `partial` says an ECU answered only some of the PIDs
// (which gives that ECU no value), `oneByOne` asks the members singly, as on
// the other buses; after the combined request was refused it runs alone.
TransactionResult RunCombinedOrOneByOne(ObdParameter& parameter, const std::shared_ptr<IObdProxy>& proxy,
                                        unsigned timeoutMs, const bool& partial,
                                        const std::function<TransactionResult()>& oneByOne);

// Decodes a combined answer: each PID byte followed by that PID's data, in
// any order. `members` are tried in order for each PID byte. Returns the data
// bytes used, or -1 when a PID byte matches no member or its data is short.
// `complete`, when given, tells whether every member had its data.
int DecodeCombined(const std::vector<PowertrainParameter*>& members, const std::shared_ptr<IEcu>& ecu,
                   const std::vector<uint8_t>& payload, bool* complete = nullptr);

// The fromBytes of a combined answer: drops the service byte (0x41) and hands
// the rest to the parameter's own fromPayload; false when nothing follows the
// service byte or the rest does not decode.
bool DecodeCombinedAnswer(PowertrainParameter& parameter, const std::shared_ptr<IEcu>& ecu,
                          const std::vector<uint8_t>& answer);

// True when the ECU talks CAN (11 or 29-bit identifiers).
bool IsCanEcu(const IEcu& ecu);

// The one description of the fuel-consumption parameters (l/100 km, MPG).
std::shared_ptr<SensorInfo> MakeFuelConsumptionInfo();
// l/100 km to US miles per gallon; values below 1 l/100 km read 0.
double ConvertConsumption(double litresPer100Km, UnitSystem unitSystem);
// Arithmetic mean; 0 for an empty list.
double Mean(const std::vector<double>& values);

} // namespace obd
