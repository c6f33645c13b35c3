#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "obd/link/byteconversion.h"
#include "obd/link/idataconnection.h"
#include "obd/link/idevice.h"

namespace obd {

// Writes command lines to the adapter and reads its answers over the
// library side of the byte pipe. A command ends with CR; an answer is one
// message of the pipe (cut at the adapter's prompt).
//
// The adapter answers every command, in the order it was given, and only
// then takes the next one. When a wait for an answer times out, the adapter
// still owes that answer (its prompt), and it must never be taken for the
// answer to a later command. Two ways keep it apart:
// - the next command waits for it, as long as what is left of its grace;
// - a request whose own wait was the whole grace and heard nothing lets the
//   next command go out at once (a stalled wireless link often delivers
//   the answer a moment later); the answer is then still expected ahead of
//   the next one's, and the first message that comes is given to it, unless
//   its content shows that it answers the later command instead (the
//   earlier command's answer was lost).
class ElmTransport {
public:
    // Longest single wait on the pipe, so that an invalidated pipe is noticed soon.
    static constexpr uint32_t SLICE_MS = 250;
    // How long the next command waits for an answer that is still owed. An
    // ELM327 ends every answer by itself: its own wait for the vehicle is at
    // most about 1 s (ATST FF), a restart about as long; a wireless link
    // adds its own delay. 1.5 s is also the longest wait the driver gives an
    // ordinary answer (the identity after a restart).
    static constexpr uint32_t LATE_ANSWER_GRACE_MS = 1500;
    // Answers of earlier commands kept apart at most; while an adapter stays
    // silent each request adds one, and a link that stalled that long has
    // lost them.
    static constexpr std::size_t MAX_EARLIER_ANSWERS = 16;

    // What an answer's content tells of the command it answers.
    enum class Match {
        Answers, // it answers this command
        Other,   // it is an answer, but to another command
        Unsure,  // nothing in it tells ("NO DATA", an error word, plain text)
    };
    // Tells from a cleaned answer whether it answers a command line. The
    // transport itself never looks into an answer.
    using Matcher = std::function<Match(const ByteVector& answer, const ByteVector& command)>;

    explicit ElmTransport(std::shared_ptr<IDataConnection> connection);

    // Gets the pipe ready for the next command. An answer still owed is
    // waited for first, up to what is left of its grace; then whatever else
    // arrived (answers of earlier commands kept apart, or what the adapter
    // says on its own, a restart) is taken out of the pipe. Each message
    // taken goes to `unasked` when given. An owed answer that does not come
    // within the grace was lost (a lost prompt, a command the adapter never
    // saw, the first character after its low-power sleep): the debt is then
    // forgotten, with any older one.
    // A caller with a time budget of its own waits at most `maxWaitMs`: an
    // answer still owed afterwards (answerOwed) keeps what is left of its
    // grace for the next wait, and nothing else is taken out of the pipe.
    void drain(std::vector<ByteVector>* unasked = nullptr, uint32_t maxWaitMs = LATE_ANSWER_GRACE_MS);

    // Drains the pipe (see drain), then writes the line and a CR.
    // False when the pipe is no longer valid.
    bool send(const ByteVector& line, std::vector<ByteVector>* unasked = nullptr);

    // Waits up to timeoutMs for the answer to the last command and cleans it:
    // NUL, the prompt and '?' are removed; line ends are removed as well, or,
    // with keepLineBreaks, every run of CR/LF becomes one '\n' between two
    // lines. A message owed by an earlier command, or one that `matcher`
    // shows to answer another command, is dropped and the wait goes on.
    // Success (0) with a non-empty answer, time-out (1), failure (2).
    TransactionResult receive(ByteVector& answer, uint32_t timeoutMs, bool keepLineBreaks = false,
                              const Matcher& matcher = {});

    // True while the answer to the last command written has not come and is
    // still waited for.
    bool answerOwed() const { return m_answerOwed; }
    // Answers of earlier commands expected ahead of the next answer.
    std::size_t earlierAnswersOwed() const { return m_earlier.size(); }

    // The command itself has waited this long for the answer it still owes:
    // that wait was part of the answer's grace, so the next command waits
    // only for what is left of it. A wait that took the whole grace and
    // heard nothing leaves the answer expected ahead of the next command's
    // (see the class comment). One that gave a message to an earlier
    // command may have given away its own answer (the earlier one lost):
    // nothing older is then expected any more, and its own answer only for
    // what is left of its grace.
    void graceWaited(uint32_t waitedMs);

    IDataConnection* connection() { return m_connection.get(); }

private:
    // Waits up to timeoutMs, in slices, for the next message of the pipe.
    bool awaitMessage(ByteVector& message, uint32_t timeoutMs);
    // A message came that nothing tells apart: it is the oldest answer owed.
    void payOldest();
    // Whether a message that came while the last command waits is its
    // answer; settles what is owed either way.
    bool claim(const ByteVector& message, const Matcher& matcher);

    std::shared_ptr<IDataConnection> m_connection;
    // The last command written.
    ByteVector m_lastLine;
    bool m_answerOwed = false;
    // What is left of the grace of the answer owed.
    uint32_t m_graceLeftMs = 0;
    // Earlier commands whose answers are expected ahead of the last one's,
    // oldest first; never waited for.
    std::vector<ByteVector> m_earlier;
    // The last command's wait gave a message to an earlier command.
    bool m_gaveAway = false;
};

} // namespace obd
