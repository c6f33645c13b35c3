// Feeds service 06 answers to the monitor test results query and reads every
// item in both unit systems.
// Input: byte 0 picks the bus (bit 0: CAN when clear, a legacy bus when set)
// and the framing (bit 1 set: the rest is the whole answer; clear: the answer
// is 46, the monitor id and the rest, so that the signature passes); byte 1 is
// the monitor id asked for. Nothing may throw, a CAN answer gives at most one
// group of at most (length - 1) / 9 records, a legacy answer at most one group
// per 7 bytes, and every item's status is 0, 1 or 2.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fakeecu.h"
#include "obd/parameters/monitortestresult.h"

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool legacy = (data[0] & 1) != 0;
    const bool raw = (data[0] & 2) != 0;
    const uint8_t mid = data[1];
    std::vector<uint8_t> answer;
    if (!raw) {
        answer = {0x46, mid};
    }
    answer.insert(answer.end(), data + 2, data + size);

    auto ecu = std::make_shared<obd::test::FakeEcu>(legacy ? 0x10 : 0x7E8);
    ecu->setTransportProtocol(legacy ? obd::TP_ISO_9141 : obd::TP_CAN_11BIT);
    obd::MonitorTestResult query(mid);
    const bool accepted = query.setResponseData(ecu, answer);
    const auto groups = query.getItems(*ecu);
    if (!legacy) {
        check(groups.size() <= 1);
    } else {
        check(groups.size() <= answer.size() / 7);
        check(accepted || groups.empty());
    }
    for (const auto& group : groups) {
        for (obd::UnitSystem system : {obd::UNIT_SYSTEM_METRIC, obd::UNIT_SYSTEM_IMPERIAL}) {
            const auto items = group->items(system);
            if (!legacy) {
                check(items.size() <= (answer.size() - 1) / 9);
                check(group->id() == mid);
            } else {
                check(items.size() == 1);
                check(group->id() < 0x80);
            }
            for (const auto& item : items) {
                check(item->status() >= 0 && item->status() <= 2);
                check(!legacy || item->status() != 2);
                volatile size_t length =
                    item->description().size() + item->value().size() + item->minimum().size() + item->maximum().size();
                (void)length;
                (void)item->unit();
            }
        }
    }
    return 0;
}
