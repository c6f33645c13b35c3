#include "obd/services/troublecodeservice.h"

#include <map>
#include <set>
#include <utility>

#include "common/tracelogger.h"
#include "obd/libobd.h"
#include "obd/parameters/cleartroublecodes.h"
#include "obd/parameters/dtcparameter.h"
#include "obd/parameters/monitortestitem.h"
#include "obd/parameters/parameterfactory.h"
#include "obd/powertrain/distancetraveled.h"
#include "obd/powertrain/engineruntimedtc.h"
#include "obd/powertrain/engineruntimemil.h"
#include "obd/powertrain/freezeframetroublecode.h"
#include "obd/powertrain/mildistance.h"
#include "obd/powertrain/monitorstatus.h"
#include "obd/scheduling/answerprobe.h"
#include "obd/scheduling/fetcher.h"
#include "obd/scheduling/serviceguard.h"

namespace obd {

namespace {

// Logs what a call of the service throws and answers its empty result.
constexpr ServiceGuard troubleCodeGuard("TroubleCodeService");

// A freeze frame's code decoded from the answer to its request that came
// after the request's own wait had ended; asks the adapter nothing.
class LateFreezeFrameTroubleCode : public AnswerProbe<FreezeFrameTroubleCode> {
public:
    using AnswerProbe<FreezeFrameTroubleCode>::AnswerProbe;

    TransactionResult update(const std::shared_ptr<IObdProxy>& proxy) override
    {
        std::map<unsigned, std::vector<uint8_t>> responses;
        m_outcome = proxy->lateAnswer(getRequestData(), responses);
        return decodeAnswers(proxy, m_outcome, responses);
    }
    // Success: an answer came late, with or without the frame ("NO DATA");
    // a time-out: the request's answer is still owed.
    TransactionResult outcome() const { return m_outcome; }

private:
    TransactionResult m_outcome = TR_FAILURE;
};

// A freeze frame's code asked once more within what is left of the frame
// read's time.
class BoundedFreezeFrameTroubleCode : public AnswerProbe<FreezeFrameTroubleCode> {
public:
    BoundedFreezeFrameTroubleCode(const IEcu& ecu, unsigned char frame, unsigned timeoutMs)
        : AnswerProbe<FreezeFrameTroubleCode>(ecu, frame)
        , m_timeoutMs(timeoutMs)
    {
    }
    unsigned timeout() const override { return m_timeoutMs; }

private:
    unsigned m_timeoutMs;
};

// The shortest wait worth a second frame request: an answer from the car.
constexpr uint32_t SHORTEST_FRAME_WAIT_MS = 200;

} // namespace

TroubleCodeService::TroubleCodeService(const std::shared_ptr<IObdTorvane>& facade,
                                       std::shared_ptr<IConnectionService> connectionService)
    : BaseService(facade, std::move(connectionService))
{
}

TroubleCodeService::~TroubleCodeService() = default;

std::vector<std::shared_ptr<DtcDataModel>> TroubleCodeService::fetchConfirmedCodes(bool* ok)
{
    SetOk(ok, false);
    return troubleCodeGuard("fetchConfirmedCodes", std::vector<std::shared_ptr<DtcDataModel>>{},
                            [&] { return fetchCodes(std::make_shared<ConfirmedTroubleCodes>(), ok); });
}

std::vector<std::shared_ptr<DtcDataModel>> TroubleCodeService::fetchPendingCodes(bool* ok)
{
    SetOk(ok, false);
    return troubleCodeGuard("fetchPendingCodes", std::vector<std::shared_ptr<DtcDataModel>>{},
                            [&] { return fetchCodes(std::make_shared<PendingTroubleCodes>(), ok); });
}

std::vector<std::shared_ptr<DtcDataModel>> TroubleCodeService::fetchPermanentCodes(bool* ok)
{
    SetOk(ok, false);
    return troubleCodeGuard("fetchPermanentCodes", std::vector<std::shared_ptr<DtcDataModel>>{},
                            [&] { return fetchCodes(std::make_shared<PermanentTroubleCodes>(), ok); });
}

std::shared_ptr<ITroubleCodeService::MilStatus> TroubleCodeService::fetchMilStatus()
{
    return troubleCodeGuard("fetchMilStatus", std::shared_ptr<MilStatus>{}, [&] { return doFetchMilStatus(); });
}

std::shared_ptr<SensorDataModel> TroubleCodeService::fetchDistance(bool milOn)
{
    return troubleCodeGuard("fetchDistance", std::shared_ptr<SensorDataModel>{},
                            [&]() -> std::shared_ptr<SensorDataModel> {
                                const std::shared_ptr<IEcu> ecu = currentEcu();
                                if (!ecu) {
                                    return nullptr;
                                }
                                if (milOn) {
                                    return fetchRequest(std::make_shared<MilDistance>(*ecu, OBD_MODE_CURRENT_DATA, 0));
                                }
                                return fetchRequest(std::make_shared<DistanceTraveled>(*ecu, OBD_MODE_CURRENT_DATA, 0));
                            });
}

std::shared_ptr<SensorDataModel> TroubleCodeService::fetchRuntime(bool milOn)
{
    return troubleCodeGuard(
        "fetchRuntime", std::shared_ptr<SensorDataModel>{}, [&]() -> std::shared_ptr<SensorDataModel> {
            const std::shared_ptr<IEcu> ecu = currentEcu();
            if (!ecu) {
                return nullptr;
            }
            if (milOn) {
                return fetchRequest(std::make_shared<EngineRuntimeMil>(*ecu, OBD_MODE_CURRENT_DATA, 0));
            }
            return fetchRequest(std::make_shared<EngineRuntimeDtc>(*ecu, OBD_MODE_CURRENT_DATA, 0));
        });
}

std::shared_ptr<DtcDataModel> TroubleCodeService::fetchFreezeFrameTroubleCode(unsigned char frame, bool* ok)
{
    SetOk(ok, false);
    return troubleCodeGuard("fetchFreezeFrameTroubleCode", std::shared_ptr<DtcDataModel>{},
                            [&] { return doFetchFreezeFrameTroubleCode(frame, ok); });
}

std::vector<ParameterIdentifier::Id> TroubleCodeService::fetchFreezeFramePids(unsigned char frame)
{
    return troubleCodeGuard("fetchFreezeFramePids", std::vector<ParameterIdentifier::Id>{},
                            [&] { return doFetchFreezeFramePids(frame); });
}

std::shared_ptr<ParameterDataModel> TroubleCodeService::fetchFreezeFrameParameter(unsigned char frame,
                                                                                  ParameterIdentifier::Id id, bool* ok)
{
    SetOk(ok, false);
    return troubleCodeGuard("fetchFreezeFrameParameter", std::shared_ptr<ParameterDataModel>{},
                            [&] { return doFetchFreezeFrameParameter(frame, id, ok); });
}

bool TroubleCodeService::resetCodes() const
{
    std::string refusal;
    return resetCodes(refusal);
}

bool TroubleCodeService::resetCodes(std::string& refusal) const
{
    refusal.clear();
    // The base's accessors are not const; the service itself keeps no state.
    auto* self = const_cast<TroubleCodeService*>(this);
    return troubleCodeGuard("resetCodes", false, [self, &refusal] { return self->doResetCodes(refusal); });
}

std::vector<std::shared_ptr<DtcDataModel>> TroubleCodeService::fetchCodes(const std::shared_ptr<DtcParameter>& query,
                                                                          bool* ok)
{
    const std::shared_ptr<IEcu> ecu = currentEcu();
    if (!ecu || !isConnected()) {
        return {};
    }
    if (!FetchQuery(query)) {
        return {};
    }
    // Another ECU's answer makes the fetch succeed; the current ECU's list
    // counts as read only when its own answer was decoded.
    SetOk(ok, query->hasAnswer(*ecu));
    return query->getTroubleCodes(*ecu);
}

std::shared_ptr<ITroubleCodeService::MilStatus> TroubleCodeService::doFetchMilStatus()
{
    const std::shared_ptr<IEcu> ecu = currentEcu();
    if (!ecu || !isConnected()) {
        return nullptr;
    }
    auto status = std::make_shared<AnswerProbe<MonitorStatus>>(*ecu);
    if (!FetchQuery(status) || !status->answered(*ecu)) {
        return nullptr;
    }
    return std::make_shared<MilStatus>(status->isMalfunctionIndicatorLightOn(*ecu) ? On : Off);
}

std::shared_ptr<DtcDataModel> TroubleCodeService::doFetchFreezeFrameTroubleCode(unsigned char frame, bool* ok)
{
    const std::shared_ptr<IEcu> ecu = currentEcu();
    if (!ecu || !isConnected()) {
        return nullptr;
    }
    const uint32_t start = GetTickMs();
    const auto read = [&]() -> std::shared_ptr<AnswerProbe<FreezeFrameTroubleCode>> {
        auto code = std::make_shared<AnswerProbe<FreezeFrameTroubleCode>>(*ecu, frame);
        return FetchQuery(code) && code->answered(*ecu) ? code : nullptr;
    };
    if (const auto code = read()) {
        SetOk(ok, true);
        return code->getTroubleCode(*ecu);
    }
    // Many ECUs answer nothing at all for a frame they do not hold, and the
    // adapter's "NO DATA" reaches us like silence. A link that has stopped
    // answering fails the ECU's status as well: a failed read. The status
    // request goes out only once the frame's answer has come or its grace
    // has passed: a frame answer that came late is the frame's own, and is
    // read as the frame. When the status comes, the frame is asked once
    // more (a link that has just come back may have lost the first
    // request); an ECU that answers its status but still not the frame
    // holds no such frame, unless that second answer is still on its way.
    auto status = std::make_shared<AnswerProbe<MonitorStatus>>(*ecu);
    // The whole read takes no longer than the frame's and the status
    // request's time-outs (what a frozen adapter costs): the frame is asked
    // once more only within what is left of them.
    const uint32_t budget = AnswerProbe<FreezeFrameTroubleCode>(*ecu, frame).timeout() + status->timeout();
    const bool statusRead = FetchQuery(status) && status->answered(*ecu);
    const auto readLate = [&] {
        auto late = std::make_shared<LateFreezeFrameTroubleCode>(*ecu, frame);
        FetchQuery(late);
        return late;
    };
    const auto late = readLate();
    if (late->answered(*ecu)) {
        LOG_INFO << "Freeze frame #" << static_cast<int>(frame) << " read from its late answer";
        SetOk(ok, true);
        return late->getTroubleCode(*ecu);
    }
    if (late->outcome() == TR_SUCCESS) {
        // The frame request itself was answered: no such frame.
        SetOk(ok, true);
        return nullptr;
    }
    if (!statusRead) {
        return nullptr;
    }
    const uint32_t spent = GetTickMs() - start;
    if (spent + SHORTEST_FRAME_WAIT_MS > budget) {
        LOG_ERROR << "Freeze frame #" << static_cast<int>(frame) << ": no time left to ask again";
        return nullptr;
    }
    auto again = std::make_shared<BoundedFreezeFrameTroubleCode>(*ecu, frame, budget - spent);
    if (FetchQuery(again) && again->answered(*ecu)) {
        SetOk(ok, true);
        return again->getTroubleCode(*ecu);
    }
    if (readLate()->outcome() == TR_TIMEOUT) {
        LOG_ERROR << "Freeze frame #" << static_cast<int>(frame) << ": its answer did not come in time";
        return nullptr;
    }
    SetOk(ok, true);
    return nullptr;
}

std::vector<ParameterIdentifier::Id> TroubleCodeService::doFetchFreezeFramePids(unsigned char frame)
{
    const std::shared_ptr<IEcu> ecu = currentEcu();
    if (!ecu || !isConnected()) {
        return {};
    }
    ecu->detectFreezeFrameConfiguration(frame);
    // Without PID 02 in frame 0 the ECU holds no freeze frame at all.
    if (!ecu->isSupported(OBD_MODE_FREEZE_FRAME, ParameterIdentifier::PID_FREEZE_FRAME_TROUBLE_CODE, 0)) {
        LOG_INFO << "No freeze frame available for frame #" << static_cast<int>(frame);
        return {};
    }
    std::vector<ParameterIdentifier::Id> pids;
    for (uint8_t id : ecu->supportedIds(OBD_MODE_FREEZE_FRAME, frame)) {
        if (id == ParameterIdentifier::PID_MONITOR_STATUS || id == ParameterIdentifier::PID_FREEZE_FRAME_TROUBLE_CODE ||
            (id & 0x1F) == 0) {
            continue;
        }
        pids.push_back(static_cast<ParameterIdentifier::Id>(id));
    }
    return pids;
}

std::shared_ptr<ParameterDataModel>
TroubleCodeService::doFetchFreezeFrameParameter(unsigned char frame, ParameterIdentifier::Id id, bool* ok)
{
    const std::shared_ptr<IEcu> ecu = currentEcu();
    if (!ecu) {
        return nullptr;
    }
    ParameterFactory factory;
    const std::shared_ptr<PowertrainParameter> parameter = factory.createFreezeFrameParameter(*ecu, id, frame);
    if (!parameter) {
        LOG_ERROR << "No such parameter (" << static_cast<int>(id) << ")";
        SetOk(ok, true);
        return nullptr;
    }
    if (!FetchQuery(parameter)) {
        LOG_ERROR << "Failed to update parameter (" << static_cast<int>(id) << ")";
        return nullptr;
    }
    const UnitSystem system = unitSystem();
    const auto infos = parameter->sensorInfo(*ecu);
    const auto values = parameter->values(*ecu, system);
    // Another ECU's answer makes the fetch succeed; the value counts as read
    // only when the current ECU's own answer was decoded.
    SetOk(ok, !values.empty());
    std::vector<std::shared_ptr<SensorDataModel>> sensors;
    for (std::size_t i = 0; i < infos.size(); ++i) {
        std::shared_ptr<SensorValueDataModel> value;
        if (i < values.size()) {
            value = std::make_shared<SensorValueDataModel>(values[i]->uid(), values[i]->textualValue());
        } else {
            LOG_ERROR << "No value for " << i << " (" << parameter->description() << ")";
        }
        sensors.push_back(std::make_shared<SensorDataModel>(infos[i]->uid(), infos[i]->description(),
                                                            infos[i]->unit(system), value, nullptr));
    }
    return std::make_shared<ParameterDataModel>(parameter->pid(), parameter->description(), sensors);
}

bool TroubleCodeService::doResetCodes(std::string& refusal)
{
    const std::shared_ptr<IEcu> ecu = currentEcu();
    if (!ecu || !isConnected()) {
        return false;
    }
    auto clear = std::make_shared<ClearTroubleCodes>();
    // The fetch returns once the worker is done with the query: its
    // negative-response code is read after the worker wrote it.
    const bool fetched = FetchQuery(clear);
    if (clear->nack() != 0) {
        refusal = NackToString(clear->nack());
    }
    if (!fetched) {
        return false;
    }
    // Freeze-frame PIDs are learned afresh on the next request.
    ecu->resetFreezeFrameConfiguration();
    return clear->isCleared(*ecu);
}

std::shared_ptr<SensorDataModel> TroubleCodeService::fetchRequest(const std::shared_ptr<PowertrainParameter>& parameter)
{
    const std::shared_ptr<IEcu> ecu = currentEcu();
    if (!ecu || !isConnected()) {
        return nullptr;
    }
    if (!ecu->isSupported(OBD_MODE_CURRENT_DATA, static_cast<uint8_t>(parameter->pid()), 0)) {
        return nullptr;
    }
    if (!FetchQuery(parameter)) {
        return nullptr;
    }
    const UnitSystem system = unitSystem();
    const auto infos = parameter->sensorInfo(*ecu);
    const auto values = parameter->values(*ecu, system);
    if (infos.empty() || values.empty()) {
        return nullptr;
    }
    auto value = std::make_shared<SensorValueDataModel>(infos[0]->uid(), values[0]->textualValue());
    return std::make_shared<SensorDataModel>(infos[0]->uid(), infos[0]->description(), infos[0]->unit(system), value,
                                             nullptr);
}

// ---------------------------------------------------------------------------

namespace TroubleCodeServiceBuilder {

std::shared_ptr<ITroubleCodeService> create(const std::shared_ptr<IObdTorvane>& facade,
                                            std::shared_ptr<IConnectionService> connectionService)
{
    return troubleCodeGuard.make<TroubleCodeService>(facade, std::move(connectionService));
}

} // namespace TroubleCodeServiceBuilder

} // namespace obd
