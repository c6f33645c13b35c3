/*
 * Serves trouble codes, lamp state, related sensors and freeze frames through caches. A getter
 * hands its cache a lambda that asks the library and reports a value with an outcome; a failed
 * read is marked there, so that it is not mistaken for an empty answer. Code records pass through
 * forVehicle on their way out, which applies the current make to cached and new answers alike.
 * Connection notices and resetTroubleCodes empty all the caches, while the make stays as set.
 */
#include "tvn/troublecoderepository.h"

#include <set>
#include <string>
#include <utility>

#include "obd/framework/dtcreader.h"
#include "tvn/parametermodelbuilder.h"
#include "tvn/sensormodelbuilder.h"

namespace tvn {

using Id = obd::ParameterIdentifier::Id;

TroubleCodeRepository::Services TroubleCodeRepository::build(const std::shared_ptr<obd::IObdTorvane>& facade)
{
    Services services;
    // Both other services are made over this one connection service, so the notices that empty the
    // caches concern the link they read from.
    services.connection = obd::ConnectionServiceBuilder::create(facade);
    services.troubleCode = obd::TroubleCodeServiceBuilder::create(facade, services.connection);
    services.sensor = obd::SensorServiceBuilder::create(facade, services.connection);
    return services;
}

TroubleCodeRepository::TroubleCodeRepository(const std::shared_ptr<obd::IObdTorvane>& facade)
    : TroubleCodeRepository(build(facade))
{
}

TroubleCodeRepository::TroubleCodeRepository(std::shared_ptr<obd::IConnectionService> connectionService,
                                             std::shared_ptr<obd::ITroubleCodeService> troubleCodeService,
                                             std::shared_ptr<obd::ISensorService> sensorService)
    : TroubleCodeRepository(
          Services{std::move(connectionService), std::move(troubleCodeService), std::move(sensorService)})
{
}

TroubleCodeRepository::TroubleCodeRepository(Services services)
    : m_connectionService(std::move(services.connection))
    , m_troubleCodeService(std::move(services.troubleCode))
    , m_sensorService(std::move(services.sensor))
{
    // Without a connection service no notices arrive, and isConnected answers false.
    if (m_connectionService)
        attachTo(m_connectionService.get());
}

TroubleCodeRepository::~TroubleCodeRepository()
{
    // Done while the caches still exist, since a notice would call clearCache on them.
    if (m_connectionService)
        detachFrom(m_connectionService.get());
}

void TroubleCodeRepository::setVehicleMake(obd::Manufacturer::AutoManufacturer make)
{
    // No cache needs emptying: the cached lists hold the records as the library gave them, and the
    // make is applied when they are handed out.
    m_make.store(make);
}

obd::Manufacturer::AutoManufacturer TroubleCodeRepository::vehicleMake() const
{
    return m_make.load();
}

TroubleCodeRepository::Codes TroubleCodeRepository::forVehicle(const Codes& codes) const
{
    // The library hands over one record per database entry of each code:
    // every make's text, the generic one first. The caches keep that list,
    // so a make learned later (the VIN is read after the codes) still picks
    // its text.
    const auto make = m_make.load();
    // Empty for Generic, which switches off the search for an own text below and leaves the
    // generic record as the choice.
    const std::string makeName =
        make == obd::Manufacturer::Generic ? std::string() : obd::Manufacturer::manufacturerToString(make);
    const std::string generic = obd::Manufacturer::manufacturerToString(obd::Manufacturer::Generic);
    Codes chosen;
    std::set<std::string> seen;
    for (const auto& code : codes) {
        // The first record of a code settles its place in the result; later records with the same
        // code are skipped. With make A set, the records P0100 generic, P0100 A, P0200 B give two
        // entries: P0100 with A's text, then P0200 with the text looked up in the database, as B
        // is neither A nor generic.
        if (!code || !seen.insert(code->code).second)
            continue;
        std::shared_ptr<obd::DtcDataModel> own;
        std::shared_ptr<obd::DtcDataModel> common;
        // Searches the whole list again from its start, so the choice does not depend on which
        // make's record came first. The first match of each kind stays.
        for (const auto& record : codes) {
            if (!record || record->code != code->code)
                continue;
            if (!own && !makeName.empty() && record->manufacturer == makeName)
                own = record;
            if (!common && record->manufacturer == generic)
                common = record;
        }
        // Only other makes' texts, none of them this car's: the text of a
        // code the database does not describe.
        if (!own && !common)
            common = obd::DtcReader::getTroubleCode(code->code, obd::Manufacturer::Generic);
        chosen.push_back(own ? own : common);
    }
    return chosen;
}

std::shared_ptr<obd::DtcDataModel>
TroubleCodeRepository::forVehicle(const std::shared_ptr<obd::DtcDataModel>& code) const
{
    // The library describes a frame's code with its generic text.
    const auto make = m_make.load();
    // A missing record, a record without a code and the generic make need no lookup.
    if (!code || code->code.empty() || make == obd::Manufacturer::Generic)
        return code;
    auto own = obd::DtcReader::getTroubleCode(code->code, make);
    // The lookup counts only if the record found carries the car's make; otherwise the frame keeps
    // the record it came with.
    return own && own->manufacturer == obd::Manufacturer::manufacturerToString(make) ? own : code;
}

TroubleCodeRepository::Codes TroubleCodeRepository::getCodes(CachedList<std::shared_ptr<obd::DtcDataModel>>& item,
                                                             Codes (obd::ITroubleCodeService::*fetch)(bool*),
                                                             bool refresh, bool* ok)
{
    // The list is filtered after the cache returns it, so the cache keeps all makes' records.
    return forVehicle(item.get(
        refresh,
        [this, fetch] {
            Fetched<Codes> answer;
            // Starts false, so a missing service ends as a failed read and not as a car without
            // codes.
            bool read = false;
            // The member pointer picks the service call, which lets the three code lists share
            // this path.
            if (m_troubleCodeService)
                answer.value = (m_troubleCodeService.get()->*fetch)(&read);
            // An empty list is "no codes" only when the library read it.
            if (!read)
                answer.outcome = FetchOutcome::Failed;
            return answer;
        },
        ok, CachedList<std::shared_ptr<obd::DtcDataModel>>::Refresh::Replace));
}

TroubleCodeRepository::Codes TroubleCodeRepository::getTroubleCodes(TroubleCodeType type, bool refresh, bool* ok)
{
    switch (type) {
    case TroubleCodeType::Confirmed:
        return getConfirmedCodes(refresh, ok);
    case TroubleCodeType::Pending:
        return getPendingCodes(refresh, ok);
    case TroubleCodeType::Permanent:
        return getPermanentCodes(refresh, ok);
    }
    // No such list: nothing was read.
    SetOk(ok, false);
    return {};
}

TroubleCodeRepository::Codes TroubleCodeRepository::getConfirmedCodes(bool refresh, bool* ok)
{
    return getCodes(m_confirmedCodes, &obd::ITroubleCodeService::fetchConfirmedCodes, refresh, ok);
}

TroubleCodeRepository::Codes TroubleCodeRepository::getPendingCodes(bool refresh, bool* ok)
{
    return getCodes(m_pendingCodes, &obd::ITroubleCodeService::fetchPendingCodes, refresh, ok);
}

TroubleCodeRepository::Codes TroubleCodeRepository::getPermanentCodes(bool refresh, bool* ok)
{
    return getCodes(m_permanentCodes, &obd::ITroubleCodeService::fetchPermanentCodes, refresh, ok);
}

TroubleCodeRepository::Codes TroubleCodeRepository::getAllTroubleCodes()
{
    return obd::DtcReader::getTroubleCodes();
}

std::shared_ptr<MilStatus> TroubleCodeRepository::getMilStatus(bool refresh, bool* ok)
{
    return m_milStatus.get(
        refresh,
        [this] {
            Fetched<std::shared_ptr<MilStatus>> answer;
            auto status = m_troubleCodeService ? m_troubleCodeService->fetchMilStatus() : nullptr;
            // A null status is a failed read, while a status of 0 is a real answer: 0 gives Off, 1
            // or any other value gives On.
            if (status)
                answer.value = std::make_shared<MilStatus>(*status != 0 ? MilStatus::On : MilStatus::Off);
            else
                answer.outcome = FetchOutcome::Failed;
            return answer;
        },
        ok, OnUnstored::ReturnEarlier);
}

std::shared_ptr<SensorModel> TroubleCodeRepository::getDistanceSince(MilStatus status, bool refresh, bool* ok)
{
    // The caller states the lamp's condition; it is not checked against getMilStatus. The two
    // conditions use different PIDs and so have separate cache entries.
    return getSensor(status == MilStatus::On ? Id::PID_MIL_DISTANCE : Id::PID_DISTANCE_TRAVELED, refresh, ok);
}

std::shared_ptr<SensorModel> TroubleCodeRepository::getRuntimeSince(MilStatus status, bool refresh, bool* ok)
{
    return getSensor(status == MilStatus::On ? Id::PID_ENGINE_RUNTIME_MIL : Id::PID_ENGINE_RUNTIME_DTC, refresh, ok);
}

std::shared_ptr<SensorModel> TroubleCodeRepository::getSensor(Id id, bool refresh, bool* ok)
{
    return m_sensors.get(
        id, refresh,
        [this, id] {
            Fetched<std::shared_ptr<SensorModel>> answer;
            if (!m_sensorService) {
                answer.outcome = FetchOutcome::Failed;
                return answer;
            }
            // Checked before reading, to tell a value the ECU does not offer from one that could
            // not be read: with a connection the empty answer is not counted as a failure.
            if (!m_sensorService->isSupported(id)) {
                // Without a connection nothing is known of the ECU: not read.
                answer.outcome = isConnected() ? FetchOutcome::Unkept : FetchOutcome::Failed;
                return answer;
            }
            const auto values = m_sensorService->fetchValues(id);
            // Just the first value of the PID is used. Testing it for null also protects the
            // builder, which dereferences it.
            if (values.empty() || !values.front())
                answer.outcome = FetchOutcome::Failed;
            else
                answer.value = SensorModelBuilder::build(values.front());
            return answer;
        },
        ok);
}

std::vector<Id> TroubleCodeRepository::getFreezeFramePids(uint8_t frame, bool refresh)
{
    return m_freezeFramePids.get(
        frame, refresh,
        [this, frame] {
            // The outcome is left at its default whatever comes back, and no ok is passed on: a
            // missing service looks the same to the caller as a frame without PIDs.
            Fetched<std::vector<Id>> answer;
            if (m_troubleCodeService)
                answer.value = m_troubleCodeService->fetchFreezeFramePids(frame);
            return answer;
        },
        nullptr, decltype(m_freezeFramePids)::Refresh::Replace);
}

std::shared_ptr<obd::DtcDataModel> TroubleCodeRepository::getFreezeFrameTroubleCode(uint8_t frame, bool refresh,
                                                                                    bool* ok)
{
    // The cache holds the record as the library described it, and the make's text is looked up on
    // each call, so a make set later applies to frames already read.
    return forVehicle(m_freezeFrameTroubleCodes.get(
        frame, refresh,
        [this, frame] {
            Fetched<std::shared_ptr<obd::DtcDataModel>> answer;
            // Decides the outcome by itself: a null record with read true is passed on as an
            // answer, not as a failure.
            bool read = false;
            if (m_troubleCodeService)
                answer.value = m_troubleCodeService->fetchFreezeFrameTroubleCode(frame, &read);
            if (!read)
                answer.outcome = FetchOutcome::Failed;
            return answer;
        },
        ok, decltype(m_freezeFrameTroubleCodes)::Refresh::Replace));
}

std::shared_ptr<ParameterModel> TroubleCodeRepository::getFreezeFrameParameter(uint8_t frame, Id id, bool refresh,
                                                                               bool* ok)
{
    // Frame and PID form the key together, so the same PID in frames 0 and 1 has two entries.
    return m_freezeFrameParameters.get(
        {frame, id}, refresh,
        [this, frame, id] {
            Fetched<std::shared_ptr<ParameterModel>> answer;
            bool read = false;
            auto data =
                m_troubleCodeService ? m_troubleCodeService->fetchFreezeFrameParameter(frame, id, &read) : nullptr;
            if (!read) {
                // Returned, never kept: the parameter without readings, so
                // that the page can name the value it could not read.
                answer.outcome = FetchOutcome::Failed;
                // Takes the place of whatever the failed read returned. The outcome stays Failed,
                // so ok still reports the failure although a model comes back.
                if (m_sensorService)
                    data = m_sensorService->fetchParameter(id);
            }
            // With no data from either source the value stays empty.
            if (data)
                answer.value = ParameterModelBuilder::build(data);
            return answer;
        },
        ok, decltype(m_freezeFrameParameters)::Refresh::Replace);
}

bool TroubleCodeRepository::resetTroubleCodes(std::string* refusal)
{
    // Emptied first, so that a getter called during the request is not served codes cached before
    // it.
    clearCache();
    std::string reason;
    // Without a service the call is skipped: the result is false and the reason stays empty.
    const bool cleared = m_troubleCodeService && m_troubleCodeService->resetCodes(reason);
    // Written on success too, so a text left in the caller's string by an earlier refusal does not
    // remain.
    if (refusal)
        *refusal = cleared ? std::string() : reason;
    // A getter that ran while the request was under way may have stored what
    // the vehicle held before the clearing.
    clearCache();
    return cleared;
}

bool TroubleCodeRepository::isConnected() const
{
    return m_connectionService && m_connectionService->isConnected();
}

void TroubleCodeRepository::clearCache()
{
    // The caches are emptied one after another, not in a single step. m_make is not among them, so
    // the make outlasts a reconnect or ECU change until setVehicleMake is called again.
    m_confirmedCodes.clear();
    m_pendingCodes.clear();
    m_permanentCodes.clear();
    m_freezeFrameTroubleCodes.clear();
    m_freezeFramePids.clear();
    m_freezeFrameParameters.clear();
    m_milStatus.clear();
    m_sensors.clear();
}

void TroubleCodeRepository::onConnectionOpened()
{
    clearCache();
}

void TroubleCodeRepository::onEcuChanged()
{
    // Frame numbers and PIDs are the keys, with no ECU in them, so entries of the previous ECU
    // would otherwise answer for the new one.
    clearCache();
}

void TroubleCodeRepository::onConnectionClosed()
{
    // After this a getter has to ask the services again, so codes of a closed connection are not
    // shown as current.
    clearCache();
}

} // namespace tvn
