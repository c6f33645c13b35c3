#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "obd/link/iconnectionlogger.h"
#include "obd/link/idatabridge.h"
#include "obd/link/idataconnection.h"
#include "obd/obdexport.h"

namespace obd {

// The only path of bytes between the library and the adapter. The GUI's
// write thread calls get, its read thread set (each of the two from one
// thread at a time); the library's thread calls send, receive, setDelimiter
// and isValid. Every message that passes is reported to the connection
// loggers, with no lock of the pipe held but the logger lock (see
// IConnectionLogger for what a logger may do and assume).
class OBD_EXPORT DataBridge : public IDataBridge, public IDataConnection {
public:
    // Bytes without a delimiter kept at most; past this the adapter is taken
    // to have lost its prompt and the pending bytes are dropped.
    static constexpr std::size_t MAX_INCOMING_BYTES = 64 * 1024;
    // Complete messages kept at most while the library reads none; past
    // this the oldest are dropped (an adapter flooding the link while
    // nothing is asked).
    static constexpr std::size_t MAX_QUEUED_MESSAGES = 256;
    // Longest wait of one get.
    static constexpr long GET_WAIT_MS = 100;

    DataBridge();
    ~DataBridge() override;
    DataBridge(const DataBridge&) = delete;
    DataBridge& operator=(const DataBridge&) = delete;

    // IDataBridge
    bool invalidate() override;
    bool get(std::vector<uint8_t>& out) override;
    void set(const std::vector<uint8_t>& bytes) override;
    void addLogger(IConnectionLogger* logger) override;
    void removeLogger(IConnectionLogger* logger) override;

    // IDataConnection
    void setDelimiter(char delimiter) override;
    bool isValid() const override;
    bool receive(std::vector<uint8_t>& out, long timeoutMs) override;
    void send(const std::vector<uint8_t>& bytes) override;
    void giveUp() override;

    // True once the library gave the link up (see IDataConnection::giveUp);
    // read by the program's side from any thread.
    bool isGivenUp() const;

private:
    // Calls every logger's onDataSent (sent) or onDataReceived with bytes.
    // The caller holds the logger lock and no other lock of the pipe.
    void report(const std::vector<uint8_t>& bytes, bool sent);

    std::atomic<char> m_delimiter{0};

    // Guards the list and runs the callbacks one at a time. Taken before the
    // outgoing or the queue lock, never while one of them is held.
    std::mutex m_loggerLock;
    std::vector<IConnectionLogger*> m_loggers;

    std::vector<uint8_t> m_outgoing;
    std::mutex m_outgoingLock;
    std::condition_variable m_outgoingSignal;

    // Touched by set only (one reader thread).
    std::vector<uint8_t> m_incoming;
    std::size_t m_scanned = 0;
    char m_scannedDelimiter = 0;

    std::deque<std::vector<uint8_t>> m_messages;
    // Set once the cap has dropped a message, so that it is logged once.
    bool m_droppedMessages = false;
    std::mutex m_queueLock;
    std::condition_variable m_messageSignal;

    std::atomic<bool> m_invalidated{false};
    std::atomic<bool> m_givenUp{false};
};

} // namespace obd
