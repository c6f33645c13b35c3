// elmsim: serves a simulated ELM327 adapter and car over TCP or a pseudo-terminal.
//
//   elmsim --tcp [PORT] SCENARIO [FAULTS...]  listen on 127.0.0.1:PORT (default 35000)
//   elmsim --pty SCENARIO [FAULTS...]         open a pseudo-terminal and print its path
//
// SCENARIO is a JSON file or the name of a shipped scenario (petrol_can ...);
// the faults of the adapter and its link follow (options.cpp lists them).
// Runs until interrupted (Ctrl-C) or terminated. While it runs, SIGUSR1 makes
// the car answer "NO DATA" to every OBD request (the adapter still answers),
// and SIGUSR2 lifts every fault again, the scenario's and the command line's too.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "options.h"
#include "scenario.h"
#include "servers.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
// The last fault switch asked for: 1 "NO DATA", 2 none; 0 once taken.
volatile std::sig_atomic_t g_switch = 0;

void onSignal(int)
{
    g_stop = 1;
}

void onSwitch(int signal)
{
    g_switch = signal == SIGUSR1 ? 1 : 2;
}

// Serves until stopped, switching the car's faults as asked.
void run(elmsim::Engine& engine)
{
    while (!g_stop) {
        ::usleep(100 * 1000);
        const int asked = g_switch;
        if (asked == 0)
            continue;
        g_switch = 0;
        if (asked == 1) {
            engine.addFault(elmsim::FaultRule("", elmsim::FaultKind::NoData));
            std::printf("elmsim: NO DATA to every request\n");
        } else {
            engine.clearFaults();
            engine.setLinkFaults({});
            std::printf("elmsim: no faults\n");
        }
        std::fflush(stdout);
    }
}

int usage(const std::string& error)
{
    std::fprintf(stderr, "elmsim: %s\n%s", error.c_str(), elmsim::USAGE);
    return 2;
}

// Sets the faults asked for; returns the line that names those in force.
std::string applyFaults(elmsim::Engine& engine, const elmsim::Scenario& scenario, const elmsim::Options& options)
{
    const elmsim::LinkFaults faults = elmsim::CombineFaults(scenario.linkFaults, options.faults);
    engine.setLinkFaults(faults);
    for (const auto& [command, ms] : options.latencies)
        engine.setLatency(command, ms);
    return "elmsim: faults: " + elmsim::DescribeFaults(faults, options.latencies);
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const std::optional<elmsim::Options> options =
        elmsim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options)
        return usage(error);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGUSR1, onSwitch);
    std::signal(SIGUSR2, onSwitch);
    try {
        const elmsim::Scenario scenario = elmsim::Scenario::load(options->scenario);
        if (!options->pty) {
            elmsim::TcpServer server(scenario);
            const std::string faults = applyFaults(server.engine(), scenario, *options);
            server.start(options->port);
            std::printf("elmsim: %s on 127.0.0.1:%u\n%s\n", scenario.name.c_str(), server.port(), faults.c_str());
            std::fflush(stdout);
            run(server.engine());
        } else {
            elmsim::PtyServer server(scenario);
            const std::string faults = applyFaults(server.engine(), scenario, *options);
            server.start();
            std::printf("%s\n%s\n", server.path().c_str(), faults.c_str());
            std::fflush(stdout);
            run(server.engine());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "elmsim: %s\n", e.what());
        return 1;
    }
    return 0;
}
