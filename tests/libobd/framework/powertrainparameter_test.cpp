/*
 * Checks how a powertrain parameter builds its request, recognises the header of the answer and
 * hands the rest to its decoder. A probe subclass stands in for a real parameter: it stores the
 * payload it is given and returns a result set by the test. Most tests feed answers straight to
 * setResponseData; the last one goes through update and a scripted proxy, where the same verdict
 * becomes a TR_ code and a log line.
 */
#include <gtest/gtest.h>

#include <memory>

#include "fakeecu.h"
#include "fakeobdproxy.h"
#include "logcapture.h"
#include "obd/framework/powertrainparameter.h"

using namespace obd;
using obd::test::FakeEcu;
using obd::test::FakeObdProxy;
using obd::test::LogCapture;

namespace {

using Bytes = std::vector<uint8_t>;

// Engine speed with a decoder that records its payload and returns what the
// test chooses.
class ProbeParameter : public PowertrainParameter {
public:
    using PowertrainParameter::PowertrainParameter;

    // Set this before the answer is delivered. A negative number makes the parameter refuse the
    // answer; zero or more accepts it.
    int decoderResult = 2;
    std::vector<Bytes> payloads;

    ParameterIdentifier::Id pid() override { return ParameterIdentifier::PID_ENGINE_RPM; }
    std::string description() override { return "Engine RPM"; }
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const&) override { return {}; }
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const&, UnitSystem) override { return {}; }

    using PowertrainParameter::getSignature;

protected:
    // Gets the bytes after the header only. The copy in payloads lets a test see both what was
    // passed and how often the decoder ran.
    int fromPayload(const std::shared_ptr<IEcu>&, const Bytes& payload) override
    {
        payloads.push_back(payload);
        return decoderResult;
    }
};

// The signature is the request with 0x40 added to its first byte: 01 becomes 41, 02 becomes 42 and
// 22 becomes 62. Its length is what is cut from the answer, two bytes for service 01 and three for
// the other forms, so each row must leave 1A F8.
TEST(PowertrainParameter, RequestSignatureAndPayloadPerForm)
{
    struct Case {
        const char* name;
        DiagnosticProtocol protocol;
        ObdMode mode;
        uint8_t frame;
        Bytes request;
        Bytes signature;
        Bytes answer;
    };
    const Case cases[] = {
        {"service 01", DP_OBD, OBD_MODE_CURRENT_DATA, 0, {0x01, 0x0C}, {0x41, 0x0C}, {0x41, 0x0C, 0x1A, 0xF8}},
        {"service 02 frame 0",
         DP_OBD,
         OBD_MODE_FREEZE_FRAME,
         0,
         {0x02, 0x0C, 0x00},
         {0x42, 0x0C, 0x00},
         {0x42, 0x0C, 0x00, 0x1A, 0xF8}},
        {"service 02 frame 3",
         DP_OBD,
         OBD_MODE_FREEZE_FRAME,
         3,
         {0x02, 0x0C, 0x03},
         {0x42, 0x0C, 0x03},
         {0x42, 0x0C, 0x03, 0x1A, 0xF8}},
        {"UDS",
         DP_UDS,
         OBD_MODE_CURRENT_DATA,
         0,
         {0x22, 0xF4, 0x0C},
         {0x62, 0xF4, 0x0C},
         {0x62, 0xF4, 0x0C, 0x1A, 0xF8}},
        // The UDS request carries no frame number, so neither does its answer.
        {"UDS in service 02",
         DP_UDS,
         OBD_MODE_FREEZE_FRAME,
         1,
         {0x22, 0xF4, 0x0C},
         {0x62, 0xF4, 0x0C},
         {0x62, 0xF4, 0x0C, 0x1A, 0xF8}},
    };
    for (const Case& c : cases) {
        ProbeParameter parameter(c.protocol, c.mode, c.frame);
        EXPECT_EQ(parameter.getRequestData(), c.request) << c.name;
        EXPECT_EQ(parameter.getSignature(), c.signature) << c.name;
        EXPECT_EQ(parameter.frame(), c.frame) << c.name;
        EXPECT_EQ(parameter.timeout(), 1500u) << c.name;
        EXPECT_TRUE(parameter.setResponseData(std::make_shared<FakeEcu>(), c.answer)) << c.name;
        // Stops the test if the decoder did not run exactly once, since the next line reads
        // element 0.
        ASSERT_EQ(parameter.payloads.size(), 1u) << c.name;
        EXPECT_EQ(parameter.payloads[0], (Bytes{0x1A, 0xF8})) << c.name;
    }
}

// An answer that ends with its signature has no data to decode. The freeze frame header is one
// byte longer, so three bytes are still too few there.
TEST(PowertrainParameter, HeaderAloneIsRejectedWithoutCallingTheDecoder)
{
    LogCapture log;
    ProbeParameter parameter(DP_OBD, OBD_MODE_CURRENT_DATA, 0);
    EXPECT_FALSE(parameter.setResponseData(std::make_shared<FakeEcu>(), {0x41, 0x0C}));
    ProbeParameter frozen(DP_OBD, OBD_MODE_FREEZE_FRAME, 0);
    EXPECT_FALSE(frozen.setResponseData(std::make_shared<FakeEcu>(), {0x42, 0x0C, 0x00}));
    EXPECT_TRUE(parameter.payloads.empty());
    EXPECT_TRUE(frozen.payloads.empty());
}

TEST(PowertrainParameter, DecoderResultDecidesAcceptance)
{
    for (int result : {-1, 0, 1, 5}) {
        ProbeParameter parameter(DP_OBD, OBD_MODE_CURRENT_DATA, 0);
        parameter.decoderResult = result;
        // Only the sign of the result counts: 5 is accepted although the payload holds a single
        // byte.
        EXPECT_EQ(parameter.setResponseData(std::make_shared<FakeEcu>(), {0x41, 0x0C, 0x1A}), result >= 0) << result;
    }
}

TEST(PowertrainParameter, UpdateThroughProxyRejectsWhatTheDecoderRefuses)
{
    LogCapture log;
    auto proxy = std::make_shared<FakeObdProxy>();
    proxy->addEcu(std::make_shared<FakeEcu>(0x7E8));
    // One scripted answer serves both updates, so the changed decoder result is the only
    // difference between failure and success.
    proxy->script({0x01, 0x0C}, {{0x7E8, {0x41, 0x0C, 0x1A}}});
    ProbeParameter parameter(DP_OBD, OBD_MODE_CURRENT_DATA, 0);
    parameter.decoderResult = -1;
    EXPECT_EQ(parameter.update(proxy), TR_FAILURE);
    // Counted before the second update, so the one line belongs to the refused answer.
    EXPECT_EQ(log.count("Invalid data received for 0x7e8"), 1);
    parameter.decoderResult = 1;
    EXPECT_EQ(parameter.update(proxy), TR_SUCCESS);
}

} // namespace
