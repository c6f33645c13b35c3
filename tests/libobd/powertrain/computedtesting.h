#pragma once

// Helpers of the computed-parameter tests: an ECU and a scripted proxy with
// answers per request, a virtual clock, and the class-wide samples emptied
// before every test.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fakeecu.h"
#include "fakeobdproxy.h"
#include "obd/framework/powertrainparameter.h"
#include "obd/powertrain/fuelconsumptionfactory.h"
#include "virtualclock.h"

namespace obd::test {

using Bytes = std::vector<uint8_t>;

class ComputedFixture : public ::testing::Test {
protected:
    void SetUp() override { ResetComputedParameters(); }
    void TearDown() override { ResetComputedParameters(); }

    // An ECU known to the proxy, supporting the given service 01 PIDs.
    std::shared_ptr<FakeEcu> addEcu(EcuId id, std::initializer_list<uint8_t> pids,
                                    TransportProtocol transport = TP_CAN_11BIT)
    {
        auto ecu = std::make_shared<FakeEcu>(id);
        ecu->addSupported(OBD_MODE_CURRENT_DATA, pids).setTransportProtocol(transport);
        proxy->addEcu(ecu);
        return ecu;
    }
    // Scripts one ECU's answer (service byte included) to a request.
    void answer(const Bytes& request, EcuId id, const Bytes& reply) { proxy->script(request, {{id, reply}}); }
    // How often the request was sent.
    int sent(const Bytes& request) const
    {
        int n = 0;
        for (const auto& exchange : proxy->exchanges())
            n += exchange.request == request ? 1 : 0;
        return n;
    }
    static std::string text(PowertrainParameter& parameter, const IEcu& ecu, UnitSystem unitSystem)
    {
        const auto values = parameter.values(ecu, unitSystem);
        return values.size() == 1 ? values[0]->textualValue() : "<" + std::to_string(values.size()) + " values>";
    }

    ScopedVirtualClock time{100000};
    std::shared_ptr<FakeObdProxy> proxy = std::make_shared<FakeObdProxy>();
};

} // namespace obd::test
