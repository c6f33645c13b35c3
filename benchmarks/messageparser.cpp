// Time to turn one adapter answer into per-ECU payloads; budget: well under
// 10 microseconds per answer.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "obd/link/byteconversion.h"
#include "obd/link/datalinkprotocol.h"
#include "obd/link/messageparser.h"

namespace {

obd::ByteVector text(const std::string& s)
{
    return obd::ByteVector(s.begin(), s.end());
}

void parse(benchmark::State& state, obd::TransportProtocol protocol, const obd::ByteVector& answer)
{
    for (auto _ : state) {
        std::map<unsigned, obd::ByteVector> responses;
        const bool found = obd::MessageParser::parseResponseMessage(protocol, answer, responses);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(responses);
    }
    state.SetItemsProcessed(state.iterations());
}

// 0100 answered by one engine controller, one frame per line as the driver hands it.
void CanOneEcuReply(benchmark::State& state)
{
    parse(state, obd::TP_CAN_11BIT, text("7E8064100BE3FB81300\n"));
}

// The same frame with the line breaks gone.
void CanOneEcuReplyRunTogether(benchmark::State& state)
{
    parse(state, obd::TP_CAN_11BIT, text("7E8064100BE3FB81300"));
}

// 0902: the 17-character VIN in a 20-byte message of a first and two consecutive frames.
void CanVinMultiFrame(benchmark::State& state)
{
    parse(state, obd::TP_CAN_11BIT, text("7E81014490201314731\n7E8214A433534343452\n7E82237323532333637\n"));
}

} // namespace

BENCHMARK(CanOneEcuReply);
BENCHMARK(CanOneEcuReplyRunTogether);
BENCHMARK(CanVinMultiFrame);

BENCHMARK_MAIN();
