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

// Splits on whitespace with no notion of quotes, so no argument in the tables below can hold a
// blank. An empty line gives an empty list, which is how the first malformed row stands for a
// program started without arguments.
std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

} // namespace

// The faults are compared through their description rather than field by field, so a changed
// wording or a changed order of the phrases in DescribeFaults breaks these rows even when parsing
// is unaffected.
TEST(ElmsimOptions, GoodCommandLines)
{
    struct Row {
        const char* args;
        bool pty;
        // 35000 is expected wherever the row gives no port, with --pty as well, where a port
        // cannot be given at all. An explicit 0 is kept as 0 and not taken for a missing port.
        int port;
        const char* scenario;
        const char* faults; // DescribeFaults of what was asked
    };
    // The rows also pin how input is normalised: "0c" is described as 0C and "1af8" as 1AF8, the
    // range 100-100 reads as a plain 100 ms, and seconds may have a fraction, as in 0.25. Options
    // may come in a different order from the description: --latency stands before --answers-other
    // in one row, yet its phrase comes last. Likewise, inside and value= are accepted either way
    // round, and --from and --until bound unasked frames given before or after them.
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
        {"--tcp petrol_can --copies 50-150 --copy-times 3 --copy-late 4:500 --held", false, 35000, "petrol_can",
         "3 copies of every answer 50 to 150 ms later, every 4th copy 500 ms late, what the adapter writes meanwhile "
         "held behind"},
        {"--tcp petrol_can --copies 100-100 --copy-late 1:20", false, 35000, "petrol_can",
         "a copy of every answer 100 ms later, every copy 20 ms late"},
        {"--tcp petrol_can --copy-times 2 --copies-obd-only --glued", false, 35000, "petrol_can",
         "2 copies of every OBD answer glued in front of the next answer"},
        {"--tcp petrol_can --unasked 0c:50:value=1af8 --unasked 05:100:inside:value=7B --unasked 0D:70:value=2A:inside",
         false, 35000, "petrol_can",
         "unasked frames of PID 0C valued 1AF8 every 50 ms; unasked frames of PID 05 valued 7B every 100 ms inside the "
         "next answer; unasked frames of PID 0D valued 2A every 70 ms inside the next answer"},
        {"--tcp petrol_can --from 2 --unasked 0C:50 --until 4.5 --unasked 0D:20:inside", false, 35000, "petrol_can",
         "unasked frames of PID 0C every 50 ms from 2 s until 4.5 s; unasked frames of PID 0D every 20 ms inside the "
         "next answer from 2 s until 4.5 s"},
        {"--tcp petrol_can --until 3 --unasked 0C:50 --copies 10", false, 35000, "petrol_can",
         "a copy of every answer 10 ms later until 3 s; unasked frames of PID 0C every 50 ms until 3 s"},
    };
    for (const Row& row : rows) {
        // Puts the row's command line into the failure message; without it a failed expectation
        // would not tell which row it belongs to.
        SCOPED_TRACE(row.args);
        std::string error;
        const std::optional<Options> o = ParseOptions(words(row.args), error);
        // A refused row ends the whole test here, because the lines below dereference the result.
        // The reason given by the parser is printed with the failure.
        ASSERT_TRUE(o.has_value()) << error;
        EXPECT_EQ(o->pty, row.pty);
        EXPECT_EQ(o->port, row.port);
        EXPECT_EQ(o->scenario, row.scenario);
        // The latencies are passed separately because they are held beside the faults in the
        // options, not within them.
        EXPECT_EQ(DescribeFaults(o->faults, o->latencies), row.faults);
    }
}

// A refusal needs two things here: no options come back, and the reason contains the text in the
// row's second column. The rest of the message is free to change.
TEST(ElmsimOptions, MalformedCommandLinesAreRefusedWithAReason)
{
    struct Row {
        const char* args;
        const char* names; // what the reason names: the option or argument at fault
    };
    // Several rows sit right at a limit. Port 65536 is one past the largest 16-bit number, four
    // copy times are refused where three pass above, and --from 5 --until 5 leaves an empty span.
    // In "--tcp petrol_can extra" two arguments follow the mode, so the first is read as the port
    // and is the one named. Options that shape copies are refused when no copies are asked for,
    // and a latency alone gives --until nothing to bound. Plain decimals are wanted for times, so
    // nan and 1e3 fail.
    const Row rows[] = {
        {"", "--tcp or --pty"},
        {"petrol_can", "--tcp or --pty"},
        {"--tcp", "no scenario"},
        {"--serial petrol_can", "--tcp or --pty"},
        {"--tcp 65536 petrol_can", "port '65536'"},
        {"--tcp -1 petrol_can", "port '-1'"},
        {"--tcp 1 2 petrol_can", "too many arguments"},
        {"--pty 35000 petrol_can", "too many arguments"},
        {"--tcp petrol_can extra", "port 'petrol_can'"},
        {"--tcp petrol_can --copies", "--copies"},
        {"--tcp petrol_can --copies ten", "--copies"},
        {"--tcp petrol_can --copies -5", "--copies"},
        {"--tcp petrol_can --copies 99999999999", "--copies"},
        {"--tcp petrol_can --from 5", "--from"},
        {"--tcp petrol_can --copies-obd-only", "--copies-obd-only"},
        {"--tcp petrol_can --copies 10 --from 5 --until 5", "--until"},
        {"--tcp petrol_can --copies 10 --until nan", "--until"},
        {"--tcp petrol_can --copies 10 --from 1e3", "--from"},
        {"--tcp petrol_can --unasked 0C", "--unasked"},
        {"--tcp petrol_can --unasked 0C:0", "--unasked"},
        {"--tcp petrol_can --unasked 10C:50", "--unasked"},
        {"--tcp petrol_can --unasked 0C:50:outside", "--unasked"},
        {"--tcp petrol_can --latency 010C", "--latency"},
        {"--tcp petrol_can --latency =40", "--latency"},
        {"--tcp petrol_can --latency 010C=-1", "--latency"},
        {"--tcp petrol_can --answers-other 0600", "--answers-other"},
        {"--tcp petrol_can --answers-other 06G0=0620", "--answers-other"},
        {"--tcp petrol_can --answers-other =0620", "--answers-other"},
        {"--tcp petrol_can --restart-at", "--restart-at"},
        {"--tcp petrol_can --restart-at 5:quiet", "--restart-at"},
        {"--tcp petrol_can --restart-at -5", "--restart-at"},
        {"--tcp petrol_can --silent-after soon", "--silent-after"},
        {"--tcp petrol_can --loud", "--loud"},
        {"--tcp petrol_can --copies 150-50", "--copies"},
        {"--tcp petrol_can --copies 50-", "--copies"},
        {"--tcp petrol_can --copies 50-100-150", "--copies"},
        {"--tcp petrol_can --copies 10 --copy-times 4", "--copy-times"},
        {"--tcp petrol_can --copies 10 --copy-times 0", "--copy-times"},
        {"--tcp petrol_can --copies 10 --copy-times", "--copy-times"},
        {"--tcp petrol_can --copy-times 2", "--copy-times"},
        {"--tcp petrol_can --copies 10 --copy-late 3", "--copy-late"},
        {"--tcp petrol_can --copies 10 --copy-late 0:100", "--copy-late"},
        {"--tcp petrol_can --copies 10 --copy-late 3:-1", "--copy-late"},
        {"--tcp petrol_can --copy-late 3:100", "--copy-late"},
        {"--tcp petrol_can --held", "--held"},
        {"--tcp petrol_can --unasked 0C:50:value=1AF", "--unasked"},
        {"--tcp petrol_can --unasked 0C:50:value=XY", "--unasked"},
        {"--tcp petrol_can --unasked 0C:50:value=", "--unasked"},
        {"--tcp petrol_can --unasked 0C:50:inside:inside", "--unasked"},
        {"--tcp petrol_can --unasked 0C:50:value=12:value=34", "--unasked"},
        {"--tcp petrol_can --unasked 0C:50:inside:value=12:more", "--unasked"},
        {"--tcp petrol_can --until 6", "--until"},
        {"--tcp petrol_can --latency 010C=10 --from 1 --until 6", "--until"},
        {"--tcp petrol_can --unasked 0C:50 --from 5 --until 4", "--until"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        // Declared afresh for each row, so that a reason left by an earlier row cannot satisfy the
        // search below.
        std::string error;
        // Nothing is read from the result, so a plain expectation is enough and the remaining rows
        // still run after a failure.
        EXPECT_FALSE(ParseOptions(words(row.args), error).has_value());
        EXPECT_NE(error.find(row.names), std::string::npos) << error;
    }
}

// Follows single settings through the merge. Gluing on the command line displaces the scenario's
// 100 ms delay, the answer for 0600 changes from 0620 to 0640, and what the command line leaves
// alone (010D and the silence) survives from the scenario.
TEST(ElmsimOptions, TheCommandLineLaysItsFaultsOverTheScenarios)
{
    LinkFaults scenario;
    scenario.copies = true;
    scenario.copyDelayMs = 100;
    scenario.answersOther = {{"0600", "0620"}, {"010D", "010C"}};
    // Held in milliseconds but described in seconds, hence "30 s" in the expected text.
    scenario.silentAfterMs = 30000;
    std::string error;
    const std::optional<Options> o =
        ParseOptions(words("--tcp petrol_can --glued --answers-other 0600=0640 --restart-at 1"), error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_EQ(CombineFaults(scenario, o->faults).describe(),
              "a copy of every answer glued in front of the next answer; 010D answered as 010C; 0600 answered as "
              "0640; a restart at 1 s; silent after 30 s");
}

// Unasked frames given on the command line add to the scenario's, one kind
// a PID: the same PID again, there or on the command line, replaces it.
// --from and --until bound the command line's own, not the scenario's.
TEST(ElmsimOptions, UnaskedFramesAddUpOnePidEach)
{
    LinkFaults scenario;
    scenario.copies = true;
    scenario.copyDelayMs = 100;
    UnaskedFrames rpm, speed;
    rpm.pid = 0x0C;
    rpm.everyMs = 50;
    speed.pid = 0x0D;
    speed.everyMs = 80;
    // Gives one scenario entry an end of its own, so the rows can show whether the command line's
    // --from and --until leak into it.
    speed.untilMs = 9000;
    scenario.unasked = {rpm, speed};
    struct Row {
        const char* args;
        const char* faults; // the scenario's with the command line's laid over them
    };
    // In the second row 0D is replaced as a whole: its end at 9 s goes and the new start at 1 s
    // applies, while 05, given twice, keeps the later 200 ms and its value. In the third row the
    // end at 2 s reaches the copies and 0C, both from the command line, but 0D still ends at 9 s.
    // A replaced PID keeps its place in the list and a new one goes to the end.
    const Row rows[] = {
        {"--tcp petrol_can --unasked 05:100", "a copy of every answer 100 ms later; unasked frames of PID 0C every 50 "
                                              "ms; unasked frames of PID 0D every 80 ms until 9 s; unasked frames of "
                                              "PID 05 every 100 ms"},
        {"--tcp petrol_can --unasked 0d:20:inside --unasked 05:100 --unasked 05:200:value=7B --from 1",
         "a copy of every answer 100 ms later; unasked frames of PID 0C every 50 ms; unasked frames of PID 0D every 20 "
         "ms inside the next answer from 1 s; unasked frames of PID 05 valued 7B every 200 ms from 1 s"},
        {"--tcp petrol_can --copies 30 --unasked 0C:10:value=00 --until 2",
         "a copy of every answer 30 ms later until 2 s; unasked frames of PID 0C valued 00 every 10 ms until 2 s; "
         "unasked frames of PID 0D every 80 ms until 9 s"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        std::string error;
        const std::optional<Options> o = ParseOptions(words(row.args), error);
        ASSERT_TRUE(o.has_value()) << error;
        const LinkFaults combined = CombineFaults(scenario, o->faults);
        EXPECT_EQ(combined.describe(), row.faults);
        // The merged faults must also pass their own check, since a merge could pair settings that
        // were acceptable only apart.
        EXPECT_NO_THROW(combined.check());
    }
}
