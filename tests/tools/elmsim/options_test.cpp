// The simulator program's command line: the mode, the scenario and the
// faults of the adapter and its link.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "options.h"

using namespace elmsim;

namespace {

std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

} // namespace

TEST(ElmsimOptions, GoodCommandLines)
{
    struct Row {
        const char* args;
        bool pty;
        int port;
        const char* scenario;
        const char* faults; // DescribeFaults of what was asked
    };
    const Row rows[] = {
        {"--tcp petrol_can", false, 35000, "petrol_can", "none"},
        {"--tcp 0 a/b.json", false, 0, "a/b.json", "none"},
        {"--pty diesel_can", true, 35000, "diesel_can", "none"},
        {"--tcp 35001 petrol_can --copies 100 --copies-obd-only --from 5 --until 25", false, 35001, "petrol_can",
         "a copy of every OBD answer 100 ms later from 5 s until 25 s"},
        {"--pty kwp --until 2.5 --glued", true, 35000, "kwp",
         "a copy of every answer glued in front of the next answer until 2.5 s"},
        {"--tcp petrol_can --unasked 0c:50 --restart-at 10", false, 35000, "petrol_can",
         "unasked frames of PID 0C every 50 ms; a restart at 10 s"},
        {"--tcp petrol_can --unasked 0C:50:inside --restart-at 0.25:banner --silent-after 30", false, 35000,
         "petrol_can",
         "unasked frames of PID 0C every 50 ms inside the next answer; a restart banner at 0.25 s; "
         "silent after 30 s"},
        {"--tcp petrol_can --latency 010c=4000 --latency ATZ=10 --answers-other 0600=0620 --answers-other 010d=010C",
         false, 35000, "petrol_can",
         "010D answered as 010C; 0600 answered as 0620; 010C answered after 4000 ms; ATZ answered after 10 ms"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        std::string error;
        const std::optional<Options> o = ParseOptions(words(row.args), error);
        ASSERT_TRUE(o.has_value()) << error;
        EXPECT_EQ(o->pty, row.pty);
        EXPECT_EQ(o->port, row.port);
        EXPECT_EQ(o->scenario, row.scenario);
        EXPECT_EQ(DescribeFaults(o->faults, o->latencies), row.faults);
    }
}

TEST(ElmsimOptions, MalformedCommandLinesAreRefusedWithAReason)
{
    const char* const rows[] = {
        "",
        "petrol_can",
        "--tcp",
        "--serial petrol_can",
        "--tcp 65536 petrol_can",
        "--tcp -1 petrol_can",
        "--tcp 1 2 petrol_can",
        "--pty 35000 petrol_can",
        "--tcp petrol_can extra",
        "--tcp petrol_can --copies",
        "--tcp petrol_can --copies ten",
        "--tcp petrol_can --copies -5",
        "--tcp petrol_can --copies 99999999999",
        "--tcp petrol_can --from 5",
        "--tcp petrol_can --copies-obd-only",
        "--tcp petrol_can --copies 10 --from 5 --until 5",
        "--tcp petrol_can --copies 10 --until nan",
        "--tcp petrol_can --copies 10 --from 1e3",
        "--tcp petrol_can --unasked 0C",
        "--tcp petrol_can --unasked 0C:0",
        "--tcp petrol_can --unasked 10C:50",
        "--tcp petrol_can --unasked 0C:50:outside",
        "--tcp petrol_can --latency 010C",
        "--tcp petrol_can --latency =40",
        "--tcp petrol_can --latency 010C=-1",
        "--tcp petrol_can --answers-other 0600",
        "--tcp petrol_can --answers-other 06G0=0620",
        "--tcp petrol_can --answers-other =0620",
        "--tcp petrol_can --restart-at",
        "--tcp petrol_can --restart-at 5:quiet",
        "--tcp petrol_can --restart-at -5",
        "--tcp petrol_can --silent-after soon",
        "--tcp petrol_can --loud",
    };
    for (const char* args : rows) {
        SCOPED_TRACE(args);
        std::string error;
        EXPECT_FALSE(ParseOptions(words(args), error).has_value());
        EXPECT_FALSE(error.empty());
    }
}

TEST(ElmsimOptions, TheCommandLineLaysItsFaultsOverTheScenarios)
{
    LinkFaults scenario;
    scenario.copies = true;
    scenario.copyDelayMs = 100;
    scenario.answersOther = {{"0600", "0620"}, {"010D", "010C"}};
    scenario.silentAfterMs = 30000;
    std::string error;
    const std::optional<Options> o =
        ParseOptions(words("--tcp petrol_can --glued --answers-other 0600=0640 --restart-at 1"), error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_EQ(CombineFaults(scenario, o->faults).describe(),
              "a copy of every answer glued in front of the next answer; 010D answered as 010C; 0600 answered as "
              "0640; a restart at 1 s; silent after 30 s");
}
