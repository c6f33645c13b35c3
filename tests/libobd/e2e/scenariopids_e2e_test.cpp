// The live-data PIDs read from the simulated cars as the library reads them:
// the connection manager connects through the simulated ELM327, then each
// parameter runs its request on the real device proxy, adapter driver and
// reply parser, and decodes the answers of the ECUs that it finds.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine.h"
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
#include "obd/powertrain/enginetorquedata.h"
#include "obd/powertrain/exhaustgasrecirculationtemperature.h"
#include "obd/powertrain/exhaustgastemperaturebank1.h"
#include "obd/powertrain/exhaustgastemperaturebank2.h"
#include "obd/powertrain/exhaustpressure.h"
#include "obd/powertrain/fuelpressurecontrolsystem.h"
#include "obd/powertrain/injectionpressurecontrolsystem.h"
#include "obd/powertrain/intakeairtemperature2.h"
#include "obd/powertrain/massairflow.h"
#include "obd/powertrain/noxcontrolareastatus.h"
#include "obd/powertrain/pmcontrolareastatus.h"
#include "obd/powertrain/throttlecontrolposition.h"
#include "obd/powertrain/throttleposition.h"
#include "obd/powertrain/timingadvance.h"
#include "obd/powertrain/turbochargeratemperature.h"
#include "obd/powertrain/turbochargerbtemperature.h"
#include "obd/powertrain/turbochargercompressorinletpressure.h"
#include "obd/powertrain/turbochargerrpm.h"
#include "obd/powertrain/vaporpressure.h"
#include "obd/powertrain/variablegeometryturbocontrol.h"
#include "obd/powertrain/vehiclespeed.h"
#include "obd/powertrain/warmups.h"
#include "obd/powertrain/wastegatecontrol.h"
#include "obd/scheduling/iobdproxy.h"
#include "obd/services/connectionmanager.h"
#include "scenario.h"
#include "transcriptconnection.h"
#include "virtualclock.h"

using namespace obd;

namespace {

using Texts = std::vector<std::string>;
using MakeParameter = std::function<std::shared_ptr<PowertrainParameter>(const IEcu&)>;

// One simulated car, connected in virtual time (see transcriptconnection.h).
class ScenarioCar {
public:
    // Only the engine is set up here, from the named scenario. Nothing talks to it until connect()
    // runs, so constructing a car does not show that the connection works.
    explicit ScenarioCar(const std::string& scenario)
        : m_engine(elmsim::Scenario::load(scenario))
    {
    }
    // Closes the connection while the manager, the connection, the engine and the clock all still
    // exist, because a destructor body runs before any member is destroyed. It also runs when a
    // failed ASSERT returns early from ReadAll, and after a connect() that returned false.
    ~ScenarioCar() { m_manager->closeConnection(); }

    // Must come before proxy() is used. The result is openConnection's own, and the caller has to
    // check it, since nothing here throws or records a failure.
    bool connect()
    {
        // The connection gets the clock of m_time, so the simulated link and the test share one
        // virtual time. The car keeps its own shared pointer besides the one handed to the
        // manager, so the connection lives at least as long as this member does.
        m_connection = std::make_shared<elmtest::TranscriptConnection>(m_engine, m_time.clock());
        return m_manager->openConnection(m_connection, DLP_AUTOMATIC, false);
    }
    std::shared_ptr<IObdProxy> proxy() { return m_manager->proxy(); }

private:
    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the virtual clock is in place before the engine and the manager exist, and goes
    // away only after the manager, the connection and the engine are gone.
    obd::test::ScopedVirtualClock m_time;
    elmsim::Engine m_engine;
    std::shared_ptr<elmtest::TranscriptConnection> m_connection;
    // On the heap: to the thread sanitizer's lock-order check, a mutex on
    // the stack of one test and another at the same address in the next are
    // one mutex (a std::mutex announces no end), and it would join their
    // orders into a cycle that no run can take.
    std::unique_ptr<ConnectionManager> m_manager = std::make_unique<ConnectionManager>();
};

// Returns a factory and not an object, because the rows of a test are written out before the car
// is connected, and a parameter needs an IEcu that is known only afterwards. ReadAll calls the
// factory once for each row. Pid must derive from PowertrainParameter for the returned pointer to
// convert.
template <typename Pid>
MakeParameter Live()
{
    return [](const IEcu& ecu) { return std::make_shared<Pid>(ecu, OBD_MODE_CURRENT_DATA, 0); };
}

// Same as Live(), but the parameter is built for the freeze frame mode. A stored value can so be
// checked against a different number than the live one, through the same class and the same
// decoding.
template <typename Pid>
MakeParameter Frozen()
{
    return [](const IEcu& ecu) { return std::make_shared<Pid>(ecu, OBD_MODE_FREEZE_FRAME, 0); };
}

// "uid=text" of every value.
Texts ValueTexts(PowertrainParameter& parameter, const IEcu& ecu, UnitSystem unitSystem)
{
    // The order is that of values() and nothing is sorted, so the expected lists must follow it.
    // With the uid in front, two values with equal text, such as 1140=10.2 and 1141=10.2, still
    // cannot be mistaken for each other.
    Texts texts;
    for (const auto& value : parameter.values(ecu, unitSystem))
        texts.push_back(std::to_string(value->uid()) + "=" + value->textualValue());
    return texts;
}

// One parameter to read from one ECU, and the texts expected from it. A non-empty imperial list
// replaces the metric one as a whole, so values without a unit must be repeated in it: boost
// control lists 1122=Closed loop in both.
struct ScenarioRow {
    const char* what;
    EcuId ecu;
    MakeParameter make;
    Texts metric;
    Texts imperial; // empty: the same as metric
};

// Connects one car and runs the rows in order over that single connection. It must return void,
// because the ASSERT macros leave the function with a plain return. A failed ASSERT therefore
// skips all later rows, while a failed EXPECT lets them go on.
void ReadAll(const std::string& scenario, const std::vector<ScenarioRow>& rows)
{
    ScenarioCar car(scenario);
    ASSERT_TRUE(car.connect());
    const std::shared_ptr<IObdProxy> proxy = car.proxy();
    for (const ScenarioRow& row : rows) {
        // Adds the row's name to each failure reported until the end of this loop pass. Without
        // it, all rows would fail at the same few source lines with no hint of which parameter was
        // meant.
        SCOPED_TRACE(row.what);
        const std::shared_ptr<IEcu> ecu = proxy->ecu(row.ecu);
        ASSERT_NE(ecu, nullptr);
        const std::shared_ptr<PowertrainParameter> parameter = row.make(*ecu);
        // The question is about current data for every row, so the freeze frame row also checks
        // that its PID is supported live.
        EXPECT_TRUE(ecu->isSupported(OBD_MODE_CURRENT_DATA, static_cast<uint8_t>(parameter->pid()), 0));
        // The request runs here, and values() is read only after it succeeds. One update serves
        // both unit systems below, so a difference between the two lists comes from conversion and
        // not from a second answer.
        ASSERT_EQ(parameter->update(proxy), TR_SUCCESS);
        // Compares the whole list, so a missing, extra or reordered value fails as well as a wrong
        // one. This also pins which optional values an ECU leaves out.
        EXPECT_EQ(ValueTexts(*parameter, *ecu, UNIT_SYSTEM_METRIC), row.metric);
        EXPECT_EQ(ValueTexts(*parameter, *ecu, UNIT_SYSTEM_IMPERIAL), row.imperial.empty() ? row.metric : row.imperial);
    }
}

// Covers two ECUs on one connection, the engine at 0x7E8 and the gearbox at 0x7E9, so an answer
// credited to the wrong ECU would show up as a wrong or missing value.
TEST(ScenarioPids, PetrolCar)
{
    // The imperial texts check both factor and rounding: a speed of 50 km/h is 31.07 mph and reads
    // 31, while a coolant temperature of 50 °C gives 50 × 1.8 + 32 = 122.
    ReadAll("petrol_can",
            {
                {"timing advance", 0x7E8, Live<TimingAdvance>(), {"140=6.0"}, {}},
                {"throttle of the gearbox", 0x7E9, Live<ThrottlePosition>(), {"170=20.0"}, {}},
                {"warm-ups", 0x7E8, Live<WarmUps>(), {"480=12"}, {}},
                {"vapour pressure", 0x7E8, Live<VaporPressure>(), {"500=-1.0"}, {"500=-0.004"}},
                {"speed in the freeze frame", 0x7E8, Frozen<VehicleSpeed>(), {"130=50"}, {"130=31"}},
                {"mass air flow", 0x7E8, Live<MassAirFlow>(), {"1020=12.50"}, {"1020=1.7"}},
                {"coolant", 0x7E8, Live<EngineCoolantTemperature2>(), {"1030=50"}, {"1030=122"}},
                {"intake air", 0x7E8, Live<IntakeAirTemperature2>(), {"1040=28"}, {"1040=82"}},
                {"throttle actuator", 0x7E8, Live<ThrottleControlPosition>(), {"1080=20.0", "1081=18.8"}, {}},
                // Thirteen payload bytes: a multi-frame answer.
                {"run time", 0x7E8, Live<EngineRuntime2>(), {"1270=86400", "1271=14400", "1272=0"}, {}},
                {"gearbox auxiliary I/O", 0x7E9, Live<AuxiliaryIo>(), {"1011=Gear/Drive", "1014=Gear 3"}, {}},
            });
}

// All rows ask the one ECU at 0x7E8. Most parameters here carry several values in one answer, so
// the test mainly pins which uids appear and in what order.
TEST(ScenarioPids, DieselCar)
{
    // AuxiliaryIo yields 1010 and 1013 here but 1011 and 1014 for the petrol car's gearbox, so the
    // uids depend on what the ECU reports. Pressures do not share one imperial unit: 98 kPa at the
    // compressor inlet becomes 28.9 inHg, while 125 kPa of boost becomes 18.13 psi. The decimals
    // differ by parameter too, so copy the exact text when adding a row.
    ReadAll(
        "diesel_can",
        {
            {"warm-ups", 0x7E8, Live<WarmUps>(), {"480=18"}, {}},
            {"torque data",
             0x7E8,
             Live<EngineTorqueData>(),
             {"1000=0.0", "1001=25.0", "1002=35.0", "1003=55.0", "1004=75.0"},
             {}},
            {"auxiliary I/O", 0x7E8, Live<AuxiliaryIo>(), {"1010=Off", "1013=Off"}, {}},
            {"EGR", 0x7E8, Live<Egr>(), {"1050=30.2", "1051=29.0", "1052=-3.1"}, {}},
            {"intake air flow", 0x7E8, Live<DieselIntakeAirFlow>(), {"1060=80.0", "1061=78.4"}, {}},
            {"EGR temperature", 0x7E8, Live<ExhaustGasRecirculationTemperature>(), {"1070=140"}, {"1070=284"}},
            {"fuel pressure control",
             0x7E8,
             Live<FuelPressureControlSystem>(),
             {"1090=60000", "1091=59000", "1092=45"},
             {"1090=8702.3", "1091=8557.2", "1092=113"}},
            {"injection pressure control",
             0x7E8,
             Live<InjectionPressureControlSystem>(),
             {"1100=40000", "1101=39700"},
             {"1100=5801.5", "1101=5758.0"}},
            {"compressor inlet pressure",
             0x7E8,
             Live<TurbochargerCompressorInletPressure>(),
             {"1110=98"},
             {"1110=28.9"}},
            {"boost control",
             0x7E8,
             Live<BoostPressureControl>(),
             {"1120=125.00", "1121=120.00", "1122=Closed loop"},
             {"1120=18.13", "1121=17.40", "1122=Closed loop"}},
            {"variable geometry turbo",
             0x7E8,
             Live<VariableGeometryTurboControl>(),
             {"1130=54.9", "1131=52.9", "1132=Closed loop"},
             {}},
            {"wastegate", 0x7E8, Live<WastegateControl>(), {"1140=10.2", "1141=10.2"}, {}},
            {"exhaust pressure", 0x7E8, Live<ExhaustPressure>(), {"1150=111.00"}, {"1150=16.099"}},
            {"turbocharger speed", 0x7E8, Live<TurbochargerRpm>(), {"1160=100000"}, {}},
            {"turbocharger A temperatures",
             0x7E8,
             Live<TurbochargerATemperature>(),
             {"1170=20", "1171=90", "1172=660", "1173=560"},
             {"1170=68", "1171=194", "1172=1220", "1173=1040"}},
            {"turbocharger B temperatures",
             0x7E8,
             Live<TurbochargerBTemperature>(),
             {"1180=20", "1181=80"},
             {"1180=68", "1181=176"}},
            {"charge air cooler", 0x7E8, Live<ChargeAirCoolerTemperature>(), {"1190=15"}, {"1190=59"}},
            {"exhaust gas bank 1",
             0x7E8,
             Live<ExhaustGasTemperatureBank1>(),
             {"1200=426.0", "1201=380.0", "1202=320.0", "1203=260.0"},
             {"1200=798.8", "1201=716.0", "1202=608.0", "1203=500.0"}},
            {"exhaust gas bank 2", 0x7E8, Live<ExhaustGasTemperatureBank2>(), {"1210=422.0"}, {"1210=791.6"}},
            {"particulate filter bank 1",
             0x7E8,
             Live<DieselParticulateFilterBank1>(),
             {"1220=2.00", "1221=2.50", "1222=0.50"},
             {"1220=0.290", "1221=0.363", "1222=0.073"}},
            {"particulate filter bank 2", 0x7E8, Live<DieselParticulateFilterBank2>(), {"1230=1.00"}, {"1230=0.145"}},
            {"particulate filter temperatures",
             0x7E8,
             Live<DieselParticulateFilterTemperature>(),
             {"1240=426.0", "1241=416.0"},
             {"1240=798.8", "1241=780.8"}},
            {"NOx control area", 0x7E8, Live<NOxControlAreaStatus>(), {"1250=Inside control area"}, {}},
            {"PM control area", 0x7E8, Live<PmControlAreaStatus>(), {"1260=Outside control area"}, {}},
            {"run time", 0x7E8, Live<EngineRuntime2>(), {"1270=345600", "1271=86400", "1272=0"}, {}},
        });
}

} // namespace
