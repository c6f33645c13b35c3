#pragma once

// The simulator program's command line:
//
//   elmsim --tcp [PORT] SCENARIO [FAULTS...]
//   elmsim --pty SCENARIO [FAULTS...]
//
// with the faults of the adapter and its link after the mode (see USAGE).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scenario.h"

namespace elmsim {

extern const char* const USAGE;

struct Options {
    bool pty = false; // a pseudo-terminal, else TCP
    uint16_t port = 35000;
    std::string scenario; // a shipped scenario's name or a JSON file
    // The link's faults given: the copies replace the scenario's, unasked
    // frames and answers to other requests add to them (in place of those of
    // the same PID or request), the others replace the scenario's of their kind.
    LinkFaults faults;
    std::map<std::string, int> latencies; // command (upper case, no spaces) -> milliseconds
};

// The arguments after the program's name; none, with `error` set, when they
// are malformed.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

// The scenario's link faults with those of the command line laid over them
// (as Options::faults tells).
LinkFaults CombineFaults(const LinkFaults& scenario, const LinkFaults& commandLine);

// One line naming the faults in force: the link's and the latencies.
std::string DescribeFaults(const LinkFaults& faults, const std::map<std::string, int>& latencies);

} // namespace elmsim
