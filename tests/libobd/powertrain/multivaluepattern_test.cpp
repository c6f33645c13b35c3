// The behaviour every PID with a support byte shares: length check, one record
// per ECU, only the flagged sub-values in `values`, the last payload wins.

#include <functional>

#include "fakeobdproxy.h"
#include "obd/powertrain/auxiliaryio.h"
#include "obd/powertrain/boostpressurecontrol.h"
#include "obd/powertrain/chargeaircoolertemperature.h"
#include "obd/powertrain/dieselintakeairflow.h"
#include "obd/powertrain/dieselparticulatefilterbank1.h"
#include "obd/powertrain/dieselparticulatefilterbank2.h"
#include "obd/powertrain/dieselparticulatefiltertemperature.h"
#include "obd/powertrain/egr.h"
#include "obd/powertrain/enginecoolanttemperature2.h"
#include "obd/powertrain/engineruntime2.h"
#include "obd/powertrain/exhaustgasrecirculationtemperature.h"
#include "obd/powertrain/exhaustgastemperaturebank1.h"
#include "obd/powertrain/exhaustgastemperaturebank2.h"
#include "obd/powertrain/exhaustpressure.h"
#include "obd/powertrain/fuelpressurecontrolsystem.h"
#include "obd/powertrain/injectionpressurecontrolsystem.h"
#include "obd/powertrain/intakeairtemperature2.h"
#include "obd/powertrain/massairflow.h"
#include "obd/powertrain/throttlecontrolposition.h"
#include "obd/powertrain/turbochargeratemperature.h"
#include "obd/powertrain/turbochargerbtemperature.h"
#include "obd/powertrain/turbochargercompressorinletpressure.h"
#include "obd/powertrain/turbochargerrpm.h"
#include "obd/powertrain/variablegeometryturbocontrol.h"
#include "obd/powertrain/wastegatecontrol.h"
#include "pidtesting.h"

using namespace obd;
using namespace obd::test;

namespace {

// A PID object whose decoder the test can call, whatever its class.
class Harness {
public:
    // The factories hand out unique_ptr<Harness>, so the destructor must be virtual to destroy the
    // typed PID object inside.
    virtual ~Harness() = default;
    virtual PowertrainParameter& pid() = 0;
    virtual int decode(const std::shared_ptr<IEcu>& ecu, const Bytes& payload) = 0;
};

template <typename Pid>
class HarnessOf : public Harness {
public:
    explicit HarnessOf(const IEcu& ecu, ObdMode mode, uint8_t frame)
        : m_pid(ecu, mode, frame)
    {
    }
    PowertrainParameter& pid() override { return m_pid; }
    // `fromPayload` is called on the typed Decoder member; the PowertrainParameter reference from
    // `pid` no longer carries that type.
    int decode(const std::shared_ptr<IEcu>& ecu, const Bytes& payload) override
    {
        return m_pid.fromPayload(ecu, payload);
    }

private:
    Decoder<Pid> m_pid;
};

// One row per PID. In each row the number of set bits in allBits equals subValues, and the support
// byte counts towards length. Length need not follow the number of sub-values: 0x65 packs five of
// them into one data byte.
struct MultiValuePid {
    const char* description;
    uint8_t pid;
    std::size_t length; // payload bytes, support byte included
    std::size_t subValues;
    uint8_t allBits; // the support byte naming every sub-value
    std::function<std::unique_ptr<Harness>(const IEcu&, ObdMode, uint8_t)> make;
};

// The class is fixed here, inside the lambda, and hidden from the table by std::function. That is
// what lets rows for different PID classes share one vector. The lambda captures nothing, so it
// can be kept and called at any time.
template <typename Pid>
MultiValuePid Entry(const char* description, uint8_t pid, std::size_t length, std::size_t subValues, uint8_t allBits)
{
    return {description, pid, length, subValues, allBits, [](const IEcu& ecu, ObdMode mode, uint8_t frame) {
                return std::unique_ptr<Harness>(new HarnessOf<Pid>(ecu, mode, frame));
            }};
}

// Built on the first call and then shared; the tests iterate it by const reference. A new PID with
// a support byte needs a row here to be covered by the tests that loop over the table.
const std::vector<MultiValuePid>& AllMultiValuePids()
{
    static const std::vector<MultiValuePid> pids = {
        Entry<AuxiliaryIo>("Auxiliary Inputs / Outputs", 0x65, 2, 5, 0x1F),
        Entry<MassAirFlow>("Air Flow Rate from Mass Flow Sensor", 0x66, 5, 2, 0x03),
        Entry<EngineCoolantTemperature2>("Engine Coolant Temperature", 0x67, 3, 2, 0x03),
        Entry<IntakeAirTemperature2>("Intake Air Temperature", 0x68, 7, 6, 0x3F),
        Entry<Egr>("EGR", 0x69, 7, 6, 0x3F),
        Entry<DieselIntakeAirFlow>("Diesel Intake Air Flow", 0x6A, 5, 4, 0x0F),
        Entry<ExhaustGasRecirculationTemperature>("Exhaust Gas Recirculation Temperature", 0x6B, 5, 4, 0x0F),
        Entry<ThrottleControlPosition>("Throttle", 0x6C, 5, 4, 0x0F),
        Entry<FuelPressureControlSystem>("Fuel Pressure Control", 0x6D, 11, 6, 0x3F),
        Entry<InjectionPressureControlSystem>("Injection Pressure Control", 0x6E, 9, 4, 0x0F),
        Entry<TurbochargerCompressorInletPressure>("Turbocharger Compressor Inlet Pressure", 0x6F, 3, 2, 0x03),
        Entry<BoostPressureControl>("Boost Pressure Control", 0x70, 10, 6, 0x3F),
        Entry<VariableGeometryTurboControl>("Variable Geometry Turbo Control", 0x71, 6, 6, 0x3F),
        Entry<WastegateControl>("Wastegate Control", 0x72, 5, 4, 0x0F),
        Entry<ExhaustPressure>("Exhaust Pressure", 0x73, 5, 2, 0x03),
        Entry<TurbochargerRpm>("Turbocharger RPM", 0x74, 5, 2, 0x03),
        Entry<TurbochargerATemperature>("Turbocharger A Temperature", 0x75, 7, 4, 0x0F),
        Entry<TurbochargerBTemperature>("Turbocharger B Temperature", 0x76, 7, 4, 0x0F),
        Entry<ChargeAirCoolerTemperature>("Charge Air Cooler Temperature", 0x77, 5, 4, 0x0F),
        Entry<ExhaustGasTemperatureBank1>("Exhaust Gas Temperature Bank 1", 0x78, 9, 4, 0x0F),
        Entry<ExhaustGasTemperatureBank2>("Exhaust Gas Temperature Bank 2", 0x79, 9, 4, 0x0F),
        Entry<DieselParticulateFilterBank1>("Diesel Particulate Filter Bank 1", 0x7A, 7, 3, 0x07),
        Entry<DieselParticulateFilterBank2>("Diesel Particulate Filter Bank 2", 0x7B, 7, 3, 0x07),
        Entry<DieselParticulateFilterTemperature>("Diesel Particulate Filter Temperature", 0x7C, 9, 4, 0x0F),
        Entry<EngineRuntime2>("Engine Run Time", 0x7F, 13, 3, 0x07),
    };
    return pids;
}

// Every data byte is 0x42, and length must be at least 1, since the support byte is written to
// index 0. The short-payload test passes length - 1, which works because the shortest entry, 0x65,
// has length 2.
Bytes Payload(std::size_t length, uint8_t supportByte)
{
    Bytes payload(length, 0x42);
    payload[0] = supportByte;
    return payload;
}

std::vector<int> Uids(const std::vector<std::shared_ptr<SensorValue>>& values)
{
    std::vector<int> uids;
    for (const auto& value : values)
        uids.push_back(value->uid());
    return uids;
}

// Expected uids are the PID times ten plus the index: 0x65 is 101, so its five run from 1010 to
// 1014. With at most six sub-values, the ranges of neighbouring PIDs cannot overlap.
std::vector<int> UidRange(uint8_t pid, std::size_t count)
{
    std::vector<int> uids;
    for (std::size_t i = 0; i < count; ++i)
        uids.push_back(pid * 10 + static_cast<int>(i));
    return uids;
}

TEST(MultiValuePids, IdentityRequestsAndDescriptions)
{
    auto ecu = MakeEcu();
    for (const MultiValuePid& entry : AllMultiValuePids()) {
        SCOPED_TRACE(entry.description);
        auto live = entry.make(*ecu, OBD_MODE_CURRENT_DATA, 0);
        EXPECT_EQ(live->pid().pid(), entry.pid);
        EXPECT_EQ(live->pid().description(), entry.description);
        EXPECT_EQ(live->pid().getRequestData(), (Bytes{0x01, entry.pid}));
        // In freeze frame mode the frame number, here 2, follows the PID in the request; live
        // requests have no such byte.
        auto frozen = entry.make(*ecu, OBD_MODE_FREEZE_FRAME, 2);
        EXPECT_EQ(frozen->pid().getRequestData(), (Bytes{0x02, entry.pid, 0x02}));

        const auto infos = live->pid().sensorInfo(*ecu);
        // Fatal because the loop below runs to infos.size() but indexes a range of subValues
        // entries. It also ends the test, so later table rows are not tried.
        ASSERT_EQ(infos.size(), entry.subValues);
        for (std::size_t i = 0; i < infos.size(); ++i)
            EXPECT_EQ(infos[i]->uid(), UidRange(entry.pid, entry.subValues)[i]);
    }
}

TEST(MultiValuePids, ShortPayloadIsRefusedAndCreatesNoRecord)
{
    auto ecu = MakeEcu();
    for (const MultiValuePid& entry : AllMultiValuePids()) {
        SCOPED_TRACE(entry.description);
        auto harness = entry.make(*ecu, OBD_MODE_CURRENT_DATA, 0);
        // All support bits are set, so the refusal comes from the length and not from missing
        // bits. The descriptions must remain complete although no record was made.
        EXPECT_EQ(harness->decode(ecu, Payload(entry.length - 1, entry.allBits)), -1);
        EXPECT_TRUE(harness->pid().values(*ecu, UNIT_SYSTEM_METRIC).empty());
        EXPECT_EQ(harness->pid().sensorInfo(*ecu).size(), entry.subValues);
        // A refused answer counts as not decoded on the way in from the adapter too.
        Bytes answer = {0x41, entry.pid};
        // What follows the service byte (0x01 + 0x40) and the echoed PID is one byte too short.
        const Bytes shortPayload = Payload(entry.length - 1, entry.allBits);
        answer.insert(answer.end(), shortPayload.begin(), shortPayload.end());
        EXPECT_FALSE(harness->pid().setResponseData(ecu, answer));
    }
}

TEST(MultiValuePids, SupportByteChoosesTheValuesAndTheLastPayloadWins)
{
    auto ecu = MakeEcu();
    for (const MultiValuePid& entry : AllMultiValuePids()) {
        SCOPED_TRACE(entry.description);
        auto harness = entry.make(*ecu, OBD_MODE_CURRENT_DATA, 0);
        PowertrainParameter& pid = harness->pid();

        // Every sub-value, from a payload longer than needed.
        EXPECT_EQ(harness->decode(ecu, Payload(entry.length + 3, entry.allBits)), static_cast<int>(entry.length));
        EXPECT_EQ(Uids(pid.values(*ecu, UNIT_SYSTEM_METRIC)), UidRange(entry.pid, entry.subValues));
        EXPECT_EQ(Uids(pid.values(*ecu, UNIT_SYSTEM_IMPERIAL)), UidRange(entry.pid, entry.subValues));

        // Fewer bits later: the missing sub-values disappear.
        EXPECT_EQ(harness->decode(ecu, Payload(entry.length, 0x01)), static_cast<int>(entry.length));
        // Bit 0 governs the first sub-value in every row, whose uid is the PID times ten.
        EXPECT_EQ(Uids(pid.values(*ecu, UNIT_SYSTEM_METRIC)), (std::vector<int>{entry.pid * 10}));

        // No bit (and the bits that govern nothing): the record stays, empty.
        const uint8_t unused = static_cast<uint8_t>(~entry.allBits);
        // For 0x6B the upper four bits are not spare: they select the wide scale, so 0xF0 would
        // yield four values. It is therefore given 0x00, as is 0x6F; the others get the complement
        // of allBits, such as 0xE0 for 0x65.
        const uint8_t noValues = entry.pid == 0x6F || entry.pid == 0x6B ? 0x00 : unused;
        EXPECT_EQ(harness->decode(ecu, Payload(entry.length, noValues)), static_cast<int>(entry.length));
        EXPECT_TRUE(pid.values(*ecu, UNIT_SYSTEM_METRIC).empty());
    }
}

TEST(MultiValuePids, EachEcuKeepsItsOwnRecord)
{
    auto engine = MakeEcu(0x7E8);
    auto gearbox = MakeEcu(0x7E9);
    auto silent = MakeEcu(0x7EA);
    for (const MultiValuePid& entry : AllMultiValuePids()) {
        SCOPED_TRACE(entry.description);
        // The object is made with the engine ECU but also decodes for the gearbox; records go by
        // the ECU passed to each call. The gearbox has only bit 0, so a shared record would shrink
        // the engine's list.
        auto harness = entry.make(*engine, OBD_MODE_CURRENT_DATA, 0);
        ASSERT_EQ(harness->decode(engine, Payload(entry.length, entry.allBits)), static_cast<int>(entry.length));
        ASSERT_EQ(harness->decode(gearbox, Payload(entry.length, 0x01)), static_cast<int>(entry.length));
        EXPECT_EQ(harness->pid().values(*engine, UNIT_SYSTEM_METRIC).size(), entry.subValues);
        EXPECT_EQ(Uids(harness->pid().values(*gearbox, UNIT_SYSTEM_METRIC)), (std::vector<int>{entry.pid * 10}));
        EXPECT_TRUE(harness->pid().values(*silent, UNIT_SYSTEM_METRIC).empty());
    }
}

TEST(MultiValuePids, FetchedThroughTheProxyInBothServices)
{
    auto ecu = MakeEcu(0x7E8);
    auto proxy = std::make_shared<FakeObdProxy>();
    proxy->addEcu(ecu);
    // After 0x41 and the PID come 11 payload bytes. 0x03 names the first two sub-values, both two
    // bytes wide and in steps of 10: 0x0064 gives 1000 and 0x0065 gives 1010.
    proxy->script({0x01, 0x6D}, {{0x7E8, {0x41, 0x6D, 0x03, 0x00, 0x64, 0x00, 0x65, 0, 0, 0, 0, 0, 0}}});
    // A freeze frame answer has the frame number between the PID and the payload, so the support
    // byte is 0x04, not 0x01. Bit 2 stands for the fuel temperature: 0x5A is 90 - 40 = 50.
    proxy->script({0x02, 0x6D, 0x01}, {{0x7E8, {0x42, 0x6D, 0x01, 0x04, 0, 0, 0, 0, 0x5A, 0, 0, 0, 0, 0}}});

    FuelPressureControlSystem live(*ecu, OBD_MODE_CURRENT_DATA, 0);
    ASSERT_EQ(live.update(proxy), TR_SUCCESS);
    EXPECT_DOUBLE_EQ(live.commandedFuelRailPressureA(*ecu, UNIT_SYSTEM_METRIC), 1000.0);
    EXPECT_DOUBLE_EQ(live.fuelRailPressureA(*ecu, UNIT_SYSTEM_METRIC), 1010.0);

    FuelPressureControlSystem frozen(*ecu, OBD_MODE_FREEZE_FRAME, 1);
    ASSERT_EQ(frozen.update(proxy), TR_SUCCESS);
    EXPECT_EQ(frozen.fuelTemperatureA(*ecu, UNIT_SYSTEM_METRIC), 50);
    EXPECT_DOUBLE_EQ(frozen.commandedFuelRailPressureA(*ecu, UNIT_SYSTEM_METRIC), 0.0);
}

} // namespace
