/*
 * Tests ObdParameter::update() with a small query for engine speed and a fake proxy that returns
 * scripted answers. The update sends the request, checks each ECU's answer for a negative reply
 * and for the signature, and passes it to the query's decoder, which stores one word per ECU.
 * Tests then look at the result, the stored words, the NACK code and the captured log. The frame
 * tests at the end call the signature helpers directly and need no proxy.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "fakeecu.h"
#include "fakeobdproxy.h"
#include "logcapture.h"
#include "obd/framework/obdparameter.h"
#include "obd/link/byteconversion.h"

using namespace obd;
using obd::test::FakeEcu;
using obd::test::FakeObdProxy;
using obd::test::LogCapture;

namespace {

using Bytes = std::vector<uint8_t>;

// A query of engine speed that keeps the raw word per ECU; its decoder reads
// two bytes after the header with the byte helper (which throws when short
// unless the query checks first).
class RpmQuery : public ObdParameter {
public:
    // A positive answer repeats the service plus 0x40 and then the PID, so the request 01 0C is
    // answered by 41 0C. Tests replace the signature to reach other cases.
    Bytes signature{0x41, 0x0C};
    bool checkLength = true;
    // A missing key means that the ECU's answer was not decoded. Test for that with count(),
    // because operator[] would insert a 0.
    std::map<EcuId, unsigned> words;

    Bytes getRequestData() const override { return {0x01, 0x0C}; }

    using ObdParameter::findSaeChecksumLength;
    using ObdParameter::verifySaeSignatures;

protected:
    Bytes getSignature() const override { return signature; }
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const Bytes& answer) override
    {
        if (checkLength && answer.size() < 4) {
            return false;
        }
        // Skips two bytes whatever the signature's length; 41 0C 1A F8 gives 0x1AF8, high byte
        // first. Without the length check the answer must still have two bytes for begin() + 2,
        // which a match of the two-byte signature ensures.
        words[ecu->id()] = BytesToUint16(Bytes(answer.begin() + 2, answer.end()));
        return true;
    }
};

struct Fixture : ::testing::Test {
    std::shared_ptr<FakeObdProxy> proxy = std::make_shared<FakeObdProxy>();
    // The same object seen through its interface: update() takes this pointer, while the tests
    // script and inspect the fake through proxy.
    std::shared_ptr<IObdProxy> iproxy = proxy;
    LogCapture log;
    RpmQuery query;

    Fixture()
    {
        // These two are the known ECUs; an answer from another id, such as 0x7E0, counts as
        // unknown.
        proxy->addEcu(std::make_shared<FakeEcu>(0x7E8));
        proxy->addEcu(std::make_shared<FakeEcu>(0x7E9));
    }
};

using ObdParameterUpdate = Fixture;

TEST_F(ObdParameterUpdate, SendsRequestWithTimeoutAndDecodesEveryKnownEcu)
{
    proxy->script({0x01, 0x0C}, {{0x7E8, {0x41, 0x0C, 0x1A, 0xF8}}, {0x7E9, {0x41, 0x0C, 0x00, 0x10}}});
    EXPECT_EQ(query.update(iproxy), TR_SUCCESS);
    ASSERT_EQ(proxy->exchanges().size(), 1u);
    EXPECT_EQ(proxy->exchanges()[0].request, (Bytes{0x01, 0x0C}));
    EXPECT_EQ(proxy->exchanges()[0].timeoutMs, 1500u);
    EXPECT_EQ(query.words[0x7E8], 0x1AF8u);
    EXPECT_EQ(query.words[0x7E9], 0x0010u);
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(ObdParameterUpdate, ProxyResultsMapToTimeoutAndFailure)
{
    struct Case {
        TransactionResult proxyResult;
        TransactionResult expected;
    };
    // Each case scripts a good answer as well, so the empty word map proves that the proxy's
    // result is looked at before decoding. A result such as 7 is turned into a failure and not
    // passed through.
    for (const Case& c : {Case{TR_TIMEOUT, TR_TIMEOUT}, Case{TR_FAILURE, TR_FAILURE},
                          Case{static_cast<TransactionResult>(7), TR_FAILURE}}) {
        proxy->script({0x01, 0x0C}, {{0x7E8, {0x41, 0x0C, 0x1A, 0xF8}}}, c.proxyResult);
        EXPECT_EQ(query.update(iproxy), c.expected);
        EXPECT_TRUE(query.words.empty()) << "nothing is decoded when the proxy fails";
    }
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(ObdParameterUpdate, EmptyAnswerMapIsFailure)
{
    // The proxy reports no error here, but without a decoded answer the update can't succeed.
    proxy->script({0x01, 0x0C}, {});
    EXPECT_EQ(query.update(iproxy), TR_FAILURE);
}

TEST_F(ObdParameterUpdate, UnknownEcuIsSkippedAndLogged)
{
    proxy->script({0x01, 0x0C}, {{0x7E0, {0x41, 0x0C, 0x00, 0x01}}, {0x7E8, {0x41, 0x0C, 0x1A, 0xF8}}});
    EXPECT_EQ(query.update(iproxy), TR_SUCCESS);
    // 2016 is 0x7E0: this message writes the id in decimal, the one for invalid data in hex.
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR), std::vector<std::string>{"No such ECU: 2016"});
    EXPECT_EQ(query.words.count(0x7E0), 0u);
    EXPECT_EQ(query.words.count(0x7E8), 1u);
}

TEST_F(ObdParameterUpdate, OneValidAndOneGarbageAnswer)
{
    // The second answer passes the signature but has 3 bytes, so the decoder returns false. One
    // decoded ECU is enough for success.
    proxy->script({0x01, 0x0C}, {{0x7E8, {0x41, 0x0C, 0x1A, 0xF8}}, {0x7E9, {0x41, 0x0C, 0x01}}});
    EXPECT_EQ(query.update(iproxy), TR_SUCCESS);
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR), std::vector<std::string>{"Invalid data received for 0x7e9"});
    EXPECT_EQ(query.words.size(), 1u);
    EXPECT_EQ(query.words.count(0x7E8), 1u);
}

TEST_F(ObdParameterUpdate, SignatureMismatchIsRejected)
{
    // A shorter answer than the signature never matches; another PID neither.
    for (const Bytes& answer : {Bytes{0x41}, Bytes{0x41, 0x0D, 0x10, 0x20}, Bytes{}}) {
        // The log and the query live through all rounds, so old lines would add up.
        log.clear();
        proxy->script({0x01, 0x0C}, {{0x7E8, answer}});
        EXPECT_EQ(query.update(iproxy), TR_FAILURE);
        EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR),
                  (std::vector<std::string>{"Signature mismatch", "Invalid data received for 0x7e8"}));
    }
    EXPECT_TRUE(query.words.empty());
}

TEST_F(ObdParameterUpdate, EmptySignatureMatchesEveryAnswer)
{
    query.signature = {};
    // The decoder still skips two bytes, so the word is 0x1234.
    proxy->script({0x01, 0x0C}, {{0x7E8, {0x00, 0x00, 0x12, 0x34}}});
    EXPECT_EQ(query.update(iproxy), TR_SUCCESS);
    EXPECT_EQ(query.words[0x7E8], 0x1234u);
}

TEST_F(ObdParameterUpdate, NegativeAnswersSetTheNackCode)
{
    struct Case {
        FakeObdProxy::Responses responses;
        int nack;
        TransactionResult result;
    };
    // The code is the third byte of a 7F answer, and 0x79 stands in when that byte is absent. With
    // two NACKs the higher ECU id wins, not the higher code: 0x22 from 0x7E9 beats 0x31 from
    // 0x7E8. One query runs through all the cases, so the last one must follow a NACK to show the
    // reset.
    const Case cases[] = {
        {{{0x7E8, {0x7F, 0x01, 0x12}}}, 0x12, TR_FAILURE},
        {{{0x7E8, {0x7F, 0x01}}}, 0x79, TR_FAILURE},
        {{{0x7E8, {0x7F}}}, 0x79, TR_FAILURE},
        // The highest NACKing id decides; a positive answer beside it still succeeds.
        {{{0x7E8, {0x7F, 0x01, 0x31}}, {0x7E9, {0x7F, 0x01, 0x22}}}, 0x22, TR_FAILURE},
        {{{0x7E8, {0x41, 0x0C, 0x00, 0x01}}, {0x7E9, {0x7F, 0x01, 0x78}}}, 0x78, TR_SUCCESS},
        // A clean update resets the code.
        {{{0x7E8, {0x41, 0x0C, 0x00, 0x01}}}, 0, TR_SUCCESS},
    };
    for (const Case& c : cases) {
        proxy->script({0x01, 0x0C}, c.responses);
        EXPECT_EQ(query.update(iproxy), c.result);
        EXPECT_EQ(query.nack(), c.nack);
    }
}

TEST_F(ObdParameterUpdate, NackLogLineHasTwoBlanksBeforeTheBytes)
{
    proxy->script({0x01, 0x0C}, {{0x7E8, {0x7F, 0x01, 0x12}}});
    EXPECT_EQ(query.update(iproxy), TR_FAILURE);
    // A NACK is logged twice, first with its bytes and then as invalid data. 2024 is 0x7E8, and
    // bytes have no leading zero, so 0x01 appears as 0x1.
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_ERROR),
              (std::vector<std::string>{"ECU with ID 2024 received NACK:  0x7f 0x1 0x12",
                                        "Invalid data received for 0x7e8"}));
}

TEST_F(ObdParameterUpdate, DecoderExceptionIsLoggedWithDumpAndPassedOn)
{
    // The decoder forgets its length check: the byte helper throws on the
    // short answer, the update logs the exchange and throws on.
    query.checkLength = false;
    proxy->script({0x01, 0x0C}, {{0x7E8, {0x41, 0x0C, 0x1A}}});
    EXPECT_THROW(query.update(iproxy), std::out_of_range);
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_FATAL),
              std::vector<std::string>{"Failed ObdParameter::update (request: 0x1 0xc\n"
                                       ", response from 0x7e8: 0x41 0xc 0x1a)"});
}

TEST_F(ObdParameterUpdate, ProxyExceptionIsLoggedAndPassedOn)
{
    proxy->scriptThrow({0x01, 0x0C}, [] { throw std::runtime_error("adapter gone"); });
    EXPECT_THROW(query.update(iproxy), std::runtime_error);
    // The exception came before there were answers, so the line ends after the request.
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_FATAL),
              std::vector<std::string>{"Failed ObdParameter::update (request: 0x1 0xc)"});
}

TEST(ObdParameterFrames, FindSaeChecksumLength)
{
    RpmQuery query;
    query.signature = {0x49, 0x02};
    // Fills an answer with 0xAA and puts the signature at the start of the first count frames:
    // (14, 7, 2) writes 49 02 at 0 and 7. A count below the real number of frames leaves the later
    // ones wrong.
    auto frames = [](std::size_t size, std::size_t frame, std::size_t count) {
        Bytes answer(size, 0xAA);
        for (std::size_t i = 0; i < count; ++i) {
            answer[i * frame] = 0x49;
            answer[i * frame + 1] = 0x02;
        }
        return answer;
    };
    struct Case {
        const char* name;
        Bytes answer;
        int expected;
    };
    // 0 means 7-byte frames without a checksum, 1 means 8-byte frames with one, -1 neither. 56
    // bytes divide both ways, into 7 frames of 8 or 8 of 7, so there the signature at each frame
    // start has to decide; 15 bytes divide neither way.
    const Case cases[] = {
        {"14 bytes, 7-byte frames", frames(14, 7, 2), 0},
        {"16 bytes, 8-byte frames", frames(16, 8, 2), 1},
        {"15 bytes", frames(15, 7, 2), -1},
        {"56 bytes, 8-byte frames only", frames(56, 8, 7), 1},
        {"56 bytes, 7-byte frames", frames(56, 7, 8), 0},
        {"14 bytes, second frame wrong", frames(14, 7, 1), -1},
        {"16 bytes, second frame wrong", frames(16, 8, 1), -1},
        {"shorter than the signature", Bytes{0x49}, -1},
        {"the signature alone", Bytes{0x49, 0x02}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(query.findSaeChecksumLength(c.answer), c.expected) << c.name;
    }
    // This helper takes the checksum length and does not insist on whole frames: the bare
    // signature passes, although the search above gives -1 for it.
    EXPECT_TRUE(query.verifySaeSignatures(Bytes{0x49, 0x02}, 0));
    EXPECT_FALSE(query.verifySaeSignatures(Bytes{0x49}, 0));

    query.signature = {};
    // An empty signature fits every frame, so the length alone decides: 14 is two frames of 7, 16
    // two of 8.
    EXPECT_EQ(query.findSaeChecksumLength(Bytes(14, 0x00)), 0);
    EXPECT_EQ(query.findSaeChecksumLength(Bytes(16, 0x00)), 1);
    EXPECT_TRUE(query.verifySaeSignatures(Bytes(9, 0x00), 1));
}

TEST(IsPrefix, EmptyPrefixMatchesAndShorterNeverMatches)
{
    EXPECT_TRUE(IsPrefix({}, {}));
    EXPECT_TRUE(IsPrefix({}, {0x41}));
    EXPECT_TRUE(IsPrefix({0x41, 0x0C}, {0x41, 0x0C, 0x00}));
    // The first argument is the prefix. One longer than the data must be refused by its length,
    // since comparing all its bytes would read past the end of the data.
    EXPECT_FALSE(IsPrefix({0x41, 0x0C}, {0x41}));
    EXPECT_FALSE(IsPrefix({0x41, 0x0C}, {0x41, 0x0D}));
}

} // namespace
