// elmsim: serves a simulated ELM327 adapter and car over TCP or a pseudo-terminal.
//
//   elmsim --tcp [PORT] SCENARIO     listen on 127.0.0.1:PORT (default 35000)
//   elmsim --pty SCENARIO            open a pseudo-terminal and print its path
//
// SCENARIO is a JSON file or the name of a shipped scenario (petrol_can ...).
// Runs until interrupted (Ctrl-C) or terminated. While it runs, SIGUSR1 makes
// the car answer "NO DATA" to every OBD request (the adapter still answers),
// and SIGUSR2 lifts every fault again, the scenario's own too.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <unistd.h>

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
            std::printf("elmsim: no faults\n");
        }
        std::fflush(stdout);
    }
}

int usage()
{
    std::fprintf(stderr, "usage: elmsim --tcp [PORT] SCENARIO\n       elmsim --pty SCENARIO\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string mode = argv[1];
    std::string scenarioName;
    int port = 35000;
    if (mode == "--tcp" && argc == 4) {
        char* end = nullptr;
        long p = std::strtol(argv[2], &end, 10);
        if (!end || *end || p < 0 || p > 65535)
            return usage();
        port = static_cast<int>(p);
        scenarioName = argv[3];
    } else if ((mode == "--tcp" || mode == "--pty") && argc == 3) {
        scenarioName = argv[2];
    } else {
        return usage();
    }

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGUSR1, onSwitch);
    std::signal(SIGUSR2, onSwitch);
    try {
        const elmsim::Scenario scenario = elmsim::Scenario::load(scenarioName);
        if (mode == "--tcp") {
            elmsim::TcpServer server(scenario);
            server.start(static_cast<uint16_t>(port));
            std::printf("elmsim: %s on 127.0.0.1:%u\n", scenario.name.c_str(), server.port());
            std::fflush(stdout);
            run(server.engine());
        } else {
            elmsim::PtyServer server(scenario);
            server.start();
            std::printf("%s\n", server.path().c_str());
            std::fflush(stdout);
            run(server.engine());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "elmsim: %s\n", e.what());
        return 1;
    }
    return 0;
}
