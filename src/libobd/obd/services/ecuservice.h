/*
 * Declares the ECU service that joins the shared connection and ECU access of BaseService to the
 * public IEcuService interface. Its item fetches share one private template and its info type
 * tests share one private helper, so a new vehicle information item needs a test and a fetch built
 * on those two. It keeps no fields, so nothing is cached between calls.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "obd/services/baseservice.h"
#include "obd/services/iecuservice.h"

namespace obd {

class EcuService : public BaseService, public IEcuService {
public:
    EcuService(const std::shared_ptr<IObdTorvane>& facade, std::shared_ptr<IConnectionService> connectionService);
    ~EcuService() override;

    // IEcuService
    std::vector<std::shared_ptr<ParameterDataModel>> fetchParameters() override;
    // Tests a live-data PID of service 01, whereas the item tests below ask about service 09
    // through isInfoTypeSupported.
    bool isSupported(ParameterIdentifier::Id id) override;
    std::string standardDescription() override;
    std::string transportProtocolDescription() override;
    std::string ecuName() override;
    std::string ecuDescription() override;
    bool isVinSupported() override;
    std::string fetchVin() override;
    bool isCalibrationIdsSupported() override;
    std::vector<std::string> fetchCalibrationIds() override;
    bool isCalibrationVerificationNumbersSupported() override;
    std::vector<std::string> fetchCalibrationVerificationNumbers() override;
    bool isEngineSerialNumberSupported() override;
    std::string fetchEngineSerialNumber() override;
    bool isErotanSupported() override;
    std::string fetchErotan() override;
    bool isGtrNumberSupported() override;
    std::string fetchGtrNumber() override;
    bool isFueledEngineOperationSupported() override;
    std::string fetchFueledEngineOperation() override;
    bool isCertificationTestGroupSupported() override;
    std::string fetchCertificationTestGroup() override;
    bool isDistanceTraveledSinceEvapSupported() override;
    std::string fetchDistanceTraveledSinceEvap() override;
    bool isMotorcycleCategoryTypeApprovalSupported() override;
    std::string fetchMotorcycleCategoryTypeApproval() override;

private:
    // False without a current ECU; an open connection is not checked.
    bool isInfoTypeSupported(uint8_t infoType);
    // Fetches a new item for the current ECU and hands it with the ECU to
    // `read`; `empty` without an ECU, without a connection or when the fetch
    // fails.
    template <typename Item, typename R, typename Read>
    R readItem(const char* operation, R empty, Read&& read);
    // The unguarded body of fetchParameters; call it only through there, because exceptions leave
    // it uncaught.
    std::vector<std::shared_ptr<ParameterDataModel>> doFetchParameters();
};

} // namespace obd
