#pragma once

#include <cstdint>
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
// The adapter answers every command, and only then takes the next one. When
// a wait for an answer times out, the adapter still owes that answer (its
// prompt): the next command goes out only once it has come, so that a late
// answer is never taken for the answer to a later command.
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

    explicit ElmTransport(std::shared_ptr<IDataConnection> connection);

    // Gets the pipe ready for the next command. An answer still owed is
    // waited for first, up to LATE_ANSWER_GRACE_MS; then whatever else
    // arrived unasked (such as what the adapter says on its own, a restart)
    // is taken out of the pipe. Each message taken goes to `unasked` when
    // given. An owed answer that does not come within the grace was lost (a
    // lost prompt, a command the adapter never saw, the first character
    // after its low-power sleep): the debt is then forgotten.
    // A caller with a time budget of its own waits at most `maxWaitMs`: an
    // answer still owed afterwards (answerOwed) keeps what is left of its
    // grace for the next wait, and nothing else is taken out of the pipe.
    void drain(std::vector<ByteVector>* unasked = nullptr, uint32_t maxWaitMs = LATE_ANSWER_GRACE_MS);

    // Drains the pipe (see drain), then writes the line and a CR.
    // False when the pipe is no longer valid.
    bool send(const ByteVector& line, std::vector<ByteVector>* unasked = nullptr);

    // Waits up to timeoutMs for one answer and cleans it: NUL, the prompt and
    // '?' are removed; line ends are removed as well, or, with keepLineBreaks,
    // every run of CR/LF becomes one '\n' between two lines.
    // Success (0) with a non-empty answer, time-out (1), failure (2).
    TransactionResult receive(ByteVector& answer, uint32_t timeoutMs, bool keepLineBreaks = false);

    // True while the answer to the last command written has not come.
    bool answerOwed() const { return m_answerOwed; }

    // The command itself has waited this long for the answer it still owes:
    // that wait was part of the answer's grace, so the next command waits
    // only for what is left of it (none once the command's time-out was as
    // long as the grace).
    void graceWaited(uint32_t waitedMs);

    IDataConnection* connection() { return m_connection.get(); }

private:
    // Waits up to timeoutMs, in slices, for the next message of the pipe.
    bool awaitMessage(ByteVector& message, uint32_t timeoutMs);

    std::shared_ptr<IDataConnection> m_connection;
    bool m_answerOwed = false;
    // What is left of the grace of the answer owed.
    uint32_t m_graceLeftMs = 0;
};

} // namespace obd
