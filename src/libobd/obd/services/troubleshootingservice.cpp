#include "obd/services/troubleshootingservice.h"

#include <ctime>
#include <iomanip>
#include <optional>
#include <sstream>

#include "common/tracelogger.h"
#include "obd/link/byteconversion.h"
#include "obd/scheduling/consolequery.h"
#include "obd/scheduling/fetcher.h"
#include "obd/scheduling/serviceguard.h"

namespace obd {

namespace {

// Logs what a call of the service throws and answers its empty result.
constexpr ServiceGuard troubleshootingGuard("TroubleshootingService");

std::string clockText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::ostringstream out;
    out.fill('0');
    out << std::setw(2) << local.tm_hour << ':' << std::setw(2) << local.tm_min << ':' << std::setw(2) << local.tm_sec;
    return out.str();
}

} // namespace

TroubleshootingService::TroubleshootingService(const std::shared_ptr<IObdTorvane>& facade,
                                               std::shared_ptr<IConnectionService> connectionService)
    : BaseService(facade, std::move(connectionService))
    , mConnectionManager(facade ? facade->connectionManager() : nullptr)
{
    if (mConnectionManager)
        mConnectionManager->addLogger(this);
    else
        LOG_FATAL << "No IConnectionManager";
}

TroubleshootingService::~TroubleshootingService()
{
    // Leaving the manager's list also takes the service out of every byte
    // pipe that still holds it, so no pipe calls it once it is gone.
    if (mConnectionManager)
        mConnectionManager->removeLogger(this);
    else
        LOG_FATAL << "No IConnectionManager";
    mConnectionManager.reset();
}

std::string TroubleshootingService::sendMessage(const std::string& command, int32_t timeoutMs)
{
    const auto response =
        troubleshootingGuard("sendMessage", std::optional<std::string>(), [&]() -> std::optional<std::string> {
            auto query = std::make_shared<ConsoleQuery>(command, timeoutMs);
            if (Fetcher<ConsoleQuery>(query).fetch())
                return query->response();
            return std::nullopt;
        });
    if (response)
        return *response;
    LOG_ERROR << "Failed to query request: " << command;
    return std::string();
}

void TroubleshootingService::enableDataLog()
{
    mDataLogEnabled = true;
}

bool TroubleshootingService::isDataLogEnabled()
{
    return mDataLogEnabled;
}

void TroubleshootingService::disableDataLog()
{
    mDataLogEnabled = false;
}

void TroubleshootingService::onDataSent(const std::vector<uint8_t>& data)
{
    logChunk(data, 1);
}

void TroubleshootingService::onDataReceived(const std::vector<uint8_t>& data)
{
    logChunk(data, 0);
}

void TroubleshootingService::logChunk(const std::vector<uint8_t>& data, int direction)
{
    if (!mDataLogEnabled)
        return;
    // One entry a line as the adapter sent it: the echo of a command and
    // each line of its answer apart. A received line that a chunk leaves
    // open waits for the rest of it.
    std::string finished;
    std::vector<std::string> lines;
    {
        std::lock_guard lock(mLineMutex);
        std::string& open = direction == 0 ? mOpenReceivedLine : mOpenSentLine;
        for (uint8_t b : data) {
            if (b == 0x0A || b == 0x0D || b == '>') {
                if (!open.empty())
                    lines.push_back(std::move(open));
                open.clear();
            } else if (b != 0x00) {
                open.push_back(static_cast<char>(b));
            }
        }
        // What is sent goes in one piece: nothing of it waits.
        if (direction != 0 && !open.empty()) {
            lines.push_back(std::move(open));
            open.clear();
        }
    }
    for (const std::string& line : lines) {
        auto entry = std::make_shared<MessageDataModel>(clockText(), direction, line);
        notify(&ITroubleshootingServiceObserver::onLogEntryAdded, entry);
    }
}

// ---------------------------------------------------------------------------

namespace TroubleshootingServiceBuilder {

std::shared_ptr<ITroubleshootingService> create(const std::shared_ptr<IObdTorvane>& facade,
                                                std::shared_ptr<IConnectionService> connectionService)
{
    return troubleshootingGuard.make<TroubleshootingService>(facade, std::move(connectionService));
}

} // namespace TroubleshootingServiceBuilder

} // namespace obd
