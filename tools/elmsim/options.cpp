/*
 * Turns the simulator's arguments into an Options value, merges the link faults given there with a
 * scenario's, and words the result for display. Parsing runs in three stages: the mode and the
 * arguments before the first option, then a loop that handles one option per turn, then checks
 * across options that need the whole line read. Small text helpers at the top do the strict
 * number, hex and splitting work, and a malformed argument ends the parse with a message.
 * CombineFaults relies on what those final checks guarantee, so command-line faults should pass
 * through ParseOptions before they are merged.
 */
#include "options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace elmsim {

// A const at namespace scope is local to its source file by default. The extern declaration in
// options.h gives this one external linkage, so that include has to stay for other files to link
// against it.
const char* const USAGE =
    "usage: elmsim --tcp [PORT] SCENARIO [FAULTS...]\n"
    "       elmsim --pty SCENARIO [FAULTS...]\n"
    "faults of the adapter and its link (times of the link in seconds from the client's start):\n"
    "  --copies MS[-MAX]        every answer written again MS ms later (a delay drawn from MS to MAX)\n"
    "  --glued                  the copies held and written in front of the next answer instead\n"
    "  --copy-times N           N copies of every answer (1 to 3), each with its own delay\n"
    "  --copy-late N:MS         every N-th copy comes MS ms later still\n"
    "  --held                   the link keeps its order: what the adapter writes while a copy\n"
    "                           is due waits and goes out right behind it\n"
    "  --copies-obd-only        only the answers to OBD requests are copied\n"
    "  --unasked PID:MS[:inside][:value=HEX]  frames of service 01 PID every MS ms, unasked,\n"
    "                           as messages of their own or inside the next answer, with the\n"
    "                           car's value or HEX (repeatable, one PID each)\n"
    "  --from S, --until S      only answers written from S and before S are copied, and the\n"
    "                           unasked frames of the command line come from S and before S\n"
    "  --latency CMD=MS         CMD answered after MS ms (repeatable)\n"
    "  --answers-other R=R2     a request beginning with R answered as if R2 were asked (repeatable)\n"
    "  --restart-at S[:banner]  the chip restarts unasked at S: \"LV RESET\" and its banner, or the banner only\n"
    "  --silent-after S         from S on the adapter takes every byte and answers nothing\n";

namespace {

// Milliseconds the options take, at most a day.
constexpr int MAX_MS = 86400000;

// Accepts plain decimal digits from 0 to max. The first-digit test stops "" and "-5", the end
// check stops "12x", and a number too large for int comes back as an error in ec. A value above
// max has already been written when false is returned, so callers must not use it then.
bool parseInt(const std::string& text, int max, int& value)
{
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front())))
        return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value <= max;
}

// Seconds ("5", "2.5") as milliseconds.
bool parseSeconds(const std::string& text, int64_t& ms)
{
    // Needing a leading digit rules out signs, ".5", "inf" and "nan", some of which from_chars
    // would accept.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front())))
        return false;
    double seconds = 0;
    const char* end = text.data() + text.size();
    // The fixed format takes no exponent: "1e3" stops at the "e", ptr falls short of end and the
    // text is refused.
    auto [ptr, ec] = std::from_chars(text.data(), end, seconds, std::chars_format::fixed);
    if (ec != std::errc() || ptr != end || !std::isfinite(seconds) || seconds > MAX_MS / 1000.0)
        return false;
    // Rounded to the nearest millisecond, so "2.5" gives 2500 and "0.0004" gives 0.
    ms = std::llround(seconds * 1000);
    return true;
}

// An empty text is not hex here, which is what refuses "value=" with nothing behind it and an
// empty request.
bool isHex(const std::string& text, size_t maxDigits)
{
    return !text.empty() && text.size() <= maxDigits &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

std::string upper(std::string text)
{
    // The cast to unsigned char matters: toupper is undefined for negative values other than EOF,
    // which a plain char may hold.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "KEY=VALUE" or "A:B[:C]" split at `separator`.
std::vector<std::string> split(const std::string& text, char separator)
{
    // The result has at least one part, even for an empty text, so callers may read parts[0]
    // unchecked. Empty parts are kept: "5:" at ':' gives "5" and "", and "-5" at '-' gives "" and
    // "5".
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

bool isOption(const std::string& arg)
{
    return arg.rfind("--", 0) == 0;
}

} // namespace

// On failure the result is empty and error holds the message. On success error is left as it was,
// so callers should test the result and not the text.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error)
{
    Options o;
    auto fail = [&](const std::string& what) {
        error = what;
        return std::nullopt;
    };
    if (args.empty() || (args[0] != "--tcp" && args[0] != "--pty"))
        return fail("the first argument is --tcp or --pty");
    o.pty = args[0] == "--pty";
    size_t i = 1;
    std::vector<std::string> positional;
    // Stops at the first argument beginning with "--", so port and scenario have to stand before
    // the faults.
    while (i < args.size() && !isOption(args[i]))
        positional.push_back(args[i++]);
    // Two arguments mean port and scenario, and only with --tcp. A single one is taken as the
    // scenario even if it is a number: "--tcp 35001" names a scenario "35001" and keeps the
    // default port.
    if (positional.size() == 2 && !o.pty) {
        int port = 0;
        if (!parseInt(positional[0], 65535, port))
            return fail("bad port '" + positional[0] + "'");
        // The limit of 65535 above keeps this cast from cutting the number.
        o.port = static_cast<uint16_t>(port);
        o.scenario = positional[1];
    } else if (positional.size() == 1) {
        o.scenario = positional[0];
    } else {
        return fail(positional.empty() ? "no scenario" : "too many arguments before the faults");
    }

    LinkFaults& f = o.faults;
    std::vector<std::string> copyDetails; // options that shape the copies, given
    std::string bound;                    // --from or --until, given
    int64_t fromMs = 0;
    std::optional<int64_t> untilMs;
    for (; i < args.size(); ++i) {
        const std::string& option = args[i];
        // A new option needs an entry here, a place in `flag` below if it takes no value, and its
        // own branch before the final else, which takes whatever is left as --silent-after.
        static const char* const KNOWN[] = {
            "--copies", "--glued",   "--copy-times",    "--copy-late",  "--held",         "--copies-obd-only", "--from",
            "--until",  "--unasked", "--answers-other", "--restart-at", "--silent-after", "--latency"};
        // Tested before the value is looked for, so a mistyped last option is reported as unknown
        // and not as lacking a value.
        if (std::find(std::begin(KNOWN), std::end(KNOWN), option) == std::end(KNOWN))
            return fail(isOption(option) ? "unknown option " + option : "unexpected argument '" + option + "'");
        const bool flag = option == "--glued" || option == "--copies-obd-only" || option == "--held";
        if (!flag && i + 1 >= args.size())
            return fail(option + " needs a value");
        // Steps over the value, leaving the loop's own increment to reach the next option. The
        // value is taken whatever it looks like, even with a leading "--".
        const std::string value = flag ? std::string() : args[++i];
        if (option == "--copies") {
            const std::vector<std::string> parts = split(value, '-');
            int max = 0;
            // MS is parsed first because MAX is compared with it: "150-400" gives 150 and 400,
            // "400-150" is refused. With MS alone max stays 0, and that 0 is stored as
            // copyDelayMaxMs.
            if (parts.size() > 2 || !parseInt(parts[0], MAX_MS, f.copyDelayMs) ||
                (parts.size() == 2 && (!parseInt(parts[1], MAX_MS, max) || max < f.copyDelayMs)))
                return fail("--copies takes milliseconds MS or MS-MAX (MAX not below MS), not '" + value + "'");
            f.copyDelayMaxMs = max;
            f.copies = true;
        } else if (option == "--glued") {
            // Turns copies on by itself, so --glued works without --copies and satisfies the check
            // on copyDetails after the loop.
            f.copies = true;
            f.copyGlued = true;
        } else if (option == "--copy-times") {
            // parseInt bounds only the top, so 0 has to be refused separately.
            if (!parseInt(value, 3, f.copyTimes) || f.copyTimes < 1)
                return fail("--copy-times takes 1 to 3, not '" + value + "'");
            copyDetails.push_back(option);
        } else if (option == "--copy-late") {
            const std::vector<std::string> parts = split(value, ':');
            if (parts.size() != 2 || !parseInt(parts[0], 1000000, f.copyLateEvery) || f.copyLateEvery < 1 ||
                !parseInt(parts[1], MAX_MS, f.copyLateMs))
                return fail("--copy-late takes N:MS (every N-th copy MS ms later), not '" + value + "'");
            copyDetails.push_back(option);
        } else if (option == "--held") {
            f.copyHeld = true;
            copyDetails.push_back(option);
        } else if (option == "--copies-obd-only") {
            f.copyObdOnly = true;
            copyDetails.push_back(option);
        } else if (option == "--from") {
            if (!parseSeconds(value, fromMs))
                return fail("--from takes seconds, not '" + value + "'");
            bound = option;
        } else if (option == "--until") {
            int64_t ms = 0;
            if (!parseSeconds(value, ms))
                return fail("--until takes seconds, not '" + value + "'");
            untilMs = ms;
            bound = option;
        } else if (option == "--unasked") {
            const std::vector<std::string> parts = split(value, ':');
            UnaskedFrames frames;
            // The count is tested first, which makes reading parts[0] and parts[1] valid.
            // "0C:500:inside:value=1af8" gives PID 12, a period of 500 ms, inside set and the
            // value "1AF8". A period of 0 is refused.
            bool good = parts.size() >= 2 && parts.size() <= 4 && isHex(parts[0], 2) && parts[0].size() == 2 &&
                        parseInt(parts[1], MAX_MS, frames.everyMs) && frames.everyMs > 0;
            bool valued = false;
            // The two extras may come in either order but once each: a repeated one fails its
            // condition and falls to the else.
            for (size_t p = 2; good && p < parts.size(); ++p) {
                if (parts[p] == "inside" && !frames.inside) {
                    frames.inside = true;
                } else if (parts[p].rfind("value=", 0) == 0 && !valued) {
                    frames.value = upper(parts[p].substr(6));
                    valued = true;
                    // At most 64 digits, thus 32 bytes, and an even count so that no byte is left
                    // half given.
                    good = isHex(frames.value, 64) && frames.value.size() % 2 == 0;
                } else {
                    good = false;
                }
            }
            if (!good)
                return fail("--unasked takes PID:MS[:inside][:value=HEX] (a PID and whole bytes in hex), not '" +
                            value + "'");
            // stoul cannot throw here and the result fits a byte, as exactly two hex digits were
            // checked above.
            frames.pid = static_cast<uint8_t>(std::stoul(parts[0], nullptr, 16));
            f.addUnasked(frames);
        } else if (option == "--latency") {
            const std::vector<std::string> parts = split(value, '=');
            int ms = 0;
            // isgraph refuses spaces and control characters, keeping the keys in the form
            // Options::latencies promises. "atz=300" is stored as ATZ with 300, and a later
            // --latency for the same command replaces it.
            const bool command = parts.size() == 2 && !parts[0].empty() &&
                                 std::all_of(parts[0].begin(), parts[0].end(),
                                             [](char c) { return std::isgraph(static_cast<unsigned char>(c)); });
            if (!command || !parseInt(parts[1], MAX_MS, ms))
                return fail("--latency takes COMMAND=MS, not '" + value + "'");
            o.latencies[upper(parts[0])] = ms;
        } else if (option == "--answers-other") {
            const std::vector<std::string> parts = split(value, '=');
            if (parts.size() != 2 || !isHex(parts[0], 16) || !isHex(parts[1], 16))
                return fail("--answers-other takes REQUEST=REQUEST in hex, not '" + value + "'");
            // Both sides are put in upper case so that "010c" and "010C" share one entry.
            f.answersOther[upper(parts[0])] = upper(parts[1]);
        } else if (option == "--restart-at") {
            const std::vector<std::string> parts = split(value, ':');
            int64_t ms = 0;
            if (parts.size() > 2 || !parseSeconds(parts[0], ms) || (parts.size() == 2 && parts[1] != "banner"))
                return fail("--restart-at takes S[:banner], not '" + value + "'");
            f.restartAtMs = ms;
            // "12.5" asks for the restart with LV RESET, "12.5:banner" for the banner alone. Both
            // set the time to 12500 ms.
            f.restartLvReset = parts.size() == 1;
        } else { // --silent-after
            int64_t ms = 0;
            if (!parseSeconds(value, ms))
                return fail("--silent-after takes seconds, not '" + value + "'");
            f.silentAfterMs = ms;
        }
    }
    // Checked after the loop so that the order of options is free: "--held --copies 50" is as good
    // as the reverse. The message names the first such option given.
    if (!copyDetails.empty() && !f.copies)
        return fail(copyDetails.front() + " goes with --copies or --glued");
    if (!bound.empty() && !f.copies && f.unasked.empty())
        return fail(bound + " goes with --copies, --glued or --unasked");
    // Equal bounds are refused too, since the span would be empty. With no --from the start is 0,
    // so "--until 0" fails here.
    if (untilMs && *untilMs <= fromMs)
        return fail("--until comes before --from");
    // They bound the command line's copies and its unasked frames.
    if (f.copies) {
        f.copyFromMs = fromMs;
        f.copyUntilMs = untilMs;
    }
    // Set here and not while parsing --unasked, because --from and --until may follow it. Without
    // them the frames start at 0 and untilMs stays empty.
    for (UnaskedFrames& frames : f.unasked) {
        frames.fromMs = fromMs;
        frames.untilMs = untilMs;
    }
    return o;
}

LinkFaults CombineFaults(const LinkFaults& scenario, const LinkFaults& commandLine)
{
    LinkFaults f = scenario;
    const LinkFaults& c = commandLine;
    // Copies are taken over as one group, defaults included: a scenario's copyTimes does not
    // survive a command line that gives just --copies. If the command line has no copies, the
    // scenario's stay whole. Any new field that shapes copies has to be added to this list.
    if (c.copies) {
        f.copies = true;
        f.copyTimes = c.copyTimes;
        f.copyDelayMs = c.copyDelayMs;
        f.copyDelayMaxMs = c.copyDelayMaxMs;
        f.copyLateEvery = c.copyLateEvery;
        f.copyLateMs = c.copyLateMs;
        f.copyGlued = c.copyGlued;
        f.copyHeld = c.copyHeld;
        f.copyObdOnly = c.copyObdOnly;
        f.copyFromMs = c.copyFromMs;
        f.copyUntilMs = c.copyUntilMs;
    }
    // Added to the scenario's, in place of those of the same PID.
    for (const UnaskedFrames& frames : c.unasked)
        f.addUnasked(frames);
    for (const auto& [asked, answered] : c.answersOther)
        f.answersOther[asked] = answered;
    if (c.restartAtMs) {
        f.restartAtMs = c.restartAtMs;
        // Goes along with the time, so a restart from the command line does not inherit the
        // scenario's choice of banner.
        f.restartLvReset = c.restartLvReset;
    }
    if (c.silentAfterMs)
        f.silentAfterMs = c.silentAfterMs;
    return f;
}

std::string DescribeFaults(const LinkFaults& faults, const std::map<std::string, int>& latencies)
{
    // The link's text comes first, then the latencies in the map's key order, joined by "; ". With
    // no link faults and ATZ at 300 the line is "ATZ answered after 300 ms", without a leading
    // separator.
    std::string text = faults.any() ? faults.describe() : std::string();
    for (const auto& [command, ms] : latencies)
        text += (text.empty() ? "" : "; ") + command + " answered after " + std::to_string(ms) + " ms";
    return text.empty() ? "none" : text;
}

} // namespace elmsim
