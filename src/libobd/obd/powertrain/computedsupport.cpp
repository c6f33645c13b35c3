/*
 * Supplies computed parameters with sample arithmetic, combined requests and unit conversion. A
 * combined request goes out through RunCombinedRequest(), and its answer is split by PID in
 * DecodeCombined(), which passes each part to the member that owns it. One flag shared by all
 * callers remembers that combined requests were refused; while it is set, RunCombinedOrOneByOne()
 * goes straight to single requests.
 */
#include "obd/powertrain/computedsupport.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>

#include "common/tracelogger.h"
#include "obd/powertrain/ecuaccess.h"
#include "obd/powertrain/imperialfactor.h"
#include "obd/powertrain/makesensorinfo.h"

namespace obd {

// The two samples must have different ticks, or the span is 0, and t must not lie before the older
// one, or the unsigned offset becomes huge. With older {1000, 10}, newest {1200, 20} and t = 1100
// the result is 10 / 200 * 100 + 10 = 15.
double InterpolateSample(const TimedSample& newest, const TimedSample& older, uint32_t t)
{
    const double span = static_cast<double>(newest.time - older.time);
    const double offset = static_cast<double>(t - older.time);
    return (newest.value - older.value) / span * offset + older.value;
}

void ShiftSample(TimedSample& newest, TimedSample& older, uint32_t time, double value)
{
    // Must come first, since the next line overwrites the newest sample.
    older = newest;
    newest = {time, value};
}

double LambdaAt(const TimedSample& newest, const TimedSample& older, uint32_t t)
{
    // The unsigned difference is above 0 for any two different ticks, which keeps a zero span away
    // from the interpolation.
    return newest.time - older.time > 0 ? InterpolateSample(newest, older, t) : 1.0;
}

double SpeedAt(const TimedSample& newest, const TimedSample& older, uint32_t t)
{
    return newest.value < 2 ? newest.value : InterpolateSample(newest, older, t);
}

void AddToHistory(std::vector<double>& history, double value, std::size_t limit)
{
    history.push_back(value < 0 ? 0.0 : value);
    // Removes at most one value per call, which is enough to hold the limit because one value is
    // added per call.
    if (history.size() > limit)
        history.erase(history.begin());
}

TransactionResult RunCombinedRequest(ObdParameter& parameter, const std::shared_ptr<IObdProxy>& proxy,
                                     unsigned timeoutMs)
{
    std::map<unsigned, std::vector<uint8_t>> responses;
    return parameter.decodeAnswers(proxy, proxy->execute(parameter.getRequestData(), responses, timeoutMs), responses);
}

namespace {
// Atomic, so it can be read and changed from several threads without a lock.
std::atomic<bool> combinedRefused{false};
} // namespace

bool CombinedRequestsTaken()
{
    return !combinedRefused.load();
}

void RefuseCombinedRequests()
{
    // exchange() returns the old state, so the message is logged once per refusal and not for each
    // caller that repeats it.
    if (!combinedRefused.exchange(true))
        LOG_INFO << "Requests for several PIDs are not answered in full: PIDs are asked one by one";
}

void AllowCombinedRequests()
{
    combinedRefused = false;
}

// partial is a reference on purpose: it is set while the combined answer is being decoded, so a
// copy taken at the call would still hold the old state.
TransactionResult RunCombinedOrOneByOne(ObdParameter& parameter, const std::shared_ptr<IObdProxy>& proxy,
                                        unsigned timeoutMs, const bool& partial,
                                        const std::function<TransactionResult()>& oneByOne)
{
    if (!CombinedRequestsTaken())
        return oneByOne();
    const TransactionResult combined = RunCombinedRequest(parameter, proxy, timeoutMs);
    if (combined == TR_SUCCESS && !partial)
        return TR_SUCCESS;
    const TransactionResult single = oneByOne();
    // Kept only when the PIDs themselves answer: a car that answers nothing
    // says nothing about combined requests.
    if (single == TR_SUCCESS)
        RefuseCombinedRequests();
    // A combined success with a partial answer still means that some ECU was decoded, so it counts
    // even when the single requests fail.
    return combined == TR_SUCCESS ? TR_SUCCESS : single;
}

// Each round reads one PID byte and lets its member consume the data behind it. If the first
// member uses 2 bytes and the second 1, position runs 0, 3, 5 and the total is 3. On -1, complete
// is left unwritten, and members decoded before the failure keep their new values.
int DecodeCombined(const std::vector<PowertrainParameter*>& members, const std::shared_ptr<IEcu>& ecu,
                   const std::vector<uint8_t>& payload, bool* complete)
{
    std::size_t position = 0;
    int total = 0;
    std::vector<bool> decoded(members.size(), false);
    while (position < payload.size()) {
        const uint8_t pid = payload[position];
        PowertrainParameter* member = nullptr;
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (static_cast<uint8_t>(members[i]->pid()) == pid) {
                member = members[i];
                decoded[i] = true;
                break;
            }
        }
        if (!member)
            return -1;
        // The member gets everything up to the end of the payload, including later PIDs, so its
        // return value is what marks where the next PID byte starts.
        const std::vector<uint8_t> rest(payload.begin() + static_cast<std::ptrdiff_t>(position + 1), payload.end());
        const int used = rest.empty() ? -1 : PayloadAccess::decode(*member, ecu, rest);
        // Without this test a -1 would move position by 0 and the loop would never end.
        if (used < 1)
            return -1;
        position += 1 + static_cast<std::size_t>(used);
        total += used;
    }
    if (complete)
        *complete = std::find(decoded.begin(), decoded.end(), false) == decoded.end();
    return total;
}

bool DecodeCombinedAnswer(PowertrainParameter& parameter, const std::shared_ptr<IEcu>& ecu,
                          const std::vector<uint8_t>& answer)
{
    if (answer.size() < 2)
        return false;
    return PayloadAccess::decode(parameter, ecu, std::vector<uint8_t>(answer.begin() + 1, answer.end())) >= 0;
}

bool IsCanEcu(const IEcu& ecu)
{
    const TransportProtocol protocol = const_cast<IEcu&>(ecu).transportProtocol();
    return protocol == TP_CAN_11BIT || protocol == TP_CAN_29BIT;
}

std::shared_ptr<SensorInfo> MakeFuelConsumptionInfo()
{
    return MakeSensorInfo(Pid2Uid(ParameterIdentifier::PID_FUEL_CONSUMPTION), "Fuel consumption", true,
                          {UNIT_LITRE_PER_100KM, 0, 500}, {UNIT_MPG, 0, 500});
}

double ConvertConsumption(double litresPer100Km, UnitSystem unitSystem)
{
    if (unitSystem != UNIT_SYSTEM_IMPERIAL)
        return litresPer100Km;
    // The cast cuts off the fraction, so 0.9 counts as 0 and the division below never meets a zero
    // divisor.
    if (static_cast<int>(litresPer100Km) == 0)
        return 0.0;
    return ImperialFactor::L100KM_TO_MPG / litresPer100Km;
}

double Mean(const std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return sum / static_cast<double>(values.size());
}

} // namespace obd
