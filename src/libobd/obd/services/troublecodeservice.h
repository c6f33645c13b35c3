/*
 * Reads trouble codes, the warning lamp's state and freeze frames of the current ECU, and clears
 * the codes. Each public call does its work inside a guard that turns an exception into an empty
 * result. Where a call takes an ok flag, the flag starts as false and is raised only once the
 * outcome is known, so an empty result with ok true means nothing was there, and with ok false
 * that the read failed.
 */
#pragma once

#include <memory>
#include <vector>

#include "obd/framework/powertrainparameter.h"
#include "obd/services/baseservice.h"
#include "obd/services/itroublecodeservice.h"

namespace obd {

class DtcParameter;

class TroubleCodeService : public BaseService, public ITroubleCodeService {
public:
    TroubleCodeService(const std::shared_ptr<IObdTorvane>& facade,
                       std::shared_ptr<IConnectionService> connectionService);
    ~TroubleCodeService() override;

    // ITroubleCodeService
    std::vector<std::shared_ptr<DtcDataModel>> fetchConfirmedCodes(bool* ok = nullptr) override;
    std::vector<std::shared_ptr<DtcDataModel>> fetchPendingCodes(bool* ok = nullptr) override;
    std::vector<std::shared_ptr<DtcDataModel>> fetchPermanentCodes(bool* ok = nullptr) override;
    std::shared_ptr<MilStatus> fetchMilStatus() override;
    std::shared_ptr<SensorDataModel> fetchDistance(bool milOn) override;
    std::shared_ptr<SensorDataModel> fetchRuntime(bool milOn) override;
    std::shared_ptr<DtcDataModel> fetchFreezeFrameTroubleCode(unsigned char frame, bool* ok = nullptr) override;
    // An empty list can mean no connection as well as no frame; there is no flag to tell them
    // apart.
    std::vector<ParameterIdentifier::Id> fetchFreezeFramePids(unsigned char frame) override;
    std::shared_ptr<ParameterDataModel> fetchFreezeFrameParameter(unsigned char frame, ParameterIdentifier::Id id,
                                                                  bool* ok = nullptr) override;
    bool resetCodes() const override;
    // Empties refusal first and fills it only when the negative-response code is not 0, so false
    // with an empty text is possible.
    bool resetCodes(std::string& refusal) const override;

private:
    // Reads one live-data parameter of the current ECU as one sensor model.
    std::shared_ptr<SensorDataModel> fetchRequest(const std::shared_ptr<PowertrainParameter>& parameter);
    std::vector<std::shared_ptr<DtcDataModel>> fetchCodes(const std::shared_ptr<DtcParameter>& query, bool* ok);

    std::shared_ptr<MilStatus> doFetchMilStatus();
    std::shared_ptr<DtcDataModel> doFetchFreezeFrameTroubleCode(unsigned char frame, bool* ok);
    std::vector<ParameterIdentifier::Id> doFetchFreezeFramePids(unsigned char frame);
    std::shared_ptr<ParameterDataModel> doFetchFreezeFrameParameter(unsigned char frame, ParameterIdentifier::Id id,
                                                                    bool* ok);
    bool doResetCodes(std::string& refusal);
};

} // namespace obd
