/*
 * Plays a simulated adapter against a Link: input is cut at each CR into commands, the Adapter
 * turns a command into a Reply of timed segments, and these are played back with echo, waits and
 * prompt. Whatever goes out later (copies, held text, late answers, unasked frames, a restart)
 * sits in m_later, ordered by due time, and writeDue empties it. Fault times count from
 * m_linkStart, so follow runs before the schedule is used. m_lock guards the shared state and is
 * not recursive: code holding it must not call wait, writeDue, writeChunked or another method that
 * locks.
 */
#include "engine.h"

#include <algorithm>
#include <cctype>
#include <thread>

namespace elmsim {

namespace {

// Longest command line kept; a host that never sends CR cannot grow it further.
constexpr size_t MAX_LINE = 512;
// How often an idle engine looks at its stop flag.
constexpr int IDLE_POLL_MS = 20;
// Unasked frames that a link left alone for long still gets.
constexpr int MAX_FRAMES_BEHIND = 8;
// The copies' delays are drawn from this seed whenever the faults are set, so that runs repeat.
constexpr uint32_t COPY_SEED = 0x5EED1A7E;

using Ms = std::chrono::milliseconds;

// Upper case, spaces removed, as the adapter keys its commands.
std::string normalisedCommand(const std::string& command)
{
    std::string key;
    for (char c : command) {
        // Only the space character is dropped, so "at z" and "ATZ" share the key "ATZ", while a
        // tab would stay part of it.
        if (c != ' ')
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return key;
}

// The link of a transcript: the host says nothing while the adapter answers.
class ScriptLink : public Link {
public:
    bool read(std::string& bytes, int timeoutMs) override
    {
        (void)bytes;
        // The time-out has to pass for real: this link keeps the steady clock, and an immediate
        // return would make the engine's waits spin until their deadline.
        if (timeoutMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        // Success without bytes means that the link is still there and the host is silent, so no
        // wait is ever interrupted.
        return true;
    }
    bool write(const std::string& bytes) override
    {
        output += bytes;
        return true;
    }
    std::string output;
};

} // namespace

// The OR sets the top bit, which puts every result outside ASCII; CR (0x0D) becomes 0x57 and then
// 0xD7. Bytes that differ only in the top bit give the same result, so the change cannot be
// undone.
char Garble(char c)
{
    return static_cast<char>((static_cast<unsigned char>(c) ^ 0x5A) | 0x80);
}

Engine::Engine(const Scenario& scenario)
    : m_adapter(scenario)
    , m_protocol(scenario.protocol)
    , m_padding(scenario.padding)
{
    setLinkFaults(scenario.linkFaults);
}

void Engine::setLinkFaults(const LinkFaults& faults)
{
    // Checked before the lock and before any member changes: when this throws, the faults set
    // earlier stay in force.
    faults.check();
    LinkFaults f = faults;
    f.answersOther.clear();
    // Both sides are brought to the adapter's key form. Two entries that differ only in case or
    // spaces fall together, and the later one in the map's order wins.
    for (const auto& [asked, answered] : faults.answersOther)
        f.answersOther[normalisedCommand(asked)] = normalisedCommand(answered);
    std::lock_guard<std::mutex> lock(m_lock);
    m_faults = f;
    m_adapter.setAnswersOther(f.answersOther);
    // The schedule is not rebuilt here, as that needs the link's time; the next follow() sees the
    // flag and does it.
    m_faultsChanged = true;
    m_restarted = false;
    m_random.seed(COPY_SEED);
    m_copiesMade = 0;
    // While serving, the link's start is kept, so the new times still count from when the link
    // began. Outside serve() the next follow() starts a new count and drops copies still on their
    // way.
    if (!m_serving)
        m_linkCounted = false; // counted again from the next byte
}

LinkFaults Engine::linkFaults() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_faults;
}

void Engine::addFault(const FaultRule& rule)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_adapter.addFault(rule);
}

void Engine::clearFaults()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_adapter.clearFaults();
}

void Engine::setLatency(const std::string& command, int ms)
{
    const std::string key = normalisedCommand(command);
    std::lock_guard<std::mutex> lock(m_lock);
    m_adapter.timing().commands[key] = ms;
}

void Engine::setTiming(const Timing& timing)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_adapter.timing() = timing;
}

void Engine::setChunkSizes(const std::vector<size_t>& sizes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_adapter.chunkSizes() = sizes;
    // The new list starts with its first size, wherever the old one had got to.
    m_chunkIndex = 0;
}

std::vector<std::string> Engine::commandLog() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_adapter.commandLog();
}

std::vector<AnsweredRequest> Engine::answerLog() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return {m_answers.begin(), m_answers.end()};
}

void Engine::setCommandLogLimit(size_t limit)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_adapter.setCommandLogLimit(limit);
    m_answerLogLimit = limit;
    // A lower limit takes effect at once, dropping the oldest answers first; 0 empties the log.
    while (m_answers.size() > m_answerLogLimit)
        m_answers.pop_front();
}

int Engine::baudRate() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_adapter.baudRate();
}

// An unfinished line at the end of the input stays in m_line, so the next transcript continues it.
// Late answers are part of the result, because feed waits for them.
std::string Engine::transcript(const std::string& input)
{
    ScriptLink link;
    feed(link, input);
    return link.output;
}

void Engine::feed(Link& link, const std::string& input)
{
    // Nothing sets this flag: a feed ends when its input and late answers are done or the link is
    // gone.
    std::atomic<bool> stop{false};
    // What fell due since the last feed goes out before the first new byte is handled. This also
    // starts the link's count if nothing has yet.
    if (!writeDue(link, true))
        return;
    std::string pending = input;
    // Each pass takes at least one byte, up to one CR, or empties the input when the chip is
    // silent.
    while (!pending.empty()) {
        if (!process(link, pending, m_line, stop))
            return;
    }
    // The late answers of the commands fed go out before the feed returns.
    for (;;) {
        // Only late answers are waited for. Unasked frames schedule their own successors, so
        // waiting until m_later is empty might never end.
        std::optional<TimePoint> due;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            for (const auto& [at, write] : m_later) {
                if (write.kind == Later::Answer) {
                    due = at;
                    break;
                }
            }
        }
        if (!due)
            return;
        const TimePoint now = link.now();
        if (*due > now) {
            std::string ignored;
            bool gone = false;
            // Rounded up so that the wait does not end just short of the due time. It writes only
            // copies and held text; the late answer itself goes out with the writeDue below.
            wait(link, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*due - now).count()), false,
                 ignored, stop, gone);
            if (gone)
                return;
        }
        if (!writeDue(link, true))
            return;
    }
}

bool Engine::pump(Link& link)
{
    return writeDue(link, true);
}

std::optional<std::chrono::steady_clock::time_point> Engine::nextDue() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return firstDue(true);
}

void Engine::followLink(TimePoint now)
{
    std::lock_guard<std::mutex> lock(m_lock);
    follow(now);
}

// startLink ends in schedule(), which takes up changed faults too, so one of the two branches is
// enough. The caller holds m_lock.
void Engine::follow(TimePoint now)
{
    if (!m_linkCounted)
        startLink(now);
    else if (m_faultsChanged)
        schedule(now);
}

void Engine::startLink(TimePoint now)
{
    m_linkCounted = true;
    m_linkStart = now;
    // Copies and frames on their way belonged to the link before.
    std::erase_if(m_later, [](const auto& entry) { return entry.second.kind != Later::Answer; });
    // Late answers were kept above because they belong to the adapter, whose state outlives a
    // link, as does a half-typed m_line.
    m_glued.clear();
    schedule(now);
}

void Engine::schedule(TimePoint now)
{
    m_faultsChanged = false;
    // Only what follows from the fault settings is rebuilt. Copies, held texts and late answers
    // already made keep their times.
    std::erase_if(m_later, [](const auto& entry) {
        return entry.second.kind == Later::Unasked || entry.second.kind == Later::Restart;
    });
    if (!m_faults.copies)
        m_glued.clear();
    m_monitored.clear();
    // One entry for each kind of unasked frames, under the same index as in m_faults; max() marks
    // a kind that has nothing to come or is not printed inside answers.
    m_nextInside.assign(m_faults.unasked.size(), TimePoint::max());
    for (size_t i = 0; i < m_faults.unasked.size(); ++i) {
        const UnaskedFrames& u = m_faults.unasked[i];
        // The first frame one period into the frames' time.
        const TimePoint first = std::max(now, m_linkStart + Ms(u.fromMs)) + Ms(u.everyMs);
        // The end is exclusive: a first frame at 1500 ms with untilMs 1500 is not sent.
        if (u.untilMs && first >= m_linkStart + Ms(*u.untilMs))
            continue;
        if (u.inside)
            m_nextInside[i] = first;
        else
            m_later.emplace(first, LaterWrite{Later::Unasked, {}, i});
    }
    // Counted from the link's start, not from now: a time already past makes the restart due at
    // once. m_restarted keeps a later link from repeating it until the faults are set again.
    if (m_faults.restartAtMs && !m_restarted)
        m_later.emplace(m_linkStart + std::chrono::milliseconds(*m_faults.restartAtMs), LaterWrite{Later::Restart, {}});
}

std::optional<Engine::TimePoint> Engine::firstDue(bool idle) const
{
    // The map is sorted by time, so the first entry of a fitting kind is the earliest.
    for (const auto& [at, write] : m_later) {
        if (idle || ofLink(write.kind))
            return at;
    }
    return std::nullopt;
}

std::optional<Engine::TimePoint> Engine::owed() const
{
    // Searched from the back, since new text must go behind the last thing owed and not just the
    // next one.
    for (auto it = m_later.rbegin(); it != m_later.rend(); ++it) {
        if (ofLink(it->second.kind))
            return it->first;
    }
    return std::nullopt;
}

// With copyDelayMs 100 and copyDelayMaxMs 300 the draw is 100 plus a remainder of 0 to 200, both
// ends included. With copyLateEvery 3, copies 3, 6, 9 and so on get copyLateMs on top. A maximum
// not above the minimum gives a fixed delay and draws no number.
int64_t Engine::nextCopyDelayMs()
{
    const LinkFaults& f = m_faults;
    int64_t ms = f.copyDelayMs;
    if (f.copyDelayMaxMs > f.copyDelayMs)
        ms += m_random() % static_cast<uint32_t>(f.copyDelayMaxMs - f.copyDelayMs + 1);
    ++m_copiesMade;
    if (f.copyLateEvery > 0 && m_copiesMade % static_cast<uint64_t>(f.copyLateEvery) == 0)
        ms += f.copyLateMs;
    return ms;
}

std::vector<std::string> Engine::unaskedLines(const UnaskedFrames& frames)
{
    if (frames.value.empty())
        return m_adapter.unaskedFrames(frames.pid);
    return valuedFrames(frames.pid, ParseHex(frames.value));
}

std::vector<std::string> Engine::valuedFrames(uint8_t pid, const Bytes& value)
{
    // The adapter's format of the moment is read off its frames of PID 00,
    // which the first unit answers from its list of PIDs without moving any
    // value of the car: the format that prints them as the adapter does
    // prints the value as the adapter would.
    const std::vector<EcuModel>& units = m_adapter.vehicle().ecus();
    const std::vector<std::string> printed = m_adapter.unaskedFrames(0x00);
    if (units.empty() || printed.empty())
        return {};
    // The request runs on a vehicle built just for it from the first unit, so the adapter's own
    // vehicle is not asked.
    Vehicle first(std::vector<EcuModel>{units.front()});
    const std::vector<EcuAnswer> answers = first.request({0x01, 0x00}, IsCanProtocol(m_protocol), {});
    if (answers.empty())
        return {};
    // The first unit that has the PID sends it; the first of all when none has it.
    auto sender = std::find_if(units.begin(), units.end(), [&](const EcuModel& unit) { return unit.pids.count(pid); });
    // The sending unit matters because FormatAnswer gets it along with the message.
    const EcuModel& unit = sender != units.end() ? *sender : units.front();
    // A positive answer carries the service plus 0x40, here 0x41 for service 01. PID 0x0C with the
    // value 1A F8 gives 41 0C 1A F8.
    Bytes message = {0x41, pid};
    message.insert(message.end(), value.begin(), value.end());
    // Tries the eight combinations until one prints the PID 00 answer exactly as the adapter did.
    // If several fit, the first one is used.
    for (bool headers : {false, true}) {
        for (bool spaces : {true, false}) {
            for (bool autoFormat : {true, false}) {
                FrameFormat format;
                format.protocol = m_protocol;
                format.headers = headers;
                format.spaces = spaces;
                format.autoFormat = autoFormat;
                format.padding = m_padding;
                if (FormatAnswer(format, units.front(), answers.front().messages) == printed)
                    return FormatAnswer(format, unit, {message});
            }
        }
    }
    // No combination matched, so no lines are returned and the frame is left out rather than
    // printed in a wrong format.
    return {};
}

bool Engine::silent(TimePoint now) const
{
    // m_linkStart means something only once the link is counted. The silence begins exactly at
    // silentAfterMs and has no end of its own.
    return m_faults.silentAfterMs && m_linkCounted &&
           now - m_linkStart >= std::chrono::milliseconds(*m_faults.silentAfterMs);
}

void Engine::monitor(TimePoint now)
{
    if (!m_linkCounted)
        return;
    // The frames on the bus by now, in the order they came: when, and of which kind.
    std::vector<std::pair<TimePoint, size_t>> frames;
    size_t kinds = 0;
    for (size_t i = 0; i < m_faults.unasked.size() && i < m_nextInside.size(); ++i) {
        const UnaskedFrames& u = m_faults.unasked[i];
        TimePoint& next = m_nextInside[i];
        // Counted before the skip below, so a kind with no frame due now still adds its share to
        // the limit at the end.
        kinds += u.inside ? 1 : 0;
        if (!u.inside || now < next)
            continue;
        const Ms every(u.everyMs);
        // Frames due from next up to now, both included. With next at 1000, now at 2600 and a
        // period of 500, 1600 / 500 + 1 gives 4: those at 1000, 1500, 2000 and 2500.
        long long due = (now - next) / every + 1;
        std::optional<TimePoint> until;
        if (u.untilMs) {
            until = m_linkStart + Ms(*u.untilMs);
            // Taking one clock tick off makes the end exclusive. In the same example an end at
            // 2000 leaves 2 frames, at 1000 and 1500.
            due = std::min<long long>(due, next < *until ? (*until - next - Clock::duration(1)) / every + 1 : 0);
        }
        // A link left alone for long gets the latest few.
        for (long long k = std::max<long long>(0, due - MAX_FRAMES_BEHIND); k < due; ++k)
            frames.emplace_back(next + k * every, i);
        // Frames skipped as too old are counted here as well, so next moves past now or to the end
        // and nothing is taken twice.
        next += due * every;
        if (until && next >= *until)
            next = TimePoint::max();
    }
    // Kinds are collected one after another, so they must be merged by time; the stable sort keeps
    // the faults' order for frames of the same moment.
    std::stable_sort(frames.begin(), frames.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& frame : frames) {
        for (const std::string& line : unaskedLines(m_faults.unasked[frame.second]))
            m_monitored.push_back(line);
    }
    // Several answers may pass without using these lines, so the oldest go first. The limit counts
    // lines, not frames: 8 for each inside kind, and at least 8.
    while (m_monitored.size() > MAX_FRAMES_BEHIND * std::max<size_t>(kinds, 1))
        m_monitored.pop_front();
}

// Handles one entry per pass: it is taken out under the lock and written after the lock is
// released, because writeChunked locks too. The time is read afresh each pass, so entries that
// fall due during a slow write still go out.
bool Engine::writeDue(Link& link, bool idle)
{
    for (;;) {
        const TimePoint now = link.now();
        std::string text;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            follow(now);
            auto it = m_later.begin();
            // While a command runs, the adapter's own due entries are stepped over and stay in the
            // map until an idle call.
            while (it != m_later.end() && it->first <= now && !idle && !ofLink(it->second.kind))
                ++it;
            if (it == m_later.end() || it->first > now)
                return true;
            const TimePoint due = it->first;
            LaterWrite write = std::move(it->second);
            m_later.erase(it);
            // A silent chip says nothing more; what the link carries still arrives.
            const bool quiet = silent(now);
            switch (write.kind) {
            case Later::Copy:
            case Later::Held:
                text = std::move(write.text);
                break;
            case Later::Answer:
                if (!quiet)
                    text = std::move(write.text);
                break;
            case Later::Restart:
                // Set even when the chip is silent, so that a restart which nobody heard still
                // counts as done.
                m_restarted = true;
                if (!quiet)
                    text = m_adapter.restart(m_faults.restartLvReset);
                break;
            case Later::Unasked: {
                // An entry that no longer fits the faults writes nothing and is not scheduled
                // again, which ends its series.
                if (write.unasked >= m_faults.unasked.size() || m_faults.unasked[write.unasked].inside)
                    break;
                const UnaskedFrames& u = m_faults.unasked[write.unasked];
                if (!quiet) {
                    for (const std::string& line : unaskedLines(u))
                        text += line + m_adapter.eol();
                    if (!text.empty())
                        text += m_adapter.eol() + ">";
                }
                // A link left alone for long gets the latest few frames only.
                const Ms every(u.everyMs);
                // The next time builds on the due time and not on now, so late calls do not make
                // the period drift. With a period of 100, a frame due at 1000 and now at 5000,
                // 1100 lies too far back and the series goes on from 4200.
                TimePoint next = due + every;
                if (now - next > MAX_FRAMES_BEHIND * every)
                    next = now - MAX_FRAMES_BEHIND * every;
                if (!u.untilMs || next < m_linkStart + Ms(*u.untilMs))
                    m_later.emplace(next, LaterWrite{Later::Unasked, {}, write.unasked});
                break;
            }
            }
            // What the adapter says while the link owes a copy goes out behind it.
            if (!text.empty() && !ofLink(write.kind) && m_faults.copyHeld) {
                // Only the adapter's own words are held. Copies and texts already held must pass,
                // or they would be put off for ever.
                if (const std::optional<TimePoint> behind = owed()) {
                    m_later.emplace(std::max(*behind, now), LaterWrite{Later::Held, std::move(text)});
                    text.clear();
                }
            }
        }
        if (!text.empty() && !writeChunked(link, text))
            return false;
    }
}

bool Engine::writeChunked(Link& link, const std::string& text)
{
    std::vector<size_t> sizes;
    int delay = 0;
    size_t index = 0;
    {
        // The settings are copied so that the lock is free during writes and pauses; a change made
        // meanwhile counts from the next write.
        std::lock_guard<std::mutex> lock(m_lock);
        sizes = m_adapter.chunkSizes();
        delay = m_adapter.timing().chunkDelayMs;
        index = m_chunkIndex;
    }
    if (sizes.empty() || text.empty())
        return text.empty() || link.write(text);
    // The sizes are used in a circle that runs on across writes. Sizes 3 and 5 cut ten bytes into
    // 3, 5 and 2, and the next write then starts with 5.
    size_t pos = 0;
    while (pos < text.size()) {
        size_t n = std::min(sizes[index++ % sizes.size()], text.size() - pos);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_chunkIndex = index;
        }
        if (!link.write(text.substr(pos, n)))
            return false;
        pos += n;
        if (delay > 0 && pos < text.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
    return true;
}

bool Engine::wait(Link& link, int ms, bool interruptible, std::string& pending, const std::atomic<bool>& stop,
                  bool& linkGone)
{
    // No delay means no read either, so bytes already waiting in the link do not interrupt such a
    // segment.
    if (ms <= 0)
        return false;
    const TimePoint deadline = link.now() + std::chrono::milliseconds(ms);
    while (!stop) {
        // The link delivers its copies while the adapter waits.
        if (!writeDue(link, false)) {
            linkGone = true;
            return false;
        }
        const TimePoint now = link.now();
        if (now >= deadline)
            return false;
        // Sleeps until the earliest of the deadline, the next look at the stop flag and the next
        // write the link owes. With 50 ms left and a copy due in 7 ms the read gets 7 ms.
        TimePoint until = std::min(deadline, now + std::chrono::milliseconds(IDLE_POLL_MS));
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (const std::optional<TimePoint> copy = firstDue(false))
                until = std::max(now, std::min(until, *copy));
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        // Only bytes that arrive during this wait count as an interruption; commands the host sent
        // ahead are already in pending and do not.
        const size_t before = pending.size();
        if (!link.read(pending, static_cast<int>(left))) {
            linkGone = true;
            return false;
        }
        if (interruptible && pending.size() > before)
            return true;
    }
    return false;
}

bool Engine::baudHandshake(Link& link, int rate, std::string& pending, const std::atomic<bool>& stop)
{
    int oldRate = 0;
    int window = 0;
    std::string id, eol;
    {
        // The adapter's own rate stays the old one until the host confirms; only the link is
        // switched for the trial.
        std::lock_guard<std::mutex> lock(m_lock);
        oldRate = m_adapter.baudRate();
        window = m_adapter.baudTimeoutMs();
        id = m_adapter.identity();
        eol = m_adapter.eol();
    }
    bool gone = false;
    // Switch, give the host the window to follow, then introduce ourselves at the new rate.
    link.setAdapterBaudRate(rate);
    // Whatever the host sends before the identity has gone out is thrown away and cannot confirm
    // the rate.
    std::string ignored;
    wait(link, window, false, ignored, stop, gone);
    if (gone || !link.write(id + eol))
        return false;
    // Keep the new rate only when a CR arrives within the window.
    const TimePoint deadline = link.now() + std::chrono::milliseconds(window);
    std::string answer;
    bool confirmed = false;
    while (!stop && !confirmed) {
        const TimePoint now = link.now();
        if (now >= deadline)
            break;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        if (!link.read(answer, static_cast<int>(std::min<long long>(left, IDLE_POLL_MS))))
            return false;
        confirmed = answer.find('\r') != std::string::npos;
    }
    if (confirmed) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_adapter.setBaudRate(rate);
        }
        // Bytes behind the confirming CR are the start of the next command: an answer of CR,
        // "ATI", CR leaves "ATI" and its CR pending. Bytes before the first CR are dropped.
        pending += answer.substr(answer.find('\r') + 1);
        return link.write("OK" + eol + eol + ">");
    }
    // Reached on a time-out or a stop. Only the link needs its old rate back, and it must have it
    // before the prompt is written.
    link.setAdapterBaudRate(oldRate);
    return link.write(eol + ">");
}

bool Engine::runCommand(Link& link, const std::string& line, std::string& pending, const std::atomic<bool>& stop)
{
    Reply reply;
    std::string eol;
    const TimePoint start = link.now();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The order matters: follow brings the schedule up to date for monitor, and monitor prints
        // its frames in the format in force before the command. The line end is read after
        // execute, so it is the one the command leaves behind.
        follow(start);
        monitor(start); // the frames on the bus before the request
        reply = m_adapter.execute(line);
        eol = m_adapter.eol();
        // They come in front of the answer's lines.
        if (reply.bus && !reply.segments.empty()) {
            std::string frames;
            for (const std::string& frame : m_monitored)
                frames += frame + eol;
            // Used up by this answer. A reply that is not off the bus leaves the lines waiting for
            // a later one.
            m_monitored.clear();
            reply.segments.back().text.insert(0, frames);
        }
    }
    // Everything written for the command after its echo; copies glued to
    // the next answer go out in the same write as its first piece.
    std::string answer;
    std::optional<TimePoint> wentOut; // when the answer's latest piece went out (or goes out, held behind a copy)
    auto put = [&](const std::string& text) {
        if (text.empty())
            return true;
        std::string out;
        // Only the first piece takes the glued copies, and the swap empties them so that they go
        // out once. They are not added to answer, so neither the log nor the next copies contain
        // them.
        if (answer.empty()) {
            std::lock_guard<std::mutex> lock(m_lock);
            out.swap(m_glued);
        }
        out += text;
        answer += text;
        TimePoint at;
        if (!writeOrHold(link, out, at))
            return false;
        wentOut = at;
        return true;
    };
    // When the answer was written.
    auto written = [&] {
        // A held answer counts as written when it goes out behind its copy, which may still lie
        // ahead.
        const TimePoint now = link.now();
        return wentOut && *wentOut > now ? *wentOut : now;
    };
    // Play the answer back.
    std::string text;
    for (size_t i = 0; i < reply.segments.size(); ++i) {
        const Segment& segment = reply.segments[i];
        bool gone = false;
        if (wait(link, segment.delayMs, segment.interruptible, pending, stop, gone)) {
            // The host spoke before the answer was complete.
            const bool ok = put(text) && put("STOPPED" + eol + eol + ">");
            if (ok)
                answered(reply, answer, written());
            return ok;
        }
        if (gone)
            return false;
        std::string piece = segment.text;
        if (i + 1 == reply.segments.size() && reply.prompt)
            piece += eol + ">";
        if (reply.disconnect && i + 1 == reply.segments.size()) {
            // The last piece is cut in half, prompt included: 8 bytes lose their last 4. The
            // broken answer is neither logged nor copied.
            put(text + piece.substr(0, piece.size() / 2));
            link.close();
            return false;
        }
        // Text before a wait goes out at once; the rest is written together.
        text += piece;
        // Segments without a wait between them are joined into one text, so they reach the link in
        // one write unless chunk sizes split it.
        if (i + 1 < reply.segments.size() && reply.segments[i + 1].delayMs > 0) {
            if (!put(text))
                return false;
            text.clear();
        }
    }
    if (reply.segments.empty() && reply.prompt)
        text += eol + ">";
    if (!put(text))
        return false;
    answered(reply, answer, written());

    if (reply.tryBaudRate)
        return baudHandshake(link, reply.tryBaudRate, pending, stop);
    // Done after the answer has been passed on for writing; adapter and link change rate together.
    if (reply.switchBaudRate) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_adapter.setBaudRate(reply.switchBaudRate);
        link.setAdapterBaudRate(reply.switchBaudRate);
    }
    // A negative delay means that there is no late answer; 0 means one that goes out at the next
    // idle writeDue, behind this answer's prompt.
    if (reply.lateDelayMs >= 0) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_later.emplace(link.now() + std::chrono::milliseconds(reply.lateDelayMs),
                        LaterWrite{Later::Answer, reply.lateText});
    }
    return true;
}

void Engine::answered(const Reply& reply, const std::string& answer, TimePoint at)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The check for a limit of 0 also keeps pop_front from running on an empty log.
    if (reply.obd && m_answerLogLimit > 0) {
        if (m_answers.size() >= m_answerLogLimit)
            m_answers.pop_front();
        m_answers.push_back({reply.command, answer, at});
    }
    const LinkFaults& f = m_faults;
    if (!f.copies || answer.empty() || (f.copyObdOnly && !reply.obd) || !m_linkCounted)
        return;
    // Copies are made for answers from copyFromMs on and before copyUntilMs, judged by when the
    // answer goes out and not by when the command came.
    const auto since = at - m_linkStart;
    if (since < Ms(f.copyFromMs) || (f.copyUntilMs && since >= Ms(*f.copyUntilMs)))
        return;
    if (f.copyGlued) {
        // Copies still waiting are replaced and do not pile up. With copyTimes 2 the next answer
        // has this one in front of it twice.
        m_glued.clear();
        for (int i = 0; i < f.copyTimes; ++i)
            m_glued += answer;
        return;
    }
    // Each copy on its own delay; copies due at the same time go out in the order made.
    for (int i = 0; i < f.copyTimes; ++i)
        m_later.emplace(at + Ms(nextCopyDelayMs()), LaterWrite{Later::Copy, answer});
}

bool Engine::writeOrHold(Link& link, const std::string& text, TimePoint& at)
{
    at = link.now();
    if (text.empty())
        return true;
    bool held = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        held = m_faults.copyHeld;
    }
    // The copies due by now go out first; a copy still to come holds the text behind it.
    if (held) {
        // This needs the lock free, and so does writeChunked below; hence copyHeld is read in a
        // block of its own above.
        if (!writeDue(link, false))
            return false;
        // Read again because writing the due copies may have taken time.
        at = link.now();
        std::lock_guard<std::mutex> lock(m_lock);
        if (const std::optional<TimePoint> behind = owed()) {
            at = std::max(*behind, at);
            // Entries with equal times keep the order in which they were added, so this text still
            // goes out after the copy it waits for.
            m_later.emplace(at, LaterWrite{Later::Held, text});
            return true;
        }
    }
    return writeChunked(link, text);
}

void Engine::serve(Link& link, const std::atomic<bool>& stop)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Set in the same locked block as the link's start, so setLinkFaults cannot come between
        // the two and reset the count.
        m_serving = true;
        startLink(link.now());
    }
    // Clears the flag on every way out of serve, exceptions included. Left set, it would keep
    // later fault changes from starting a new count.
    struct Served {
        Engine& engine;
        ~Served()
        {
            std::lock_guard<std::mutex> lock(engine.m_lock);
            engine.m_serving = false;
        }
    } served{*this};
    std::string pending; // bytes received and not yet looked at
    while (!stop) {
        if (!writeDue(link, true))
            return;
        if (pending.empty()) {
            const TimePoint now = link.now();
            TimePoint until = now + std::chrono::milliseconds(IDLE_POLL_MS);
            {
                std::lock_guard<std::mutex> lock(m_lock);
                // Late answers, frames or a restart can fall due before the next poll, so the read
                // ends in time for them.
                if (const std::optional<TimePoint> due = firstDue(true))
                    until = std::max(now, std::min(until, *due));
            }
            if (!link.read(pending,
                           static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count())))
                return;
            // Goes round again before touching new bytes, so that the stop flag is seen and writes
            // already due go out ahead of the echo.
            continue;
        }
        if (!process(link, pending, m_line, stop))
            return;
    }
}

bool Engine::process(Link& link, std::string& pending, std::string& line, const std::atomic<bool>& stop)
{
    const TimePoint now = link.now();
    followLink(now);
    bool echo = false;
    std::string eol;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (silent(now)) {
            // The adapter hangs: it takes every byte and says nothing.
            pending.clear();
            line.clear();
            return true;
        }
        // Done before the echo setting and line end are read, so both are those of the woken
        // adapter.
        if (m_adapter.lowPower())
            m_adapter.wake(); // any byte from the host wakes the adapter
        echo = m_adapter.echo();
        eol = m_adapter.eol();
    }
    // Take the bytes up to and including the first CR.
    const size_t cr = pending.find('\r');
    // One command at a time: "ATZ", CR, "ATI", CR is cut after the first CR and the rest stays in
    // pending. Without a CR everything is taken, and line keeps it until the CR comes.
    const std::string chunk = pending.substr(0, cr == std::string::npos ? pending.size() : cr + 1);
    pending.erase(0, chunk.size());
    std::string echoed;
    for (char c : chunk) {
        if (c == '\r') {
            echoed += eol;
        } else if (c == '\n' || c == '\0') {
            continue; // line feeds and NUL bytes are ignored
        } else {
            echoed += c;
            // Characters past the limit are still echoed but not kept, so an overlong command runs
            // with its first 512 characters.
            if (line.size() < MAX_LINE)
                line += c;
        }
    }
    TimePoint at;
    if (echo && !writeOrHold(link, echoed, at))
        return false;
    if (cr == std::string::npos)
        return true;
    // Copied and cleared before the run, as line is the engine's m_line: the next command starts
    // empty even if this one ends with the link gone.
    const std::string command = line;
    line.clear();
    return runCommand(link, command, pending, stop);
}

} // namespace elmsim
