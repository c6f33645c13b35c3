// The live-data PIDs read from the simulated car: the simulator's ELM327
// replies (headers on, spaces off) go through the reply parser and the
// PID classes' answer check and decoder, as the library reads them.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "auxiliaryio.h"
#include "engine.h"
#include "enginecoolanttemperature2.h"
#include "engineruntime2.h"
#include "fakeecu.h"
#include "intakeairtemperature2.h"
#include "massairflow.h"
#include "messageparser.h"
#include "scenario.h"
#include "throttlecontrolposition.h"
#include "throttleposition.h"
#include "timingadvance.h"
#include "vaporpressure.h"
#include "vehiclespeed.h"
#include "warmups.h"

using namespace obd;
using obd::test::FakeEcu;

namespace {

using Texts = std::vector<std::string>;

// The simulated adapter of one scenario, set up as the library sets it up.
class SimulatedCar {
public:
    explicit SimulatedCar(const std::string& scenario) : m_engine(elmsim::Scenario::load(scenario))
    {
        m_engine.transcript("ATE0\rATL0\rATS0\rATH1\rATTP6\r");
    }

    // The ECU the answers of `id` are fed for.
    std::shared_ptr<FakeEcu> ecu(EcuId id)
    {
        auto& ecu = m_ecus[id];
        if (!ecu)
            ecu = std::make_shared<FakeEcu>(id);
        return ecu;
    }

    // Sends the parameter's request and feeds every ECU's answer to it;
    // returns how many answers it accepted.
    int fetch(PowertrainParameter& parameter)
    {
        static const char digits[] = "0123456789ABCDEF";
        std::string command;
        for (uint8_t byte : parameter.getRequestData()) {
            command += digits[byte >> 4];
            command += digits[byte & 0x0F];
        }
        std::string reply = m_engine.transcript(command + "\r");
        const std::size_t prompt = reply.rfind('>');
        if (prompt != std::string::npos)
            reply.erase(prompt);
        std::map<unsigned, ByteVector> answers;
        if (!MessageParser::parseResponseMessage(TP_CAN_11BIT, ByteVector(reply.begin(), reply.end()), answers))
            return 0;
        int accepted = 0;
        for (const auto& [id, answer] : answers) {
            if (parameter.setResponseData(ecu(id), answer))
                ++accepted;
        }
        return accepted;
    }

private:
    elmsim::Engine m_engine;
    std::map<EcuId, std::shared_ptr<FakeEcu>> m_ecus;
};

// "uid=text" of every value.
Texts ValueTexts(PowertrainParameter& parameter, const IEcu& ecu, UnitSystem unitSystem)
{
    Texts texts;
    for (const auto& value : parameter.values(ecu, unitSystem))
        texts.push_back(std::to_string(value->uid()) + "=" + value->textualValue());
    return texts;
}

TEST(ScenarioPids, PetrolCarSingleValuePids)
{
    SimulatedCar car("petrol_can");
    const auto engine = car.ecu(0x7E8);

    TimingAdvance timing(*engine, OBD_MODE_CURRENT_DATA, 0);
    ASSERT_EQ(car.fetch(timing), 1);
    EXPECT_EQ(ValueTexts(timing, *engine, UNIT_SYSTEM_METRIC), (Texts{"140=6.0"}));

    ThrottlePosition throttle(*engine, OBD_MODE_CURRENT_DATA, 0);
    ASSERT_EQ(car.fetch(throttle), 2); // engine and gearbox
    EXPECT_EQ(ValueTexts(throttle, *car.ecu(0x7E9), UNIT_SYSTEM_METRIC), (Texts{"170=20.0"}));

    WarmUps warmUps(*engine, OBD_MODE_CURRENT_DATA, 0);
    ASSERT_EQ(car.fetch(warmUps), 1);
    EXPECT_EQ(ValueTexts(warmUps, *engine, UNIT_SYSTEM_METRIC), (Texts{"480=12"}));

    VaporPressure vapour(*engine, OBD_MODE_CURRENT_DATA, 0);
    ASSERT_EQ(car.fetch(vapour), 1);
    EXPECT_EQ(ValueTexts(vapour, *engine, UNIT_SYSTEM_METRIC), (Texts{"500=-1.0"}));
    EXPECT_EQ(ValueTexts(vapour, *engine, UNIT_SYSTEM_IMPERIAL), (Texts{"500=-0.004"}));

    VehicleSpeed speed(*engine, OBD_MODE_FREEZE_FRAME, 0);
    ASSERT_EQ(car.fetch(speed), 1);
    EXPECT_EQ(ValueTexts(speed, *engine, UNIT_SYSTEM_METRIC), (Texts{"130=50"}));
    EXPECT_EQ(ValueTexts(speed, *engine, UNIT_SYSTEM_IMPERIAL), (Texts{"130=31"}));
}

TEST(ScenarioPids, PetrolCarMultiValuePids)
{
    SimulatedCar car("petrol_can");
    const auto engine = car.ecu(0x7E8);
    const auto gearbox = car.ecu(0x7E9);

    MassAirFlow airFlow(*engine, OBD_MODE_CURRENT_DATA, 0);
    ASSERT_EQ(car.fetch(airFlow), 1);
    EXPECT_EQ(ValueTexts(airFlow, *engine, UNIT_SYSTEM_METRIC), (Texts{"1020=12.50"}));

    EngineCoolantTemperature2 coolant(*engine, OBD_MODE_CURRENT_DATA, 0);
    ASSERT_EQ(car.fetch(coolant), 1);
    EXPECT_EQ(ValueTexts(coolant, *engine, UNIT_SYSTEM_IMPERIAL), (Texts{"1030=122"}));

    IntakeAirTemperature2 intake(*engine, OBD_MODE_CURRENT_DATA, 0);
    ASSERT_EQ(car.fetch(intake), 1);
    EXPECT_EQ(ValueTexts(intake, *engine, UNIT_SYSTEM_METRIC), (Texts{"1040=28"}));

    ThrottleControlPosition throttle(*engine, OBD_MODE_CURRENT_DATA, 0);
    ASSERT_EQ(car.fetch(throttle), 1);
    EXPECT_EQ(ValueTexts(throttle, *engine, UNIT_SYSTEM_METRIC), (Texts{"1080=20.0", "1081=18.8"}));

    // Thirteen payload bytes: a multi-frame answer.
    EngineRuntime2 runtime(*engine, OBD_MODE_CURRENT_DATA, 0);
    ASSERT_EQ(car.fetch(runtime), 1);
    EXPECT_EQ(ValueTexts(runtime, *engine, UNIT_SYSTEM_METRIC), (Texts{"1270=86400", "1271=14400", "1272=0"}));

    AuxiliaryIo auxiliary(*gearbox, OBD_MODE_CURRENT_DATA, 0);
    ASSERT_EQ(car.fetch(auxiliary), 1);
    EXPECT_EQ(ValueTexts(auxiliary, *gearbox, UNIT_SYSTEM_METRIC), (Texts{"1011=Gear/Drive", "1014=Gear 3"}));
}

} // namespace
