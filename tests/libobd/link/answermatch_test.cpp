#include <gtest/gtest.h>

#include <string>

#include "obd/link/answermatch.h"

using namespace obd;
using Match = ElmTransport::Match;

namespace {

ByteVector bytes(const std::string& s)
{
    return ByteVector(s.begin(), s.end());
}

} // namespace

// Which request an answer answers, from its frames as each bus shows them
// with headers on; every answer of the table is asked about two requests.
TEST(MatchAnswer, TellsTheRequestFromTheFramesOfEachBus)
{
    struct Row {
        TransportProtocol protocol;
        const char* answer;
        const char* request;
        Match match;
        const char* another; // a request the answer does not answer
        Match anotherMatch;
    };
    const Row rows[] = {
        {TP_CAN_11BIT, "7E8 06 41 01 83 07 65 04", "0101", Match::Answers, "010D", Match::Other},
        // Service 02 answers name the frame too.
        {TP_CAN_11BIT, "7E8 05 42 02 00 01 33", "020200", Match::Answers, "020201", Match::Other},
        {TP_CAN_11BIT, "7E8 05 42 02 00 01 33", "020200", Match::Answers, "0101", Match::Other},
        // One frame that answers is enough; the frames of several ECUs run on lines.
        {TP_CAN_11BIT, "7E9 04 41 0C 0B B8\n7E8 03 41 0D 32", "010D", Match::Answers, "0105", Match::Other},
        // A request for several PIDs is answered by any of them.
        {TP_CAN_11BIT, "7E8 06 41 0D 32 0C 1A F8", "010C0D", Match::Answers, "0105", Match::Other},
        // A first frame carries the service; consecutive frames alone do not.
        {TP_CAN_11BIT, "7E8 10 14 49 02 01 31 44 34\n7E8 21 47 31 4A 43 35 34", "0902", Match::Answers, "0904",
         Match::Other},
        {TP_CAN_11BIT, "7E8 21 47 31 4A 43 35 34", "0902", Match::Unsure, "0101", Match::Unsure},
        // A negative answer names the service it refuses.
        {TP_CAN_11BIT, "7E8 03 7F 04 22", "04", Match::Answers, "0101", Match::Other},
        {TP_CAN_11BIT, "7E8 04 43 01 01 33", "03", Match::Answers, "07", Match::Other},
        // Status lines are no frames.
        {TP_CAN_11BIT, "SEARCHING...\n7E8 03 41 0D 32", "010D", Match::Answers, "0100", Match::Other},
        // Frames run together, as a text command's answer has them.
        {TP_CAN_11BIT, "7E803410D32CCCCCCCC7E903410D30CCCCCCCC", "010D", Match::Answers, "010C", Match::Other},
        {TP_CAN_29BIT, "18 DA F1 10 03 41 0D 32 00 00 00 00", "010D", Match::Answers, "010C", Match::Other},
        {TP_KWP2000, "84 F1 11 41 0C 1A F8 C5", "010C", Match::Answers, "010D", Match::Other},
        {TP_ISO_9141, "48 6B 11 41 0C 48 6B E6", "010C", Match::Answers, "0902", Match::Other},
        {TP_J1850, "48 6B 10 49 02 01 00 00 00 31 A5", "0902", Match::Answers, "0904", Match::Other},
        // Nothing in these tells whose they are.
        {TP_CAN_11BIT, "NO DATA", "010D", Match::Unsure, "0101", Match::Unsure},
        {TP_CAN_11BIT, "CAN ERROR", "010D", Match::Unsure, "0101", Match::Unsure},
        {TP_CAN_11BIT, "", "010D", Match::Unsure, "0101", Match::Unsure},
        // The adapter answers an AT command itself, in its own words: a
        // frame answering a service answers none; hex text may be its word.
        {TP_CAN_11BIT, "12.3V", "ATRV", Match::Unsure, "ATDP", Match::Unsure},
        {TP_CAN_11BIT, "123456", "AT@2", Match::Unsure, "ATRV", Match::Unsure},
        {TP_CAN_11BIT, "7E8 03 41 0D 32", "ATRV", Match::Other, "AT@1", Match::Other},
        // "OK" is the adapter's, never a request's answer.
        {TP_CAN_11BIT, "OK", "ATE0", Match::Unsure, "010D", Match::Other},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.answer) + " / " + row.request);
        EXPECT_EQ(MatchAnswer(row.protocol, bytes(row.answer), bytes(row.request)), row.match);
        EXPECT_EQ(MatchAnswer(row.protocol, bytes(row.answer), bytes(row.another)), row.anotherMatch);
    }
}
