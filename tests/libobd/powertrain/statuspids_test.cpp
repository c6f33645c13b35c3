// Status and enumeration PIDs: fuel system, secondary air, OBD standard,
// auxiliary input, fuel type and emission requirements.
#include <gtest/gtest.h>

#include "logcapture.h"
#include "pidtesthelpers.h"

#include "obd/powertrain/auxiliaryinputstatus.h"
#include "obd/powertrain/emissionstandard.h"
#include "obd/powertrain/fuelsystem.h"
#include "obd/powertrain/fueltypeparameter.h"
#include "obd/powertrain/saestandard.h"
#include "obd/powertrain/secondaryairstatus.h"

using namespace obd;
using namespace obd::test;

namespace {

using Texts = std::vector<std::string>;

// One row of the decoding table. DecodeToTexts builds the PID with make, decodes payload into a
// fresh ECU and compares the return value, the displayed texts and the FATAL log lines with the
// remaining fields, so a new case needs only a new row.
struct StatusCase {
    const char* name;
    MakePid make;
    Bytes payload;
    // What Decode must return: the bytes the PID consumes, or -1 for a refused payload. It can be
    // less than the payload's length: the standard's {0xFF, 0x01} gives 1 because its second byte
    // is left over.
    int used;
    // The texts expected after the decode, in sensor order. A refusal does not imply an empty
    // list: {0x01, 0x06} for the fuel system returns -1, yet system A's "Open loop (0)" is shown
    // beside "NA" for B.
    Texts texts;
    const char* fatal; // the FATAL line the decode writes, or nullptr
};

// For the fuel system the number in brackets is the position of the set bit: 0x02 is bit 1, 0x10
// is bit 4, 0x80 is bit 7. Unknown codes are treated differently by each PID: the OBD standard and
// the emission requirements accept them and show a fallback text, the fuel type returns -1 without
// a log line, and the secondary air status returns -1 with a FATAL line.
const StatusCase CASES[] = {
    // Fuel system: one bit per status; 00 is "no such fuel system", not a fault.
    {"fuel system A closed loop, no B", Make<FuelSystem>(), {0x02, 0x00}, 2, {"Closed loop (1)", "NA"}, nullptr},
    {"fuel systems A and B", Make<FuelSystem>(), {0x02, 0x04}, 2, {"Closed loop (1)", "Open loop (2)"}, nullptr},
    {"fuel system closed loop with fault", Make<FuelSystem>(), {0x10, 0x00}, 2, {"Closed loop (4)", "NA"}, nullptr},
    {"fuel system bit 7", Make<FuelSystem>(), {0x80, 0x01}, 2, {"Open loop (7)", "Open loop (0)"}, nullptr},
    {"no fuel system reported", Make<FuelSystem>(), {0x00, 0x00}, 2, {"NA", "NA"}, nullptr},
    {"only fuel system B", Make<FuelSystem>(), {0x00, 0x08}, 2, {"NA", "Open loop (3)"}, nullptr},
    {"fuel system two bits in A", Make<FuelSystem>(), {0x03, 0x00}, -1, {"NA", "NA"}, "Invalid bit set: int value 3"},
    {"fuel system two bits in B",
     Make<FuelSystem>(),
     {0x01, 0x06},
     -1,
     {"Open loop (0)", "NA"},
     "Invalid bit set: int value 6"},
    {"fuel system short", Make<FuelSystem>(), {0x02}, -1, {}, nullptr},
    // Secondary air.
    {"air 00", Make<SecondaryAirStatus>(), {0x00}, 1, {"Upstream of first catalytic converter"}, nullptr},
    {"air upstream", Make<SecondaryAirStatus>(), {0x01}, 1, {"Upstream of first catalytic converter"}, nullptr},
    {"air downstream",
     Make<SecondaryAirStatus>(),
     {0x02},
     1,
     {"Downstream of first catalytic converter inlet"},
     nullptr},
    {"air off", Make<SecondaryAirStatus>(), {0x04}, 1, {"Atmosphere / off"}, nullptr},
    {"air pump", Make<SecondaryAirStatus>(), {0x08}, 1, {"Pump commanded on for diagnostics"}, nullptr},
    {"air reserved bit", Make<SecondaryAirStatus>(), {0x10}, -1, {}, "Invalid bit set: int value 16"},
    {"air two bits", Make<SecondaryAirStatus>(), {0x03}, -1, {}, "Invalid bit set: int value 3"},
    {"air empty", Make<SecondaryAirStatus>(), {}, -1, {}, nullptr},
    // OBD standard.
    {"standard EOBD", Make<SaeStandard>(), {0x06}, 1, {"EOBD"}, nullptr},
    {"standard last", Make<SaeStandard>(), {0x34}, 1, {"MC JOBD-II (Motorcycle, Japan OBD-II)"}, nullptr},
    {"standard reserved row", Make<SaeStandard>(), {0x16}, 1, {"SAE/ISO reserved"}, nullptr},
    {"standard unknown", Make<SaeStandard>(), {0x35}, 1, {"Invalid OBD standard"}, nullptr},
    {"standard FF", Make<SaeStandard>(), {0xFF, 0x01}, 1, {"Invalid OBD standard"}, nullptr},
    {"standard empty", Make<SaeStandard>(), {}, -1, {}, nullptr},
    // Auxiliary input.
    {"take-off active", Make<AuxiliaryInputStatus>(), {0x01}, 1, {"Power Take Off: Active"}, nullptr},
    {"take-off not active", Make<AuxiliaryInputStatus>(), {0x00}, 1, {"Power Take Off: Not active"}, nullptr},
    {"take-off other bits ignored", Make<AuxiliaryInputStatus>(), {0xFE}, 1, {"Power Take Off: Not active"}, nullptr},
    // Fuel type.
    {"diesel", Make<FuelTypeParameter>(), {0x04}, 1, {"Diesel"}, nullptr},
    {"not available", Make<FuelTypeParameter>(), {0x00}, 1, {"Not available"}, nullptr},
    {"regeneration", Make<FuelTypeParameter>(), {0x16}, 1, {"Hybrid; Regeneration mode"}, nullptr},
    {"bi-fuel diesel", Make<FuelTypeParameter>(), {0x17}, 1, {"Bi-fuel; Diesel"}, nullptr},
    {"reserved fuel type", Make<FuelTypeParameter>(), {0x18}, -1, {}, nullptr},
    // Emission requirements.
    {"euro IV", Make<EmissionStandard>(), {0x0E}, 1, {"EURO IV B1 - Heavy Duty Vehicles (EURO IV) B1"}, nullptr},
    {"euro VI", Make<EmissionStandard>(), {0x11}, 1, {"EURO VI - Heavy Duty Vehicles (Euro VI)"}, nullptr},
    {"below the known codes", Make<EmissionStandard>(), {0x0D}, 1, {"ISO/SAE reserved"}, nullptr},
    {"above the known codes", Make<EmissionStandard>(), {0x12}, 1, {"ISO/SAE reserved"}, nullptr},
};

TEST(StatusPids, DecodeToTexts)
{
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        // Created anew for each row and before the decode, so that the check at the end of the
        // loop sees this row's log lines and no earlier ones.
        LogCapture log;
        // A new ECU per row keeps a value decoded by one row from showing in the next; the refused
        // rows that expect no texts depend on it.
        auto ecu = std::make_shared<FakeEcu>();
        auto pid = c.make(*ecu, OBD_MODE_CURRENT_DATA, 0);
        EXPECT_EQ(Decode(*pid, ecu, c.payload), c.used);
        EXPECT_EQ(TextsOf(pid->values(*ecu, UNIT_SYSTEM_METRIC)), c.texts);
        // Status texts have nothing to convert, so both unit systems must give the same list.
        EXPECT_EQ(TextsOf(pid->values(*ecu, UNIT_SYSTEM_IMPERIAL)), c.texts);
        // A null fatal becomes an empty list, so those rows also prove that nothing was logged at
        // FATAL level. Otherwise exactly one line must have been written.
        const Texts fatal = c.fatal ? Texts{c.fatal} : Texts{};
        EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_FATAL), fatal);
    }
}

TEST(StatusPids, DescriptionsAreTextualWithoutUnits)
{
    struct Description {
        MakePid make;
        uint8_t pid;
        const char* description;
        // One caption per sensor; the length of this list is also the number of sensors the PID
        // must describe.
        Texts captions;
    };
    const Description descriptions[] = {
        {Make<FuelSystem>(), 0x03, "Fuel system status", {"Fuel system A", "Fuel system B"}},
        {Make<SecondaryAirStatus>(), 0x12, "Commanded Secondary Air Status", {"Commanded Secondary Air Status"}},
        {Make<SaeStandard>(),
         0x1C,
         "OBD requirements to which vehicle or engine is certified",
         {"OBD requirements to which vehicle or engine is certified"}},
        {Make<AuxiliaryInputStatus>(), 0x1E, "Auxiliary Input Status", {"Auxiliary Input Status"}},
        {Make<FuelTypeParameter>(), 0x51, "Fuel type being utilized", {"Fuel type being utilized"}},
        {Make<EmissionStandard>(),
         0x5F,
         "Emission requirements to which vehicle is designed",
         {"Emission requirements to which vehicle is designed"}},
    };
    // No answer is ever decoded into this ECU, which is what lets the check at the end of each
    // pass expect no values.
    auto ecu = std::make_shared<FakeEcu>();
    for (const auto& d : descriptions) {
        SCOPED_TRACE(d.description);
        auto pid = d.make(*ecu, OBD_MODE_FREEZE_FRAME, 1);
        EXPECT_EQ(pid->pid(), d.pid);
        EXPECT_EQ(pid->description(), d.description);
        // The request is mode, PID and frame number. For the fuel system in freeze frame 1 that is
        // 02 03 01.
        EXPECT_EQ(pid->getRequestData(), (Bytes{0x02, d.pid, 0x01}));
        const auto infos = pid->sensorInfo(*ecu);
        // Must stop the test on a mismatch, because the loop below indexes captions by the size of
        // infos.
        ASSERT_EQ(infos.size(), d.captions.size());
        for (std::size_t i = 0; i < infos.size(); ++i) {
            // A sensor's uid is the PID times ten plus its index: 0x03 gives 30 and 31, 0x5F (95)
            // gives 950.
            EXPECT_EQ(infos[i]->uid(), d.pid * 10 + static_cast<int>(i));
            EXPECT_EQ(infos[i]->description(), d.captions[i]);
            EXPECT_FALSE(infos[i]->isNumeric());
            EXPECT_EQ(infos[i]->unit(UNIT_SYSTEM_METRIC), UNIT_NONE);
        }
        // Nothing shown for an ECU that has not answered.
        EXPECT_TRUE(pid->values(*ecu, UNIT_SYSTEM_METRIC).empty());
    }
}

// Checks the typed getters, which return codes where values() returns texts, and the default each
// one gives for an ECU without a decoded answer.
TEST(StatusPids, GettersAndTheirDefaults)
{
    auto ecu = std::make_shared<FakeEcu>(0x7E8);
    // Nothing is decoded for this second ECU. Values are kept per ECU, so it must still give the
    // defaults after the first one has answered.
    FakeEcu silent(0x7E9);

    FuelSystem fuel(*ecu, OBD_MODE_CURRENT_DATA, 0);
    Decode(fuel, ecu, {0x02, 0x04});
    EXPECT_EQ(fuel.status(*ecu, 0), 1u);
    EXPECT_EQ(fuel.status(*ecu, 1), 2u);
    // The default 8 lies just past the highest bit number, 7, so it cannot be confused with a real
    // status; statusText turns it into "NA".
    EXPECT_EQ(fuel.status(silent, 0), 8u);
    EXPECT_EQ(UidsOf(fuel.values(*ecu, UNIT_SYSTEM_METRIC)), (std::vector<int>{30, 31}));
    EXPECT_EQ(FuelSystem::statusText(8), "NA");
    EXPECT_EQ(FuelSystem::statusText(-1), "NA");

    SecondaryAirStatus air(*ecu, OBD_MODE_CURRENT_DATA, 0);
    // The default here is 4, whose text is "Reserved", not "NA".
    EXPECT_EQ(air.status(silent), 4);
    EXPECT_EQ(SecondaryAirStatus::statusText(4), "Reserved");
    EXPECT_EQ(SecondaryAirStatus::statusText(5), "NA");

    SaeStandard standard(*ecu, OBD_MODE_CURRENT_DATA, 0);
    Decode(standard, ecu, {0xFF});
    // An unknown code is stored as 0, not as the 0xFF received. That is also the default for a
    // silent ECU, so the getter alone cannot tell the two apart.
    EXPECT_EQ(standard.standard(*ecu), 0u);
    Decode(standard, ecu, {0x06});
    EXPECT_EQ(standard.standard(*ecu), 6u);
    EXPECT_EQ(standard.standard(silent), 0u);
    EXPECT_EQ(ObdStandardToString(0), "Invalid OBD standard");
    // 22 is the 0x16 that the table above expects as "SAE/ISO reserved", so code 16 must give that
    // text too.
    EXPECT_EQ(ObdStandardToString(16), ObdStandardToString(22));

    AuxiliaryInputStatus aux(*ecu, OBD_MODE_CURRENT_DATA, 0);
    // The status runs opposite to the payload bit: 0 means active and 1 not active, so the default
    // 1 reads as not active. Payload 0x01 therefore gives status 0 below.
    EXPECT_EQ(aux.status(silent), 1);
    Decode(aux, ecu, {0x01});
    EXPECT_EQ(aux.status(*ecu), 0);

    // A refused fuel type keeps the earlier one.
    FuelTypeParameter type(*ecu, OBD_MODE_CURRENT_DATA, 0);
    Decode(type, ecu, {0x04});
    // 0x30 is refused before anything is stored, so both the getter and the text still give the 4,
    // "Diesel", decoded just before.
    EXPECT_EQ(Decode(type, ecu, {0x30}), -1);
    EXPECT_EQ(type.fuelType(*ecu), 4);
    // The default 0 is the same code an ECU sends for "Not available".
    EXPECT_EQ(type.fuelType(silent), 0);
    EXPECT_EQ(TextsOf(type.values(*ecu, UNIT_SYSTEM_METRIC)), Texts{"Diesel"});

    EmissionStandard emission(*ecu, OBD_MODE_CURRENT_DATA, 0);
    Decode(emission, ecu, {0x10});
    EXPECT_EQ(emission.standard(*ecu), 16);
    EXPECT_EQ(EmissionStandard::standardText(16), "EURO C - Heavy Duty Vehicles (EURO EEV) C");
    // The default 0 is outside the codes 0x0E to 0x11 that have a text of their own in the table
    // above.
    EXPECT_EQ(emission.standard(silent), 0);
}

} // namespace
