#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "obd/link/baudrate.h"
#include "obd/link/byteconversion.h"
#include "obd/link/datalinkprotocol.h"
#include "obd/link/elmtransport.h"
#include "obd/link/idataconnection.h"
#include "obd/link/idevice.h"
#include "obd/obdexport.h"

namespace obd {

// Driver of the ELM327 family of adapters (ELM327 and compatibles, with the
// variants of OBDKey, DIAMEX, OBDPro and PLX Kiwi devices), speaking their
// command language over the byte pipe.
class OBD_EXPORT ElmScantool : public IDevice {
public:
    // Classification of one adapter answer by its error words.
    enum ProxyError : int {
        PE_NO_DATA = 0,
        PE_UNKNOWN = 1,
        PE_BUFFER_FULL = 2,
        PE_BUS_BUSY = 3,
        PE_BUS_ERROR = 4,
        PE_CAN_ERROR = 5,
        PE_DATA_ERROR = 6,
        PE_ERROR = 7,
        PE_FB_ERROR = 8,
        PE_LV_RESET = 9,
        PE_RX_ERROR = 10,
        PE_STOPPED = 11,
        PE_UNABLE_TO_CONNECT = 12,
        PE_NO_ERROR = 13,
    };

    // How long an answer that the adapter gives from its own memory is waited
    // for: every AT command of the set-up and of the session, the identity,
    // the protocol, the battery voltage. The adapter answers them at once (a
    // restart, ATZ, in about a second); what takes time is the link: a
    // Bluetooth or Wi-Fi bridge may hold a message for a second and more
    // while its radio is busy (answers of 500 ms to 1.6 s are seen). The wait
    // ends at the prompt, so a bound that a slow adapter meets costs a quick
    // one nothing: only an adapter that never answers pays it. 3.5 s is a
    // little over twice the slowest answer seen.
    static constexpr unsigned ADAPTER_ANSWER_MS = 3500;
    // The serial rate's own handshake keeps the chip's windows (see
    // changeBaudRate), and a probe at a rate that may be wrong, whose garbled
    // answer never ends in a prompt, waits as briefly.
    static constexpr unsigned RATE_CHANGE_MS = 500;

    // Keeps the pipe and sets its delimiter to the adapter's prompt; sends nothing.
    explicit ElmScantool(std::shared_ptr<IDataConnection> connection);
    ~ElmScantool() override;
    ElmScantool(const ElmScantool&) = delete;
    ElmScantool& operator=(const ElmScantool&) = delete;

    // IAdapter
    std::string device() override;
    std::string description() override;
    std::string identification() override;
    bool batteryVoltage(float& volts) override;
    TransportProtocol getTransportProtocol() override;
    std::string getTransportProtocolDescription() override;

    // IDevice
    bool initialize() override;
    bool detectVehicle(DataLinkProtocol protocol) override;
    void close() override;
    bool isEnabled() const override;
    TransactionResult execute(const std::string& command, std::string& response, unsigned timeoutMs) override;
    TransactionResult execute(const std::vector<unsigned char>& request,
                              std::map<unsigned, std::vector<unsigned char>>& responses, unsigned timeoutMs) override;
    bool activateEcu(unsigned ecuId) override;
    TransactionResult lateAnswer(const std::vector<unsigned char>& request,
                                 std::map<unsigned, std::vector<unsigned char>>& responses) override;
    void interrupt() override;

    // Set-up operations, also driven directly by the serial baud-rate search.
    bool identifyInterface();
    bool resetInterface();
    bool restoreDefaults();
    bool changeBaudRate(BaudRate rate);
    bool handleBaudRateChange();
    bool setBaudRateSetTimeout(unsigned milliseconds);
    bool testConnectivity();

private:
    // Reaches the dialogue operations from the unit tests.
    friend class ElmScantoolProbe;

    // Identification and set-up.
    bool parseInterface(const std::string& answer);
    void parseAdapterVersion(const std::string& word);
    bool updateDeviceDescription();
    bool updateDeviceIdentifier();
    bool configure();
    bool setTimeout(unsigned milliseconds);
    bool setWakeup(unsigned milliseconds);
    bool reset();
    bool quickReset();
    bool isInterfaceSupported(const std::string& answer) const;
    bool enterLowPowerMode();
    void setDisabled();
    void setDelimiter(char delimiter);

    // Families, found again each time from the identity texts.
    bool isDiamex() const;
    bool isObdKey() const;
    bool isObdPro() const;

    // Vehicle protocol.
    bool setupProtocol(DataLinkProtocol protocol, unsigned timeoutMs);
    bool configureProtocol(DataLinkProtocol protocol);
    bool tryProtocol(DataLinkProtocol protocol);
    bool setProtocol(DataLinkProtocol protocol);
    // `chosen`: the protocol the adapter was told to try (automatic or one);
    // `timeoutMs`: the wait for the vehicle's answer on it.
    bool identifyProtocol(DataLinkProtocol chosen, unsigned timeoutMs);
    // `described`: set when the protocol text was asked for on the way.
    bool queryProtocolNumber(DataLinkProtocol chosen, unsigned timeoutMs, bool& described);
    bool queryProtocolDescription();
    bool turnHeadersOn();
    bool closeProtocol();
    bool setCanFilter(unsigned id);
    bool setCanMask(unsigned id);
    bool areHeadersOn() const;

    // Dialogue with the adapter.
    // Sends a command line. `timeoutMs` is the command's own time on entry
    // and what is left of it for the command's answer on return: once the
    // vehicle is connected, an answer still owed is waited for within it.
    // False when the line did not go out: the pipe failed, or the time ran
    // out on the answer owed.
    bool sendPayload(const ByteVector& payload, unsigned& timeoutMs);
    bool sendString(const std::string& text, unsigned& timeoutMs);
    bool receivePayload(ByteVector& payload, unsigned timeoutMs, bool keepLineBreaks = false);
    std::string receiveString(unsigned timeoutMs, bool keepLineBreaks = false);
    bool request(const std::string& command, std::string& answer, unsigned timeoutMs);
    // Sends a command that the adapter answers from its own memory and reads
    // its answer within `waitMs` (see ADAPTER_ANSWER_MS); false when it did
    // not go out. During the set-up an adapter that sends not a byte in that
    // bound is taken as silent: the set-up's later commands fail at once.
    bool adapterAnswer(const std::string& command, std::string& answer, unsigned waitMs = ADAPTER_ANSWER_MS);
    // `answer`, when given, receives the answer as it came (echo included).
    // `waitMs`: the wait for the answer (see ADAPTER_ANSWER_MS).
    bool executeCommonQuery(const std::string& command, const std::string& expected, const std::string& failure,
                            std::string* answer = nullptr, unsigned waitMs = ADAPTER_ANSWER_MS);
    void trim(const std::string& command, std::string& answer) const;
    void cropWord(const std::string& word, std::string& text) const;
    void cropBefore(const std::string& word, std::string& text) const;
    bool hasResponse(const std::string& answer, const std::string& expected) const;
    ProxyError checkForErrors(const ByteVector& answer) const;
    // Reads a request's answer (cleaned, line breaks kept) into the frames
    // of each control unit.
    TransactionResult decodeAnswer(const std::vector<unsigned char>& request, const ByteVector& text, ByteVector answer,
                                   std::map<unsigned, std::vector<unsigned char>>& responses);
    // The proofs that the link is in step (see ElmTransport): the identity,
    // and the protocol's description once the adapter gave one at set-up.
    LinkProof::Command identityProof();
    // Whether a cleaned message is the adapter's answer to the identity (it
    // holds the adapter's identity), or to the protocol's description.
    bool isIdentityAnswer(const ByteVector& message) const;
    bool isDescriptionAnswer(const ByteVector& message) const;
    bool restoreAfterReset();
    // What a message (as it came) says of the adapter itself: the answer to
    // `command`, or said unasked (`command` null), while the proof's answer
    // is owed or not. Notes a restart.
    ElmTransport::Sign adapterSign(const ByteVector& message, const ByteVector* command, bool proofOwed);
    // Whether a message is what a chip prints as it starts.
    bool looksLikeBanner(const ByteVector& message) const;
    void noteRestart(const char* sign);
    // The adapter no longer keeps to the dialogue (it could not be brought
    // back in step): the connection is given up, and the pipe tells the
    // program so.
    void giveUp();

    // The identity texts are written on the driver's thread and read from
    // other threads through the accessors; this lock guards them.
    std::string deviceText() const;
    void setText(std::string& field, const std::string& value);

    ElmTransport m_transport;
    std::atomic<bool> m_enabled{false};
    std::string m_device;
    std::string m_description;
    std::string m_identification;
    // How long the identity and the protocol's description took at set-up
    // (0: not known).
    uint32_t m_identityMs = 0;
    uint32_t m_descriptionMs = 0;
    unsigned int m_versionMajor = 1;
    unsigned int m_versionMinor = 0;
    std::string m_protocolDescription;
    DataLinkProtocol m_protocol = DLP_AUTOMATIC;
    bool m_headersOn = false;
    std::atomic<bool> m_halted{false};
    // The adapter announced that it restarted with its defaults ("LV RESET",
    // "ERR94"); the next request sets it up again first.
    bool m_adapterReset = false;
    // Set while the adapter is being set up again after a restart.
    bool m_restoring = false;
    // Where the pipe cuts the adapter's bytes into messages.
    char m_delimiter = '>';
    // The adapter acknowledged ATE0 but still echoes every command (some
    // clones do): an echo then says nothing about a restart.
    bool m_echoStaysOn = false;
    // Set while the last command goes out as the link closes: the link is not
    // proven for it.
    bool m_closing = false;
    // Set while a connection's set-up runs (the restore and initialize, not
    // the serial rate search, which meets silence at wrong rates), and
    // whether one of its commands got not a byte (see adapterAnswer).
    bool m_settingUp = false;
    bool m_silent = false;
    mutable std::mutex m_textLock;
};

} // namespace obd
