#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

#include "fakeobdproxy.h"
#include "obd/ecus/ecu.h"

namespace obd::test {

// The answer bytes to a supported-id request: the header (signature and any
// further bytes) and the bitmap with a bit for each of the ids (block + 1 to
// block + 32).
inline std::vector<uint8_t> Bitmap(std::vector<uint8_t> header, int block, std::initializer_list<int> ids)
{
    uint32_t word = 0;
    for (int id : ids) {
        const int offset = id - block;
        if (offset >= 1 && offset <= 32) {
            word |= 1u << (32 - offset);
        }
    }
    header.push_back(static_cast<uint8_t>(word >> 24));
    header.push_back(static_cast<uint8_t>(word >> 16));
    header.push_back(static_cast<uint8_t>(word >> 8));
    header.push_back(static_cast<uint8_t>(word));
    return header;
}

// Service 01 answer for the block of ids after `block`.
inline std::vector<uint8_t> Pids(int block, std::initializer_list<int> ids)
{
    return Bitmap({0x41, static_cast<uint8_t>(block)}, block, ids);
}

// The answers of a service 01 walk that lists `pids` (any blocks): one
// answer per block up to the last listed id, each with the next block's bit
// while a later block lists something.
inline std::map<int, std::vector<uint8_t>> Walk(std::initializer_list<int> pids)
{
    int last = 0;
    for (int pid : pids) {
        last = std::max(last, pid);
    }
    std::map<int, std::vector<uint8_t>> answers;
    for (int block = 0; block <= 0xE0; block += 0x20) {
        std::vector<int> ids;
        for (int pid : pids) {
            if (pid > block && pid <= block + 0x20) {
                ids.push_back(pid);
            }
        }
        if (last > block + 0x20) {
            ids.push_back(block + 0x20);
        }
        uint32_t word = 0;
        for (int id : ids) {
            word |= 1u << (32 - (id - block));
        }
        answers[block] = {0x41,
                          static_cast<uint8_t>(block),
                          static_cast<uint8_t>(word >> 24),
                          static_cast<uint8_t>(word >> 16),
                          static_cast<uint8_t>(word >> 8),
                          static_cast<uint8_t>(word)};
        if (last <= block + 0x20) {
            break;
        }
    }
    return answers;
}

// An ECU on a scripted proxy. The proxy knows the ECU through a non-owning
// pointer, so the two do not keep each other alive after the test.
struct EcuOnFakeProxy {
    explicit EcuOnFakeProxy(EcuId id = 0x7E8, TransportProtocol protocol = TP_CAN_11BIT)
        : proxy(std::make_shared<FakeObdProxy>())
        , ecu(std::make_shared<Ecu>(id, DP_OBD, protocol, "ISO 15765-4 (CAN 11/500)", proxy))
    {
        proxy->addEcu(std::shared_ptr<IEcu>(std::shared_ptr<IEcu>(), ecu.get()));
    }

    // The request bytes the ECU sent, in order.
    std::vector<std::vector<uint8_t>> requests() const
    {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& exchange : proxy->exchanges()) {
            out.push_back(exchange.request);
        }
        return out;
    }

    std::shared_ptr<FakeObdProxy> proxy;
    std::shared_ptr<Ecu> ecu;
};

} // namespace obd::test
