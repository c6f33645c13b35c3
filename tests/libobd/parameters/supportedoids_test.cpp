/*
 * Tests the queries that ask an ECU which ids of a service it supports. The answer is a header,
 * whose length depends on service and protocol, followed by a four-byte bitmap that becomes a list
 * of positions from 1 to 32, kept per ECU. The tests cover the request and header of each service,
 * the decoding of the bits, refusal of answers that are too short, and replacement of an older
 * list. Some call setResponseData directly, while others send a scripted answer through the
 * proxy's update path.
 */
#include <gtest/gtest.h>

#include <memory>

#include "fakeecu.h"
#include "fakeobdproxy.h"
#include "logcapture.h"
#include "obd/parameters/supportedoids.h"

using namespace obd;
using obd::test::FakeEcu;
using obd::test::FakeObdProxy;
using obd::test::LogCapture;

namespace {

using Bytes = std::vector<uint8_t>;

// Exposes the protected parts of a bitmap query for the table below.
template <typename Base>
class Open : public Base {
public:
    using Base::Base;
    using Base::getSignature;
    using Base::headerLength;
};

TEST(SupportedOids, RequestSignatureHeaderAndTimeoutPerService)
{
    struct Case {
        const char* name;
        std::shared_ptr<SupportedOids> query;
        Bytes request;
        Bytes signature;
        std::size_t header;
        unsigned timeout;
    };
    // The signature can only be reached through the Open type the query was created as, so each
    // service in the table needs its own branch here. A type without one yields an empty
    // signature, which no row expects, so its case fails.
    auto signatureOf = [](const std::shared_ptr<SupportedOids>& q) -> Bytes {
        if (auto o = std::dynamic_pointer_cast<Open<Service01Oids>>(q))
            return o->getSignature();
        if (auto o = std::dynamic_pointer_cast<Open<Service02Oids>>(q))
            return o->getSignature();
        if (auto o = std::dynamic_pointer_cast<Open<Service05Oids>>(q))
            return o->getSignature();
        if (auto o = std::dynamic_pointer_cast<Open<Service06Oids>>(q))
            return o->getSignature();
        if (auto o = std::dynamic_pointer_cast<Open<Service08Oids>>(q))
            return o->getSignature();
        if (auto o = std::dynamic_pointer_cast<Open<Service09Oids>>(q))
            return o->getSignature();
        return {};
    };
    auto headerOf = [](const std::shared_ptr<SupportedOids>& q) -> std::size_t {
        if (auto o = std::dynamic_pointer_cast<Open<Service01Oids>>(q))
            return o->headerLength();
        if (auto o = std::dynamic_pointer_cast<Open<Service02Oids>>(q))
            return o->headerLength();
        if (auto o = std::dynamic_pointer_cast<Open<Service05Oids>>(q))
            return o->headerLength();
        if (auto o = std::dynamic_pointer_cast<Open<Service06Oids>>(q))
            return o->headerLength();
        if (auto o = std::dynamic_pointer_cast<Open<Service08Oids>>(q))
            return o->headerLength();
        if (auto o = std::dynamic_pointer_cast<Open<Service09Oids>>(q))
            return o->headerLength();
        // No row expects 99, so a query type without a branch above fails its case.
        return 99;
    };
    // Only the service 01 query for 0x00 has the long timeout; the other rows that start at 0x00
    // keep 3500. Signature and header need not be equally long: on KWP2000, service 09 matches two
    // bytes but skips three, since the third is a message number that is not compared. Service 06
    // on ISO 9141 does compare its third byte, 0xFF. Service 08 on J1850 pads the request with
    // five zero bytes, which the CAN form leaves out.
    const Case cases[] = {
        {"01 first block", std::make_shared<Open<Service01Oids>>(DP_OBD, 0x00), {0x01, 0x00}, {0x41, 0x00}, 2, 11000},
        {"01 second block", std::make_shared<Open<Service01Oids>>(DP_OBD, 0x20), {0x01, 0x20}, {0x41, 0x20}, 2, 3500},
        {"01 UDS",
         std::make_shared<Open<Service01Oids>>(DP_UDS, 0x20),
         {0x22, 0xF4, 0x20},
         {0x62, 0xF4, 0x20},
         3,
         3500},
        {"02 frame 1", std::make_shared<Open<Service02Oids>>(0x00, 1), {0x02, 0x00, 0x01}, {0x42, 0x00, 0x01}, 3, 3500},
        {"05 sensor",
         std::make_shared<Open<Service05Oids>>(0x00, 0x10),
         {0x05, 0x00, 0x10},
         {0x45, 0x00, 0x10},
         3,
         3500},
        {"06 ISO 9141",
         std::make_shared<Open<Service06Oids>>(TP_ISO_9141, 0x20),
         {0x06, 0x20},
         {0x46, 0x20, 0xFF},
         3,
         3500},
        {"06 CAN", std::make_shared<Open<Service06Oids>>(TP_CAN_29BIT, 0x20), {0x06, 0x20}, {0x46, 0x20}, 2, 3500},
        {"08 J1850",
         std::make_shared<Open<Service08Oids>>(TP_J1850, 0x00),
         {0x08, 0x00, 0, 0, 0, 0, 0},
         {0x48, 0x00, 0x00},
         3,
         3500},
        {"08 CAN", std::make_shared<Open<Service08Oids>>(TP_CAN_11BIT, 0x00), {0x08, 0x00}, {0x48, 0x00}, 2, 3500},
        {"09 KWP2000", std::make_shared<Open<Service09Oids>>(TP_KWP2000, 0x00), {0x09, 0x00}, {0x49, 0x00}, 3, 3500},
        {"09 CAN", std::make_shared<Open<Service09Oids>>(TP_CAN_11BIT, 0x00), {0x09, 0x00}, {0x49, 0x00}, 2, 3500},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.query->getRequestData(), c.request) << c.name;
        EXPECT_EQ(signatureOf(c.query), c.signature) << c.name;
        EXPECT_EQ(headerOf(c.query), c.header) << c.name;
        EXPECT_EQ(c.query->timeout(), c.timeout) << c.name;
    }
}

TEST(SupportedOids, BitmapWalkThroughTheProxy)
{
    LogCapture log;
    auto proxy = std::make_shared<FakeObdProxy>();
    auto ecm = std::make_shared<FakeEcu>(0x7E8);
    auto tcm = std::make_shared<FakeEcu>(0x7E9);
    auto silent = std::make_shared<FakeEcu>(0x7EA);
    proxy->addEcu(ecm);
    proxy->addEcu(tcm);
    proxy->addEcu(silent);
    proxy->script({0x01, 0x00},
                  {{0x7E8, {0x41, 0x00, 0xBE, 0x1F, 0xA8, 0x13}}, {0x7E9, {0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}}});

    Service01Oids query(DP_OBD, 0x00);
    EXPECT_EQ(query.update(proxy), TR_SUCCESS);
    EXPECT_EQ(proxy->exchanges().at(0).timeoutMs, 11000u);
    // The highest bit of the first byte is position 1. 0xBE is 1011 1110 and gives 1 and 3 to 7,
    // 0x1F gives 12 to 16, 0xA8 gives 17, 19 and 21, and 0x13 gives 28, 31 and 32.
    EXPECT_EQ(query.getOids(*ecm), (Bytes{1, 3, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17, 19, 21, 28, 31, 32}));
    // This answer has a byte 0xFF after its bitmap. The list stays empty, so bytes beyond the
    // fourth are ignored and do not lead to a refusal.
    EXPECT_TRUE(query.getOids(*tcm).empty()) << "a zero word is a valid, empty answer";
    EXPECT_TRUE(query.getOids(*silent).empty());
    // Looking up the ECU that did not answer gives an empty list without a log line.
    EXPECT_TRUE(log.texts().empty());
}

TEST(SupportedOids, LegacyServiceNineSkipsTheMessageNumber)
{
    Service09Oids query(TP_KWP2000, 0x00);
    auto ecu = std::make_shared<FakeEcu>(0x10);
    EXPECT_TRUE(query.setResponseData(ecu, {0x49, 0x00, 0x01, 0x55, 0x40, 0x00, 0x00}));
    // After the message number 0x01 the bitmap starts with 0x55, which gives 2, 4, 6 and 8, and
    // 0x40, which gives 10. Reading from the message number instead would move each position up by
    // eight.
    EXPECT_EQ(query.getOids(*ecu), (Bytes{2, 4, 6, 8, 10}));
}

TEST(SupportedOids, AnswerMustHoldTheWholeBitmap)
{
    LogCapture log;
    struct Case {
        std::shared_ptr<SupportedOids> query;
        Bytes shortAnswer; // header + 3 bytes
    };
    const Case cases[] = {
        {std::make_shared<Service01Oids>(DP_OBD, 0x20), {0x41, 0x20, 0x80, 0x00, 0x00}},
        {std::make_shared<Service01Oids>(DP_UDS, 0x20), {0x62, 0xF4, 0x20, 0x80, 0x00, 0x00}},
        {std::make_shared<Service06Oids>(TP_ISO_9141, 0x00), {0x46, 0x00, 0xFF, 0x80, 0x00, 0x00}},
        {std::make_shared<Service08Oids>(TP_J1850, 0x00), {0x48, 0x00, 0x00, 0x80, 0x00, 0x00}},
        {std::make_shared<Service09Oids>(TP_CAN_11BIT, 0x00), {0x49, 0x00, 0x80, 0x00, 0x00}},
    };
    auto ecu = std::make_shared<FakeEcu>(0x7E8);
    for (const Case& c : cases) {
        EXPECT_FALSE(c.query->setResponseData(ecu, c.shortAnswer));
        EXPECT_TRUE(c.query->getOids(*ecu).empty());
        Bytes whole = c.shortAnswer;
        // The missing fourth byte completes the bitmap 80 00 00 01, in which only the first and
        // the last bit are set.
        whole.push_back(0x01);
        EXPECT_TRUE(c.query->setResponseData(ecu, whole));
        // The list holds positions within the block, without the start id added: for the queries
        // that start at 0x20, position 1 stands for id 0x21.
        EXPECT_EQ(c.query->getOids(*ecu), (Bytes{1, 32}));
    }

    // Through the update the refusal is logged and stores nothing.
    auto proxy = std::make_shared<FakeObdProxy>();
    proxy->addEcu(ecu);
    proxy->script({0x01, 0x40}, {{0x7E8, {0x41, 0x40, 0xFF, 0xFF, 0xFF}}});
    Service01Oids query(DP_OBD, 0x40);
    // All bits sent are set, so a partly read bitmap would show as a list that is not empty.
    EXPECT_EQ(query.update(proxy), TR_FAILURE);
    EXPECT_EQ(log.count("Invalid data received for 0x7e8"), 1);
    EXPECT_TRUE(query.getOids(*ecu).empty());
}

TEST(SupportedOids, LaterAnswerReplacesTheList)
{
    Service02Oids query(0x00, 0);
    auto ecu = std::make_shared<FakeEcu>(0x7E8);
    EXPECT_TRUE(query.setResponseData(ecu, {0x42, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}));
    // The first answer listed 1 to 8. Merging would keep them, but only position 2 of the new
    // bitmap may remain.
    EXPECT_TRUE(query.setResponseData(ecu, {0x42, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00}));
    EXPECT_EQ(query.getOids(*ecu), (Bytes{2}));
}

} // namespace
