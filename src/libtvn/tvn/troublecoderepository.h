#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/notifier.h"
#include "obd/ecus/manufacturer.h"
#include "obd/framework/dtcdatamodel.h"
#include "obd/framework/parameteridentifier.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/isensorservice.h"
#include "obd/services/itroublecodeservice.h"
#include "tvn/cachedlist.h"
#include "tvn/cachedrecord.h"
#include "tvn/keyedcache.h"
#include "tvn/milstatus.h"
#include "tvn/parametermodel.h"
#include "tvn/sensormodel.h"
#include "tvn/troublecodetype.h"
#include "tvn/tvnexport.h"

namespace tvn {

// The trouble codes of the current ECU for the pages: the three code lists,
// the lamp, the distance and run time with the lamp on or since clearing,
// freeze frames, clearing, and the whole built-in code table.
//
// Getters whose answer may be empty for real take an optional `ok`: false
// when the read failed (nothing is then cached), true for a read or cached
// answer.
//
// A code the car reports is one record, in the order the car gave them
// (repeats left out): the database's text for the car's make when it holds
// one, else the generic text (see setVehicleMake). The built-in table lists
// every make's record.
class TVN_EXPORT TroubleCodeRepository : public vantrel::Observer<obd::IConnectionServiceObserver> {
public:
    using Codes = std::vector<std::shared_ptr<obd::DtcDataModel>>;

    explicit TroubleCodeRepository(const std::shared_ptr<obd::IObdTorvane>& facade);
    // Over services made elsewhere (tests).
    TroubleCodeRepository(std::shared_ptr<obd::IConnectionService> connectionService,
                          std::shared_ptr<obd::ITroubleCodeService> troubleCodeService,
                          std::shared_ptr<obd::ISensorService> sensorService);
    ~TroubleCodeRepository() override;
    TroubleCodeRepository(const TroubleCodeRepository&) = delete;
    TroubleCodeRepository& operator=(const TroubleCodeRepository&) = delete;

    // The make whose texts the car's codes get; Generic (the start) for
    // the generic texts. Any thread; takes effect at the next getter.
    void setVehicleMake(obd::Manufacturer::AutoManufacturer make);
    obd::Manufacturer::AutoManufacturer vehicleMake() const;

    // Any type but the three lists gives an empty list and sends nothing.
    // A refresh that fails leaves nothing of the list read before: a later
    // call without refresh asks the car again.
    Codes getTroubleCodes(TroubleCodeType type, bool refresh, bool* ok = nullptr);
    Codes getConfirmedCodes(bool refresh, bool* ok = nullptr);
    Codes getPendingCodes(bool refresh, bool* ok = nullptr);
    Codes getPermanentCodes(bool refresh, bool* ok = nullptr);
    // The whole built-in table; never cached.
    Codes getAllTroubleCodes();

    // Empty when no state was ever read; a failed refresh gives the state
    // read before, with `ok` false.
    std::shared_ptr<MilStatus> getMilStatus(bool refresh, bool* ok = nullptr);
    // With the lamp on (PID 0x21, 0x4D) or since the codes were cleared
    // (0x31, 0x4E); empty when the ECU does not report it or the read failed.
    std::shared_ptr<SensorModel> getDistanceSince(MilStatus status, bool refresh, bool* ok = nullptr);
    std::shared_ptr<SensorModel> getRuntimeSince(MilStatus status, bool refresh, bool* ok = nullptr);

    // Freeze frames, kept per frame (and PID). A refresh replaces what was
    // kept whatever it answers: after a failed or empty read the earlier
    // answer is gone, and a later call without refresh asks the car again.
    std::vector<obd::ParameterIdentifier::Id> getFreezeFramePids(uint8_t frame, bool refresh);
    std::shared_ptr<obd::DtcDataModel> getFreezeFrameTroubleCode(uint8_t frame, bool refresh, bool* ok = nullptr);
    // Empty for an id the library has no parameter for. When the value could
    // not be read (`ok` false) the parameter comes described, its sensors
    // without readings, so that the failure can be named.
    std::shared_ptr<ParameterModel> getFreezeFrameParameter(uint8_t frame, obd::ParameterIdentifier::Id id,
                                                            bool refresh, bool* ok = nullptr);

    // Service 04; true when the vehicle confirmed the clearing. Every cache
    // is emptied before and after the request, whatever its outcome. When
    // the vehicle refused, `refusal` (if given) is its reason, else empty.
    bool resetTroubleCodes(std::string* refusal = nullptr);

    bool isConnected() const;
    void clearCache();

private:
    struct Services {
        std::shared_ptr<obd::IConnectionService> connection;
        std::shared_ptr<obd::ITroubleCodeService> troubleCode;
        std::shared_ptr<obd::ISensorService> sensor;
    };
    static Services build(const std::shared_ptr<obd::IObdTorvane>& facade);
    explicit TroubleCodeRepository(Services services);

    std::shared_ptr<SensorModel> getSensor(obd::ParameterIdentifier::Id id, bool refresh, bool* ok);
    Codes getCodes(CachedList<std::shared_ptr<obd::DtcDataModel>>& item,
                   Codes (obd::ITroubleCodeService::*fetch)(bool*), bool refresh, bool* ok);

    // One record per code, for the current make.
    Codes forVehicle(const Codes& codes) const;
    std::shared_ptr<obd::DtcDataModel> forVehicle(const std::shared_ptr<obd::DtcDataModel>& code) const;

    void onConnectionOpened() override;
    void onEcuChanged() override;
    void onConnectionClosed() override;

    std::shared_ptr<obd::IConnectionService> m_connectionService;
    std::shared_ptr<obd::ITroubleCodeService> m_troubleCodeService;
    std::shared_ptr<obd::ISensorService> m_sensorService;
    CachedList<std::shared_ptr<obd::DtcDataModel>> m_confirmedCodes;
    CachedList<std::shared_ptr<obd::DtcDataModel>> m_pendingCodes;
    CachedList<std::shared_ptr<obd::DtcDataModel>> m_permanentCodes;
    KeyedCache<uint8_t, std::shared_ptr<obd::DtcDataModel>> m_freezeFrameTroubleCodes;
    KeyedCache<uint8_t, std::vector<obd::ParameterIdentifier::Id>> m_freezeFramePids;
    KeyedCache<std::pair<uint8_t, obd::ParameterIdentifier::Id>, std::shared_ptr<ParameterModel>>
        m_freezeFrameParameters;
    CachedRecord<MilStatus> m_milStatus;
    KeyedCache<obd::ParameterIdentifier::Id, std::shared_ptr<SensorModel>> m_sensors;
    std::atomic<obd::Manufacturer::AutoManufacturer> m_make{obd::Manufacturer::Generic};
};

} // namespace tvn
