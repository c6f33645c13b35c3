#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "byteconversion.h"
#include "idataconnection.h"
#include "idevice.h"

namespace obd {

// Writes command lines to the adapter and reads its answers over the
// library side of the byte pipe. A command ends with CR; an answer is one
// message of the pipe (cut at the adapter's prompt).
class ElmTransport {
public:
    // Longest single wait on the pipe, so that an invalidated pipe is noticed soon.
    static constexpr uint32_t SLICE_MS = 250;

    explicit ElmTransport(std::shared_ptr<IDataConnection> connection);

    // Takes whatever arrived unasked (a late answer, or what the adapter
    // says on its own, such as a restart) out of the pipe, so that it is
    // never taken for the answer to the next command; hands each message to
    // `unasked` when given.
    void drain(std::vector<ByteVector>* unasked = nullptr);

    // Drains the pipe (see drain), then writes the line and a CR.
    // False when the pipe is no longer valid.
    bool send(const ByteVector& line, std::vector<ByteVector>* unasked = nullptr);

    // Waits up to timeoutMs for one answer and cleans it: NUL, the prompt and
    // '?' are removed; line ends are removed as well, or, with keepLineBreaks,
    // every run of CR/LF becomes one '\n' between two lines.
    // Success (0) with a non-empty answer, time-out (1), failure (2).
    TransactionResult receive(ByteVector& answer, uint32_t timeoutMs, bool keepLineBreaks = false);

    IDataConnection* connection() { return m_connection.get(); }

private:
    std::shared_ptr<IDataConnection> m_connection;
};

} // namespace obd
