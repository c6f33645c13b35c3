#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/recentmedian.h"
#include "obd/link/byteconversion.h"

namespace obd {

// The proof that the link is in step: a command whose answer no OBD request
// gives (the adapter's identity, its protocol's description); what came
// before its answer answered the commands before it. A proof's answer may
// be a copy of an earlier one's: two commands whose answers differ go in
// turn, each once no answer of its kind from before can still come
// (readyAt). Before any copy or silent proof, the cheaper goes alone where
// the other costs more than twice as much. The proof keeps its own clock: its
// wait, the periodic spacing by cost, and the silent proofs that give the
// adapter up.
class LinkProof {
public:
    // Tells the answer to a proof's command from a cleaned message.
    using IsAnswer = std::function<bool(const ByteVector& message)>;
    struct Command {
        ByteVector line;
        IsAnswer isAnswer;
        uint32_t usualMs = 0; // how long its answer took at set-up (0: not known)
    };

    // A proof's wait: twice its usual time within these bounds, never what a
    // caller has left (a slow adapter is not silent). A silent proof's answer
    // may come LATE_MS after its write. MAX_FAILED silent proofs with no
    // answer of the identity between them, GIVE_UP_MS after the first, give
    // the adapter up.
    static constexpr uint32_t WAIT_MS = 1500;
    static constexpr uint32_t MAX_WAIT_MS = 3500;
    static constexpr uint32_t LATE_MS = 2 * WAIT_MS;
    static constexpr int MAX_FAILED = 2;
    static constexpr uint32_t GIVE_UP_MS = 7500;
    // Periodic proofs: INTERVAL_MS and COST_SHARE times their usual time apart
    // at least, ONE_BEHIND_MS at most with their own time (whatever it costs).
    static constexpr uint32_t INTERVAL_MS = 1250;
    static constexpr uint32_t COST_SHARE = 24;
    static constexpr uint32_t ONE_BEHIND_MS = 4500;
    // Copies of a proof's answer come within the longest delay seen lately,
    // half again and a margin, COPIES_MAX_MS at most. A kind CHEAP_MS and
    // half the other's time goes alone while no proof's answer was copied.
    static constexpr uint32_t COPIES_MARGIN_MS = 50;
    static constexpr uint32_t COPIES_MAX_MS = 1000;
    static constexpr uint32_t CHEAP_MS = 10;

    // Sets the commands (one, or two whose answers differ); none ends the
    // proofs. Everything the proofs knew is forgotten.
    void set(std::vector<Command> commands, uint32_t now);
    bool active() const { return !m_kinds.empty(); }
    bool isCommand(const ByteVector& line) const
    {
        return std::any_of(m_kinds.begin(), m_kinds.end(), [&](const Kind& k) { return k.command.line == line; });
    }
    // Which proof command's answer a cleaned message is (-1: none).
    int answerOf(const ByteVector& lines) const;

    // The kind the next proof writes, and when it may go (`linkCopyMs`: the
    // longest delay of the link's copies while they are about, else 0); the
    // kind waited for (-1: none), and when it went out.
    int next() const;
    uint32_t readyAt(uint32_t linkCopyMs) const;
    const ByteVector& command(int kind) const { return at(kind).command.line; }
    void written(int kind, uint32_t now);
    int pending() const { return m_pending; }
    uint32_t writtenAt() const { return m_writtenAt; }

    // The pending proof's answer came.
    void answered(uint32_t now);
    // An answer of `kind` came with none of its kind pending: a copy, or the
    // late answer of a proof that got none in time.
    void stale(int kind, uint32_t now);
    // The pending proof got no answer within its wait (begun at `waitedFrom`).
    void failed(uint32_t waitedFrom);
    // Another line went out: a silent proof's answer proves nothing of it.
    void lineWritten() { m_open = -1; }
    // A silent proof with nothing written since is waited for again rather
    // than written again (a queueing adapter would answer both).
    bool reopen(uint32_t now);
    // The adapter restarted: no answer of a proof from before comes.
    void restarted() { m_pending = m_open = -1; }
    int failures() const { return m_failures; }
    bool lost(uint32_t now) const { return m_failures >= MAX_FAILED && now - m_firstFailureAt >= GIVE_UP_MS; }
    // Copies of proofs' answers came since the proofs were set, or since
    // the link's copies were last over.
    bool copied() const { return m_copied; }
    void copiesGone()
    {
        m_copied = false;
        m_copyDelays.clear();
    }

    // The usual answer time of the proof pending, or of the next (0: not
    // known), its wait and the periodic spacing.
    uint32_t usualMs() const;
    uint32_t waitMs() const { return std::clamp(2 * usualMs(), WAIT_MS, MAX_WAIT_MS); }
    uint32_t spacingMs() const;
    bool due(uint32_t now) const { return now - m_provenAt >= spacingMs(); }

private:
    // A proof command, when its last answer came (`heard`: one did), and
    // until when an answer of it out of turn may come.
    struct Kind {
        Command command;
        vantrel::RecentMedian<uint32_t, 16> times;
        uint32_t answeredAt = 0;
        uint32_t staleUntil = 0;
        bool heard = false;
    };
    const Kind& at(int kind) const { return m_kinds[static_cast<std::size_t>(kind)]; }
    Kind& at(int kind) { return m_kinds[static_cast<std::size_t>(kind)]; }
    // How long after a proof's answer its copies may still come.
    uint32_t copiesMs(uint32_t linkCopyMs) const;

    std::vector<Kind> m_kinds;
    vantrel::RecentMedian<uint32_t, 8> m_copyDelays;
    bool m_copied = false;
    int m_last = -1;
    int m_pending = -1;
    int m_open = -1;
    uint32_t m_provenAt = 0;
    uint32_t m_writtenAt = 0;
    int m_failures = 0;
    uint32_t m_firstFailureAt = 0;
};

} // namespace obd
