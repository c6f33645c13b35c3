/*
 * Checks the three trouble code lists and the clear command, first with raw answers given to
 * setResponseData() and then with update() against a scripted proxy. A CAN answer has the response
 * byte, a count and two bytes per code; on the older buses the response byte opens each frame of
 * three pairs, with no count and perhaps a checksum. One code can have several database records,
 * so Records() adds the make. An accepted answer without codes and a missing answer both give an
 * empty list; hasAnswer() tells them apart.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakeecu.h"
#include "fakeobdproxy.h"
#include "logcapture.h"
#include "obd/parameters/cleartroublecodes.h"
#include "obd/parameters/dtcparameter.h"

using namespace obd;
using namespace obd::test;

namespace {

using Bytes = std::vector<uint8_t>;
using Texts = std::vector<std::string>;

// "code/make" of every record, in list order.
Texts Records(const std::vector<std::shared_ptr<DtcDataModel>>& records)
{
    Texts texts;
    for (const auto& record : records) {
        texts.push_back(record->code + "/" + record->manufacturer);
    }
    return texts;
}

// The legacy frames of the codes, three pairs a frame, 00 00 filling the
// last, each frame followed by a checksum byte when asked.
Bytes LegacyFrames(const Bytes& pairs, bool checksum)
{
    Bytes padded = pairs;
    // The test for empty makes a list without codes come out as one frame of zeros, because 0 % 6
    // is already 0. The single pair 01 33 gets four zero bytes.
    while (padded.empty() || padded.size() % 6 != 0) {
        padded.push_back(0x00);
    }
    Bytes answer;
    for (std::size_t i = 0; i < padded.size(); i += 6) {
        answer.push_back(0x43);
        answer.insert(answer.end(), padded.begin() + static_cast<long>(i), padded.begin() + static_cast<long>(i + 6));
        if (checksum) {
            answer.push_back(0x5C);
        }
    }
    return answer;
}

// The pair 01 33 gives P0133: the top two bits choose the letter, 00 for P, and the other bits
// give the digits.
const Texts P0133{"P0133/Generic"};
// A code listed as generic and for two makes: one record each, generic first.
const Texts P0171{"P0171/Generic", "P0171/Audi", "P0171/Buick"};

Texts Concat(std::initializer_list<Texts> parts)
{
    Texts all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(DtcParameter, RequestsSignaturesAndTimeouts)
{
    ConfirmedTroubleCodes confirmed;
    PendingTroubleCodes pending;
    PermanentTroubleCodes permanent;
    ClearTroubleCodes clear;
    EXPECT_EQ(confirmed.getRequestData(), Bytes{0x03});
    EXPECT_EQ(pending.getRequestData(), Bytes{0x07});
    EXPECT_EQ(permanent.getRequestData(), Bytes{0x0A});
    EXPECT_EQ(clear.getRequestData(), Bytes{0x04});
    // The list type is spelled out because the four addresses have different types, from which no
    // common element type can be deduced.
    for (const ObdParameter* query :
         std::initializer_list<const ObdParameter*>{&confirmed, &pending, &permanent, &clear}) {
        EXPECT_EQ(query->timeout(), 1500u);
    }
    // Each list accepts only its own answer.
    auto ecu = std::make_shared<FakeEcu>(0x7E8);
    LogCapture log;
    // An answer opens with the service plus 0x40, so 0x03 is answered by 0x43, and the 0x00 after
    // it is a count of no codes.
    EXPECT_TRUE(confirmed.setResponseData(ecu, {0x43, 0x00}));
    EXPECT_TRUE(pending.setResponseData(ecu, {0x47, 0x00}));
    EXPECT_TRUE(permanent.setResponseData(ecu, {0x4A, 0x00}));
    ConfirmedTroubleCodes other;
    // Well formed for the pending list, with one pair, so the wrong first byte is what gets it
    // refused.
    EXPECT_FALSE(other.setResponseData(ecu, {0x47, 0x01, 0x01, 0x33}));
    EXPECT_FALSE(other.hasAnswer(*ecu));
    EXPECT_TRUE(other.getTroubleCodes(*ecu).empty());
}

TEST(DtcParameter, DecodesCanAndLegacyAnswers)
{
    struct Case {
        const char* what;
        TransportProtocol protocol;
        Bytes answer;
        bool accepted;
        Texts records;
        const char* error; // the error line, or nullptr for none
    };
    // A CAN count of 3 needs 2 + 3 * 2 = 8 bytes, so 6 are refused, while bytes past the counted
    // pairs are ignored. C3 FF gives U03FF, as the top bits 11 stand for U. Older answers must
    // divide into frames of 7 bytes, or 8 with checksum, each opening with 0x43: 9 bytes fit
    // neither, and a second frame opening with 0x44 spoils the whole answer, first frame included.
    const Case cases[] = {
        {"CAN, no codes", TP_CAN_11BIT, {0x43, 0x00}, true, {}, nullptr},
        {"CAN, filler pair within the count", TP_CAN_11BIT, {0x43, 0x02, 0x01, 0x33, 0x00, 0x00}, true, P0133, nullptr},
        {"CAN, count beyond the bytes",
         TP_CAN_11BIT,
         {0x43, 0x03, 0x01, 0x33, 0x02, 0x20},
         false,
         {},
         "Invalid length: 6"},
        {"CAN, bytes after the counted pairs",
         TP_CAN_11BIT,
         {0x43, 0x01, 0x01, 0x33, 0x04, 0x20},
         true,
         P0133,
         nullptr},
        {"CAN, only the response byte", TP_CAN_11BIT, {0x43}, false, {}, nullptr},
        {"CAN 29-bit, one code with three records",
         TP_CAN_29BIT,
         {0x43, 0x02, 0x01, 0x71, 0x01, 0x33},
         true,
         Concat({P0171, P0133}),
         nullptr},
        {"CAN, a code the database lacks", TP_CAN_11BIT, {0x43, 0x01, 0xC3, 0xFF}, true, {"U03FF/Generic"}, nullptr},
        {"ISO 9141, one frame",
         TP_ISO_9141,
         {0x43, 0x01, 0x33, 0x02, 0x20, 0x00, 0x00},
         true,
         {"P0133/Generic", "P0220/Generic"},
         nullptr},
        {"KWP, one frame with checksum", TP_KWP2000, LegacyFrames({0x01, 0x33}, true), true, P0133, nullptr},
        {"J1850, two frames", TP_J1850, LegacyFrames({0x01, 0x33, 0x00, 0x00, 0x01, 0x71, 0x07, 0x15}, false), true,
         Concat({P0133, P0171, {"P0715/Generic"}}), nullptr},
        {"KWP, two frames with checksums", TP_KWP2000,
         LegacyFrames({0x01, 0x71, 0x01, 0x33, 0x00, 0x00, 0x07, 0x15}, true), true,
         Concat({P0171, P0133, {"P0715/Generic"}}), nullptr},
        {"legacy, no codes", TP_ISO_9141, LegacyFrames({}, false), true, {}, nullptr},
        {"legacy, six bytes", TP_ISO_9141, {0x43, 0x01, 0x33, 0x00, 0x00, 0x00}, false, {}, "Invalid length: 6"},
        {"legacy, nine bytes",
         TP_KWP2000,
         {0x43, 0x01, 0x33, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         false,
         {},
         "Invalid data received"},
        {"legacy, second frame without the signature",
         TP_ISO_9141,
         {0x43, 0x01, 0x33, 0x00, 0x00, 0x00, 0x00, 0x44, 0x01, 0x71, 0x00, 0x00, 0x00, 0x00},
         false,
         {},
         "Invalid data received"},
        // Read as a CAN count, 07 would drop the first code.
        {"legacy frames carry no count byte",
         TP_ISO_9141,
         {0x43, 0x07, 0x15, 0x01, 0x33, 0x00, 0x00},
         true,
         {"P0715/Generic", "P0133/Generic"},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ecu = std::make_shared<FakeEcu>(0x7E8);
        ecu->setTransportProtocol(c.protocol);
        ConfirmedTroubleCodes query;
        LogCapture log;
        EXPECT_EQ(query.setResponseData(ecu, c.answer), c.accepted);
        // An accepted answer with no codes counts as an answer, so this follows the accepted flag
        // and not the number of records.
        EXPECT_EQ(query.hasAnswer(*ecu), c.accepted);
        EXPECT_EQ(Records(query.getTroubleCodes(*ecu)), c.records);
        EXPECT_EQ(log.texts(2), c.error ? Texts{c.error} : Texts{});
    }
}

TEST(DtcParameter, RecordsComeFromTheDatabase)
{
    auto ecu = std::make_shared<FakeEcu>(0x7E8);
    PendingTroubleCodes query;
    ASSERT_TRUE(query.setResponseData(ecu, {0x47, 0x01, 0x01, 0x33}));
    const auto records = query.getTroubleCodes(*ecu);
    // Ends the test here if the size is wrong, because the next lines index the first record.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->code, "P0133");
    EXPECT_EQ(records[0]->description, "O2 Sensor Circuit Slow Response Bank 1 Sensor 1");
    EXPECT_EQ(records[0]->system, "Powertrain");
}

TEST(DtcParameter, EachDecodeReplacesOnlyThatEcusList)
{
    auto engine = std::make_shared<FakeEcu>(0x7E8);
    auto gearbox = std::make_shared<FakeEcu>(0x7E9);
    ConfirmedTroubleCodes query;
    LogCapture log;
    ASSERT_TRUE(query.setResponseData(engine, {0x43, 0x01, 0x01, 0x33}));
    ASSERT_TRUE(query.setResponseData(gearbox, {0x43, 0x01, 0x07, 0x15}));
    ASSERT_TRUE(query.setResponseData(engine, {0x43, 0x01, 0x02, 0x20}));
    EXPECT_EQ(Records(query.getTroubleCodes(*engine)), Texts{"P0220/Generic"});
    EXPECT_EQ(Records(query.getTroubleCodes(*gearbox)), Texts{"P0715/Generic"});

    // A rejected answer leaves the ECU unread, not "without codes".
    EXPECT_FALSE(query.setResponseData(engine, {0x43, 0x02, 0x01, 0x33}));
    // The refused answer counts two codes but holds one, 4 bytes instead of 6. The earlier P0220
    // must not survive it, or stale codes would pass for current ones.
    EXPECT_TRUE(query.getTroubleCodes(*engine).empty());
    EXPECT_FALSE(query.hasAnswer(*engine));
    EXPECT_TRUE(query.hasAnswer(*gearbox));
}

TEST(DtcParameter, UpdateThroughTheProxy)
{
    auto proxy = std::make_shared<FakeObdProxy>();
    auto engine = std::make_shared<FakeEcu>(0x7E8);
    auto gearbox = std::make_shared<FakeEcu>(0x7E9);
    proxy->addEcu(engine);
    proxy->addEcu(gearbox);
    // A refusal is 0x7F, the service asked for and a reason code. Here the engine answers and the
    // gearbox refuses, and one good answer is enough for TR_SUCCESS.
    proxy->script({0x0A}, {{0x7E8, {0x4A, 0x01, 0x01, 0x33}}, {0x7E9, {0x7F, 0x0A, 0x12}}});
    proxy->script({0x07}, {{0x7E8, {0x7F, 0x07, 0x11}}});
    LogCapture log;

    PermanentTroubleCodes permanent;
    EXPECT_EQ(permanent.update(proxy), TR_SUCCESS);
    EXPECT_EQ(Records(permanent.getTroubleCodes(*engine)), P0133);
    EXPECT_FALSE(permanent.hasAnswer(*gearbox));

    PendingTroubleCodes pending;
    EXPECT_EQ(pending.update(proxy), TR_FAILURE);
    // With no good answer at all update() fails, and nack() gives the third byte of the refusal.
    EXPECT_EQ(pending.nack(), 0x11);
    EXPECT_FALSE(pending.hasAnswer(*engine));

    ConfirmedTroubleCodes confirmed;
    // No answer is scripted for 0x03, which shows as a timeout and not as a failure.
    EXPECT_EQ(confirmed.update(proxy), TR_TIMEOUT);
    EXPECT_FALSE(confirmed.hasAnswer(*engine));
}

TEST(ClearTroubleCodes, AcknowledgedPerEcu)
{
    auto proxy = std::make_shared<FakeObdProxy>();
    auto engine = std::make_shared<FakeEcu>(0x7E8);
    auto gearbox = std::make_shared<FakeEcu>(0x7E9);
    proxy->addEcu(engine);
    proxy->addEcu(gearbox);
    LogCapture log;

    ClearTroubleCodes fresh;
    EXPECT_FALSE(fresh.isCleared(*engine));
    // 0x7E8 is 2024 in decimal. Asking about an ECU without an entry is logged as an error as well
    // as answered with false.
    EXPECT_EQ(log.texts(2), Texts{"invalid ECU id 2024"});

    // The engine refuses while it runs; the gearbox clears.
    proxy->script({0x04}, {{0x7E8, {0x7F, 0x04, 0x22}}, {0x7E9, {0x44}}});
    ClearTroubleCodes clear;
    EXPECT_EQ(clear.update(proxy), TR_SUCCESS);
    // The refusal code is kept beside the overall success, so a caller has to ask isCleared() for
    // each ECU.
    EXPECT_EQ(clear.nack(), 0x22);
    EXPECT_TRUE(clear.isCleared(*gearbox));
    log.clear();
    EXPECT_FALSE(clear.isCleared(*engine));
    EXPECT_EQ(log.texts(2), Texts{"invalid ECU id 2024"});

    proxy->script({0x04}, {{0x7E8, {0x7F, 0x04, 0x22}}});
    // A new object, because the one above already holds the gearbox's acknowledgement. This time
    // the only scripted answer is a refusal, so update() fails.
    ClearTroubleCodes refused;
    EXPECT_EQ(refused.update(proxy), TR_FAILURE);
    EXPECT_FALSE(refused.isCleared(*gearbox));
}

} // namespace
